#include "form30_departments.h"

#include "datamodule6.h"
#include "form31_department_edit.h"
#include "forms.h"
#include "grid.h"
#include "lookupbox.h"
#include "messagebox.h"

#include <QLineEdit>

namespace {

const QString kDeleteDepartment = QStringLiteral("delete from cmn_department.department where id=:id");

Dataset &departments()
{
    return DataModule6::instance()->department;
}

} // namespace

Form30::Form30(QWidget *parent)
    : ui::ListDialog(parent)
{
    setObjectName(QStringLiteral("Form30"));
    setWindowTitle(QStringLiteral("Подразделения (30)"));
    setDataset(&departments());
    ui::Grid *g = grid();
    g->addColumn(QStringLiteral("s_caption"), QStringLiteral("Наименование"), 180);
    g->addColumn(QStringLiteral("s_description"), QStringLiteral("Примечание"), 160);
    g->addColumn(QStringLiteral("s_parent"), QStringLiteral("Род.  подразделение"), 140);
    g->addColumn(QStringLiteral("s_type"), QStringLiteral("Тип склада"), 110);
    filterBox()->setKeyMode(ui::FilterBox::Keys::AllKeys);
    setFilterRule([](const QString &t) { return QStringLiteral("s_caption like '") + t + QStringLiteral("%'"); });
}

void Form30::addRow()
{
    Form31 &editor = *forms().form31;
    editor.setTag(1);
    if (!ui::runGuarded([&] {
            editor.department.open();
            editor.department.first();
        }))
        return;
    editor.Edit1->clear();
    editor.Edit2->clear();
    editor.showKind(-1);
    editor.execModal();
}

void Form30::changeRow()
{
    if (departments().isEmpty())
        return;
    rememberRow();
    Form31 &editor = *forms().form31;
    editor.setTag(0);
    const Dataset &row = departments();
    editor.Edit1->setText(row.field(QStringLiteral("s_caption")).asString().trimmed());
    editor.Edit2->setText(row.field(QStringLiteral("s_description")).asString().trimmed());
    if (!ui::runGuarded([&] { editor.department.open(); }))
        return;
    const int kind = row.field(QStringLiteral("type")).asInteger();
    editor.showKind(kind >= 0 ? kind : -1);
    editor.p_department->setKeyValue(row.field(QStringLiteral("id_parent")).asInteger());
    editor.execModal();
    if (!departments().isEmpty())
        departments().setRecNo(rememberedRow());
}

void Form30::deleteRow()
{
    Command &command = DataModule6::instance()->cmd_all;
    command.setText(kDeleteDepartment);
    command.setParam(QStringLiteral("id"), departments().field(QStringLiteral("id")).asInteger());
    command.exec();
}
