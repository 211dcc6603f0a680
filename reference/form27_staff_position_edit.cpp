/*
 * Builds the staff-position editor: name, description and department, bound to the staffpos
 * columns. The statements use short placeholders (:caption, :description, :department) rather than
 * column names. After a save the shared staffpos list is refreshed.
 */
#include "form27_staff_position_edit.h"

#include "choicelists.h"
#include "datamodule6.h"
#include "screens.h"

namespace {

const QString kInsertStaffpos = QStringLiteral(
    "insert into hrms_staffpos.staffpos(s_caption, s_description, id_department)"
    "VALUES(:caption ,:description, :department)");
const QString kUpdateStaffpos = QStringLiteral(
    "UPDATE hrms_staffpos.staffpos SET s_caption=:caption, s_description=:description, "
    "id_department=:department where id=:id");

const screens::Registration<Form27> registration;

} // namespace

Form27::Form27(QWidget *parent)
    : EditDialog(QStringLiteral("Отмена"), parent)
{
    setObjectName(QStringLiteral("Form27"));
    setWindowTitle(QStringLiteral("Ведение должностей"));
    setRefreshedList(&DataModule6::instance()->staffpos);
    setStatements(kInsertStaffpos, kUpdateStaffpos);

    beginGroup(QStringLiteral("Данные о позиции"));
    // The third argument names the column; .param names the placeholder in kInsertStaffpos and
    // kUpdateStaffpos it is bound to. The two must stay in step with the statements.
    Edit1 = addText(QStringLiteral("Edit1"), QStringLiteral("Наименование"), QStringLiteral("s_caption"),
                    {.param = QStringLiteral("caption"), .required = true});
    Edit2 = addText(QStringLiteral("Edit2"), QStringLiteral("Описание"), QStringLiteral("s_description"),
                    {.param = QStringLiteral("description")});
    // The department choices come from kDepartmentChoices, the same query Form29 and Form31 use,
    // shown by s_caption.
    p_department = addChooser(QStringLiteral("p_department"), QStringLiteral("Подразделение"),
                              QStringLiteral("id_department"), kDepartmentChoices, QStringLiteral("s_caption"),
                              {.param = QStringLiteral("department"), .keptForNew = true});
    finishForm(420, 180);
}
