/*
 * Base of a read-only balance list. The constructor hides the add, change and delete buttons and
 * makes the filter box match item captions by prefix. activated() enables each screen button only
 * if its screen is registered, sets the empty-row filter and opens the shared dataset if the
 * opener has not. Buttons added by subclasses open other screens by name and reapply the filter
 * once those screens return. selectedRow() packs the current dataset row for screens that
 * implement stock::OpenedFromBalances; other screens receive the mode as their tag and run
 * modally.
 */
#include "balancelist.h"

#include "dataset.h"
#include "dialog.h"
#include "filterbox.h"
#include "formbuilder.h"
#include "grid.h"
#include "messagebox.h"
#include "screens.h"

#include <QHBoxLayout>
#include <QPushButton>

BalanceList::BalanceList(int mode, QWidget *parent)
    : ui::ListDialog(parent), m_mode(mode)
{
    // The balances are read here and changed elsewhere: no row is added, changed or deleted.
    addButton()->hide();
    changeButton()->hide();
    deleteButton()->hide();
    filterBox()->setKeyMode(ui::FilterBox::Keys::ArrowsOnly);
    filterBox()->setAccessibleName(QStringLiteral("Фильтр"));
    // The typed text becomes a prefix match; typing "труба" yields "ii_caption like 'труба%'".
    setFilterRule([](const QString &t) { return QStringLiteral("ii_caption like '") + t + QStringLiteral("%'"); });
    resize(860, 520);
}

QString BalanceList::nonEmptyRows()
{
    return QStringLiteral("count>0 or reserve>0");
}

stock::BalanceRow BalanceList::selectedRow() const
{
    stock::BalanceRow row;
    Dataset *ds = dataset();
    // With no open, non-empty dataset a default-constructed row comes back, and the screens opened
    // from here see its zero id.
    if (!ds || !ds->isOpen() || ds->isEmpty())
        return row;
    row.id = ds->field(QStringLiteral("id")).asInt64();
    row.item = ds->field(QStringLiteral("id_ii")).asInt64();
    row.warehouse = ds->field(QStringLiteral("id_stock")).asInt64();
    row.colour = ds->field(QStringLiteral("id_ral")).asInt64();
    row.free = ds->field(QStringLiteral("balance")).asFloat();
    row.itemCaption = ds->field(QStringLiteral("ii_caption")).asString().trimmed();
    row.warehouseCaption = ds->field(QStringLiteral("d_caption")).asString().trimmed();
    return row;
}

QPushButton *BalanceList::addScreenButton(const QString &caption, const QString &objectName, const QString &screen,
                                          std::function<void()> open)
{
    QPushButton *b = ui::button(caption, objectName);
    // Inserted just before the exit button, so "Выход" stays last however many buttons are added.
    bottomBar()->insertWidget(bottomBar()->indexOf(exitButton()), b);
    m_buttons.append({b, screen});
    connect(b, &QPushButton::clicked, this, [this, screen, open] {
        // The registry is checked again at click time; an unregistered screen makes the click do
        // nothing.
        if (!screens::isRegistered(screen))
            return;
        if (open)
            open();
        else
            openScreen(screen);
        // The opened screen may have changed and re-read the balances.
        filterRows();
    });
    return b;
}

void BalanceList::openScreen(const QString &screen)
{
    ui::Dialog &opened = screens::get(screen);
    // Screens that implement OpenedFromBalances prepare and show themselves from the mode and the
    // row; any other screen only gets the mode as its tag.
    if (auto *prepared = dynamic_cast<stock::OpenedFromBalances *>(&opened)) {
        prepared->openFromBalances(m_mode, selectedRow());
        return;
    }
    opened.setTag(m_mode);
    opened.execModal();
}

void BalanceList::enableButtons()
{
    for (const auto &[button, screen] : m_buttons)
        button->setEnabled(screens::isRegistered(screen));
}

void BalanceList::filterRows()
{
    // The standing filter is set again each time, because a subclass may clear it when it closes.
    filterBox()->setStandingFilter(nonEmptyRows());
    filterBox()->applyFilter();
}

// The list is opened here, with the screen on view and the empty rows already filtered out,
// so that the first rows show while the rest is still read.
void BalanceList::activated()
{
    enableButtons();
    filterRows();
    // Opened only when closed, so a list the opener already opened is not read again; the base
    // activation runs after the filter is in place.
    if (Dataset *ds = dataset(); ds && !ds->isOpen())
        ui::runGuarded([ds] { ds->open(); });
    ui::ListDialog::activated();
}
