/*
 * A reference-list dialog that places a Grid, a FilterBox and four buttons in a bottom bar, and
 * routes the clicks to virtual actions. Each action runs through runGuarded, so a DbError is shown
 * rather than passed on. The change button edits, or, when the dialog's tag is one of the picker
 * modes, calls pick() and accepts the dialog on true. Deleting follows a fixed order: a check for
 * an open, non-empty list, mayDeleteRow(), the record number remembered, the question, deleteRow()
 * in a transaction, then a refresh back to that record.
 */
#include "listdialog.h"

#include "dataset.h"
#include "formbuilder.h"
#include "grid.h"
#include "messagebox.h"
#include "command.h"
#include "statement.h"
#include "transaction.h"

#include <QHBoxLayout>
#include <QPushButton>

namespace ui {

ListDialog::ListDialog(QWidget *parent)
    : Dialog(parent),
      m_grid(named<Grid>(QStringLiteral("DBGridEh1"))),
      m_filter(named<FilterBox>(QStringLiteral("Edit1"))),
      m_add(button(QStringLiteral("Добавить"), QStringLiteral("addButton"))),
      m_change(button(QStringLiteral("Изменить"), QStringLiteral("changeButton"))),
      m_delete(button(QStringLiteral("Удалить"), QStringLiteral("deleteButton"))),
      m_exit(button(QStringLiteral("Выход"), QStringLiteral("exitButton")))
{
    // The filter box is given the grid it filters.
    m_filter->setGrid(m_grid);
    m_filter->setAccessibleName(QStringLiteral("Фильтр"));

    FormBuilder form(this);
    form.grid(m_grid);
    Bar bar = form.bar();
    bar.add(m_add).add(m_change).add(m_delete).fill(m_filter).add(m_exit);
    m_bar = bar.layout();
    form.finish();

    setDefaultButton(m_add);
    setCancelButton(m_exit);
    // A list opened when the screen activates is read into a window already on screen.
    setActivatedOnScreen(true);
    resize(640, 420);

    connect(m_add, &QPushButton::clicked, this, &ListDialog::addClicked);
    connect(m_change, &QPushButton::clicked, this, &ListDialog::changeClicked);
    connect(m_delete, &QPushButton::clicked, this, &ListDialog::deleteClicked);
    connect(m_exit, &QPushButton::clicked, this, &QDialog::reject);
    // Double click goes through changeClicked, so in a picker mode it picks instead of editing.
    connect(m_grid, &Grid::rowDoubleClicked, this, [this] { changeClicked(); });
}

void ListDialog::setDataset(Dataset *dataset)
{
    m_grid->setDataset(dataset);
}

Dataset *ListDialog::dataset() const
{
    return m_grid->dataset();
}

void ListDialog::preparePicker(int mode, bool keepAdd, bool keepCaption)
{
    setTag(mode);
    if (!keepCaption) {
        m_change->setText(QStringLiteral("Выбрать"));
        m_change->setAccessibleName(m_change->text());
    }
    m_delete->hide();
    if (!keepAdd)
        m_add->hide();
    m_change->show();
    setDefaultButton(m_change);
    m_filter->show();
    m_filter->clear();
}

void ListDialog::restoreEditor()
{
    m_change->setText(QStringLiteral("Изменить"));
    m_change->setAccessibleName(m_change->text());
    m_add->show();
    m_delete->show();
    setDefaultButton(m_add);
}

void ListDialog::rememberRow()
{
    // Record number 0 stands for none; refreshAndReturn and returnToRow only move for values above
    // 0.
    m_remembered = dataset() ? dataset()->recNo() : 0;
}

void ListDialog::refreshAndReturn()
{
    Dataset *ds = dataset();
    if (!ds)
        return;
    const int row = m_remembered;
    // The record is set again only when the refreshed list has rows and a record was remembered.
    ds->refresh();
    if (!ds->isEmpty() && row > 0)
        ds->setRecNo(row);
}

void ListDialog::returnToRow()
{
    Dataset *ds = dataset();
    if (ds && ds->isOpen() && !ds->isEmpty() && m_remembered > 0)
        ds->setRecNo(m_remembered);
}

void ListDialog::addClicked()
{
    runGuarded([this] { addRow(); });
}

void ListDialog::changeClicked()
{
    if (isPickerMode()) {
        bool picked = false;
        // picked stays false when pick() throws, so a DbError keeps the dialog open.
        runGuarded([&] { picked = pick(tag()); });
        if (picked)
            accept();
        return;
    }
    runGuarded([this] { changeRow(); });
}

void ListDialog::deleteRow()
{
    Dataset *ds = dataset();
    if (m_deleteSql.isEmpty() || !ds)
        return;
    Command command(ds->connection());
    command.setText(m_deleteSql);
    // Each named parameter of the statement is bound from the current record's field of the same
    // name, e.g. ":id" from field "id".
    for (const QString &name : statementParameters(m_deleteSql))
        command.setParam(name, ds->field(name).value());
    command.exec();
}

void ListDialog::deleteClicked()
{
    Dataset *ds = dataset();
    if (!ds || !ds->isOpen() || ds->isEmpty())
        return;
    bool allowed = false;
    // A DbError thrown by mayDeleteRow() stops the delete just as a false result does.
    if (!runGuarded([&] { allowed = mayDeleteRow(); }) || !allowed)
        return;
    // Taken before the question, while the current record is still the one to be deleted.
    rememberRow();
    if (!MessageBox::question(deleteQuestion(), QStringLiteral("Удаление")))
        return;
    const bool deleted = runGuarded([this, ds] {
        // Without a connection the delete runs outside a transaction; with one, a throw skips
        // commit() and the Transaction is destroyed during unwinding.
        if (Connection *connection = ds->connection()) {
            Transaction transaction(*connection);
            deleteRow();
            transaction.commit();
        } else {
            deleteRow();
        }
    });
    // A failed delete skips the refresh, so the list keeps its rows and position.
    if (!deleted)
        return;
    runGuarded([this] { refreshAndReturn(); });
}

QString ListDialog::deleteQuestion() const
{
    return QStringLiteral("Удалить строку?");
}

// By default any pick succeeds and closes the dialog.
bool ListDialog::pick(int)
{
    return true;
}

void ListDialog::activated()
{
    if (m_filter->isVisible())
        m_filter->setFocus();
}

} // namespace ui
