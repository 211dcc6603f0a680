/*
 * Builds the editor of one role. Its caption, system name and active box fill the named parameters
 * of an insert or an update of adm_role.roles. write picks the update from the active box just
 * before saving: an active role gets today as its start and its end cleared, and an inactive one
 * gets today as its end. A new role is inserted with today as its start, and its box starts
 * ticked.
 */
#include "form58_role_edit.h"

#include "datamodule6.h"
#include "screens.h"

#include <QCheckBox>

namespace {

const QString kInsertRole = QStringLiteral(
    "INSERT INTO adm_role.roles(s_name, s_caption, d_begin, b_active)"
    "VALUES(:name, :caption, now()::t_date, :active::t_boolean)");
const QString kUpdateActiveRole = QStringLiteral(
    "UPDATE adm_role.roles SET s_caption=:caption, s_name= :name, b_active= :active::t_boolean, "
    "d_begin=now()::t_date, d_end=NULL where id=:id");
const QString kUpdateInactiveRole = QStringLiteral(
    "UPDATE adm_role.roles SET s_caption=:caption, s_name= :name, b_active= :active::t_boolean, "
    "d_end=now()::t_date where id=:id");

const screens::Registration<Form58> registration;

} // namespace

Form58::Form58(QWidget *parent)
    : EditDialog(QStringLiteral("Выход"), parent)
{
    setObjectName(QStringLiteral("Form58"));
    setWindowTitle(QStringLiteral("Ведение ролей (58)"));
    // The update set here is replaced in write before every save, so it matters only until the
    // first save.
    setStatements(kInsertRole, kUpdateActiveRole);

    beginGroup(QStringLiteral("Данные о роли"));
    Edit2 = addText(QStringLiteral("Edit2"), QStringLiteral("Наименование"), QStringLiteral("s_caption"),
                    {.param = QStringLiteral("caption"), .required = true});
    Edit1 = addText(QStringLiteral("Edit1"), QStringLiteral("Ситемное имя"), QStringLiteral("s_name"),
                    {.param = QStringLiteral("name"), .required = true});
    CheckBox1 = addCheck(QStringLiteral("CheckBox1"), QStringLiteral("Активна"), QStringLiteral("b_active"),
                         {.param = QStringLiteral("active")});
    finishForm(380, 160);
}

// The update that starts or ends the role today, as it is ticked.
void Form58::write()
{
    // valueOf reads b_active from the check box, so the tick decides whether the start or the end
    // date is set to today.
    setStatements(kInsertRole, valueOf(QStringLiteral("b_active")).toBool() ? kUpdateActiveRole : kUpdateInactiveRole);
    EditDialog::write();
}

void Form58::shown()
{
    if (isNew())
        CheckBox1->setChecked(true);
}
