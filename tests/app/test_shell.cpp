/*
 * Tests the program's start-up, login and main shell against a private PostgreSQL test server.
 * initTestCase writes a service file naming two data sources, links a socket so that port 5432
 * reaches that server, and creates the login roles and a user row that the cases log in as. Each
 * case starts the program with command-line arguments and a fixed build date and time. It then
 * drives the login dialog (Form23) or the main window (Form1) directly and checks messages,
 * session values, the ver table and menu states. ScriptedMessages catches message boxes,
 * DialogScript acts inside modal dialogs as they open, and EndRecorder catches the program's end
 * so the test process keeps running. init empties ver before each case and cleanup stops the
 * program, so every case begins with no version stamp and no running program.
 */
#include "application.h"
#include "command.h"
#include "datagenerator.h"
#include "datamodule6.h"
#include "form1_main_window.h"
#include "form23_login.h"
#include "form45_daily_journal.h"
#include "session.h"
#include "screens.h"
#include "grid.h"
#include "manualclock.h"
#include "plantlogins.h"
#include "programend.h"
#include "styles.h"
#include "testdb.h"
#include "testkit.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>
#include <QStyle>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

using ui::MessageBox;
using ui::testing::DialogScript;
using ui::testing::ScriptedMessages;

namespace {

// Every start passes this date and time to startProgram, and the tests expect them to become
// BuildDate 20240318 and BuildTime 70372. 70372 is the number of seconds from midnight to
// 19:32:52: 19*3600 + 32*60 + 52.
const QString kBuildDate = QStringLiteral("Mar 18 2024");
const QString kBuildTime = QStringLiteral("19:32:52"); // 20240318, 70372

// Records the program's end instead of ending the test.
struct EndRecorder
{
    // Exit codes, in the order the program asked to end; a case that expects one normal end
    // compares this with {0}.
    QList<int> codes;
    // Holds the handler that setHandler returns on construction, and the destructor puts it back,
    // so a recorder only catches ends that happen while it is in scope.
    ProgramEnd::Handler previous;
    EndRecorder() { previous = ProgramEnd::setHandler([this](int code) { codes << code; }); }
    ~EndRecorder() { ProgramEnd::setHandler(previous); }
};

// What the main window showed while it was open after a login.
struct MainWindowSeen
{
    // Set only by the DialogScript callback when Form1 opens, so it stays false if the login never
    // reached the main window.
    bool shown = false;
    QString caption;
    // Read from the database with select current_user while the window is open, so it shows the
    // role actually connected, not what the session claims.
    QString currentUser;
    QString password;
    // The state of the "Справочники" menu as it was inside the open window, taken before the
    // window is rejected.
    bool referencesEnabled = false;
};

} // namespace

// The database and the temporary directory are members, so they live for the whole test run and
// are shared by every case, while each case starts and stops its own program.
class TestShell : public QObject
{
    Q_OBJECT

