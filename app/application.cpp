#include "application.h"

#include "datamodule6.h"
#include "form1_main_window.h"
#include "form23_login.h"
#include "menus.h"
#include "messagebox.h"
#include "screens.h"
#include "session.h"
#include "styles.h"

QString applyStoredStyle()
{
    const QString name = ui::StyleFile().read();
    // An unknown name is reported by the toolkit; the program then takes the default look,
    // not whatever look the platform started with.
    if (!ui::styles::apply(name))
        ui::styles::apply(ui::StyleFile::defaultStyle());
    return name;
}

bool startProgram(const QStringList &arguments, const QString &buildDate, const QString &buildTime)
{
    auto *dataModule = new DataModule6;
    // The start-up connection goes where the command line says, with the fixed account.
    const ConnectionTarget target = ConnectionTarget::fromArguments(arguments);
    if (!dataModule->connectFixedAccount(target)) {
        // The user is told where the program could not connect, as at login; the driver's
        // own text goes to the log.
        qWarning("%s", qPrintable(dataModule->ADO_DB.lastError()));
        ui::MessageBox::error(noConnectionText(target));
        stopProgram();
        return false;
    }
    createForms(arguments, buildDate, buildTime);
    screens::get<Form23>()->show();
    return true;
}

void createForms(const QStringList &arguments, const QString &buildDate, const QString &buildTime)
{
    // The main window (its version timer runs from start-up on) and the login; every other
    // screen is created by the registry when it is first opened.
    Form1 *main = screens::get<Form1>();
    main->setBuildTexts(buildDate, buildTime);
    Form23 *login = screens::get<Form23>();
    login->setArguments(arguments);
    QObject::connect(main, &Form1::versionRefused, login, &Form23::startShutdownTimer);
    wireMainMenu(*main);
}

void stopProgram()
{
    screens::destroyAll();
    delete DataModule6::instance();
}
