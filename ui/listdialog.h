#pragma once

#include "dialog.h"
#include "filterbox.h"

#include <QSet>

class Dataset;
class QHBoxLayout;
class QPushButton;

namespace ui {

class Grid;

// The list dialog every reference list is built on: a grid filling the dialog and a bottom
// bar with "Добавить", "Изменить", "Удалить", the filter box `Edit1` and "Выход" (Esc).
// Double click is "Изменить". The same dialog serves other screens as a picker: the opener
// calls preparePicker(mode) and "Изменить" becomes "Выбрать".
//
// Subclasses give the columns, the filter rule (setFilterRule), the question and the
// actions: addRow(), changeRow(), deleteRow() (the delete statement for the current row),
// pick().
class ListDialog : public Dialog
{
    Q_OBJECT

public:
    explicit ListDialog(QWidget *parent = nullptr);

    // The list shown (usually a shared dataset of the data module).
    void setDataset(Dataset *dataset);
    Dataset *dataset() const;

    Grid *grid() const { return m_grid; }
    FilterBox *filterBox() const { return m_filter; }
    QPushButton *addButton() const { return m_add; }
    QPushButton *changeButton() const { return m_change; }
    QPushButton *deleteButton() const { return m_delete; }
    QPushButton *exitButton() const { return m_exit; }
    // The bottom bar, for extra controls of a screen (placed before "Выход").
    QHBoxLayout *bottomBar() const { return m_bar; }

    // Opener's preparation of a pick: Tag := mode; "Изменить" captioned "Выбрать", made the
    // default button and shown; "Удалить" and (unless keepAdd) "Добавить" hidden; the filter
    // box shown and cleared.
    // keepCaption leaves "Изменить" as it is. The button's accessible name follows its caption.
    void preparePicker(int mode, bool keepAdd = false, bool keepCaption = false);
    // Back to the editor look: "Изменить" captioned as such and not default, "Добавить"
    // (the default) and "Удалить" shown.
    void restoreEditor();

    // Modes in which "Изменить" (and double click) call pick() instead of changeRow().
    void setPickerModes(const QSet<int> &modes) { m_pickerModes = modes; }
    bool isPickerMode() const { return m_pickerModes.contains(tag()); }

    // The remembered record number: set by "Удалить" and by rememberRow().
    void rememberRow();
    int rememberedRow() const { return m_remembered; }
    // Refreshes the list and, when it is not empty, goes back to the remembered record.
    void refreshAndReturn();
    // Goes back to the remembered record when the list is open and not empty.
    void returnToRow();

    // The delete statement of the list: run for the current row with each parameter taken
    // from the field of the same name (":id" from "id"), unless deleteRow() is overridden.
    void setDeleteStatement(const QString &sql) { m_deleteSql = sql; }

    // The button handlers, callable by openers and tests like a click.
    void addClicked();
    void changeClicked();
    void deleteClicked();

protected:
    // The filter expression for the typed text; without a rule the box does not filter.
    void setFilterRule(FilterBox::Rule rule) { m_filter->setFilterRule(std::move(rule)); }
    // The delete question; "Удалить строку?" unless a screen asks its own.
    virtual QString deleteQuestion() const;
    // Refusals before the delete question (each shows its own message); true lets it go on.
    virtual bool mayDeleteRow() { return true; }

    // The actions behind the buttons; each runs guarded: a DbError is shown, never thrown on.
    virtual void addRow() {}
    virtual void changeRow() {}
    // Runs the delete for the current row, inside one transaction on the list's connection
    // (by default the declared delete statement). A DbError rolls it back and is shown, and the
    // list is not refreshed.
    virtual void deleteRow();
    // Hands the current row back to the opener; true closes the dialog (accepted).
    virtual bool pick(int mode);

    // Focuses the filter box when it is visible.
    void activated() override;

private:
    Grid *m_grid;
    FilterBox *m_filter;
    QPushButton *m_add;
    QPushButton *m_change;
    QPushButton *m_delete;
    QPushButton *m_exit;
    QHBoxLayout *m_bar;
    QSet<int> m_pickerModes;
    int m_remembered = 0;
    QString m_deleteSql;
};

} // namespace ui
