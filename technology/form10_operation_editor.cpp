/*
 * Builds and drives the edit dialog for one operation of a process: its order number, type, result
 * and price. The constructor binds two lookup queries to DataModule6's connection, lays out the
 * fields and sets the insert and update statements, with dm.operation as the refreshed list. A
 * caller starts the dialog with prepareNew for a process id, or with prepareChange and the dataset
 * of the row to edit. For a new operation, shown fills in the next order number, and bindExtra
 * adds the product and process ids from the process editor (Form33) to each saving command.
 */
#include "form10_operation_editor.h"

#include "command.h"
#include "datamodule6.h"
#include "formbuilder.h"
#include "form33_process_editor.h"
#include "form8_operation_types.h"
#include "keyfilters.h"
#include "lookupbox.h"
#include "screens.h"

#include <QLineEdit>
#include <QPushButton>

namespace {

// Yields one more than the process's highest order number, or 1 when it has no operations yet; for
// example, a max of 3 gives 4.
const QString kNextOrder = QStringLiteral(
    "select (case when max(o.orderby) is null then 0 else max(o.orderby) end) +1 as orderby from mnf_operation.operation o \n"
    "where o.id_proc_tech=:id_pt");
const QString kStates = QStringLiteral("select * from mnf_operation.operation_state");
// The two results an operation may have; "Не задан" (-1) stays in the table for operations
// saved without one but is not offered: -1 is also the chooser's "nothing chosen".
const QString kStatesFilter = QStringLiteral("id>=0 and id<2");

// Price and order number arrive as text and are cast on the server. id_inventory_items and
// id_proc_tech come from bindExtra, not from a field.
const QString kInsertOperation = QStringLiteral(
    "INSERT INTO mnf_operation.operation(id_type, id_state, price, id_inventory_items, id_proc_tech, orderby)"
    "VALUES(:id_type,:id_state ,:price::numeric, :id_inventory_items, :id_proc_tech, :orderby::integer)");
const QString kUpdateOperation = QStringLiteral(
    "UPDATE mnf_operation.operation SET id_type=:id_type, id_state=:id_state, price=:price::numeric, "
    "id_inventory_items=:id_inventory_items, orderby=:orderby::integer WHERE id=:id");

const screens::Registration<Form10> registration;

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
    // prepareChange replaces this list with the dataset it is given.
    setRefreshedList(&dm.operation);
    setStatements(kInsertOperation, kUpdateOperation);

    beginGroup(QStringLiteral("Цена операции"));
    // The field is required and limited to digits, which suits the integer cast in both
    // statements.
    Edit1 = addText(QStringLiteral("Edit1"), QStringLiteral("№ по порядку"), QStringLiteral("orderby"),
                    {.param = QStringLiteral("orderby"), .required = true});
    ui::digitsOnly(Edit1);
    // An operation is paid and listed by its type: one without a type would be stored with a
    // type nobody chose. The list shows the type's name; the id is written.
    Edit2 = ui::named<QLineEdit>(QStringLiteral("Edit2"));
    Edit2->setReadOnly(true);
    field(QStringLiteral("s_type"), Edit2).shownOnly().required();
    // The type id lives in TypeId rather than in a widget: the field reads and writes it through
    // these lambdas. Its clearing step is empty, unlike the price field's.
    field(
        QStringLiteral("id_type"), Edit2, [this] { return QVariant(TypeId); },
        [this](const QVariant &v) { TypeId = v.toInt(); }, [] {})
        .keptForNew();
    typeButton = ui::button(QStringLiteral("..."), QStringLiteral("Button3"));
    typeButton->setFixedWidth(30);
    group().row(QStringLiteral("Операция"), {Edit2, typeButton});
    cb_state = addChooser(QStringLiteral("cb_state"), QStringLiteral("Вид"), QStringLiteral("id_state"), &states,
                          {.param = QStringLiteral("id_state"), .none = -1});
    Edit3 = ui::named<QLineEdit>(QStringLiteral("Edit3"));
    ui::decimalKeys(Edit3);
    // The price is saved as the trimmed text after NormalizeDecimal, shown through
    // Dataset::displayText, and cleared by emptying the box.
    field(
        QStringLiteral("price"), Edit3,
        [this] { return QVariant(DataModule6::instance()->NormalizeDecimal(Edit3->text().trimmed())); },
        [this](const QVariant &v) { Edit3->setText(Dataset::displayText(v)); }, [this] { Edit3->clear(); });
    addRow(QStringLiteral("Цена"), Edit3);
    finishForm(380, 200);

    connect(typeButton, &QPushButton::clicked, this, &Form10::pickType);
}

// The process id is kept for shown(), which uses it to look up the next order number.
void Form10::prepareNew(int processId)
{
    m_processId = processId;
    openNew();
}

void Form10::prepareChange(Dataset &operation)
{
    setRefreshedList(&operation);
    openRow();
}

void Form10::openLists()
{
    // The states list is closed and reopened on each opening, so it is read afresh.
    states.close();
    states.open();
}

void Form10::shown()
{
    // An existing operation keeps its stored order number; only new ones get the next free one.
    if (!isNew())
        return;
    nextOrder.close();
    nextOrder.setParam(QStringLiteral("id_pt"), m_processId);
    nextOrder.open();
    Edit1->setText(nextOrder.field(QStringLiteral("orderby")).asString());
}

// The product and the process are the process editor's.
void Form10::bindExtra(Command &command)
{
    // Form33's ProcessId, not m_processId, is what gets written, so the process editor must still
    // hold the process this operation belongs to.
    const Form33 &process = *screens::get<Form33>();
    command.setParam(QStringLiteral("id_inventory_items"), process.ProductId);
    command.setParam(QStringLiteral("id_proc_tech"), process.ProcessId);
}

void Form10::activated()
{
    saveButton()->setFocus();
}

void Form10::pickType()
{
    // This only opens Form8's picker; the chosen type is not read here.
    screens::get<Form8>()->showPicker();
}
