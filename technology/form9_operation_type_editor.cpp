/*
 * Creates or changes one operation type through EditDialog. Its two text boxes are bound to the
 * s_caption and s_description columns and parameters, and after a write the shared
 * `operation_type` list is refreshed.
 */
#include "form9_operation_type_editor.h"

#include "datamodule6.h"
#include "screens.h"

#include <QLineEdit>

namespace {

const QString kInsertType = QStringLiteral(
    "insert into mnf_operation.operation_type(s_caption, s_description)VALUES(:s_caption ,:s_description)");
const QString kUpdateType = QStringLiteral(
    "UPDATE mnf_operation.operation_type SET s_caption=:s_caption, s_description=:s_description where id=:id");

const screens::Registration<Form9> registration;

} // namespace

Form9::Form9(QWidget *parent)
    : EditDialog(QStringLiteral("Отмена"), parent)
{
    setObjectName(QStringLiteral("Form9"));
    setWindowTitle(QStringLiteral("Ведение оераций"));
    setRefreshedList(&DataModule6::instance()->operation_type);
    setStatements(kInsertType, kUpdateType);

    beginGroup(QString());
    Edit1 = addText(QStringLiteral("Edit1"), QStringLiteral("Операция"), QStringLiteral("s_caption"),
                    {.param = QStringLiteral("s_caption"), .required = true});
    Edit1->setFrame(false);
    Edit2 = addText(QStringLiteral("Edit2"), QStringLiteral("Описание"), QStringLiteral("s_description"),
                    {.param = QStringLiteral("s_description"), .keptForNew = true});
    finishForm(420, 120);
}

void Form9::activated()
{
    // The caption box gets the focus every time the dialog is activated.
    Edit1->setFocus();
}
