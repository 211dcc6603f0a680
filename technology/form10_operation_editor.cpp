#include "form10_operation_editor.h"

#include "datamodule6.h"
#include "form33_process_editor.h"
#include "form8_operation_types.h"
#include "formbuilder.h"
#include "screens.h"
#include "keyfilters.h"
#include "lookupbox.h"
#include "messagebox.h"

#include <QLineEdit>
#include <QPushButton>

namespace {

const QString kNextOrder = QStringLiteral(
    "select (case when max(o.orderby) is null then 0 else max(o.orderby) end) +1 as orderby from mnf_operation.operation o \n"
    "where o.id_proc_tech=:id_pt");
const QString kStates = QStringLiteral("select * from mnf_operation.operation_state");
// The two results an operation may have; "Не задан" (-1) stays in the table for operations
// saved without one but is not offered: -1 is also the chooser's "nothing chosen".
const QString kStatesFilter = QStringLiteral("id>=0 and id<2");

const QString kInsertOperation = QStringLiteral(
    "INSERT INTO mnf_operation.operation(id_type, id_state, price, id_inventory_items, id_proc_tech, orderby)"
    "VALUES(:id_type,:id_state ,:price::numeric, :id_inventory_items, :id_proc_tech, :orderby::integer)");
const QString kUpdateOperation = QStringLiteral(
    "UPDATE mnf_operation.operation SET id_type=:id_type, id_state=:id_state, price=:price::numeric, "
    "id_inventory_items=:id_inventory_items, orderby=:orderby::integer WHERE id=:id");

} // namespace

Form10::Form10(QWidget *parent)
    : EditDialog(QStringLiteral("Отмена"), parent)
{
    setObjectName(QStringLiteral("Form10"));
    setWindowTitle(QStringLiteral("Операция (10)"));
    DataModule6 &dm = *DataModule6::instance();
    nextOrder.setConnection(&dm.ADO_DB);
    nextOrder.setSql(kNextOrder);
    states.setConnection(&dm.ADO_DB);
    states.setSql(kStates);
    states.setFilter(kStatesFilter);
    states.setFiltered(true);

    Edit1 = ui::named<QLineEdit>(QStringLiteral("Edit1"));
    ui::digitsOnly(Edit1);
    Edit2 = ui::named<QLineEdit>(QStringLiteral("Edit2"));
    Edit2->setReadOnly(true);
    typeButton = ui::button(QStringLiteral("..."), QStringLiteral("Button3"));
    typeButton->setFixedWidth(30);
    cb_state = ui::named<ui::LookupBox>(QStringLiteral("cb_state"));
    cb_state->setDataset(&states);
    Edit3 = ui::named<QLineEdit>(QStringLiteral("Edit3"));
    ui::decimalKeys(Edit3);

    ui::FormBuilder form(this);
    form.group(QStringLiteral("Цена операции"))
        .row(QStringLiteral("№ по порядку"), Edit1)
        .row(QStringLiteral("Операция"), {Edit2, typeButton})
        .row(QStringLiteral("Вид"), cb_state)
        .row(QStringLiteral("Цена"), Edit3);
    form.bar().stretch().add(saveButton()).add(closeButton());
    form.finish();
    setRefreshedList(&dm.operation);
    resize(380, 200);

    connect(typeButton, &QPushButton::clicked, this, &Form10::pickType);
}

void Form10::prepareNew(int processId)
{
    setTag(1);
    nextOrder.close();
    nextOrder.setParam(QStringLiteral("id_pt"), processId);
    nextOrder.open();
    Edit1->setText(nextOrder.field(QStringLiteral("orderby")).asString());
    Edit2->clear();
    Edit3->clear();
    states.close();
    states.open();
    cb_state->setKeyValue(-1);
}

void Form10::prepareChange(const Dataset &operation)
{
    setTag(0);
    TypeId = operation.field(QStringLiteral("id_type")).asInteger();
    Edit1->setText(operation.field(QStringLiteral("orderby")).asString());
    Edit2->setText(operation.field(QStringLiteral("s_type")).asString());
    Edit3->setText(operation.field(QStringLiteral("price")).asString());
    states.close();
    states.open();
    cb_state->setKeyValue(operation.field(QStringLiteral("id_state")).asInteger());
}

bool Form10::complete() const
{
    // An operation is paid and listed by its type: one without a type would be stored with
    // a type nobody chose.
    return !Edit1->text().trimmed().isEmpty() && !Edit2->text().trimmed().isEmpty();
}

void Form10::write()
{
    DataModule6 &dm = *DataModule6::instance();
    const Form33 &process = *screens::get<Form33>();
    Command &command = dm.cmd_all;
    command.setText(tag() == 1 ? kInsertOperation : kUpdateOperation);
    command.setParam(QStringLiteral("id_type"), TypeId);
    command.setParam(QStringLiteral("id_state"), cb_state->keyValue());
    command.setParam(QStringLiteral("price"), dm.NormalizeDecimal(Edit3->text().trimmed()));
    command.setParam(QStringLiteral("id_inventory_items"), process.ProductId);
    command.setParam(QStringLiteral("orderby"), Edit1->text().trimmed());
    if (tag() == 1)
        command.setParam(QStringLiteral("id_proc_tech"), process.ProcessId);
    else
        command.setParam(QStringLiteral("id"), dm.operation.field(QStringLiteral("id")).asInteger());
    command.exec();
}

void Form10::activated()
{
    saveButton()->setFocus();
}

void Form10::pickType()
{
    screens::get<Form8>()->showPicker();
}

namespace {
const screens::Registration<Form10> registration;
} // namespace
