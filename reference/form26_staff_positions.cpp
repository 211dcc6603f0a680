#include "form26_staff_positions.h"

#include "datamodule6.h"
#include "form27_staff_position_edit.h"
#include "screens.h"
#include "grid.h"
#include "lookupbox.h"
#include "messagebox.h"

#include <QLineEdit>

namespace {

const QString kDeleteStaffpos = QStringLiteral("delete from hrms_staffpos.staffpos where id=:id");

Dataset &positions()
{
    return DataModule6::instance()->staffpos;
}

} // namespace

Form26::Form26(QWidget *parent)
    : ui::ListDialog(parent)
{
    setObjectName(QStringLiteral("Form26"));
    setWindowTitle(QStringLiteral("Должности"));
    setDataset(&positions());
    ui::Grid *g = grid();
    g->addColumn(QStringLiteral("s_caption"), QStringLiteral("Наименование"), 200);
    g->addColumn(QStringLiteral("s_description"), QStringLiteral("Описание"), 200);
    g->addColumn(QStringLiteral("s_dep"), QStringLiteral("Подразделение"), 180);
    filterBox()->setKeyMode(ui::FilterBox::Keys::AllKeys);
    setFilterRule([](const QString &t) { return QStringLiteral("s_caption like '") + t + QStringLiteral("%'"); });
}

void Form26::addRow()
{
    Form27 &editor = *screens::get<Form27>();
    editor.setTag(1);
    if (!ui::runGuarded([&] { editor.department.open(); }))
        return;
    editor.Edit1->clear();
    editor.Edit2->clear();
    editor.department.first();
    editor.execModal();
}

void Form26::changeRow()
{
    if (positions().isEmpty())
        return;
    rememberRow();
    Form27 &editor = *screens::get<Form27>();
    editor.setTag(0);
    const Dataset &row = positions();
    editor.Edit1->setText(row.field(QStringLiteral("s_caption")).asString().trimmed());
    editor.Edit2->setText(row.field(QStringLiteral("s_description")).asString().trimmed());
    if (!ui::runGuarded([&] { editor.department.open(); }))
        return;
    editor.p_department->setKeyValue(row.field(QStringLiteral("id_department")).asInteger());
    editor.execModal();
    if (!positions().isEmpty())
        positions().setRecNo(rememberedRow());
}

void Form26::deleteRow()
{
    Command &command = DataModule6::instance()->cmd_all;
    command.setText(kDeleteStaffpos);
    command.setParam(QStringLiteral("id"), positions().field(QStringLiteral("id")).asInteger());
    command.exec();
}

namespace {
const screens::Registration<Form26> registration{
    {QStringLiteral("Справочники/Должности"),
     [](Form26 &list) { screens::showOverList(DataModule6::instance()->staffpos, list); }},
};
} // namespace
