/*
 * Builds the goods and materials list over the shared inventory_items dataset. Opened from the
 * menu, it edits items through Form7; opened as a picker, it hands an item to an ItemPickReceiver.
 * Activation sorts and opens the dataset, and closing closes it and clears presetKind. The filter
 * box narrows the rows with a tp_cnt condition, title clicks toggle the order of the name and kind
 * columns, and the ellipsis column opens the current item's processes through a screen hook. A
 * pick in the order-product mode first counts the item's processes and refuses an item that has
 * none.
 */
#include "form3_goods_list.h"

#include "datamodule6.h"
#include "form7_goods_editor.h"
#include "modes.h"
#include "screens.h"
#include "grid.h"
#include "lookupbox.h"
#include "messagebox.h"
#include "sqltext.h"

#include <QLineEdit>
#include <QPushButton>

namespace {

const char *kProcessCount = "select count(*) as cnt from mnf_proc_tech.proc_tech pt where pt.id_inventory_items = :id_ii";
const char *kItemProcesses = "SELECT id, id_inventory_items, s_caption, id_gds\nFROM mnf_proc_tech.proc_tech where id_inventory_items = :id_ii";
const QString kDeleteItem = QStringLiteral("delete from cmn_inventory_items.inventory_items where id=:id");

const char *kOpenSort = "marka, s_nom ASC";

DataModule6 &dm()
{
    return *DataModule6::instance();
}

} // namespace

// alternateSort gets the two orders of the clicked column, with the other column ascending as a
// tie-breaker; e.g. marka switches between marka, s_nom ASC and marka DESC, s_nom ASC.
void goodsTitleSort(Dataset &list, const QString &field)
{
    if (field == QLatin1String("marka"))
        ui::alternateSort(list, QStringLiteral("marka, s_nom ASC"), QStringLiteral("marka DESC, s_nom ASC"));
    else if (field == QLatin1String("s_nom"))
        ui::alternateSort(list, QStringLiteral("s_nom, marka ASC"), QStringLiteral("s_nom DESC, marka ASC"));
}

Form3::Form3(QWidget *parent) : EditorList(parent)
{
    setObjectName(QStringLiteral("Form3"));
    setWindowTitle(QStringLiteral("ТМЦ (3)"));
    setEditor(QStringLiteral("Form7"), tag::New, tag::Change);
    setDeleteStatement(kDeleteItem);

    // The helper queries use the application's main connection and get their id_ii parameter only
    // when they are used.
    processCount.setConnection(&dm().ADO_DB);
    processCount.setSql(QString::fromUtf8(kProcessCount));
    itemProcesses.setConnection(&dm().ADO_DB);
    itemProcesses.setSql(QString::fromUtf8(kItemProcesses));

    setDataset(&dm().inventory_items);
    ui::Grid *g = grid();
    g->addColumn(QStringLiteral("marka"), QStringLiteral("Наименование"), 220);
    g->addColumn(QStringLiteral("s_nom"), QStringLiteral("Вид номенклатуры"), 150);
    g->addColumn(QStringLiteral("cost_price"), QStringLiteral("Себес."), 70);
    g->addColumn(QStringLiteral("s_identification"), QStringLiteral("Ед. изм."), 55).centred();
    g->addColumn(QStringLiteral("width"), QStringLiteral("Длина"), 60);
    g->addColumn(QStringLiteral("thick"), QStringLiteral("Толщина"), 60);
    g->addColumn(QStringLiteral("massa_kg"), QStringLiteral("Масса"), 60);
    g->addColumn(QStringLiteral("massa"), QStringLiteral("Расх. МТР"), 70);
    g->addColumn(QStringLiteral("s_ral"), QStringLiteral("Краска"), 50).centred();
    g->addColumn(QStringLiteral("ral_cons"), QStringLiteral("Расх. кр."), 60);
    g->addColumn(QStringLiteral("s_type"), QStringLiteral("Тип ТМЦ"), 110);
    g->addColumn(QStringLiteral("tp_cnt"), QStringLiteral("ТП"), 35).centred();
    // An untitled column with an ellipsis button: after the twelve data columns its index is 12,
    // which is ColProcesses, so a click there opens the item's processes.
    g->addColumn(QString(), QString(), 30).withEllipsis();
    g->columnsChanged();
    g->setRowsResizable(true);

    filterBox()->setKeyMode(ui::FilterBox::Keys::ArrowsOnly);
    // The filter box drives Edit1Change rather than a filter rule, so its text builds the dataset
    // filter directly.
    connect(filterBox(), &QLineEdit::textChanged, this, &Form3::Edit1Change);
    connect(g, &ui::Grid::titleClicked, this, [this](int, const QString &field) { DBGridEh1TitleClick(field); });
    connect(g, &ui::Grid::ellipsisClicked, this, [this](int, int column) {
        if (column == ColProcesses)
            DBGridEh1Columns12EditButtonClick();
    });

    setPickerModes({modeNumber(PickerMode::ProcessMaterial), modeNumber(PickerMode::ReceiptItem),
                    modeNumber(PickerMode::ProcessProduct), modeNumber(PickerMode::OrderProduct),
                    modeNumber(PickerMode::PurchaseMaterial)});
    setDefaultButton(changeButton());
    resize(1000, 520);
}