    TestDatabase *db = nullptr;
    // Holds the service file and the socket link; both are removed with the test object at the end
    // of the run.
    QTemporaryDir dir;
    QString serverDir; // a socket directory reached on the standard port 5432

private Q_SLOTS:
    // Runs once before all cases; every connection the program makes goes through what is set up
    // here.
    void initTestCase()
    {
        // Test mode sends files kept under standard locations to test-only directories, so the
        // cases do not write into the user's own settings.
        QStandardPaths::setTestModeEnabled(true);
        db = new TestDatabase;
        // Data sources of the tests, in a service file of their own.
        QFile f(dir.filePath("pg_service.conf"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        // Both data-source names lead to the same test database. One is passed as an argument, and
        // the other is the name the no-argument login rows expect in the caption.
        for (const char *name : {"orvane_dev", "plant_db"})
            f.write(QStringLiteral("[%1]\nhost=%2\nport=%3\ndbname=%4\n\n")
                        .arg(name, TestDatabase::socketDir())
                        .arg(TestDatabase::port())
                        .arg(db->name())
                        .toUtf8());
        f.close();
        // libpq reads service definitions from the file that PGSERVICEFILE names, so a data-source
        // argument such as plant_db resolves through this file.
        qputenv("PGSERVICEFILE", dir.filePath("pg_service.conf").toLocal8Bit());
        // Server mode always uses port 5432: give it a socket directory where that port leads
        // to the private test server.
        serverDir = dir.filePath("srv");
        QDir().mkpath(serverDir);
        // libpq reaches a server through a socket named .s.PGSQL.<port> inside the host directory,
        // so this link makes port 5432 under serverDir lead to the test server's real socket.
        QVERIFY(QFile::link(TestDatabase::socketDir() + QStringLiteral("/.s.PGSQL.%1").arg(TestDatabase::port()),
                            serverDir + "/.s.PGSQL.5432"));
        // Roles are created only when missing, so a rerun on the same cluster does not fail. The
        // quoted names keep their case in PostgreSQL, which makes ECONOM a separate role from
        // econom.
        for (const char *role : {"brennik", "solvara", "taddem", "econom", "ECONOM", "master"})
            db->exec(QStringLiteral("DO $$ BEGIN IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = '%1') THEN "
                                    "CREATE ROLE \"%1\" LOGIN IN ROLE orvane_users; END IF; END $$")
                         .arg(role));
        // Gives master a row in adm_user.users; the login case checks for a positive session
        // UserId only when the user is master.
        db->exec("INSERT INTO adm_user.users (s_name, s_caption, id_person) VALUES ('master', 'Мастер', 0)");
    }

    void cleanupTestCase() { delete db; }

    // Every case starts with an empty ver table, which versionGuard checks before it inserts a
    // stamp of its own.
    void init() { db->exec("DELETE FROM ver"); }
    // Also runs after a failed check, so a program left running by one case never leaks into the
    // next.
    void cleanup() { stopProgram(); }

    void styleFile()
    {
        ScriptedMessages messages;
        // With the style file gone, applyStoredStyle falls back to Windows and writes that name
        // back to the file, as the next lines read.
        const QString path = ui::StyleFile().path();
        QFile::remove(path);
        QCOMPARE(applyStoredStyle(), QStringLiteral("Windows"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(f.readAll()).trimmed(), QStringLiteral("Windows"));
        QCOMPARE(QString::fromUtf8(f.readAll()).count('\n'), 0);
        f.close();

        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // A name with blank lines around it is not taken as Fusion: the result is still Windows,
        // and the file is rewritten to hold Windows.
        f.write("\nFusion\n");
        f.close();
        QCOMPARE(applyStoredStyle(), QStringLiteral("Windows"));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(f.readAll()).trimmed(), QStringLiteral("Windows"));
        f.close();

        // Fusion is applied first, so the check below shows that an unknown name returns to
        // Windows rather than keeping the look already in use.
        QVERIFY(ui::styles::apply("Fusion"));
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("No such look\n");
        f.close();
        QCOMPARE(messages.count(), 0);
        messages.expect("No such look");
        // The unknown name is returned exactly as stored, even though the look that ends up
        // applied is the default one.
        QCOMPARE(applyStoredStyle(), QStringLiteral("No such look"));
        QCOMPARE(messages.count(), 1); // reported by the toolkit
        // The program takes the default look, not the one it had.
        QCOMPARE(ui::styles::current(), QStringLiteral("Windows"));
        QCOMPARE(QApplication::style()->name().toLower(), QStringLiteral("windows"));
        // And the login's chooser shows it.
        EndRecorder end;
        // Starting the program after the fallback shows that the login dialog's chooser is filled
        // from the look in use.
        QVERIFY(startProgram({"plant_db"}, kBuildDate, kBuildTime));
        QCOMPARE(screens::get<Form23>()->styleBox()->currentText(), QStringLiteral("Windows"));
    }

    void styleChooser()
    {
        EndRecorder end;
        QVERIFY(startProgram({"plant_db"}, kBuildDate, kBuildTime));
        QComboBox *box = screens::get<Form23>()->styleBox();
        QVERIFY(box->count() >= 2);
        QVERIFY(box->findText("Windows") >= 0);
        const int fusion = box->findText("Fusion");
        QVERIFY(fusion >= 0);
        box->setCurrentIndex(fusion);
        // setCurrentIndex alone does not emit textActivated, because Qt sends that signal only for
        // a user's choice, so it is emitted here by hand.
        Q_EMIT box->textActivated("Fusion"); // what a pick by the user sends
        QCOMPARE(ui::styles::current(), QStringLiteral("Fusion"));
        QFile f(ui::StyleFile().path());
        QVERIFY(f.open(QIODevice::ReadOnly));
        // The pick is written to the style file at once, without waiting for a login or for the
        // program to end.
        QCOMPARE(QString::fromUtf8(f.readAll()).trimmed(), QStringLiteral("Fusion"));
    }

    void login_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("login");
        QTest::addColumn<QString>("password"); // "<untouched>" leaves the box as it starts
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("sentPassword");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("restriction"); // none, acceptor, econom

        // The caption expected whenever no argument is given, because the program then falls back
        // to the default data source from the service file.
        const QString dev = "ORVANE (Data Source: orvane_dev)";
        // With the password box left as it starts, the connection uses the fixed account sys
        // whatever the login text says.
        QTest::newRow("no argument, untouched password = fixed account")
            << QStringList{} << "whoever" << "<untouched>" << "sys" << "wqzrtvm" << "" << dev << "none";
        QTest::newRow("one argument names the data source")
            << QStringList{"plant_db"} << "master" << "pw" << "master" << "pw" << ""
            << "ORVANE (Data Source: plant_db)" << "none";
        // The placeholders are filled in by login() with this run's socket directory and database
        // name. Both the label and the caption then name the server and the database.
        QTest::newRow("two arguments: server and database")
            << QStringList{"<server>", "<db>"} << "master" << "pw" << "master" << "pw" << "Сервер: <server>, БД: <db>"
            << "ORVANE (сервер: <server>, БД: <db>)" << "none";
        // An empty database name makes two arguments fall back to an unnamed data source. The
        // label stays empty and the caption ends in an empty name.
        QTest::newRow("empty second argument: data source without a name")
            << QStringList{"<server>", ""} << "master" << "pw" << "master" << "pw" << "" << "ORVANE (Data Source: )"
            << "none";
        QTest::newRow("password with blanks is sent trimmed")
            << QStringList{} << "  master " << "  secret word  " << "master" << "secret word" << "" << dev << "none";
        // An empty login with the access code typed in the password box, padded with blanks, also
        // connects as the fixed account.
        QTest::newRow("access code with blanks") << QStringList{} << "" << " 8374 " << "sys" << "wqzrtvm" << "" << dev
                                                 << "none";
        // Only the exact lowercase name is restricted; the next row shows that ECONOM logs in
        // without limits.
        QTest::newRow("econom restricted") << QStringList{} << "econom" << "x" << "econom" << "x" << "" << dev << "econom";
        QTest::newRow("ECONOM is not econom") << QStringList{} << "ECONOM" << "x" << "ECONOM" << "x" << "" << dev << "none";
        QTest::newRow("acceptor brennik") << QStringList{} << "brennik" << "x" << "brennik" << "x" << "" << dev << "acceptor";
        QTest::newRow("acceptor solvara") << QStringList{} << "solvara" << "x" << "solvara" << "x" << "" << dev << "acceptor";
        QTest::newRow("acceptor taddem") << QStringList{} << "taddem" << "x" << "taddem" << "x" << "" << dev << "acceptor";
    }

    void login()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, login);
        QFETCH(QString, password);
        QFETCH(QString, user);
        QFETCH(QString, sentPassword);
        QFETCH(QString, label);
        QFETCH(QString, caption);
        QFETCH(QString, restriction);
        // The socket directory and the database name are known only at run time, so rows carry
        // placeholders that are replaced here in the arguments, the label and the caption.
        auto fill = [&](QString s) { return s.replace("<server>", serverDir).replace("<db>", db->name()); };
        for (QString &a : args)
            a = fill(a);
        label = fill(label);
        caption = fill(caption);
        // An empty data-source name falls back to libpq's defaults.
        qputenv("PGHOST", TestDatabase::socketDir().toLocal8Bit());
        qputenv("PGPORT", QByteArray::number(TestDatabase::port()));
        qputenv("PGDATABASE", db->name().toLocal8Bit());

