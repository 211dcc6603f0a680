#pragma once

#include "balancescreens.h"
#include "listdialog.h"

#include <QList>
#include <QString>

class Dataset;
class QPushButton;

// The base of the two stock balance screens: a read-only list of balance rows (one per
// warehouse, item and colour) with the filter box, rows with nothing on hand and nothing
// reserved hidden ("count>0 or reserve>0", put on the list each time the screen is shown and
// after every screen it opened returns), and the bar's buttons, each opening another screen
// by name through the registry. A button whose screen is not registered (yet) is disabled.
// Shown with its list closed, the screen opens it itself (the first rows show while the rest
// is read); the opener closes it afterwards.
class BalanceList : public ui::ListDialog
{
    Q_OBJECT

public:
    explicit BalanceList(int mode, QWidget *parent = nullptr);

    // The filter that hides empty rows.
    static QString nonEmptyRows();

    // The selected row as handed to the screens opened from here (id 0: empty list).
    stock::BalanceRow selectedRow() const;

protected:
    // A button of the bar (before "Выход") opening `screen`; `open` runs it (by default the
    // screen prepares itself through stock::OpenedFromBalances).
    QPushButton *addScreenButton(const QString &caption, const QString &objectName, const QString &screen,
                                 std::function<void()> open = {});
    // Opens a registered screen for this screen's mode and the selected row.
    void openScreen(const QString &screen);

    void activated() override;

private:
    void enableButtons();
    void filterRows();

    int m_mode;
    QList<std::pair<QPushButton *, QString>> m_buttons;
};
