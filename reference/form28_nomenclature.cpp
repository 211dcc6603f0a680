#include "form28_nomenclature.h"

#include "datamodule6.h"
#include "form29_nomenclature_edit.h"
#include "form3_goods_list.h"
#include "screens.h"
#include "grid.h"
#include "lookupbox.h"
#include "messagebox.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>

namespace {

const char *kDeleteKind = "delete from cmn_inventory_items.nomenclature where id=:id";

DataModule6 &dm()
{
    return *DataModule6::instance();
}

} // namespace

Form28::Form28(QWidget *parent) : ui::ListDialog(parent)
{
    setObjectName(QStringLiteral("Form28"));
    setWindowTitle(QStringLiteral("Номенклатура"));
    setDataset(&dm().nomenclature);
    grid()->addColumn(QStringLiteral("s_caption"), QStringLiteral("Наименование"), 300);
    grid()->addColumn(QStringLiteral("s_department"), QStringLiteral("Подразделение"), 200);
    grid()->addColumn(QString(), QString(), 30).withEllipsis();
    grid()->columnsChanged();
    grid()->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    connect(grid(), &ui::Grid::ellipsisClicked, this, [this](int, int column) {
        if (column == ColGoods)
            DBGridEh1Columns2EditButtonClick();
    });
    setFilterRule([](const QString &t) { return QStringLiteral("s_caption like '") + t + QStringLiteral("%'"); });
    resize(620, 420);
}

void Form28::addRow()
{
    Form29 &editor = *screens::get<Form29>();
    editor.setTag(1);
    editor.Edit1->clear();
    if (!ui::runGuarded([&] { editor.departments.open(); }))
        return;
    editor.execModal();
    editor.departments.close();
}

void Form28::changeRow()
{
    Dataset &list = dm().nomenclature;
    if (list.isEmpty())
        return;
    rememberRow();
    Form29 &editor = *screens::get<Form29>();
    editor.setTag(0);
    editor.Edit1->setText(list.field(QStringLiteral("s_caption")).asString().trimmed());
    editor.nomenclatureId = list.field(QStringLiteral("id")).asInteger();
    if (!ui::runGuarded([&] { editor.departments.open(); }))
        return;
    editor.p_department->setKeyValue(list.field(QStringLiteral("id_department")).asInteger());
    editor.execModal();
    editor.departments.close();
    if (!list.isEmpty() && rememberedRow() > 0)
        list.setRecNo(rememberedRow());
}

void Form28::deleteRow()
{
    Command &cmd = dm().cmd_all;
    cmd.setText(QString::fromUtf8(kDeleteKind));
    cmd.setParam(QStringLiteral("id"), dm().nomenclature.field(QStringLiteral("id")).asInteger());
    cmd.exec();
}

// The goods of this kind, in the goods list's editor mode: items added there get this kind.
void Form28::DBGridEh1Columns2EditButtonClick()
{
    Dataset &list = dm().nomenclature;
    if (list.isEmpty())
        return;
    const int kind = list.field(QStringLiteral("id")).asInteger();
    Dataset &items = dm().inventory_items;
    Form3 &goods = *screens::get<Form3>();
    const bool opened = ui::runGuarded([&] {
        items.setFilter(QStringLiteral("id_nom=") + QString::number(kind));
        items.setFiltered(true);
        items.open();
    });
    if (opened) {
        goods.presetKind = kind;
        goods.setTag(0);
        goods.addButton()->show();
        goods.deleteButton()->show();
        goods.execModal();
    }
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
