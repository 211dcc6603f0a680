/*
 * Builds the nomenclature-kind editor: a required name and a warehouse chooser. Its statements use
 * placeholders named like their columns. After a save the shared nomenclature list is refreshed.
 */
#include "form29_nomenclature_edit.h"

#include "choicelists.h"
#include "datamodule6.h"
#include "screens.h"

namespace {

const QString kInsertKind = QStringLiteral(
    "insert into cmn_inventory_items.nomenclature(s_caption, id_department)VALUES(:s_caption ,:id_department)");
const QString kUpdateKind = QStringLiteral(
    "UPDATE cmn_inventory_items.nomenclature SET s_caption=:s_caption, id_department=:id_department where id=:id");

const screens::Registration<Form29> registration;

} // namespace

Form29::Form29(QWidget *parent) : EditDialog(QStringLiteral("Отмена"), parent)
{
    setObjectName(QStringLiteral("Form29"));
    setWindowTitle(QStringLiteral("Номенклатура"));
    DataModule6 &dm = *DataModule6::instance();
    setRefreshedList(&dm.nomenclature);
    setStatements(kInsertKind, kUpdateKind);

    beginGroup(QStringLiteral("Данные о позиции"));
    Edit1 = addText(QStringLiteral("Edit1"), QStringLiteral("Наименование"), QStringLiteral("s_caption"),
                    {.param = QStringLiteral("s_caption"), .required = true});
    // An empty display-column argument is passed here, where Form27 and Form31 pass s_caption for
    // the same kDepartmentChoices list.
    p_department = addChooser(QStringLiteral("p_department"), QStringLiteral("Склад"), QStringLiteral("id_department"),
                              kDepartmentChoices, QString(), {.param = QStringLiteral("id_department"), .keptForNew = true});
    finishForm(400, 0);
}
