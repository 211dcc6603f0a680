/*
 * Implements the base of a document with lines. The constructor wires the line buttons and the
 * grid's double-click to handlers; a screen's declarations fill the members that openDocument,
 * newDocument, saveHeader, post and those handlers read. The document key and state decide the
 * lock through setDocumentState. m_shownByParam holds the header values last shown or written, and
 * saveHeader passes them to the guarded update so a row changed meanwhile is detected. Database
 * work runs inside ui::runGuarded, and writes run in a Transaction on the data module's connection
 * that is committed only when the action completes.
 */
#include "documentdialog.h"

#include "command.h"
#include "datamodule6.h"
#include "dataset.h"
#include "dberror.h"
#include "formbuilder.h"
#include "grid.h"
#include "guardedupdate.h"
#include "messagebox.h"
#include "statement.h"
#include "transaction.h"

#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>

DocumentDialog::DocumentDialog(QWidget *parent)
    : ui::Dialog(parent),
      m_grid(ui::named<ui::Grid>(QStringLiteral("DBGridEh1"))),
      m_add(ui::button(QStringLiteral("Добавить"), QStringLiteral("addButton"))),
      m_change(ui::button(QStringLiteral("Изменить"), QStringLiteral("changeButton"))),
      m_delete(ui::button(QStringLiteral("Удалить"), QStringLiteral("deleteButton"))),
      m_box(ui::named<QLineEdit>(QStringLiteral("Edit1")))
{
    setDefaultButton(m_add);
    connect(m_add, &QPushButton::clicked, this, &DocumentDialog::addLineClicked);
    connect(m_change, &QPushButton::clicked, this, &DocumentDialog::changeLineClicked);
    connect(m_delete, &QPushButton::clicked, this, &DocumentDialog::deleteLineClicked);
    // A double-click goes through the same lock and empty-list checks as "Изменить".
    connect(m_grid, &ui::Grid::rowDoubleClicked, this, [this] { changeLineClicked(); });
}

void DocumentDialog::setLines(Dataset *lines, const QString &keyField)
{
    // m_key is the field used to find a line again after a change or a refresh; it may be absent
    // from the dataset.
    m_lines = lines;
    m_key = keyField;
    m_grid->setDataset(lines);
}

void DocumentDialog::setLineDelete(const QString &sql, const QString &question)
{
    // An empty question falls back to "Удалить строку?" when the delete asks.
    m_deleteSql = sql;
    m_deleteQuestion = question;
}

void DocumentDialog::layOut(const std::function<void(ui::FormBuilder &)> &header,
                            std::initializer_list<QPushButton *> closing, bool hideChange)
{
    ui::FormBuilder form(this);
    if (header)
        header(form);
    form.grid(m_grid);
    ui::Bar bar = form.bar();
    bar.add(m_add);
    // A hidden "Изменить" stays connected, and changeLineClicked still works when called or on a
    // double-click.
    if (hideChange)
        m_change->hide();
    else
        bar.add(m_change);
    bar.add(m_delete).fill(m_box);
    for (QPushButton *b : closing)
        bar.add(b);
    form.finish();
}

void DocumentDialog::setLocked(bool locked)
{
    // The handlers also test m_locked, so calls made in code are refused too, not just clicks.
    // lockChanged runs even when the value did not change.
    m_locked = locked;
    m_add->setEnabled(!locked);
    m_change->setEnabled(!locked);
    m_delete->setEnabled(!locked);
    lockChanged(locked);
}

void DocumentDialog::addLineClicked()
{
    if (m_locked)
        return;
    // linesChanged follows whether or not addLine succeeded; no line is re-selected, since the new
    // line's key is not known here.
    ui::runGuarded([this] { addLine(); });
    linesChanged();
}

