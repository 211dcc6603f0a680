/*
 * Starts the program's data layer and forms on a fresh TestDatabase. The constructor refuses to
 * run when a data module already exists, connects it as the superuser and creates the forms, then
 * stops the main window's version timer; the destructor stops the program again.
 */
#include "programfixture.h"

#include "application.h"
#include "datamodule6.h"
#include "screens.h"

#include "form1_main_window.h"

#include <QAction>
#include <QTimer>
#include <QtGlobal>

ProgramFixture::ProgramFixture()
{
    if (DataModule6::instance())
        qFatal("ProgramFixture: a program is already running in this test");
    auto *dataModule = new DataModule6;
    if (!dataModule->ADO_DB.open(m_db.target(), TestDatabase::superUser(), QString()))
        qFatal("ProgramFixture: cannot connect: %s", qPrintable(dataModule->ADO_DB.lastError()));
    dataModule->delim = QStringLiteral(".");
    createForms({}, QStringLiteral("Mar 18 2024"), QStringLiteral("19:32:52"));
    // The version timer would touch the database behind the test's back.
    screens::get<Form1>()->versionTimer()->stop();
}

ProgramFixture::~ProgramFixture()
{
    stopProgram();
}

DataModule6 &ProgramFixture::dm()
{
    return *DataModule6::instance();
}

void triggerMenu(const QString &path)
{
    QAction *action = screens::get<Form1>()->menuAction(path);
    // An unknown menu path stops the whole test run instead of quietly doing nothing.
    if (!action)
        qFatal("No main-menu entry %s", qPrintable(path));
    action->trigger();
}
