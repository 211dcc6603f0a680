/*
 * Enters a new order line. prepareNew fixes the order, the list to refresh and the group title.
 * The product comes only from the Form3 picker: itemPicked fills the product box, its unit, Ral
 * and MaterialId, and readCost then loads the product's cost. showCost follows every open and
 * close of cost_price. mayWrite validates and keeps the checked colour, quantity and price in
 * members. Only after that does write pass them to addOrderLine, which can still refuse. closed()
 * closes both datasets the editor owns.
 */
#include "form44_order_line.h"

#include "datamodule6.h"
#include "dberror.h"
#include "formbuilder.h"
#include "grid.h"
#include "keyfilters.h"
#include "listdialog.h"
#include "lookupbox.h"
#include "messagebox.h"
#include "orderlines.h"
#include "picker.h"
#include "screens.h"
#include "sqltext.h"

#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

// Items of type 3 with id 0 excluded, ordered by code.
const QString kRal = QStringLiteral("select ii.id, ii.marka as s_code from cmn_inventory_items.inventory_items ii "
                                    "where ii.id_type =3 and id<>0  order by s_code");
// cost_price is the stored cost times 1.2, and cost_price_20 is the stored cost itself. For
// example, a cost of 100 gives 120 and 100.
const QString kCostPrice = QStringLiteral(
    "select (ii.cost_price*1.2)::t_money as cost_price,(ii.cost_price)::t_money as cost_price_20 from "
    "cmn_inventory_items.inventory_items ii\n"
    "where ii.id=:id_ii");
// The goods list as the product picker: items that are made, shown only with a process.
const QString kProducts = QStringLiteral(
    "select ii.*, (CASE ii.ral WHEN true THEN 'Да' END) as s_ral, it.s_caption as s_type, n.s_caption as s_nom, "
    "s_identification, (select count(pt.id) from  mnf_proc_tech.proc_tech pt where pt.id_inventory_items = ii.id) as "
    "tp_cnt,pt2.id_gds, ii2.marka as s_caption_gds from cmn_inventory_items.inventory_items ii left join "
    "cmn_inventory_items.ii_type it on ii.id_type = it.id left join cmn_inventory_items.nomenclature n on ii.id_nom = "
    "n.id left join  cmn_msm.msm m on m.id = ii.id_msm left join mnf_proc_tech.proc_tech pt2 on "
    "ii.id=pt2.id_inventory_items left join cmn_inventory_items.inventory_items ii2 on ii2.id=pt2.id_gds where "
    "ii.id_type <> 0 and ii.id <> 0 order by ii.marka");
// tp_cnt counts an item's process rows, so only products with at least one process can be picked.
const QString kWithProcess = QStringLiteral("tp_cnt>0");
// The goods list's column of "..." cells that open an item's processes.
constexpr int kProcessesColumn = 12;

const QString kCaption = QStringLiteral("Заявка в производство № ");
const QString kDuplicate = QStringLiteral("Такая позиция есть в спецификации!");
const QString kNoColour = QStringLiteral("Необходимо указать RAL!");
const QString kBelowCost = QStringLiteral("Цена НИЖЕ себестоимости! Принять цену?");
const QString kNotANumber = QStringLiteral("Количество и цена должны быть числами!");
const QString kNoQuantity = QStringLiteral("Количество должно быть больше нуля!");
const QString kTooLarge = QStringLiteral("Количество и цена должны быть меньше 100 000 000 000!");

DataModule6 &dm()
{
    return *DataModule6::instance();
}

} // namespace

