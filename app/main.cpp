#include "application.h"
#include "buildstamp.h"
#include "dialog.h"
#include "programend.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("orvane"));
    QApplication::setOrganizationName(QStringLiteral("orvane"));
    QApplication::setQuitOnLastWindowClosed(false);
    QApplication::setWindowIcon(ui::programIcon());
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));

    QTranslator qtTexts;
    if (qtTexts.load(QLocale(QLocale::Russian), QStringLiteral("qtbase"), QStringLiteral("_"),
                     QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qtTexts);

    applyStoredStyle();

    QStringList arguments = QApplication::arguments();
    arguments.removeFirst();
    if (!startProgram(arguments, buildDateText(), buildTimeText()))
        return 1;
    // The login dialog's first activation runs the version check, before the main loop:
    // a refusal there ends the program without entering it.
    const int code = ProgramEnd::runMainLoop();
    stopProgram();
    return code;
}