void DocumentDialog::changeLineClicked()
{
    if (m_locked || !m_lines || !m_lines->isOpen() || m_lines->isEmpty())
        return;
    // Row and key are taken before the editor runs, because its write and refresh may move the
    // current row. Example: key 57 at row 3 moves to row 5 and locate finds it; if it is gone, row
    // 3 is selected.
    const int row = m_lines->recNo();
    const QVariant key = currentLineKey();
    ui::runGuarded([this] { changeLine(); });
    // Back to the line changed: by its key wherever the refresh put it, else by its number.
    if (m_lines->isOpen() && !m_lines->isEmpty()) {
        if (!key.isNull()) {
            if (currentLineKey() != key && !m_lines->locate(m_key, key))
                m_lines->setRecNo(row);
        } else if (m_lines->recNo() != row) {
            m_lines->setRecNo(row);
        }
    }
    linesChanged();
}

QVariant DocumentDialog::currentLineKey() const
{
    // Null when the lines are closed or empty, no key field is set, or the dataset lacks it; the
    // caller then falls back to the row number.
    if (!m_lines || !m_lines->isOpen() || m_lines->isEmpty() || m_key.isEmpty() || m_lines->fieldIndex(m_key) < 0)
        return QVariant();
    return m_lines->field(m_key).value();
}

void DocumentDialog::deleteLineClicked()
{
    if (m_locked || !m_lines || !m_lines->isOpen() || m_lines->isEmpty())
        return;
    bool allowed = false;
    // An exception in mayDeleteLine counts as a refusal, and the question is asked only after the
    // check passes.
    if (!ui::runGuarded([&] { allowed = mayDeleteLine(); }) || !allowed)
        return;
    if (!ui::MessageBox::question(m_deleteQuestion.isEmpty() ? QStringLiteral("Удалить строку?") : m_deleteQuestion,
                                  QStringLiteral("Удаление")))
        return;
    const bool deleted = ui::runGuarded([this] {
        Transaction transaction(DataModule6::instance()->ADO_DB);
        deleteLine();
        transaction.commit();
    });
    // Lines are re-read only when the transaction committed.
    if (deleted)
        refreshLines();
}

void DocumentDialog::deleteLine()
{
    // With no statement declared nothing runs, yet the caller still commits and refreshes.
    if (m_deleteSql.isEmpty())
        return;
    Command command(&DataModule6::instance()->ADO_DB);
    command.setText(m_deleteSql);
    // Each parameter takes the current line's field of the same name, e.g. ":id" gets the line's
    // id.
    for (const QString &name : statementParameters(m_deleteSql))
        command.setParam(name, m_lines->field(name).value());
    command.exec();
}

void DocumentDialog::refreshLines()
{
    // A closed dataset is not refreshed, but the hook still runs.
    if (!m_lines || !m_lines->isOpen()) {
        linesChanged();
        return;
    }
    const int row = m_lines->recNo();
    // The key is used only when the lines are not empty and carry the key field.
    const bool keyed = !m_key.isEmpty() && m_lines->fieldIndex(m_key) >= 0 && !m_lines->isEmpty();
    const QVariant key = keyed ? m_lines->field(m_key).value() : QVariant();
    ui::runGuarded([&] {
        m_lines->refresh();
        // An empty result leaves nothing to select.
        if (m_lines->isEmpty())
            return;
        if (!keyed || !m_lines->locate(m_key, key))
            m_lines->setRecNo(row);
    });
    linesChanged();
}

// The document -----------------------------------------------------------------------------

void DocumentDialog::setDocumentList(Dataset *list, const QString &keyField, const QString &linesParam)
{
    // The list is used only for refreshes and conflict lookups in saveHeader and may stay null.
    m_documentList = list;
    m_documentKeyField = keyField;
    m_linesParam = linesParam;
}

void DocumentDialog::setStateRule(const QString &stateField, std::function<bool(int)> locks)
{
    m_stateField = stateField;
    // Without a rule, only a missing document key locks.
    m_stateLocks = std::move(locks);
}

