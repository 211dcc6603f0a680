#include "form58_role_edit.h"

#include "screens.h"
#include "datamodule6.h"
#include "formbuilder.h"

#include <QCheckBox>
#include <QLineEdit>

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

} // namespace

Form58::Form58(QWidget *parent)
    : EditDialog(QStringLiteral("Выход"), parent)
{
    setObjectName(QStringLiteral("Form58"));
    setWindowTitle(QStringLiteral("Ведение ролей (58)"));

    Edit2 = ui::named<QLineEdit>(QStringLiteral("Edit2"));
    Edit1 = ui::named<QLineEdit>(QStringLiteral("Edit1"));
    CheckBox1 = ui::named<QCheckBox>(QStringLiteral("CheckBox1"), QStringLiteral("Активна"));

    ui::FormBuilder form(this);
    form.group(QStringLiteral("Данные о роли"))
        .row(QStringLiteral("Наименование"), Edit2)
        .row(QStringLiteral("Ситемное имя"), Edit1)
        .row(CheckBox1);
    form.bar().stretch().add(saveButton()).add(closeButton());
    form.finish();
    resize(380, 160);
}

bool Form58::complete() const
{
    return !typedText(Edit1).isEmpty() && !typedText(Edit2).isEmpty();
}

void Form58::write()
{
    const bool active = CheckBox1->isChecked();
    Command &command = DataModule6::instance()->cmd_all;
    if (tag() == 1)
        command.setText(kInsertRole);
    else
        command.setText(active ? kUpdateActiveRole : kUpdateInactiveRole);
    command.setParam(QStringLiteral("name"), typedText(Edit1));
    command.setParam(QStringLiteral("caption"), typedText(Edit2));
    command.setParam(QStringLiteral("active"), active);
    if (tag() != 1)
        command.setParam(QStringLiteral("id"), DataModule6::instance()->role.field(QStringLiteral("id")).asInteger());
    command.exec();
}

namespace {
const screens::Registration<Form58> registration;
} // namespace
