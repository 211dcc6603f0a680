#include "form27_staff_position_edit.h"

#include "screens.h"
#include "choicelists.h"
#include "datamodule6.h"
#include "formbuilder.h"
#include "lookupbox.h"

#include <QLineEdit>

namespace {


const QString kInsertStaffpos = QStringLiteral(
    "insert into hrms_staffpos.staffpos(s_caption, s_description, id_department)"
    "VALUES(:caption ,:description, :department)");
const QString kUpdateStaffpos = QStringLiteral(
    "UPDATE hrms_staffpos.staffpos SET s_caption=:caption, s_description=:description, "
    "id_department=:department where id=:id");

} // namespace

Form27::Form27(QWidget *parent)
    : EditDialog(QStringLiteral("Отмена"), parent)
{
    setObjectName(QStringLiteral("Form27"));
    setWindowTitle(QStringLiteral("Ведение должностей"));

    department.setConnection(&DataModule6::instance()->ADO_DB);
    department.setSql(kDepartmentChoices);
    department.setSort(QStringLiteral("s_caption"));
    setRefreshedList(&DataModule6::instance()->staffpos);

    Edit1 = ui::named<QLineEdit>(QStringLiteral("Edit1"));
    Edit2 = ui::named<QLineEdit>(QStringLiteral("Edit2"));
    p_department = ui::named<ui::LookupBox>(QStringLiteral("p_department"));
    p_department->setDataset(&department);

    ui::FormBuilder form(this);
    form.group(QStringLiteral("Данные о позиции"))
        .row(QStringLiteral("Наименование"), Edit1)
        .row(QStringLiteral("Описание"), Edit2)
        .row(QStringLiteral("Подразделение"), p_department);
    form.bar().stretch().add(saveButton()).add(closeButton());
    form.finish();
    resize(420, 180);
}

bool Form27::complete() const
{
    return !typedText(Edit1).isEmpty();
}

void Form27::write()
{
    Command &command = DataModule6::instance()->cmd_all;
    command.setText(tag() == 1 ? kInsertStaffpos : kUpdateStaffpos);
    command.setParam(QStringLiteral("caption"), typedText(Edit1));
    command.setParam(QStringLiteral("description"), typedText(Edit2));
    command.setParam(QStringLiteral("department"), p_department->hasEntry() ? p_department->keyValue() : 0);
    if (tag() != 1)
        command.setParam(QStringLiteral("id"), DataModule6::instance()->staffpos.field(QStringLiteral("id")).asInteger());
    command.exec();
}

void Form27::closed()
{
    department.close();
}

namespace {
const screens::Registration<Form27> registration;
} // namespace
