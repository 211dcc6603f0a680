/*
 * Lists the technological processes of the shared `proc_tech`. It is opened either from the main
 * menu through showEditor or from the goods list's hook through showForItem. Add and change hand
 * the work to Form33 and close its lists when it returns; a change then refreshes the list and
 * returns to the remembered row. Title clicks sort the list, and the filter box limits it by the
 * product name prefix.
 */
#include "form4_processes.h"

#include "datamodule6.h"
#include "form33_process_editor.h"
#include "screens.h"
#include "grid.h"
#include "messagebox.h"
#include "modes.h"

namespace {

// The process's operations go with it.
const QString kDeleteProcess = QStringLiteral("delete from mnf_proc_tech.proc_tech where id=:id");

// All list operations go through this shared dataset, which Form33 also uses as its document list.
Dataset &processes()
{
    return DataModule6::instance()->proc_tech;
}

} // namespace

Form4::Form4(QWidget *parent)
    : ui::ListDialog(parent)
{
    setObjectName(QStringLiteral("Form4"));
    setWindowTitle(QStringLiteral("Техпроцессы (4)"));
    setDataset(&processes());
    setDeleteStatement(kDeleteProcess);
    ui::Grid *g = grid();
    g->addColumn(QStringLiteral("id"), QStringLiteral("Номер"), 60);
    g->addColumn(QStringLiteral("s_ii"), QStringLiteral("Изделие"), 200);
    g->addColumn(QStringLiteral("s_gds"), QStringLiteral("Материал"), 180);
    g->addColumn(QStringLiteral("s_caption"), QStringLiteral("Наименование"), 200);
    g->addColumn(QStringLiteral("full_price"), QStringLiteral("Цена"), 80);
    // Only the field name of the clicked column matters; the column index is dropped.
    connect(g, &ui::Grid::titleClicked, this, [this](int, const QString &field) { DBGridEh1TitleClick(field); });
    filterBox()->setKeyMode(ui::FilterBox::Keys::AllKeys);
    // The typed text t becomes a prefix match on the product, for example "Бол" gives s_ii like
    // 'Бол%'.
    setFilterRule([](const QString &t) { return QStringLiteral("s_ii like '") + t + QStringLiteral("%'"); });
    resize(800, 460);
}

void Form4::showEditor()
{
    setTag(tag::Menu);
    addButton()->show();
    deleteButton()->show();
    // `proc_tech` is open only while the dialog is shown and is closed once showLoaded returns.
    screens::showLoaded(*this, [] { processes().open(); });
    processes().close();
}

void Form4::showForItem(int itemId, const QString &itemName)
{
    ItemId = itemId;
    ItemName = itemName;
    setTag(tag::ItemProcesses);
    // Tag 2 lasts only for the modal run, so a later opening from the menu starts in mode 0.
    execModal();
    setTag(tag::Menu);
}

QString Form4::deleteQuestion() const
{
    return QStringLiteral("Удалить строку (будет удалена вся спецификация ТП)?");
}

void Form4::addRow()
{
    Form33 &editor = *screens::get<Form33>();
    // Only mode 2 starts the new process with the item as its product; otherwise the item
    // arguments are ignored.
    if (!ui::runGuarded([&] { editor.prepareNew(tag() == tag::ItemProcesses, ItemId, ItemName); }))
        return;
    editor.execModal();
    editor.closeLists();
}

void Form4::changeRow()
{
    // Nothing to change on a closed or empty list.
    if (!processes().isOpen() || processes().isEmpty())
        return;
    // The row is remembered before editing so refreshAndReturn can go back to it after the list is
    // requeried.
    rememberRow();
    Form33 &editor = *screens::get<Form33>();
    if (!ui::runGuarded([&] { editor.prepareChange(processes()); }))
        return;
    editor.execModal();
    editor.closeLists();
    ui::runGuarded([this] { refreshAndReturn(); });
}

void Form4::activated()
{
    ui::ListDialog::activated();
    // A non-empty filter is applied again each time the dialog is activated.
    if (!filterBox()->text().isEmpty())
        ui::runGuarded([this] { filterBox()->applyFilter(); });
}

void Form4::DBGridEh1TitleClick(const QString &field)
{
    Dataset &list = processes();
    ui::runGuarded([&] {
        // The descending orders break ties by s_ii and id. A click on "Материал" (s_gds) matches
        // no case and leaves the order as it is.
        if (field == QLatin1String("id"))
            ui::alternateSort(list, QStringLiteral("id ASC"), QStringLiteral("id DESC, s_ii ASC"));
        else if (field == QLatin1String("s_ii"))
            ui::alternateSort(list, QStringLiteral("s_ii ASC"), QStringLiteral("s_ii DESC, id ASC"));
        else if (field == QLatin1String("s_caption"))
            ui::alternateSort(list, QStringLiteral("s_caption  ASC"), QStringLiteral("s_caption DESC, s_ii, id ASC"));
        else if (field == QLatin1String("full_price"))
            ui::alternateSort(list, QStringLiteral("full_price, s_ii, id ASC"),
                              QStringLiteral("full_price DESC, s_ii, id ASC"));
    });
}

namespace {
const screens::Registration<Form4> registration{
    {QStringLiteral("Справочники/Техпроцессы"), [](Form4 &list) { list.showEditor(); }},
};
// The goods list's "..." cell: the processes of one item.
const bool itemProcesses = screens::addHook(QString::fromLatin1(screens::kItemProcessesHook), [](const QVariantList &item) {
    // Item 0 of the list is the id and item 1 the name; missing entries give 0 and an empty
    // string.
    screens::get<Form4>()->showForItem(item.value(0).toInt(), item.value(1).toString());
});
} // namespace
