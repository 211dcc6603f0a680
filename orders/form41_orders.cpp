/*
 * Lists production orders from the data module's shared app_doc dataset and acts on the current
 * row. Double clicking a row, or its "..." cell, opens that order's lines in Form42. The order
 * header can be changed only while its state is 0. Deleting is checked twice: mayDeleteRow checks
 * and shows a message first, and deleteOrder checks again and may refuse, in which case deleteRow
 * throws a DbError. The menu registration opens the list with kOpenSort and closes app_doc and
 * stock once the screen returns.
 */
#include "form41_orders.h"

#include "datamodule6.h"
#include "dberror.h"
#include "form42_order_lines.h"
#include "grid.h"
#include "messagebox.h"
#include "orderlines.h"
#include "screens.h"

#include <QPushButton>

namespace {

// Newest creation date first; orders created at the same moment are ordered by performer name.
const QString kOpenSort = QStringLiteral("d_date DESC, s_person_caption ASC");
const QString kAcceptedLines = QStringLiteral("У ордера есть принятые строки спецификации!\nУдаление невозможно.");

DataModule6 &dm()
{
    return *DataModule6::instance();
}

Dataset &orderList()
{
    return dm().app_doc;
}

// Reads the id of the order list's current row, so it only means something while the list is open
// and has a row.
int currentOrder()
{
    return orderList().field(QStringLiteral("id")).asInteger();
}

} // namespace

Form41::Form41(QWidget *parent)
    : EditorList(parent)
{
    setObjectName(QStringLiteral("Form41"));
    setWindowTitle(QStringLiteral("Заявки в производство (41)"));
    setDataset(&orderList());
    setEditor(QStringLiteral("Form43"), tag::New, tag::Edit);
    ui::Grid *g = grid();
    g->addColumn(QStringLiteral("id"), QStringLiteral("№ заявки"), 70);
    g->addColumn(QStringLiteral("s_person_caption"), QStringLiteral("Исполнитель"), 200);
    g->addColumn(QStringLiteral("s_jp_caption"), QStringLiteral("Контрагент"), 220);
    g->addColumn(QStringLiteral("d_mnf"), QStringLiteral("Дата пр-ва"), 90);
    g->addColumn(QStringLiteral("d_out"), QStringLiteral("Дата отгруз."), 96);
    g->addColumn(QStringLiteral("d_date"), QStringLiteral("Дата заведения"), 120).dates(QStringLiteral("dd.MM.yyyy hh:mm"));
    g->addColumn(QStringLiteral("s_state"), QStringLiteral("Статус"), 90);
    g->addColumn(QString(), QString(), 30).withEllipsis();
    g->setBoldTitles(true);
    g->setTitleAlignment(Qt::AlignCenter);

    // A double click opens the order's lines, not its header.
    disconnect(g, &ui::Grid::rowDoubleClicked, this, nullptr);
    connect(g, &ui::Grid::rowDoubleClicked, this, [this] { openLines(); });
    // The trailing "..." column added above opens the same lines screen as a double click.
    connect(g, &ui::Grid::ellipsisClicked, this, [this] { openLines(); });
    resize(1000, 480);
}

QString Form41::deleteQuestion() const
{
    return QStringLiteral("Удалить заявку (будут удалены все строки спецификации)?");
}

bool Form41::mayDeleteRow()
{
    // This check shows a message before anything is deleted. It is not final: deleteRow repeats it
    // under the order's lock.
    if (orders::acceptedLineCount(dm().ADO_DB, currentOrder()) > 0) {
        ui::MessageBox::error(kAcceptedLines);
        return false;
    }
    return true;
}

// Checked again under the order's lock: a line may have been taken on since the question.
void Form41::deleteRow()
{
    if (orders::deleteOrder(dm().ADO_DB, currentOrder()) == orders::DeleteResult::Refused)
        throw DbError(kAcceptedLines);
}

// Only an order still being entered is changed.
void Form41::changeRow()
{
    Dataset &list = orderList();
    // A closed or empty list, or any state other than 0, ends here without opening the editor.
    if (!list.isOpen() || list.isEmpty() || list.field(QStringLiteral("state")).asInteger() != 0)
        return;
    EditorList::changeRow();
}

void Form41::openLines()
{
    Dataset &list = orderList();
    if (!list.isOpen() || list.isEmpty())
        return;
    // closeDocument below runs even when showOrder fails, so a failed open leaves no document
    // behind on the lines screen.
    Form42 &lines = *screens::get<Form42>();
    lines.setTag(tag::OrderLines);
    // The dialog is shown modally only when the order's lines opened without an error.
    if (ui::runGuarded([&] { lines.showOrder(list); }))
        lines.execModal();
    lines.closeDocument();
}

namespace {
const screens::Registration<Form41> registration{
    {QStringLiteral("Маркетинг/Заявки в производство"),
     [](Form41 &list) {
         DataModule6 &dm = *DataModule6::instance();
         list.setTag(tag::Menu);
         list.restoreEditor();
         screens::showLoaded(list, [&] {
             dm.app_doc.setSort(kOpenSort);
             dm.app_doc.open();
         });
         // Once the screen returns, both shared lists are closed, so the data module keeps nothing
         // open between visits.
         dm.app_doc.close();
         dm.stock.close();
     }},
};
} // namespace
