#include "documentdialog.h"

#include "command.h"
#include "datamodule6.h"
#include "dataset.h"
#include "formbuilder.h"
#include "grid.h"
#include "messagebox.h"
#include "statement.h"
#include "transaction.h"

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
    connect(m_grid, &ui::Grid::rowDoubleClicked, this, [this] { changeLineClicked(); });
}

void DocumentDialog::setLines(Dataset *lines, const QString &keyField)
{
    m_lines = lines;
    m_key = keyField;
    m_grid->setDataset(lines);
}

void DocumentDialog::setLineDelete(const QString &sql, const QString &question)
{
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
    ui::runGuarded([this] { addLine(); });
    linesChanged();
}

void DocumentDialog::changeLineClicked()
{
    if (m_locked || !m_lines || !m_lines->isOpen() || m_lines->isEmpty())
        return;
    const int row = m_lines->recNo();
    ui::runGuarded([this] { changeLine(); });
    if (m_lines->isOpen() && !m_lines->isEmpty() && m_lines->recNo() != row)
        m_lines->setRecNo(row);
    linesChanged();
}

void DocumentDialog::deleteLineClicked()
{
    if (m_locked || !m_lines || !m_lines->isOpen() || m_lines->isEmpty())
        return;
    bool allowed = false;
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
    if (deleted)
        refreshLines();
}

void DocumentDialog::deleteLine()
{
    if (m_deleteSql.isEmpty())
        return;
    Command command(&DataModule6::instance()->ADO_DB);
    command.setText(m_deleteSql);
    for (const QString &name : statementParameters(m_deleteSql))
        command.setParam(name, m_lines->field(name).value());
    command.exec();
}

void DocumentDialog::refreshLines()
{
    if (!m_lines || !m_lines->isOpen()) {
        linesChanged();
        return;
    }
    const int row = m_lines->recNo();
    const bool keyed = !m_key.isEmpty() && m_lines->fieldIndex(m_key) >= 0 && !m_lines->isEmpty();
    const QVariant key = keyed ? m_lines->field(m_key).value() : QVariant();
    ui::runGuarded([&] {
        m_lines->refresh();
        if (m_lines->isEmpty())
            return;
        if (!keyed || !m_lines->locate(m_key, key))
            m_lines->setRecNo(row);
    });
    linesChanged();
}
