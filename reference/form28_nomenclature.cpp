/*
 * Builds the nomenclature-kind list over the shared nomenclature dataset, edited through Form29. A
 * third, narrow column carries an ellipsis button. That button opens the goods list (Form3) over
 * the shared inventory_items, filtered to the current kind. The filter is removed once showLoaded
 * returns.
 */
#include "form28_nomenclature.h"

#include "datamodule6.h"
#include "form3_goods_list.h"
#include "screens.h"
#include "grid.h"
#include "messagebox.h"

#include <QHeaderView>
#include <QPushButton>

namespace {

const QString kDeleteKind = QStringLiteral("delete from cmn_inventory_items.nomenclature where id=:id");

DataModule6 &dm()
{
    return *DataModule6::instance();
}

} // namespace

Form28::Form28(QWidget *parent) : EditorList(parent)
{
    setObjectName(QStringLiteral("Form28"));
    setWindowTitle(QStringLiteral("Номенклатура"));
    setDataset(&dm().nomenclature);
    setEditor(QStringLiteral("Form29"));
    setDeleteStatement(kDeleteKind);
    grid()->addColumn(QStringLiteral("s_caption"), QStringLiteral("Наименование"), 300);
    grid()->addColumn(QStringLiteral("s_department"), QStringLiteral("Подразделение"), 200);
    // Empty field and caption: the column exists only to carry the ellipsis button, and its index
    // 2 is ColGoods.
    grid()->addColumn(QString(), QString(), 30).withEllipsis();
    grid()->columnsChanged();
    grid()->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    // The row argument is ignored; the handler reads the kind from the dataset's current record.
    connect(grid(), &ui::Grid::ellipsisClicked, this, [this](int, int column) {
        if (column == ColGoods)
            DBGridEh1Columns2EditButtonClick();
    });
    setFilterRule([](const QString &t) { return QStringLiteral("s_caption like '") + t + QStringLiteral("%'"); });
    resize(620, 420);
}

// The goods of this kind, in the goods list's editor mode: items added there get this kind.
void Form28::DBGridEh1Columns2EditButtonClick()
{
    Dataset &list = dm().nomenclature;
    // An empty list has no current id to filter by, so nothing opens.
    if (list.isEmpty())
        return;
    // Example: kind 7 gives the filter id_nom=7 and presetKind 7 on the goods list.
    const int kind = list.field(QStringLiteral("id")).asInteger();
    Dataset &items = dm().inventory_items;
    Form3 &goods = *screens::get<Form3>();
    goods.presetKind = kind;
    goods.setTag(tag::Menu);
    goods.addButton()->show();
    goods.deleteButton()->show();
    screens::showLoaded(goods, [&] {
        items.setFilter(QStringLiteral("id_nom=") + QString::number(kind));
        items.setFiltered(true);
        items.open();
    });
    // The dataset is closed first and then unfiltered, so its next opening reads all items again.
    // The reset is guarded so an error there does not leave the handler.
    items.close();
    ui::runGuarded([&] {
        items.setFiltered(false);
        items.setFilter(QString());
    });
}

namespace {
const screens::Registration<Form28> registration{
    {QStringLiteral("Справочники/Вид номенклатуры"),
     [](Form28 &list) { screens::showOverList(DataModule6::instance()->nomenclature, list); }},
};
} // namespace