DocumentDialog::HeaderField &DocumentDialog::headerField(const QString &column, const QString &param,
                                                         std::function<QVariant()> read,
                                                         std::function<void(const QVariant &)> show,
                                                         std::function<void()> clear)
{
    // The returned reference is where a screen sets required or keptForNew. Appending to a deque
    // keeps earlier references valid.
    m_header.push_back(HeaderField{column, param, std::move(read), std::move(show), std::move(clear)});
    return m_header.back();
}

void DocumentDialog::headerBox(QLineEdit *box, const QString &column)
{
    // No parameter and no reader: saveHeader never writes the box, never checks it as required and
    // never compares it.
    box->setReadOnly(true);
    headerField(
        column, QString(), nullptr, [box](const QVariant &v) { box->setText(Dataset::displayText(v).trimmed()); },
        [box] { box->clear(); });
}

void DocumentDialog::setHeaderStatements(const QString &insertSql, const QString &updateSql)
{
    m_headerInsert = insertSql;
    m_headerUpdate = updateSql;
}

void DocumentDialog::setHeaderTitle(QGroupBox *box, const QString &prefix)
{
    m_titleBox = box;
    m_titlePrefix = prefix;
    updateTitle();
}

void DocumentDialog::updateTitle()
{
    // A new document shows the prefix alone; prefix "Техпроцесс № " with key 12 gives "Техпроцесс
    // № 12".
    if (m_titleBox)
        m_titleBox->setTitle(m_documentKey.isNull() ? m_titlePrefix : m_titlePrefix + m_documentKey.toString());
}

void DocumentDialog::setDocumentState(int state)
{
    m_state = state;
    // A null key locks whatever the state, so a new document stays locked until saveHeader gives
    // it a key.
    setLocked(m_documentKey.isNull() || (m_stateLocks && m_stateLocks(state)));
}

void DocumentDialog::showHeader(const Dataset &row)
{
    // Cleared first, so only this row's values are compared on the next update. A field whose
    // column the row lacks keeps what it showed.
    m_shownByParam.clear();
    for (const HeaderField &f : m_header) {
        if (row.fieldIndex(f.column) < 0)
            continue;
        const QVariant v = row.field(f.column).value();
        if (!f.param.isEmpty())
            m_shownByParam.insert(f.param, v);
        if (f.show)
            f.show(v);
    }
}

void DocumentDialog::openLinesFor(const QVariant &key)
{
    if (!m_lines || m_linesParam.isEmpty())
        return;
    m_lines->close();
    // A null key becomes 0, so a new document opens its lines for key 0. The close before setParam
    // makes the reopen use the new value.
    m_lines->setParam(m_linesParam, key.isNull() ? QVariant(0) : key);
    m_lines->open();
}

void DocumentDialog::openDocument(const Dataset &row)
{
    const bool found = row.isOpen() && !row.isEmpty();
    // A closed or empty row gives a null key and state 0 and leaves the header as it was.
    m_documentKey = found && row.fieldIndex(m_documentKeyField) >= 0 ? row.field(m_documentKeyField).value() : QVariant();
    const int state = found && !m_stateField.isEmpty() ? row.field(m_stateField).asInteger() : 0;
    if (found)
        showHeader(row);
    updateTitle();
    openLinesFor(m_documentKey);
    // The state is set after the key so the lock sees the key; documentOpened runs last.
    setDocumentState(state);
    documentOpened();
}

void DocumentDialog::newDocument()
{
    m_documentKey = QVariant();
    m_shownByParam.clear();
    for (const HeaderField &f : m_header)
        if (!f.keptForNew && f.clear)
            f.clear();
    updateTitle();
    openLinesFor(QVariant());
    // Locks, since the key is null; fields marked keptForNew are not cleared.
    setDocumentState(0);
    documentOpened();
}

void DocumentDialog::closeDocument()
{
    // Only per-document lines are closed; a shared list without a key parameter stays open.
    if (m_lines && !m_linesParam.isEmpty())
        m_lines->close();
    // No document is shown: nothing holds the buttons off until the next one is opened.
    m_documentKey = QVariant();
    m_state = 0;
    setLocked(false);
}

