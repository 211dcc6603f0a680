/*
 * Sets up the balance screen for the finished-goods and blanks warehouses: it has its own dataset
 * on the data module's connection, queried by kGoodsStock and shown in the BalanceList grid, with
 * three buttons that open other screens. The menu registration runs the screen modally and closes
 * the list when that run returns.
 */
#include "form50_goods_stock.h"

#include "datamodule6.h"
#include "grid.h"
#include "screens.h"

#include <QPushButton>

namespace {

// Joins each stock row to its item and its warehouse and keeps only warehouses of type 0 or 1.
// Balance is per row: count 10 with reserve 3 gives 7.
const QString kGoodsStock = QStringLiteral(
    "select s.*, (s.count - s.reserve) as balance, ii.marka as ii_caption, d.s_caption d_caption from stk_stocks.stock s, "
    "cmn_inventory_items.inventory_items ii, cmn_department.department d where s.id_ii = ii.id and s.id_stock =d.id and "
    "(d.\"type\" =0 or d.\"type\" =1)");

const screens::Registration<Form50> registration{
    {QStringLiteral("Склады/Склад ГП и заготовок"), [](Form50 &screen) {
         // Closing after the modal run keeps the rows from staying open between runs.
         screen.execModal(); // opens the list as it shows itself
         screen.stock.close();
     }},
};

} // namespace

Form50::Form50(QWidget *parent)
    : BalanceList(stock::kFromGoodsBalances, parent)
{
    setObjectName(QStringLiteral("Form50"));
    setWindowTitle(QStringLiteral("Склад ГП (50)"));
    stock.setConnection(&DataModule6::instance()->ADO_DB);
    stock.setSql(kGoodsStock);
    setDataset(&stock);
    ui::Grid *g = grid();
    g->addColumn(QStringLiteral("ii_caption"), QStringLiteral("Продукция"), 240);
    g->addColumn(QStringLiteral("d_caption"), QStringLiteral("Склад"), 160);
    g->addColumn(QStringLiteral("count"), QStringLiteral("Кол-во"), 80);
    g->addColumn(QStringLiteral("reserve"), QStringLiteral("Резерв"), 80);
    g->addColumn(QStringLiteral("balance"), QStringLiteral("Остаток"), 80);
    g->addColumn(QStringLiteral("price"), QStringLiteral("Себестоимость"), 100);
    g->addColumn(QStringLiteral("gds_price"), QStringLiteral("МТР"), 80);
    g->addColumn(QStringLiteral("job_price"), QStringLiteral("Работа"), 80);

    // Each button opens the screen named by its third argument, and the receipt button is the
    // default.
    m_receipt = addScreenButton(QStringLiteral("Приход"), QStringLiteral("Button1"), QStringLiteral("Form51"));
    m_move = addScreenButton(QStringLiteral("Перемещение"), QStringLiteral("Button3"), QStringLiteral("Form73"));
    m_shipment = addScreenButton(QStringLiteral("Отгрузка"), QStringLiteral("Button2"), QStringLiteral("Form67"));
    setDefaultButton(m_receipt);
}
