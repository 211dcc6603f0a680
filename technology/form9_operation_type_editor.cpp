#include "form9_operation_type_editor.h"

#include "screens.h"
#include "datamodule6.h"
#include "formbuilder.h"

#include <QLineEdit>
#include <QPushButton>

namespace {

const QString kInsertType = QStringLiteral(
    "insert into mnf_operation.operation_type(s_caption, s_description)VALUES(:s_caption ,:s_description)");
const QString kUpdateType = QStringLiteral(
    "UPDATE mnf_operation.operation_type SET s_caption=:s_caption, s_description=:s_description where id=:id");

} // namespace

Form9::Form9(QWidget *parent)
    : EditDialog(QStringLiteral("Отмена"), parent)
{
    setObjectName(QStringLiteral("Form9"));
    setWindowTitle(QStringLiteral("Ведение оераций"));
    Edit1 = ui::named<QLineEdit>(QStringLiteral("Edit1"));
    Edit1->setFrame(false);
    Edit2 = ui::named<QLineEdit>(QStringLiteral("Edit2"));

    ui::FormBuilder form(this);
    form.fields().row(QStringLiteral("Операция"), Edit1).row(QStringLiteral("Описание"), Edit2);
    form.bar().stretch().add(saveButton()).add(closeButton());
    form.finish();
    setRefreshedList(&DataModule6::instance()->operation_type);
    resize(420, 120);
}

bool Form9::complete() const
{
    return !Edit1->text().trimmed().isEmpty();
}

void Form9::write()
{
    Command &command = DataModule6::instance()->cmd_all;
    command.setText(tag() == 1 ? kInsertType : kUpdateType);
    command.setParam(QStringLiteral("s_caption"), Edit1->text().trimmed());
    command.setParam(QStringLiteral("s_description"), Edit2->text().trimmed());
    if (tag() != 1)
        command.setParam(QStringLiteral("id"), TypeId);
    command.exec();
}

void Form9::activated()
{
    Edit1->setFocus();
}

namespace {
const screens::Registration<Form9> registration;
} // namespace