Form44::Form44(QWidget *parent)
    : EditDialog(QStringLiteral("Отмена"), parent)
{
    setObjectName(QStringLiteral("Form44"));
    setWindowTitle(QStringLiteral("Ведение данных (44)"));
    ral.setConnection(&dm().ADO_DB);
    ral.setSql(kRal);
    cost_price.setConnection(&dm().ADO_DB);
    cost_price.setSql(kCostPrice);

    Edit2 = ui::named<QLineEdit>(QStringLiteral("Edit2"));
    Edit2->setReadOnly(true);
    m_productPick = ui::button(QStringLiteral("..."), QStringLiteral("Button3"));
    m_productPick->setFixedWidth(30);
    quantityBox = ui::named<QLineEdit>(QStringLiteral("quantityBox"));
    ui::decimalCommaKeys(quantityBox);
    Label2 = ui::named<QLabel>(QStringLiteral("Label2"));
    Label2->setMinimumWidth(40);
    colourBox = ui::named<ui::LookupBox>(QStringLiteral("colourBox"));
    // The lookup keeps the colour's id and shows its code.
    colourBox->setDataset(&ral, QStringLiteral("id"), QStringLiteral("s_code"));
    costLabel = ui::named<QLabel>(QStringLiteral("costLabel"));
    priceBox = ui::named<QLineEdit>(QStringLiteral("priceBox"));
    ui::decimalCommaKeys(priceBox);

    ui::FormBuilder form(this);
    ui::FieldGroup fields = form.group(kCaption);
    fields.row(QStringLiteral("Изделие:"), {Edit2, m_productPick})
        .row(QStringLiteral("Количество:"), {quantityBox, Label2})
        .row(QStringLiteral("RAL:"), colourBox)
        .row(QStringLiteral("Себестоимость (с НДС):"), costLabel)
        .row(QStringLiteral("Цена:"), priceBox);
    // The group is kept so prepareNew can put the order number in its title.
    m_group = qobject_cast<QGroupBox *>(fields.widget());
    form.bar().stretch().add(saveButton()).add(closeButton());
    form.finish();
    resize(480, 250);

    // The product, the quantity and the price must be given; the colour as the product needs.
    field(QStringLiteral("marka"), Edit2).shownOnly().required();
    field(QStringLiteral("cnt"), quantityBox).required();
    field(QStringLiteral("id_ral"), colourBox);
    field(QStringLiteral("price"), priceBox).required();

    Edit2->installEventFilter(this);
    // Connected to both signals, so the label empties whenever cost_price closes, including during
    // readCost's reopen and in closed().
    connect(&cost_price, &Dataset::opened, this, &Form44::showCost);
    connect(&cost_price, &Dataset::closed, this, &Form44::showCost);
    connect(m_productPick, &QPushButton::clicked, this, &Form44::pickProduct);
}

bool Form44::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == Edit2 && event->type() == QEvent::MouseButtonPress) {
        pickProduct();
        return true;
    }
    return EditDialog::eventFilter(watched, event);
}

void Form44::prepareNew(int orderId, Dataset *lines)
{
    OrderId = orderId;
    setRefreshedList(lines);
    openNew(tag::New);
    // The title is set after openNew and the unit label is cleared, because both belong to the
    // previous use of the editor.
    m_group->setTitle(kCaption + QString::number(orderId));
    Label2->clear();
}

void Form44::openLists()
{
    // Closing first makes each opening of the editor reload the colour list.
    ral.close();
    ral.open();
}

void Form44::closed()
{
    cost_price.close();
    ral.close();
}

void Form44::showCost()
{
    costLabel->setText(cost_price.isOpen() && !cost_price.isEmpty()
                           ? cost_price.field(QStringLiteral("cost_price")).asString()
                           : QString());
}

bool Form44::readCost()
{
    // Closed first so the new id_ii parameter takes effect. A product with no row gives false and
    // an empty cost label.
    cost_price.close();
    cost_price.setParam(QStringLiteral("id_ii"), ProductId);
    cost_price.open();
    return !cost_price.isEmpty();
}

// The goods list over the products that have a process, without its process cells (they come
// back afterwards). Then the chosen product's cost.
void Form44::pickProduct()
{
    PickerOptions options;
    options.statement = kProducts;
    options.filter = kWithProcess;
    options.prepare = [](ui::ListDialog &list) {
        // The process cells are hidden only during the pick; restore shows them again.
        list.grid()->setEllipsisShown(kProcessesColumn, false);
        return true;
    };
    options.restore = [](ui::ListDialog &list) { list.grid()->setEllipsisShown(kProcessesColumn, true); };
    screens::openPicker<ItemPickReceiver>(QStringLiteral("Form3"), PickerMode::OrderProduct, *this, options);
    // The cost is read only when a product has been chosen. A failure is caught by runGuarded and
    // leaves the label empty.
    if (ProductId != 0)
        ui::runGuarded([&] { readCost(); });
}

