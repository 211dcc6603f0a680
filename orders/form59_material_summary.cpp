/*
 * Builds a read-only summary of material need for each purchased material and colours every row by
 * the quantity to buy. The screen owns its dataset `gds_needed`, which is bound to the data
 * module's connection and the kMaterialNeeds query. The registered menu action opens that dataset
 * before showing the screen. The grid reads the rows, and two callbacks pass each row's rounded
 * quantity to the static background and textColour. Shortages and surpluses therefore stand out,
 * and nothing is ever written.
 */
#include "form59_material_summary.h"

#include "datamodule6.h"
#include "formbuilder.h"
#include "grid.h"
#include "screens.h"

#include <QLineEdit>
#include <QPushButton>

namespace {

// The stock compared with the need is the free stock: what is on hand less what order lines
// and shipments have claimed already.
const QString kMaterialNeeds = QStringLiteral(
    "select sum(as2.cnt*ii.massa) as all_gds_need, sum(as2.cnt*ii.massa)- (case (select sum(s.count-s.reserve) as "
    "sum_cnt from stk_stocks.stock s where s.id_ii = as2.id_gds) isnull when true then 0 else (select "
    "sum(s.count-s.reserve) as sum_cnt from stk_stocks.stock s where s.id_ii = as2.id_gds) end) as gds_need, "
    "ii2.marka, as2.id_gds,\n"
    "case (select sum(s.count-s.reserve) as sum_cnt from stk_stocks.stock s where s.id_ii = as2.id_gds) isnull when "
    "true then 0 else (select sum(s.count-s.reserve) as sum_cnt from stk_stocks.stock s where s.id_ii = as2.id_gds) "
    "end as gds_stk\n"
    "from mnf_app.app_spec as2, cmn_inventory_items.inventory_items ii, cmn_inventory_items.inventory_items ii2\n"
    "where ii.id=as2.id_ii and ii2.id=as2.id_gds and ii2.id_type = 0 and as2.accept=false\n"
    "group by ii2.marka, as2.id_gds ");

// The quantity to buy as a whole number, as the colours read it.
qint64 wholeToBuy(const Dataset &ds, int row)
{
    // qRound64 rounds half away from zero. A need of 0.4 gives 0 and no colour, 0.5 gives 1 and
    // red, and -0.6 gives -1 and green. A null gds_need reads as 0.0.
    return qRound64(ds.value(row, QStringLiteral("gds_need")).toDouble());
}

} // namespace

Form59::Form59(QWidget *parent)
    : ui::Dialog(parent)
{
    setObjectName(QStringLiteral("Form59"));
    setWindowTitle(QStringLiteral("Потребность ТМЦ (59)"));
    gds_needed.setObjectName(QStringLiteral("gds_needed"));
    gds_needed.setConnection(&DataModule6::instance()->ADO_DB);
    // gds_need is all_gds_need less the free stock, and a material with no stock row counts as 0
    // free. A need of 120 against 150 free gives -30, a surplus shown in green.
    gds_needed.setSql(kMaterialNeeds);

    m_grid = ui::named<ui::Grid>(QStringLiteral("DBGridEh1"));
    m_box = ui::named<QLineEdit>(QStringLiteral("Edit1"));
    m_exit = ui::button(QStringLiteral("Выход"), QStringLiteral("Button1"));

    m_grid->setDataset(&gds_needed);
    m_grid->addColumn(QStringLiteral("marka"), QStringLiteral("ТМЦ"), 260).align(Qt::AlignLeft | Qt::AlignVCenter);
    m_grid->addColumn(QStringLiteral("all_gds_need"), QStringLiteral("Общая потреб."), 110);
    m_grid->addColumn(QStringLiteral("gds_stk"), QStringLiteral("На складах"), 110);
    m_grid->addColumn(QStringLiteral("gds_need"), QStringLiteral("Купить"), 110);
    m_grid->setBoldTitles(true);
    // Both colour callbacks go through wholeToBuy, so a difference smaller than one half leaves
    // the row uncoloured.
    m_grid->setRowColor([](const Dataset &ds, int row) { return background(double(wholeToBuy(ds, row))); });
    m_grid->setRowTextColor([](const Dataset &ds, int row) { return textColour(double(wholeToBuy(ds, row))); });

    ui::FormBuilder form(this);
    form.grid(m_grid);
    form.bar().fill(m_box).add(m_exit);
    form.finish();

    setCancelButton(m_exit);
    resize(640, 420);

    connect(m_exit, &QPushButton::clicked, this, &QDialog::reject);
}

QColor Form59::background(double toBuy)
{
    if (toBuy > 0)
        return QColor(255, 238, 238);
    if (toBuy < 0)
        return QColor(238, 255, 238);
    return QColor();
}

QColor Form59::textColour(double toBuy)
{
    if (toBuy > 0)
        return QColor(128, 0, 0);
    if (toBuy < 0)
        return QColor(0, 128, 0);
    return QColor();
}

namespace {
// The menu entry shows the screen through showOverList over its own gds_needed, rather than over a
// data-module dataset as Form47 does.
const screens::Registration<Form59> registration{
    {QStringLiteral("Снабжение/Потребность"),
     [](Form59 &screen) { screens::showOverList(screen.gds_needed, screen); }},
};
} // namespace
