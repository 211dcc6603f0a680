#include "programfixture.h"

#include "application.h"
#include "datamodule6.h"
#include "forms.h"

#include "form1_main_window.h"

#include <QTimer>
#include <QtGlobal>

ProgramFixture::ProgramFixture()
{
    Forms &f = forms();
    if (f.dataModule)
        qFatal("ProgramFixture: a program is already running in this test");
    f.dataModule = new DataModule6;
    if (!f.dataModule->ADO_DB.open(m_db.target(), TestDatabase::superUser(), QString()))
        qFatal("ProgramFixture: cannot connect: %s", qPrintable(f.dataModule->ADO_DB.lastError()));
    f.dataModule->delim = QStringLiteral(".");
    createForms({}, QStringLiteral("Mar 18 2024"), QStringLiteral("19:32:52"));
    // The version timer would touch the database behind the test's back.
    forms().form1->versionTimer()->stop();
}

ProgramFixture::~ProgramFixture()
{
    stopProgram();
}

DataModule6 &ProgramFixture::dm()
{
    return *forms().dataModule;
}
