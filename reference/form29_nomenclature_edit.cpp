#include "form29_nomenclature_edit.h"

#include "screens.h"
#include "choicelists.h"
#include "datamodule6.h"
#include "formbuilder.h"
#include "lookupbox.h"

#include <QLineEdit>

namespace {

const char *kInsertKind = "insert into cmn_inventory_items.nomenclature(s_caption, id_department)VALUES(:s_caption ,:id_department)";
const char *kUpdateKind =
    "UPDATE cmn_inventory_items.nomenclature SET s_caption=:s_caption, id_department=:id_department where id=:id";

} // namespace

Form29::Form29(QWidget *parent) : EditDialog(QStringLiteral("Отмена"), parent)
{
    setObjectName(QStringLiteral("Form29"));
    setWindowTitle(QStringLiteral("Номенклатура"));
    DataModule6 &dm = *DataModule6::instance();
    departments.setConnection(&dm.ADO_DB);
    departments.setSql(kDepartmentChoices);

    Edit1 = ui::named<QLineEdit>(QStringLiteral("Edit1"));
    p_department = ui::named<ui::LookupBox>(QStringLiteral("p_department"));
    p_department->setDataset(&departments);

    ui::FormBuilder form(this);
    form.group(QStringLiteral("Данные о позиции"))
        .row(QStringLiteral("Наименование"), Edit1)
        .row(QStringLiteral("Склад"), p_department);
    form.bar().stretch().add(saveButton()).add(closeButton());
    form.finish();
    setRefreshedList(&dm.nomenclature);
    resize(400, 0);
}

bool Form29::complete() const
{
    return !Edit1->text().trimmed().isEmpty();
}

void Form29::write()
{
    Command &cmd = DataModule6::instance()->cmd_all;
    cmd.setText(QString::fromUtf8(tag() == 1 ? kInsertKind : kUpdateKind));
    cmd.setParam(QStringLiteral("s_caption"), Edit1->text().trimmed());
    cmd.setParam(QStringLiteral("id_department"), p_department->keyValue() < 0 ? 0 : p_department->keyValue());
    if (tag() != 1)
        cmd.setParam(QStringLiteral("id"), nomenclatureId);
    cmd.exec();
}

namespace {
const screens::Registration<Form29> registration;
} // namespace