        EndRecorder end;
        ScriptedMessages messages;
        QVERIFY(startProgram(args, kBuildDate, kBuildTime));
        Form23 *f23 = screens::get<Form23>();
        // Keeps processing events until the login dialog has been activated at least once, so the
        // checks that follow see what activation sets up.
        QTRY_VERIFY(f23->activationCount() > 0);
        // The title carries the build stamp as date.seconds, taken from kBuildDate and kBuildTime.
        QCOMPARE(f23->windowTitle(), QStringLiteral("Авторизация (build: 20240318.70372)"));
        QCOMPARE(f23->serverLabel()->text(), label);
        QCOMPARE(f23->styleBox()->currentText(), ui::styles::current());

        f23->loginEdit()->setText(login);
        if (password != "<untouched>")
            f23->passwordEdit()->setText(password);

        MainWindowSeen seen;
        DialogScript script;
        // The callback runs while Form1 is open modally, so the window's state is read there.
        // Rejecting it closes the window, which ends the program, as end.codes shows later.
        script.onOpen<Form1>([&](Form1 &main) {
            seen.shown = true;
            seen.caption = main.windowTitle();
            seen.currentUser = Command(&DataModule6::instance()->ADO_DB).scalar("select current_user").toString();
            seen.password = DataModule6::instance()->ADO_DB.database().password();
            seen.referencesEnabled = main.menu("Справочники")->menuAction()->isEnabled();
            QVERIFY(!screens::get<Form23>()->isVisible());
            main.reject();
        });
        // login() returns only after the main window has been shown and closed, so seen and
        // end.codes are complete by the next line.
        f23->login();