bool DocumentDialog::saveHeader()
{
    for (const HeaderField &f : m_header) {
        if (!f.required || !f.read)
            continue;
        const QVariant v = f.read();
        // Counts as empty: null, blank text after trimming, or an Int of 0 or less (a chooser's
        // "none"). Fields without a reader are skipped.
        if (v.isNull() || v.toString().trimmed().isEmpty() || (v.typeId() == QMetaType::Int && v.toInt() <= 0)) {
            ui::MessageBox::error(QStringLiteral("Все поля должны быть заполнены!"));
            return false;
        }
    }
    if (!maySaveHeader())
        return false;
    const bool wasNew = m_documentKey.isNull();
    // Fields with both a parameter and a reader, then the screen's extra parameters.
    auto bind = [this](Command &command) {
        for (const HeaderField &f : m_header)
            if (!f.param.isEmpty() && f.read)
                command.setParam(f.param, f.read());
        bindHeaderExtra(command);
    };
    RowConflict conflict = RowConflict::None;
    QVariant key = m_documentKey;
    const bool written = ui::runGuarded([&] {
        Transaction transaction(DataModule6::instance()->ADO_DB);
        Command &command = DataModule6::instance()->cmd_all;
        if (wasNew) {
            command.setText(m_headerInsert);
            bind(command);
            key = command.scalar();
            // Thrown inside the guard, so nothing is committed, the error is shown, and written is
            // false.
            if (key.isNull())
                throw DbError(QStringLiteral("Документ не записан: его номер не получен."), m_headerInsert);
        } else {
            // An update runs only against the values in m_shownByParam and reports whether the row
            // was changed or deleted meanwhile.
            conflict = runGuardedUpdate(command, m_headerUpdate, m_documentKeyField, m_documentKey, m_shownByParam, bind);
        }
        // On a conflict the transaction is left uncommitted.
        if (conflict == RowConflict::None)
            transaction.commit();
    });
    if (!written)
        return false;
    // The stored header is shown when the list can find the row; a deleted document closes the
    // dialog. Both cases return false.
    if (conflict != RowConflict::None) {
        ui::MessageBox::error(rowConflictMessage(conflict));
        // The header as it is stored now.
        bool found = false;
        ui::runGuarded([&] {
            if (m_documentList && m_documentList->isOpen()) {
                m_documentList->refresh();
                found = !m_documentList->isEmpty() && m_documentList->locate(m_documentKeyField, m_documentKey);
            }
        });
        if (found)
            showHeader(*m_documentList);
        if (conflict == RowConflict::Deleted)
            reject();
        return false;
    }
    m_documentKey = key;
    // What is stored is what the header shows from now on.
    m_shownByParam.clear();
    // The written values become the comparison base for the next update.
    for (const HeaderField &f : m_header)
        if (!f.param.isEmpty() && f.read)
            m_shownByParam.insert(f.param, f.read());
    updateTitle();
    // A newly inserted document's lines take its key as their parameter; they are not reopened
    // here.
    if (wasNew && m_lines && !m_linesParam.isEmpty())
        m_lines->setParam(m_linesParam, key);
    // A failure here is only shown: the header write is already committed.
    ui::runGuarded([&] {
        if (m_documentList && m_documentList->isOpen()) {
            m_documentList->refresh();
            if (!m_documentList->isEmpty())
                m_documentList->locate(m_documentKeyField, key);
        }
    });
    // Re-evaluates the lock now that the key is set; a new document with state 0 unlocks unless
    // the rule locks state 0.
    setDocumentState(m_state);
    headerSaved(wasNew);
    return true;
}

bool DocumentDialog::post(const std::function<void(Connection &)> &action)
{
    if (m_locked)
        return false;
    // The action gets the same connection, so its statements and stock changes commit or fail
    // together.
    const bool posted = ui::runGuarded([&] {
        Connection &connection = DataModule6::instance()->ADO_DB;
        Transaction transaction(connection);
        action(connection);
        transaction.commit();
    });
    if (posted)
        refreshLines();
    return posted;
}
