/*
 * Sets up the raw-material and blanks stock screen over the data module's shared stock list. Its
 * registration gives it the Menu tag, sorts the list by item caption, runs it modally and closes
 * the list once it returns. The constructor binds the grid columns and adds three buttons: receipt
 * and movement open their screens the default way, while issue shows Form47 over the shared
 * spec_out. On close, it clears the empty-row filter from the shared list.
 */
#include "form36_raw_stock.h"

#include "datamodule6.h"
#include "dataset.h"
#include "dialog.h"
#include "filterbox.h"
#include "grid.h"
#include "modes.h"
#include "screens.h"

#include <QPushButton>

namespace {

DataModule6 &dm()
{
    return *DataModule6::instance();
}

// A namespace-scope object, so the screen's registration happens during static initialization.
const screens::Registration<Form36> registration{
    {QStringLiteral("Склады/Склад сырья и заготовок"),
     [](Form36 &screen) {
         screen.setTag(tag::Menu);
         dm().stock.setSort(QStringLiteral("ii_caption ASC"));
         screen.execModal(); // opens the list as it shows itself
         // Runs after execModal() returns, so the list that activated() opened does not stay open
         // for the next user of the shared module.
         dm().stock.close();
     }},
};

} // namespace

Form36::Form36(QWidget *parent)
    : BalanceList(stock::kFromRawBalances, parent)
{
    setObjectName(QStringLiteral("Form36"));
    setWindowTitle(QStringLiteral("Склад сырья и заготовок (36)"));
    setDataset(&dm().stock);
    ui::Grid *g = grid();
    g->addColumn(QStringLiteral("ii_caption"), QStringLiteral("ТМЦ"), 260);
    g->addColumn(QStringLiteral("count"), QStringLiteral("На складе"), 90);
    g->addColumn(QStringLiteral("reserve"), QStringLiteral("Резерв"), 90);
    g->addColumn(QStringLiteral("balance"), QStringLiteral("Свобод. ост."), 90);
    g->addColumn(QStringLiteral("d_caption"), QStringLiteral("Склад"), 180);
    g->addColumn(QStringLiteral("price"), QStringLiteral("Цена"), 90);

    m_receipt = addScreenButton(QStringLiteral("Приход"), QStringLiteral("Button1"), QStringLiteral("Form37"));
    m_move = addScreenButton(QStringLiteral("Перемещение"), QStringLiteral("Button3"), QStringLiteral("Form73"));
    // Only this button bypasses openScreen(): Form47 is shown over spec_out instead of preparing
    // itself from the selected row.
    m_issue = addScreenButton(QStringLiteral("Расход"), QStringLiteral("Button2"), QStringLiteral("Form47"),
                              [this] { openIssueLines(); });
    // "Приход" is the default button.
    setDefaultButton(m_receipt);
}

// The issue lines of every order line (Form47 in its plain mode over the shared `spec_out`).
void Form36::openIssueLines()
{
    ui::Dialog &lines = screens::get(QStringLiteral("Form47"));
    lines.setTag(tag::Menu);
    screens::showOverList(dm().spec_out, lines);
}

void Form36::closed()
{
    // Both the standing filter and the dataset's filtering are cleared before the base close, so
    // other screens over stock do not inherit the empty-row filter.
    filterBox()->setStandingFilter(QString());
    dm().stock.setFiltered(false);
    BalanceList::closed();
}