        QVERIFY2(messages.count() == 0, qPrintable(messages.texts().join(" | ")));
        QVERIFY(seen.shown);
        QCOMPARE(seen.caption, caption);
        QCOMPARE(seen.currentUser, user);
        QCOMPARE(seen.password, sentPassword);
        // Form45 already exists after the login, and its controls carry the restrictions of the
        // user who logged in.
        Form45 *journal = screens::get<Form45>();
        QCOMPARE(session().UserLogin, user);
        QCOMPARE(session().UserPassword, sentPassword);
        QCOMPARE(session().CurrentShift, 1);
        // Only master has a row in adm_user.users, so only master gets a positive UserId; the
        // other logins keep person id 0.
        if (user == "master") {
            QVERIFY(session().UserId > 0);
        } else {
            QCOMPARE(session().UserPersonId, 0);
        }
        QCOMPARE(DataModule6::instance()->Smena1.param("OK").toString(), QStringLiteral("ta"));
        QCOMPARE(DataModule6::instance()->Smena4.param("OK").toString(), QStringLiteral("ta"));

        // Example: the brennik row is an acceptor, so its add and delete buttons and the
        // references menu are disabled while refresh stays enabled. The econom row also loses
        // refresh, the grid and shift choice 4.
        const bool acceptor = restriction == "acceptor", econom = restriction == "econom";
        QCOMPARE(journal->addButton()->isEnabled(), !acceptor && !econom);
        QCOMPARE(journal->deleteButton()->isEnabled(), !acceptor && !econom);
        QCOMPARE(journal->refreshButton()->isEnabled(), !econom);
        QCOMPARE(journal->grid()->isEnabled(), !econom);
        QCOMPARE(journal->shiftChoice(4)->isEnabled(), !econom);
        QCOMPARE(seen.referencesEnabled, !acceptor && !econom);
        // Closing the main window ends the program; the login dialog does not come back.
        QCOMPARE(end.codes, QList<int>{0});
        QVERIFY(!f23->isVisible());
        QVERIFY(script.errors().isEmpty());
    }

    void refusedLogin()
    {
        EndRecorder end;
        ScriptedMessages messages;
        // The same refusal is checked once for a data-source name and once for a server and
        // database pair.
        for (const QStringList &args : {QStringList{"plant_db"}, QStringList{serverDir, db->name()}}) {
            QVERIFY(startProgram(args, kBuildDate, kBuildTime));
            screens::get<Form23>()->loginEdit()->setText("nobody_at_all");
            screens::get<Form23>()->passwordEdit()->setText("x");
            // expect is given only the part both texts share; the full texts end with the
            // connection description, as the final comparison shows.
            messages.expect("Подключение к БД отсутсвует");
            DialogScript script; // a main window would be listed as an error
            screens::get<Form23>()->login();
            // A refused login opens no main window; DialogScript would list one as an error.
            QVERIFY(script.opened().isEmpty());
            QCOMPARE(messages.last().caption, QStringLiteral("Ошибка"));
            QCOMPARE(messages.last().icon, MessageBox::Icon::Stop);
            stopProgram();
            // The handler is set again after stopProgram so that the second start's end is
            // recorded too, giving the two codes checked below.
            ProgramEnd::setHandler([&](int code) { end.codes << code; });
        }
        QCOMPARE(messages.texts(), (QStringList{"Подключение к БД отсутсвует (Data Source: plant_db)",
                                                QString("Подключение к БД отсутсвует (сервер: %1, БД: %2)")
                                                    .arg(serverDir, db->name())}));
        QCOMPARE(end.codes, (QList<int>{0, 0}));
    }

    void startUpConnectionFollowsCommandLine()
    {
        ScriptedMessages messages;
        EndRecorder end;
        // Before any login the program is already connected, as sys, to the database named in the
        // plant_db service entry.
        QVERIFY(startProgram({"plant_db"}, kBuildDate, kBuildTime));
        QCOMPARE(Command(&DataModule6::instance()->ADO_DB).scalar("select current_database()").toString(), db->name());
        QCOMPARE(Command(&DataModule6::instance()->ADO_DB).scalar("select current_user").toString(), QStringLiteral("sys"));
        QCOMPARE(messages.count(), 0);
    }

    void startUpConnectionRefused_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("text");
        QTest::newRow("unknown data source") << QStringList{"no_such_source"} << "Data Source: no_such_source";
        // An empty server or an empty database both drop to an unnamed data source, which the
        // environment set below points at nothing.
        QTest::newRow("empty server: data source without a name") << QStringList{"", "<db>"} << "Data Source: ";
        QTest::newRow("empty database: data source without a name") << QStringList{"<server>", ""} << "Data Source: ";
        QTest::newRow("server without that database")
            << QStringList{"<server>", "no_such_db"} << "сервер: <server>, БД: no_such_db";
    }
    // A start-up connection that cannot be made is reported as at login, never in the
    // driver's words, and the program does not start.
    void startUpConnectionRefused()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, text);
        auto fill = [&](QString s) { return s.replace("<server>", serverDir).replace("<db>", db->name()); };
        for (QString &a : args)
            a = fill(a);
        // Without a data-source name libpq's defaults decide: here they lead nowhere.
        qputenv("PGHOST", dir.filePath("nowhere").toLocal8Bit());
        // Without PGSERVICE, libpq picks no service by default, so only PGHOST decides where the
        // unnamed source leads.
        qunsetenv("PGSERVICE");
        ScriptedMessages messages;
        messages.expect("Подключение к БД отсутсвует");
        EndRecorder end;
        // startProgram returns false when the start-up connection fails, after the error box has
        // been shown.
        QVERIFY(!startProgram(args, kBuildDate, kBuildTime));
        QCOMPARE(messages.texts(), QStringList{"Подключение к БД отсутсвует (" + fill(text) + ")"});
        QCOMPARE(messages.last().caption, QStringLiteral("Ошибка"));
        QCOMPARE(messages.last().icon, MessageBox::Icon::Stop);
        // A failed start creates neither the shell nor the login dialog.
        QVERIFY(screens::existing(QStringLiteral("Form1")) == nullptr);
        QVERIFY(screens::existing(QStringLiteral("Form23")) == nullptr);
    }

    void versionGuard_data()
    {
        // d is a yyyymmdd date and t is a count of seconds in the day; -1 in both means no stamp
        // row is inserted.
        QTest::addColumn<int>("d");
        QTest::addColumn<int>("t");
        QTest::addColumn<bool>("refused");
        QTest::addColumn<int>("afterD");
        QTest::addColumn<int>("afterT");
        QTest::newRow("older date: raised") << 20240101 << 99999 << false << 20240318 << 70372;
        QTest::newRow("same date, earlier time: raised") << 20240318 << 70000 << false << 20240318 << 70372;
        QTest::newRow("equal: unchanged") << 20240318 << 70372 << false << 20240318 << 70372;
        // Example: a stored 70373 is one second past the build's 70372 on the same date, so the
        // check refuses and leaves the stamp as it was. A lower stamp is raised to the build's
        // values, and an equal one stays unchanged.
        QTest::newRow("same date, later time: refused") << 20240318 << 70373 << true << 20240318 << 70373;
        QTest::newRow("newer date: refused") << 20250101 << 0 << true << 20250101 << 0;
        QTest::newRow("empty table: row inserted") << -1 << -1 << false << 20240318 << 70372;
    }
    void versionGuard()
    {
        QFETCH(int, d);
        QFETCH(int, t);
        QFETCH(bool, refused);
        QFETCH(int, afterD);
        QFETCH(int, afterT);
        QCOMPARE(db->scalar("select count(*) from ver").toInt(), 0);
        if (d >= 0)
            db->exec(QString("INSERT INTO ver (d, t, delim) VALUES (%1, %2, '.')").arg(d).arg(t));
        EndRecorder end;
        ScriptedMessages messages;
        if (refused)
            messages.expect("Версия программы не соответсвует БД!");
        QVERIFY(startProgram({"plant_db"}, kBuildDate, kBuildTime));
        // The check is called directly rather than waiting for the version timer, so it runs
        // exactly once here.
        screens::get<Form1>()->versionCheck();
        QCOMPARE(db->scalar("select d from ver").toInt(), afterD);
        QCOMPARE(db->scalar("select t from ver").toInt(), afterT);
        QCOMPARE(db->scalar("select count(*) from ver").toInt(), 1);
        // The delimiter is read from the ver row into DataModule6 in every case, whether the stamp
        // was raised, kept or refused.
        QCOMPARE(DataModule6::instance()->delim, QStringLiteral("."));
        QCOMPARE(screens::get<Form1>()->BuildDate, 20240318);
        QCOMPARE(screens::get<Form1>()->BuildTime, 70372);
        if (refused) {
            QCOMPARE(messages.texts(), QStringList{"Версия программы не соответсвует БД! Запустите программу через 5 мин."});
            QCOMPARE(messages.last().icon, MessageBox::Icon::Stop);
            QCOMPARE(end.codes, QList<int>{0});
            // A refusal also arms the login dialog's shutdown timer at 5500 ms, the same delay
            // after which refusalEndsByTimerWithBoxOpen sees the program end.
            QVERIFY(screens::get<Form23>()->shutdownTimer()->isActive());
            QCOMPARE(screens::get<Form23>()->shutdownTimer()->interval(), 5500);
        } else {
            QCOMPARE(messages.count(), 0);
            QVERIFY(end.codes.isEmpty());
        }
    }

    // A build later than the server's clock is not written into the stamp (the server refuses
    // it), and the client works on without a message.
    void buildLaterThanServerClock()
    {
        db->exec("INSERT INTO ver (d, t, delim) VALUES (20240318, 70372, '.')");
        EndRecorder end;
        ScriptedMessages messages;
        QVERIFY(startProgram({"plant_db"}, QStringLiteral("Dec 31 2099"), QStringLiteral("23:59:59")));
        screens::get<Form1>()->versionCheck();
        // Both columns are formatted into one string, so date and time are compared in a single
        // step.
        QCOMPARE(db->scalar("select format('%s %s', d, t) from ver").toString(), QStringLiteral("20240318 70372"));
        QCOMPARE(messages.count(), 0);
        QVERIFY(end.codes.isEmpty());
        QCOMPARE(DataModule6::instance()->delim, QStringLiteral("."));
    }

    void refusalEndsByTimerWithBoxOpen()
    {
        // A stamp dated in 2030 is newer than the build, so the check refuses as soon as it runs.
        db->exec("INSERT INTO ver (d, t, delim) VALUES (20300101, 0, '.')");
        ManualClock clock;
        EndRecorder end;
        bool endedEarly = true;
        bool endedWhileOpen = false;
        ScriptedMessages messages;
        // The answer runs while the box is still on screen. Advancing 5499 ms and then 1 ms shows
        // that the end fires at exactly 5500 ms, without anyone pressing OK.
        messages.answerWith([&](const MessageBox::Message &) {
            // Nobody presses OK: time passes with the box open.
            clock.advance(5499);
            endedEarly = !end.codes.isEmpty();
            clock.advance(1);
            endedWhileOpen = !end.codes.isEmpty();
            return MessageBox::Button::Ok;
        });
        // The login dialog's activation runs the check.
        QVERIFY(startProgram({"plant_db"}, kBuildDate, kBuildTime));
        QVERIFY(!endedEarly);
        QVERIFY(endedWhileOpen);
        QCOMPARE(end.codes, QList<int>{0});
        QCOMPARE(messages.count(), 1);
    }

    void runningClientRefusedAtNextTick()
    {
        ManualClock clock;
        EndRecorder end;
        ScriptedMessages messages;
        QVERIFY(startProgram({"plant_db"}, kBuildDate, kBuildTime));
        Form1 *main = screens::get<Form1>();
        QVERIFY(main->versionTimer()->isActive());
        // While the main window runs, the version is checked again every 30 seconds.
        QCOMPARE(main->versionTimer()->interval(), 30000);
        // The first check stamps the emptied ver table with the build's values, so the update
        // below makes the database newer than this client.
        main->versionCheck();
        QVERIFY(end.codes.isEmpty());
        // A newer build starts elsewhere while this client works in a modal dialog.
        db->exec("UPDATE ver SET d = 20240319, t = 1");
        messages.expect("Версия программы не соответсвует БД!");
        DialogScript script;
        bool endedInside = false;
        bool endedEarly = true;
        // Advancing 29999 ms and then 1 ms inside the modal journal shows that the 30000 ms tick
        // ends the program even while a modal dialog is open.
        script.onOpen<Form45>([&](Form45 &journal) {
            clock.advance(29999);
            endedEarly = !end.codes.isEmpty();
            clock.advance(1);
            endedInside = !end.codes.isEmpty();
            journal.reject();
        });
        screens::get<Form45>()->execModal();
        QVERIFY(!endedEarly);
        QVERIFY(endedInside);
        QCOMPARE(messages.texts(), QStringList{"Версия программы не соответсвует БД! Запустите программу через 5 мин."});
    }

    void clearDatabase()
    {
        // A separate database filled with demo data, so that clearing it cannot touch the database
        // the other cases share.
        TestDatabase plant;
        try {
            DataGenerator(plant.connection()).loadDemo(QDate(2024, 3, 31));
        } catch (const std::exception &e) {
            // Any exception from loading the demo data becomes a test failure instead of ending
            // the test run.
            QFAIL(e.what());
        }
        // Transactional tables must be emptied by the clearing, and the reference tables below
        // must keep their row counts.
        const QStringList transactional = {"mnf_app.app_doc", "mnf_app.app_spec", "mnf_proc_tech.tp_operation",
                                           "accounts_dep.smena", "accounts_dep.h_tabel", "stk_stocks.stock",
                                           "stk_stocks.stock_in", "stk_purchase.purchase_doc"};
        const QStringList reference = {"cmn_department.department", "cmn_contractor.person", "adm_role.roles",
                                       "hrms_staffpos.staffpos", "cmn_contractor.jur_person",
                                       "cmn_inventory_items.inventory_items", "mnf_operation.operation",
                                       "mnf_proc_tech.proc_tech"};
        auto counts = [&](const QStringList &tables) {
            QList<int> out;
            for (const QString &t : tables)
                out << plant.scalar("select count(*) from " + t).toInt();
            return out;
        };
        const QList<int> transactionalBefore = counts(transactional);
        const QList<int> referenceBefore = counts(reference);
        for (int n : transactionalBefore)
            QVERIFY(n > 0);
        // Non-zero cost prices exist before the clearing, so the check that they become zero
        // afterwards means something.
        QVERIFY(plant.scalar("select count(*) from cmn_inventory_items.inventory_items where cost_price <> 0").toInt() > 0);

        QFile f(dir.filePath("pg_service.conf"));
        QVERIFY(f.open(QIODevice::Append));
        // Appends a plant_demo entry that points at the demo database, so the program can be
        // started with it as its argument.
        f.write(QStringLiteral("[plant_demo]\nhost=%1\nport=%2\ndbname=%3\n\n")
                    .arg(TestDatabase::socketDir()).arg(TestDatabase::port()).arg(plant.name()).toUtf8());
        f.close();
        // Provides a plain login and an administrator login on the demo database.
        PlantLogins logins(plant);
        const QString refusal = QStringLiteral("Очищать базу может только администратор (роль orvane_admins).");

        // A plain login: the entry is disabled, and the action itself refuses before asking.
        {
            EndRecorder end;
            ScriptedMessages messages;
            QVERIFY(startProgram({"plant_demo"}, kBuildDate, kBuildTime));
            QVERIFY(!screens::get<Form1>()->menuAction("База/Очистить базу")->isEnabled()); // before login: sys
            screens::get<Form23>()->loginEdit()->setText(logins.plain);
            screens::get<Form23>()->passwordEdit()->setText("x");
            bool enabled = true;
            DialogScript script;
            script.onOpen<Form1>([&](Form1 &main) {
                enabled = main.menuAction("База/Очистить базу")->isEnabled();
                // The refusal is expected before the call because the action shows it and returns
                // without asking the question.
                messages.expect(refusal);
                main.clearDatabase();
                main.reject();
            });
            screens::get<Form23>()->login();
            QVERIFY(!enabled);
            QCOMPARE(messages.texts(), QStringList{refusal});
            QCOMPARE(messages.last().icon, MessageBox::Icon::Stop);
            // The refused action leaves every transactional table as it was.
            QCOMPARE(counts(transactional), transactionalBefore);
            stopProgram();
        }

        // An administrator: asked first; No changes nothing, Yes empties the transactional data.
        EndRecorder end;
        ScriptedMessages messages;
        QVERIFY(startProgram({"plant_demo"}, kBuildDate, kBuildTime));
        screens::get<Form23>()->loginEdit()->setText(logins.admin);
        screens::get<Form23>()->passwordEdit()->setText("x");
        bool enabled = false;
        QList<int> afterNo;
        DialogScript script;
        script.onOpen<Form1>([&](Form1 &main) {
            enabled = main.menuAction("База/Очистить базу")->isEnabled();
            // The first question is answered No; afterNo then shows that the counts did not
            // change.
            messages.answer(MessageBox::Button::No, "Очистить базу?");
            main.menuAction("База/Очистить базу")->trigger();
            afterNo = counts(transactional);
            messages.answer(MessageBox::Button::Yes, "Очистить базу?");
            main.menuAction("База/Очистить базу")->trigger();
            main.reject();
        });
        screens::get<Form23>()->login();
        QVERIFY(enabled);
        QCOMPARE(afterNo, transactionalBefore);
        QCOMPARE(messages.count(), 2); // no confirmation follows
        QCOMPARE(messages.last().caption, QStringLiteral("Ошибка"));
        QCOMPARE(messages.last().icon, MessageBox::Icon::Stop);
        for (int n : counts(transactional))
            QCOMPARE(n, 0);
        QCOMPARE(counts(reference), referenceBefore);
        // The clearing also sets cost_price to zero on the inventory items it keeps.
        QCOMPARE(plant.scalar("select count(*) from cmn_inventory_items.inventory_items where cost_price <> 0").toInt(), 0);
        QVERIFY(messages.errors().isEmpty());
        stopProgram();
    }

    void menu()
    {
        EndRecorder end;
        QVERIFY(startProgram({"plant_db"}, kBuildDate, kBuildTime));
        Form1 *main = screens::get<Form1>();
        QCOMPARE(main->findChild<QWidget *>("Image1")->size(), QSize(937, 465));
        // Each listed menu path must exist; menuAction returns null for a path that is missing.
        for (const char *path : {"Справочники/Подразделения", "Справочники/Персонал", "Справочники/Должности",
                                 "Справочники/Роли", "Справочники/Контрагенты", "Справочники/Вид номенклатуры",
                                 "Справочники/ТМЦ", "Справочники/Операции", "Справочники/Техпроцессы",
                                 "Справочники/Администрарование", "Снабжение/Потребность", "Снабжение/Закупка",
                                 "Склады/Склад сырья и заготовок", "Склады/Склад ГП и заготовок", "Склады/Движение",
                                 "Производство/Номенклатура", "Производство/Заявки", "Производство/Табель",
                                 "Маркетинг/Заявки в производство", "Маркетинг/Заявки на отгрузку",
                                 "Маркетинг/Отгрузки", "База/Очистить базу", "Выход"})
            QVERIFY2(main->menuAction(path), path);
        // "Заявки" under "Производство" can never be chosen, even when given a handler.
        main->setMenuHandler("Производство/Заявки", [] {});
        QVERIFY(!main->menuAction("Производство/Заявки")->isEnabled());
        // Before a login the program runs as the fixed account, no administrator.
        QVERIFY(!main->menuAction("База/Очистить базу")->isEnabled());
        // "Выход" closes the main window.
        DialogScript script;
        script.onOpen<Form1>([](Form1 &m) { m.menuAction("Выход")->trigger(); });
        // Choosing "Выход" closes the window as rejected, so execModal returns QDialog::Rejected.
        QCOMPARE(main->execModal(), int(QDialog::Rejected));
        QVERIFY(script.errors().isEmpty());
    }
};

QTEST_MAIN(TestShell)
#include "test_shell.moc"
