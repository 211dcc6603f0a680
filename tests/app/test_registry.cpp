// The screen registry as the program uses it: start-up creates only the shell, and every main-
// menu entry that a screen answers opens that screen, created on first need.

#include "datamodule6.h"
#include "form1_main_window.h"
#include "programfixture.h"
#include "screens.h"
#include "testkit.h"

#include <QAction>
#include <QtTest>

using ui::testing::DialogScript;
using ui::testing::ScriptedMessages;

class TestRegistry : public QObject
{
    Q_OBJECT

private slots:
    void startUpCreatesOnlyTheShell()
    {
        ProgramFixture fx;
        QStringList created;
        for (const QString &name : screens::names())
            if (screens::existing(name))
                created << name;
        QCOMPARE(created, (QStringList{"Form1", "Form23"}));
        // Screens of every subsystem are registered, though none of them exists yet.
        for (const char *name : {"Form3", "Form5", "Form30", "Form31", "Form33", "Form45"})
            QVERIFY2(screens::isRegistered(QString::fromLatin1(name)), name);
    }

    // Each entry opens exactly one screen, without any message, and leaves the shared lists it
    // opened closed again.
    void everyMenuEntryOpensItsScreen()
    {
        ProgramFixture fx;
        Form1 *main = screens::get<Form1>();
        const QStringList paths = screens::menuPaths();
        QVERIFY(paths.size() >= 10);
        for (const QString &path : paths) {
            QAction *action = main->menuAction(path);
            QVERIFY2(action, qPrintable(path));
            QVERIFY2(action->isEnabled(), qPrintable(path));
            ScriptedMessages messages; // fails the test on any message box
            DialogScript script;
            script.onOpen<ui::Dialog>([](ui::Dialog &screen) { screen.reject(); });
            action->trigger();
            QVERIFY2(messages.count() == 0, qPrintable(path + ": " + messages.texts().join(" | ")));
            QCOMPARE(script.opened().size(), 1);
            DataModule6 &dm = fx.dm();
            for (Dataset *shared : {&dm.department, &dm.workers, &dm.staffpos, &dm.role, &dm.jur_person,
                                    &dm.nomenclature, &dm.inventory_items, &dm.operation_type, &dm.proc_tech})
                QVERIFY2(!shared->isOpen(), qPrintable(path));
        }
    }
};

QTEST_MAIN(TestRegistry)
#include "test_registry.moc"
