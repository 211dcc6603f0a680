/*
 * Builds the reduced goods list used as the process editor's material picker. It has a private
 * items dataset over its own joined query, nine columns, and only the change and exit buttons. The
 * query opens when the dialog is activated and closes when it closes. A pick hands the current row
 * to the receiver as an ItemPick, then puts the cursor back on that row.
 */
#include "form303_material_list.h"

#include "screens.h"
#include "datamodule6.h"
#include "form3_goods_list.h"
#include "grid.h"
#include "messagebox.h"

#include <QPushButton>

namespace {

// Joins the type, nomenclature and unit captions onto each item. s_ral is '+' when ral is true and
// NULL otherwise, and tp_cnt counts the process technologies that refer to the item.
const char *kItems =
    "select ii.*, (CASE ral WHEN true THEN '+' END) as s_ral, it.s_caption as s_type, n.s_caption as s_nom,  "
    "m.s_identification,\n(select count(pt.id) from  mnf_proc_tech.proc_tech pt where pt.id_inventory_items = ii.id) "
    "as tp_cnt \nfrom cmn_inventory_items.inventory_items ii \nleft join cmn_inventory_items.ii_type it on ii.id_type "
    "= it.id \nleft join cmn_inventory_items.nomenclature n on ii.id_nom = n.id\nleft join  cmn_msm.msm m on m.id = "
    "ii.id_msm ";

} // namespace

QString Form303::designStatement()
{
    // The query is kept as UTF-8 bytes and converted on each call.
    return QString::fromUtf8(kItems);
}

Form303::Form303(QWidget *parent) : ui::ListDialog(parent)
{
    setObjectName(QStringLiteral("Form303"));
    setWindowTitle(QStringLiteral("ТМЦ (3)"));
    items.setConnection(&DataModule6::instance()->ADO_DB);
    items.setSql(designStatement());
    setDataset(&items);

    ui::Grid *g = grid();
    g->addColumn(QStringLiteral("marka"), QStringLiteral("Наименование"), 220);
    g->addColumn(QStringLiteral("s_nom"), QStringLiteral("Номенклатура"), 150);
    g->addColumn(QStringLiteral("s_identification"), QStringLiteral("Ед. изм."), 55);
    g->addColumn(QStringLiteral("width"), QStringLiteral("Длина"), 60);
    g->addColumn(QStringLiteral("thick"), QStringLiteral("Толщина"), 60);
    g->addColumn(QStringLiteral("massa"), QStringLiteral("Масса"), 60);
    g->addColumn(QStringLiteral("s_ral"), QStringLiteral("Краска"), 50);
    g->addColumn(QStringLiteral("ral_cons"), QStringLiteral("Расх. кр."), 60);
    g->addColumn(QStringLiteral("s_type"), QStringLiteral("Тип ТМЦ"), 110);
    g->columnsChanged();
    // A clicked title re-sorts items through the goods list's goodsTitleSort. It is guarded so an
    // error does not leave the handler.
    connect(g, &ui::Grid::titleClicked, this, [this](int, const QString &field) {
        ui::runGuarded([&] { goodsTitleSort(items, field); });
    });

    // Only "Изменить" (a picker's "Выбрать") and "Выход".
    addButton()->hide();
    deleteButton()->hide();
    setDefaultButton(changeButton());
    filterBox()->setKeyMode(ui::FilterBox::Keys::ArrowsOnly);
    // Unlike the reference lists, this filter matches anywhere in the name: typing "Ст" gives
    // marka like '%Ст%'.
    setFilterRule([](const QString &t) { return QStringLiteral("marka like '%") + t + QStringLiteral("%'"); });
    setPickerModes({modeNumber(PickerMode::ProcessMaterial)});
    resize(900, 480);
}

void Form303::activated()
{
    ui::runGuarded([this] {
        items.open();
        items.setSort(QStringLiteral("marka, s_nom ASC"));
    });
    ListDialog::activated();
}

void Form303::closed()
{
    items.close();
}

bool Form303::pick(int mode)
{
    // An empty list picks nothing but still reports success.
    if (items.isEmpty())
        return true;
    // The row is restored after the receiver has handled the pick, so the list stays on the same
    // row whatever the receiver did with items.
    rememberRow();
    const ItemPick p = ItemPick::fromCurrentRow(items);
    // With no receiver set, the row is still read and restored, and true is returned.
    if (pickReceiver())
        pickReceiver()->itemPicked(mode, p);
    items.setRecNo(rememberedRow());
    return true;
}

namespace {
const screens::Registration<Form303> registration;
} // namespace