void Form3::activated()
{
    // "Изменить" ("Выбрать" for a picker) is this list's default button.
    setDefaultButton(changeButton());
    ui::runGuarded([] {
        // Sorted once, when its rows are in (the statement leaves the order to the list).
        dm().inventory_items.setSort(QString::fromUtf8(kOpenSort));
        dm().inventory_items.open();
    });
    ListDialog::activated();
}

void Form3::closed()
{
    dm().inventory_items.close();
    // Reset so that a later showing not prepared by the kinds list gives new items no kind.
    presetKind = -1;
}

// An empty box leaves the restriction to items with a process in place without switching it
// on or off; a typed text searches the name among items with a process, and any kind.
void Form3::Edit1Change(const QString &text)
{
    Dataset &items = dm().inventory_items;
    ui::runGuarded([&] {
        if (text.isEmpty()) {
            items.setFilter(QStringLiteral("tp_cnt>0"));
            return;
        }
        // filterQuote prepares the typed text for the quoted like pattern, e.g. ab gives marka
        // like '%ab%'.
        const QString t = filterQuote(text);
        // Filtering is switched off while the condition is replaced and switched back on
        // afterwards, so the new condition takes effect.
        items.setFiltered(false);
        items.setFilter(QStringLiteral("tp_cnt>0 and marka like '%") + t + QStringLiteral("%' or s_nom like '%") + t
                        + QStringLiteral("%'"));
        items.setFiltered(true);
    });
}

void Form3::DBGridEh1TitleClick(const QString &field)
{
    ui::runGuarded([&] { goodsTitleSort(dm().inventory_items, field); });
}

void Form3::DBGridEh1Columns12EditButtonClick()
{
    Dataset &items = dm().inventory_items;
    // With no current row there is no item whose processes could be shown.
    if (items.isEmpty())
        return;
    const int id = items.field(QStringLiteral("id")).asInteger();
    const QString marka = items.field(QStringLiteral("marka")).asString();
    Dataset &processes = dm().proc_tech;
    const bool opened = ui::runGuarded([&] {
        // The shared proc_tech dataset is narrowed to this item before it opens, e.g. item 15
        // gives id_inventory_items=15.
        processes.setFilter(QStringLiteral("id_inventory_items=") + QString::number(id));
        processes.setFiltered(true);
        processes.open();
    });
    if (opened)
        screens::call(QString::fromLatin1(screens::kItemProcessesHook), {id, marka});
    // Closed and unfiltered whether or not the hook ran, so the next user of proc_tech sees every
    // row.
    processes.close();
    ui::runGuarded([&] { processes.setFiltered(false); });
}

// Items are changed only by the list opened as an editor.
void Form3::changeRow()
{
    if (tag() == tag::Menu)
        EditorList::changeRow();
}

void Form3::editorPrepared(EditDialog &editor)
{
    // Only a new item gets presetKind; with -1 the chooser is given -1.
    if (editor.isNew())
        static_cast<Form7 &>(editor).combo_nomenclature->setKeyValue(presetKind);
}

bool Form3::pick(int mode)
{
    Dataset &items = dm().inventory_items;
    if (items.isEmpty())
        return true;
    // Paired with returnToRow below, so after the receiver acts the grid goes back to the picked
    // row.
    rememberRow();
    const ItemPick p = ItemPick::fromCurrentRow(items);

    if (mode == modeNumber(PickerMode::OrderProduct)) {
        int count = 0;
        const bool counted = ui::runGuarded([&] {
            // Closed first so that the new id_ii value is used by a fresh open.
            processCount.close();
            processCount.setParam(QStringLiteral("id_ii"), p.id);
            processCount.open();
            count = processCount.field(QStringLiteral("cnt")).asInteger();
        });
        // Closed again outside the guard, so it ends closed even when counting failed.
        processCount.close();
        if (!counted)
            return false;
        // In this mode an item with no processes is refused with a message and false.
        if (count <= 0) {
            ui::MessageBox::error(QStringLiteral("Техпроцесс не найден!"));
            return false;
        }
    }
    if (pickReceiver())
        pickReceiver()->itemPicked(mode, p);
    returnToRow();
    return true;
}

namespace {
const screens::Registration<Form3> registration{
    {QStringLiteral("Справочники/ТМЦ"),
     [](Form3 &list) {
         list.setTag(tag::Menu);
         list.restoreEditor(); // the goods list opens its list itself
         // After execModal returns, the shared dataset is closed here as well as in closed().
         list.execModal();
         DataModule6::instance()->inventory_items.close();
     }},
};
} // namespace