void Form44::itemPicked(int mode, const ItemPick &pick)
{
    // Picks made in any other mode belong to other screens and are ignored.
    if (mode != modeNumber(PickerMode::OrderProduct))
        return;
    Edit2->setText(pick.marka);
    ProductId = pick.id;
    Label2->setText(pick.sIdentification);
    Ral = pick.ral;
    MaterialId = pick.idGds;
}

bool Form44::mayWrite()
{
    // The colour stored, and checked for a duplicate: the chosen one for a product that needs
    // paint, none for any other whatever the list shows.
    const int chosen = colourBox->hasEntry() ? colourBox->keyValue() : 0;
    // A product that needs paint must have a positive colour id. Without one, nothing reaches the
    // server.
    if (Ral == 1 && chosen <= 0) {
        ui::MessageBox::error(kNoColour);
        return false;
    }
    // The value kept here is both the one looked up for duplicates and the one write() stores.
    m_colour = orders::storedColour(Ral == 1, chosen);
    int existing = 0;
    bool open = true;
    // Both server queries run under one guard. An error in either stops the write before any
    // message below.
    if (!ui::runGuarded([&] {
            open = orders::takesLines(dm().ADO_DB, OrderId);
            existing = orders::countLines(dm().ADO_DB, OrderId, ProductId, m_colour);
        }))
        return false;
    // A shipped order is reported before a duplicate.
    if (!open) {
        ui::MessageBox::error(orders::orderShippedMessage(OrderId));
        return false;
    }
    if (existing > 0) {
        ui::MessageBox::error(kDuplicate);
        return false;
    }
    // Rounded to the stored decimals here, once: the checks below and both rows written see the
    // same value.
    const std::optional<QString> quantity = orders::decimalValue(quantityBox->text());
    const std::optional<QString> price = orders::decimalValue(priceBox->text());
    if (!quantity || !price) {
        ui::MessageBox::error(kNotANumber);
        return false;
    }
    // The size limit is checked on the rounded text, so it is the same value that will be written.
    if (!orders::fitsStoredColumns(*quantity) || !orders::fitsStoredColumns(*price)) {
        ui::MessageBox::error(kTooLarge);
        return false;
    }
    if (price->toDouble() <= 0)
        return false;
    if (quantity->toDouble() <= 0) {
        ui::MessageBox::error(kNoQuantity);
        return false;
    }
    bool known = false;
    // The cost is fetched again here, not taken from the label. A product without a cost row stops
    // the write.
    if (!ui::runGuarded([&] { known = readCost(); }) || !known)
        return false;
    const double cost = cost_price.field(QStringLiteral("cost_price")).asFloat();
    // A price below the cost with tax needs a confirmation. For example, a price of 110 against a
    // cost of 120 asks, and "no" stops the write.
    if (price->toDouble() < cost && !ui::MessageBox::ask(kBelowCost, QStringLiteral("Внимание"), ui::MessageBox::Icon::Warning))
        return false;
    m_quantity = *quantity;
    m_price = *price;
    // Only a new line goes on to write(). For an existing line, mayWrite ends with false after all
    // its checks.
    return isNew();
}

// The line and its shipment counter, under the order's lock; an order shipped meanwhile, or a
// line of the same product and colour entered by someone else meanwhile, refuses this one.
void Form44::write()
{
    orders::NewOrderLine line;
    line.orderId = OrderId;
    line.productId = ProductId;
    line.colourId = m_colour;
    line.materialId = MaterialId;
    line.quantity = m_quantity;
    line.price = m_price;
    // The stored cost is cost_price_20, the value without the 1.2 factor that was used for the
    // check above.
    line.costPrice = decimalText(cost_price.field(QStringLiteral("cost_price_20")).asFloat());
    // Both refusals become a DbError whose text tells the user which case occurred.
    switch (orders::addOrderLine(dm().ADO_DB, line)) {
    case orders::LineResult::Duplicate:
        throw DbError(kDuplicate);
    case orders::LineResult::OrderShipped:
        throw DbError(orders::orderShippedMessage(OrderId));
    case orders::LineResult::Written:
        break;
    }
}

namespace {
const screens::Registration<Form44> registration;
} // namespace
