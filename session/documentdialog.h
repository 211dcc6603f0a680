#pragma once

#include "dialog.h"

#include <QString>
#include <functional>

class Dataset;
class QGroupBox;
class QLineEdit;
class QPushButton;

namespace ui {
class Bar;
class FormBuilder;
class Grid;
}

// The base of a document with lines (an order, a receipt, a request, a process): a header
// above, the grid of the lines over a dataset of their own with its parameters, and a bottom
// bar with "Добавить", "Изменить", "Удалить", a text box and the screen's closing buttons.
//
// The base owns the line actions: each runs guarded (a DbError is shown, never thrown on);
// the line editor writes a line in its own transaction and refreshes the lines; a delete asks
// its question, runs the declared delete statement for the current line in one transaction,
// and refreshes the lines. After a change or a delete the line list comes back to its row, and
// after every action linesChanged() is called (totals, the header). A locked document
// (a state past editing, a header not yet saved) takes no line changes: the three buttons are
// disabled and the actions do nothing.
//
// A screen lays itself out with layOut(), giving its header and its closing buttons, declares
// its line list and delete statement, and implements addLine() and changeLine() (usually
// opening its line editor).
class DocumentDialog : public ui::Dialog
{
    Q_OBJECT

public:
    explicit DocumentDialog(QWidget *parent = nullptr);

    Dataset *lines() const { return m_lines; }
    ui::Grid *grid() const { return m_grid; }
    QPushButton *addButton() const { return m_add; }
    QPushButton *changeButton() const { return m_change; }
    QPushButton *deleteButton() const { return m_delete; }
    QLineEdit *barBox() const { return m_box; }

    // A locked document takes no line changes.
    void setLocked(bool locked);
    bool isLocked() const { return m_locked; }

    // The button handlers, callable like a click.
    void addLineClicked();
    void changeLineClicked();
    void deleteLineClicked();

    // Reads the lines anew and goes back to the row that was current (by its key when the
    // lines have one, otherwise by its number).
    void refreshLines();

protected:
    // The lines: a dataset of the screen's own or a shared one, shown by the grid.
    void setLines(Dataset *lines, const QString &keyField = QStringLiteral("id"));
    // The delete statement of one line (parameters from the current line's fields of the same
    // name) and its question.
    void setLineDelete(const QString &sql, const QString &question = QStringLiteral("Удалить строку?"));
    // Lays the screen out: the header (built on the form), the grid, then the bottom bar with
    // the line buttons (hideChange: a document without "Изменить"), the text box and the
    // screen's own closing buttons.
    void layOut(const std::function<void(ui::FormBuilder &)> &header, std::initializer_list<QPushButton *> closing,
                bool hideChange = false);

    virtual void addLine() {}
    virtual void changeLine() {}
    // Refusals before a delete (each shows its own message); true lets it go on.
    virtual bool mayDeleteLine() { return true; }
    // Runs the delete of the current line inside the action's transaction; by default the
    // declared statement.
    virtual void deleteLine();
    // After any change of the lines.
    virtual void linesChanged() {}
    // After the lock changed.
    virtual void lockChanged(bool) {}

private:
    Dataset *m_lines = nullptr;
    QString m_key;
    QString m_deleteSql;
    QString m_deleteQuestion;
    ui::Grid *m_grid;
    QPushButton *m_add;
    QPushButton *m_change;
    QPushButton *m_delete;
    QLineEdit *m_box;
    bool m_locked = false;
};
