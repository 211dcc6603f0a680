#pragma once

#include "dialog.h"

#include <QString>
#include <QHash>
#include <QVariant>
#include <functional>
#include <deque>

class Command;
class Connection;
class Dataset;
class QGroupBox;
class QLineEdit;
class QPushButton;

namespace ui {
class Bar;
class FormBuilder;
class Grid;
}

// The base of a document with lines (an order, a receipt, a request, an issue, a shipment, a
// process): a header above, the grid of the lines over a dataset of their own with its
// parameters, and a bottom bar with "Добавить", "Изменить", "Удалить", a text box and the
// screen's closing buttons.
//
// The document. A screen declares the list its documents come from and the key field there
// (setDocumentList), the parameter of the lines that takes the key, the state field and the
// states that lock editing (setStateRule), and its header fields (headerField, headerBox).
// openDocument() opens the document of the list's current row: key and state from the row,
// every header field shown, the lines opened for the key, the lock set from the state.
// newDocument() clears the header and opens no lines; a document is locked until its header
// is saved. saveHeader() writes the header in one transaction through the declared insert
// (its key read back with "RETURNING id") or update — an update only while the row still
// holds the values the header showed; otherwise the user is told "Запись изменена другим
// пользователем…" and sees the new values — then refreshes the document list, back on the
// document by its key.
//
// The lines. The base owns the line actions: each runs guarded (a DbError is shown, never
// thrown on); the line editor writes a line in its own transaction and refreshes the lines; a
// delete asks its question, runs the declared delete statement for the current line in one
// transaction, and refreshes the lines. After a change or a delete the line list comes back
// to its line by its key (by its row number when the lines have no key), and after every
// action linesChanged() is called (totals, the header). A locked document (a state past
// editing, a header not yet saved) takes no line changes: the three buttons are disabled and
// the actions do nothing.
//
// Posting. post() runs the document's own statements and its stock changes (the stock
// ledger's calls, on the connection it is given) in one transaction: a refusal or an error
// anywhere rolls all of it back and is shown. Afterwards the lines are read anew and come back
// to the current line by its key; setDocumentState() records a new state (and its lock).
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

    // The document shown: its key (null while it is new) and its state.
    QVariant documentKey() const { return m_documentKey; }
    bool isNewDocument() const { return m_documentKey.isNull(); }
    int documentState() const { return m_state; }
    // A new state (after a posting): the lock follows it.
    void setDocumentState(int state);

    // Opens the document of the current row of `row` (the document list, or a list of the
    // same fields): key, state, header, lines, lock.
    void openDocument(const Dataset &row);
    // A new document: the header cleared (fields that keep their value for a new document
    // excepted), the lines opened for key 0, locked until the header is saved.
    void newDocument();
    // Closes the lines after the dialog has returned; the buttons are on again until the next
    // document is opened.
    void closeDocument();

    // Writes the header (see above); true when it was written.
    bool saveHeader();

    // Runs `action` — the document's statements and its stock changes — in one transaction on
    // the data module's connection, guarded; refused (false, nothing run) while the document is
    // locked. True when it was committed; the lines are then read anew and back on the line.
    bool post(const std::function<void(Connection &)> &action);

    // The button handlers, callable like a click.
    void addLineClicked();
    void changeLineClicked();
    void deleteLineClicked();

    // Reads the lines anew and goes back to the row that was current (by its key when the
    // lines have one, otherwise by its number).
    void refreshLines();

    // One declared header field.
    struct HeaderField
    {
        QString column;                               // in the document list's row
        QString param;                                // the header statements' parameter; empty: shown only
        std::function<QVariant()> read;               // the value written
        std::function<void(const QVariant &)> show;   // shows a value of the row
        std::function<void()> clear;                  // a new document
        bool required = false;                        // "Все поля должны быть заполнены!" when empty
        bool keptForNew = false;                      // a new document keeps the value
    };

protected:
    // The document list (refreshed after the header is written; may be null), its key field,
    // and the lines' parameter that takes the key (empty: the lines have none).
    void setDocumentList(Dataset *list, const QString &keyField = QStringLiteral("id"),
                         const QString &linesParam = QString());
    // The state field of the document list and the states that lock editing.
    void setStateRule(const QString &stateField, std::function<bool(int)> locks);
    // A header field; returned for further options.
    HeaderField &headerField(const QString &column, const QString &param, std::function<QVariant()> read,
                             std::function<void(const QVariant &)> show, std::function<void()> clear);
    // A text box showing a column of the document's row, never written.
    void headerBox(QLineEdit *box, const QString &column);
    // The header's insert ("... RETURNING id") and update ("... where id=:id", the key
    // parameter named like the key field).
    void setHeaderStatements(const QString &insertSql, const QString &updateSql);
    // A group box titled with a prefix and the document's number ("Техпроцесс № 12").
    void setHeaderTitle(QGroupBox *box, const QString &prefix);

    // Refusals and questions before the header's transaction opens (each shows its own
    // message); true lets the write go on.
    virtual bool maySaveHeader() { return true; }
    // Parameters of the header statements that are not header fields.
    virtual void bindHeaderExtra(Command &) {}
    // After the header was written (wasNew: it was inserted and has its key now).
    virtual void headerSaved(bool /*wasNew*/) {}
    // After a document was opened, new or from its row, before it is shown.
    virtual void documentOpened() {}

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
    void showHeader(const Dataset &row);
    void openLinesFor(const QVariant &key);
    void updateTitle();
    QVariant currentLineKey() const;

    // The document.
    Dataset *m_documentList = nullptr;
    QString m_documentKeyField = QStringLiteral("id");
    QString m_linesParam;
    QString m_stateField;
    std::function<bool(int)> m_stateLocks;
    std::deque<HeaderField> m_header; // a deque: declarations hold references
    QHash<QString, QVariant> m_shownByParam;
    QString m_headerInsert;
    QString m_headerUpdate;
    QGroupBox *m_titleBox = nullptr;
    QString m_titlePrefix;
    QVariant m_documentKey;
    int m_state = 0;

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
