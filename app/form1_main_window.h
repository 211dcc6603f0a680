#pragma once

#include "buildstamp.h"
#include "versionguard.h"
#include "dialog.h"

#include <QHash>
#include <functional>

class DataModule6;
class QAction;
class QMenu;
class QMenuBar;

// The main window: the picture of the plant and the main menu from which every part of the
// program is reached. Shown modally after login; closing it ends the program. Its timer runs
// the version check every 30 seconds from start-up on.
class Form1 : public ui::Dialog
{
    Q_OBJECT

public:
    explicit Form1(QWidget *parent = nullptr);

    // Build stamp, recomputed from the build's texts at every version check.
    int BuildDate = 0;
    int BuildTime = 0;
    void setBuildTexts(const QString &dateText, const QString &timeText);
    BuildStamp buildStamp() const;

    // Runs the version check; a refusal shows the message and ends the program.
    void versionCheck();
    GuardTimer *versionTimer() const { return m_versionTimer; }

    // Menu entries by their path, e.g. "Справочники/Персонал".
    QAction *menuAction(const QString &path) const { return m_actions.value(path); }
    QMenu *menu(const QString &title) const { return m_menus.value(title); }
    // Connects an entry to what it opens and enables it.
    void setMenuHandler(const QString &path, std::function<void()> handler);

    // "Очистить базу": refuses a login that is no administrator (member of orvane_admins),
    // asks, then empties the transactional data in one transaction.
    void clearDatabase();
    // Whether the connection's login is an administrator; the login sets the menu from it
    // (the clearing entry is enabled for administrators only).
    static bool isAdministrator(DataModule6 &dm);
    void setAdministrator(bool administrator);

Q_SIGNALS:
    // The version check refused this client; the program ends after the message.
    void versionRefused();

private:
    void buildMenu();

    QMenuBar *m_menuBar = nullptr;
    GuardTimer *m_versionTimer = nullptr;
    QString m_buildDateText;
    QString m_buildTimeText;
    bool m_checking = false;
    bool m_administrator = false;
    QHash<QString, QAction *> m_actions;
    QHash<QString, QMenu *> m_menus;
    QHash<QString, std::function<void()>> m_handlers;
};
