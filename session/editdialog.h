#pragma once

#include "dialog.h"
#include "modes.h"

#include <QHash>
#include <QString>
#include <QVariant>
#include <functional>
#include <deque>
#include <vector>
#include <memory>

class Command;
class Dataset;
class QLineEdit;
class QComboBox;
class QCheckBox;
class QPushButton;

namespace ui {
class LookupBox;
class DatePicker;
class FormBuilder;
class FieldGroup;
}

// How a declared field is written: the parameter (default: the column's name), whether it must
// be filled, whether its text is trimmed, whether a new row keeps its value, and what a chooser
// with nothing chosen writes.
struct FieldOptions
{
    QString param;
    bool required = false;
    bool trimmed = true;
    bool keptForNew = false;
    QVariant none = 0;
};

// The text of a box as it is stored: trimmed, and an empty text rather than NULL.
QString typedText(const QLineEdit *box);
// The same for a text that is not in a box.
QString storedText(const QString &text);

// The editor of one row of a list. A screen declares each field once — the column of the list
// it shows, the widget, the statement parameter it is written through, whether it is required
// and whether its text is trimmed — and its insert and update statements; the base does the rest:
//
// - openNew() clears the fields (Tag 1); openRow() fills them from the list's current row and
//   remembers the values shown (Tag 0 or 2);
// - "Записать" (the default button) checks the required fields ("Все поля должны быть
//   заполнены!" otherwise, nothing written), binds every field to its parameter and runs the
//   insert or the update in one transaction, refreshes the list, goes back to the row and
//   closes; the cancel button closes without writing;
// - an update writes only when the row still holds the values the editor showed, checked in
//   the same statement: when another user changed or deleted it meanwhile, nothing is written,
//   the user is told, and the editor shows the row anew;
// - text boxes take no more characters than their table column holds.
class EditDialog : public ui::Dialog
{
    Q_OBJECT

public:
    explicit EditDialog(const QString &cancelText = QStringLiteral("Отмена"), QWidget *parent = nullptr);

    QPushButton *saveButton() const { return m_save; }
    QPushButton *closeButton() const { return m_cancel; }

    // The list whose current row is edited and which is refreshed after a successful write
    // (null: the opener refreshes it).
    void setRefreshedList(Dataset *list) { m_list = list; }
    Dataset *list() const { return m_list; }

    // Prepares a new row: Tag := mode, the fields that are cleared for a new row cleared.
    void openNew(int mode = tag::New);
    // Prepares a change of the list's current row: Tag := mode, the fields filled from it.
    void openRow(int mode = tag::Edit);

    // "Записать".
    void saveClicked();

    bool isNew() const { return tag() == tag::New; }
    // The key of the row being changed (null for a new row).
    QVariant rowKey() const { return m_keyValue; }

    // One declared field.
    class Field
    {
    public:
        Field &required(bool on = true) { m_required = on; return *this; }
        // The text is written as typed, blanks included (it is still shown trimmed).
        Field &untrimmed() { m_trimmed = false; return *this; }
        // The parameter the field is written through (default: the column's name).
        Field &param(const QString &name) { m_param = name; return *this; }
        // The value written when a chooser has nothing chosen (default 0).
        Field &noneValue(const QVariant &value) { m_none = value; return *this; }
        // The field keeps its value when a new row is prepared.
        Field &keptForNew() { m_clearForNew = false; return *this; }
        // Shown, never written (no parameter).
        Field &shownOnly() { m_written = false; return *this; }

