/*
 * Builds the staff-person editor: three required name boxes and three required choosers. The
 * choosers' lists are this dialog's own datasets, read as whole tables over the shared connection.
 * The base editor's hooks add to its flow: openLists reloads the lists, and mayWrite refuses a
 * full name too long for s_caption. bindExtra binds that full name as :caption, and closed closes
 * the lists. The title follows whether the person is new.
 */
#include "form2_person.h"

#include "choicelists.h"
#include "command.h"
#include "datamodule6.h"
#include "lookupbox.h"
#include "messagebox.h"
#include "screens.h"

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

const screens::Registration<Form2> registration;

} // namespace

Form2::Form2(QWidget *parent)
    : EditDialog(QStringLiteral("Отмена"), parent)
{
    setObjectName(QStringLiteral("Form2"));
    setWindowTitle(QStringLiteral("Работники"));

    Connection *connection = &DataModule6::instance()->ADO_DB;
    // All three chooser datasets get the same connection and caption sort; only their SQL differs.
    // Departments share kDepartmentChoices with the other editors.
    for (auto [list, sql] : {std::pair{&staffpos, kStaffposList}, std::pair{&department, kDepartmentChoices},
                             std::pair{&roles, kRolesList}}) {
        list->setConnection(connection);
        list->setSql(sql);
        list->setSort(QStringLiteral("s_caption"));
    }
    setRefreshedList(&DataModule6::instance()->workers);
    setStatements(kInsertPerson, kUpdatePerson);

    // The list shows the person's position, department and role by their ids.
    beginGroup(QStringLiteral("Данные о работнике"));
    Edit1 = addText(QStringLiteral("Edit1"), QStringLiteral("Фамилия"), QStringLiteral("s_second_name"),
                    {.param = QStringLiteral("second_name"), .required = true});
    Edit2 = addText(QStringLiteral("Edit2"), QStringLiteral("Имя"), QStringLiteral("s_first_name"),
                    {.param = QStringLiteral("first_name"), .required = true});
    Edit3 = addText(QStringLiteral("Edit3"), QStringLiteral("Отчество"), QStringLiteral("s_third_name"),
                    {.param = QStringLiteral("third_name"), .required = true});
    // The column names given here (staff_id, dep_id, role_id) differ from id_staffpos,
    // id_department and id_role in the statements. The parameter names are what link a chooser to
    // its placeholder.
    LCB_staffpos = addChooser(QStringLiteral("LCB_staffpos"), QStringLiteral("Должность"), QStringLiteral("staff_id"),
                              &staffpos, {.param = QStringLiteral("staffpos"), .required = true, .keptForNew = true});
    LCB_department = addChooser(QStringLiteral("LCB_department"), QStringLiteral("Подразделение"), QStringLiteral("dep_id"),
                                &department, {.param = QStringLiteral("department"), .required = true, .keptForNew = true});
    LCB_roles = addChooser(QStringLiteral("LCB_roles"), QStringLiteral("Роль"), QStringLiteral("role_id"), &roles,
                           {.param = QStringLiteral("role"), .required = true, .keptForNew = true});
    for (ui::LookupBox *box : {LCB_staffpos, LCB_department, LCB_roles})
        box->setDropDownRows(10);
    finishForm(420, 260);
}

void Form2::openLists()
{
    // Closing before opening forces a fresh query each time, so rows added to these tables since
    // the last showing appear.
    for (Dataset *list : {&staffpos, &department, &roles}) {
        list->close();
        list->open();
    }
}

QString Form2::fullName() const
{
    // Example: "Иванов", "Иван", "Иванович" give "Иванов Иван Иванович". An empty patronymic still
    // leaves the trailing space.
    return valueOf(QStringLiteral("s_second_name")).toString() + QLatin1Char(' ')
           + valueOf(QStringLiteral("s_first_name")).toString() + QLatin1Char(' ')
           + valueOf(QStringLiteral("s_third_name")).toString();
}

// The full name goes into one column: the three boxes fit their own columns, but together they
// may not fit it. Counted in characters, as the server counts them.
bool Form2::mayWrite()
{
    // A limit of 0 or less skips the check.
    const int limit = textLimit(QStringLiteral("s_caption"));
    // toUcs4().size() counts code points, not UTF-16 units. A 50-character name holding surrogate
    // pairs passes a limit of 50 even though QString::size() is larger.
    if (limit > 0 && fullName().toUcs4().size() > limit) {
        ui::MessageBox::error(
            QStringLiteral("ФИО слишком длинное: фамилия, имя и отчество вместе (через пробел) должны занимать "
                           "не больше %1 символов.")
                .arg(limit));
        return false;
    }
    return true;
}

void Form2::bindExtra(Command &command)
{
    // No box supplies :caption; it is the three name boxes joined by fullName(), the same text
    // mayWrite measured.
    command.setParam(QStringLiteral("caption"), fullName());
}

void Form2::shown()
{
    // Replaces the constructor's title on each showing.
    setWindowTitle(isNew() ? QStringLiteral("Заведение данных нового работника")
                           : QStringLiteral("Изменение данных работника"));
}

void Form2::activated()
{
    Edit1->setFocus();
}

void Form2::closed()
{
    // Closes what openLists opened.
    for (Dataset *list : {&staffpos, &department, &roles})
        list->close();
}
