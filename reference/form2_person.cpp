#include "form2_person.h"

#include "screens.h"
#include "choicelists.h"
#include "datamodule6.h"
#include "formbuilder.h"
#include "lookupbox.h"

#include <QLineEdit>

namespace {

const QString kStaffposList = QStringLiteral("select * from hrms_staffpos.staffpos");
const QString kRolesList = QStringLiteral("select * from adm_role.roles");

const QString kInsertPerson = QStringLiteral(
    "INSERT INTO cmn_contractor.person (s_caption, s_second_name, s_first_name, s_third_name, "
    "id_staffpos, id_department, id_role)VALUES(:caption, :second_name, :first_name, :third_name, "
    ":staffpos, :department, :role)");
const QString kUpdatePerson = QStringLiteral(
    "UPDATE cmn_contractor.person SET s_caption=:caption, s_second_name=:second_name, "
    "s_first_name=:first_name, s_third_name=:third_name, id_staffpos=:staffpos, "
    "id_department=:department, id_role=:role where cmn_contractor.person.id=:id");

} // namespace

Form2::Form2(QWidget *parent)
    : EditDialog(QStringLiteral("Отмена"), parent)
{
    setObjectName(QStringLiteral("Form2"));
    setWindowTitle(QStringLiteral("Работники"));

    Connection *connection = &DataModule6::instance()->ADO_DB;
    for (auto [list, sql] : {std::pair{&staffpos, kStaffposList}, std::pair{&department, kDepartmentChoices},
                             std::pair{&roles, kRolesList}}) {
        list->setConnection(connection);
        list->setSql(sql);
        list->setSort(QStringLiteral("s_caption"));
    }
    cmd_person.setConnection(connection);

    Edit1 = ui::named<QLineEdit>(QStringLiteral("Edit1"));
    Edit2 = ui::named<QLineEdit>(QStringLiteral("Edit2"));
    Edit3 = ui::named<QLineEdit>(QStringLiteral("Edit3"));
    LCB_staffpos = ui::named<ui::LookupBox>(QStringLiteral("LCB_staffpos"));
    LCB_department = ui::named<ui::LookupBox>(QStringLiteral("LCB_department"));
    LCB_roles = ui::named<ui::LookupBox>(QStringLiteral("LCB_roles"));
    LCB_staffpos->setDataset(&staffpos);
    LCB_department->setDataset(&department);
    LCB_roles->setDataset(&roles);
    for (ui::LookupBox *box : {LCB_staffpos, LCB_department, LCB_roles})
        box->setDropDownRows(10);

    ui::FormBuilder form(this);
    form.group(QStringLiteral("Данные о работнике"))
        .row(QStringLiteral("Фамилия"), Edit1)
        .row(QStringLiteral("Имя"), Edit2)
        .row(QStringLiteral("Отчество"), Edit3)
        .row(QStringLiteral("Должность"), LCB_staffpos)
        .row(QStringLiteral("Подразделение"), LCB_department)
        .row(QStringLiteral("Роль"), LCB_roles);
    form.bar().stretch().add(saveButton()).add(closeButton());
    form.finish();
    resize(420, 260);
}

void Form2::openLists()
{
    staffpos.open();
    department.open();
    roles.open();
}

void Form2::closeLists()
{
    staffpos.close();
    department.close();
    roles.close();
}

bool Form2::complete() const
{
    for (const QLineEdit *box : {Edit1, Edit2, Edit3})
        if (box->text().trimmed().isEmpty())
            return false;
    return LCB_staffpos->hasEntry() && LCB_department->hasEntry() && LCB_roles->hasEntry();
}

void Form2::write()
{
    const QString f = typedText(Edit1);
    const QString i = typedText(Edit2);
    const QString o = typedText(Edit3);
    cmd_person.setText(tag() == 1 ? kInsertPerson : kUpdatePerson);
    cmd_person.setParam(QStringLiteral("caption"), f + QLatin1Char(' ') + i + QLatin1Char(' ') + o);
    cmd_person.setParam(QStringLiteral("second_name"), f);
    cmd_person.setParam(QStringLiteral("first_name"), i);
    cmd_person.setParam(QStringLiteral("third_name"), o);
    cmd_person.setParam(QStringLiteral("staffpos"), LCB_staffpos->keyValue());
    cmd_person.setParam(QStringLiteral("department"), LCB_department->keyValue());
    cmd_person.setParam(QStringLiteral("role"), LCB_roles->keyValue());
    if (tag() != 1)
        cmd_person.setParam(QStringLiteral("id"), PersonId);
    cmd_person.exec();
}

void Form2::activated()
{
    Edit1->setFocus();
}

void Form2::closed()
{
    closeLists();
}

namespace {
const screens::Registration<Form2> registration;
} // namespace