    private:
        friend class EditDialog;
        QString m_column;
        QString m_param;
        QWidget *m_widget = nullptr;
        bool m_required = false;
        bool m_trimmed = true;
        bool m_clearForNew = true;
        bool m_written = true;
        QVariant m_none = 0;
        std::function<QVariant()> m_read;
        std::function<void(const QVariant &)> m_show;
        std::function<void()> m_clear;
        std::function<bool()> m_filled;
    };

protected:
    // The form in one go: a group box of labelled rows (without a title: rows without a frame),
    // each row a declared field, then the bar with "Записать" and the cancel button. Each call
    // creates the widget (named), adds its row and declares its field.
    void beginGroup(const QString &title);
    QLineEdit *addText(const QString &name, const QString &label, const QString &column, const FieldOptions &options = {});
    ui::LookupBox *addChooser(const QString &name, const QString &label, const QString &column, Dataset *choices,
                              const FieldOptions &options = {});
    // A chooser over a list of the editor's own (statement and sort): read afresh each time the
    // editor is prepared, closed when it closes.
    ui::LookupBox *addChooser(const QString &name, const QString &label, const QString &column,
                              const QString &choicesSql, const QString &sort, const FieldOptions &options = {});
    ui::DatePicker *addDate(const QString &name, const QString &label, const QString &column, const FieldOptions &options = {});
    QCheckBox *addCheck(const QString &name, const QString &caption, const QString &column, const FieldOptions &options = {});
    // A row of the screen's own (a widget declared with field(), or none).
    void addRow(const QString &label, QWidget *widget);
    void addRow(QWidget *widget);
    ui::FieldGroup &group();
    void finishForm(int width, int height);

    // Declarations, in the constructor.
    Field &field(const QString &column, QLineEdit *box);
    Field &field(const QString &column, ui::LookupBox *box);
    Field &field(const QString &column, QComboBox *box);  // the index
    Field &field(const QString &column, QCheckBox *box);
    Field &field(const QString &column, ui::DatePicker *box);
    // A field of the screen's own making.
    Field &field(const QString &column, QWidget *widget, std::function<QVariant()> read,
                 std::function<void(const QVariant &)> show, std::function<void()> clear);
    void setStatements(const QString &insertSql, const QString &updateSql);
    // The list's key field and the update statement's key parameter (default "id").
    void setKey(const QString &field) { m_key = field; }

    // True when every required field is filled (override for screen rules).
    virtual bool complete() const;
    // The screen's own refusals and questions once the fields are complete, before the write's
    // transaction opens (each shows its own message); true lets the write go on.
    virtual bool mayWrite() { return true; }
    // Parameters that are not fields (the key is bound by the base).
    virtual void bindExtra(Command &) {}
    // Runs the insert or update; called inside the action's transaction. The default binds the
    // fields and the extra parameters and runs the declared statement; an insert that returns
    // the new row's key ("... RETURNING id") makes that row the list's current one.
    virtual void write();
    // Before the fields are cleared or filled: open the lists the choosers show.
    virtual void openLists() {}
    // After the fields were filled from a row or cleared for a new one.
    virtual void shown() {}
    // Closes the choosers' own lists; a screen that overrides it calls the base.
    void closed() override;

    // The value a field would write.
    QVariant valueOf(const QString &column) const;
    // How many characters a text column of the written table holds (-1 when not known); read
    // with the columns' lengths when the editor is first prepared.
    int textLimit(const QString &column) const { return m_textLimits.value(column, -1); }

private:
    Field &addField(const QString &column, QWidget *widget);
    Field &declared(Field &f, const FieldOptions &options);
    void openAllLists();
    void fillFrom(const Dataset &row);
    void capTextBoxes();
    void bindFields(Command &command) const;
    void writeUpdate(Command &command);
    void rowChangedMeanwhile();

    QPushButton *m_save;
    QPushButton *m_cancel;
    Dataset *m_list = nullptr;
    std::deque<Field> m_fields; // a deque: declarations hold references to their fields
    QString m_insertSql;
    QString m_updateSql;
    QString m_key = QStringLiteral("id");
    QVariant m_keyValue;
    QHash<QString, QVariant> m_shownValues; // field column -> value shown
    bool m_capped = false;
    QHash<QString, int> m_textLimits; // text column -> characters it holds
    std::vector<Dataset *> m_choices; // the choosers' own lists (children of the dialog)
    ui::FormBuilder *m_form = nullptr;
    ui::FieldGroup *m_group = nullptr;
    enum class Conflict { None, Changed, Deleted } m_conflict = Conflict::None;
};
