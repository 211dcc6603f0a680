// The program itself, started as a process: a client older than the build stamp in the
// database is refused at start-up and ends, whether the refusal is answered or left open,
// and never gets as far as the main window. A large list is on screen while it loads.

#include "testdb.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The refusal's delay before the program ends by itself.
constexpr qint64 kShutdownDelay = 5500;

// Window ids of a process whose title matches the pattern, from the X server.
QStringList windowsOf(const QProcess &program, const QString &titlePattern)
{
    QProcess x;
    x.start(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--all"), QStringLiteral("--onlyvisible"),
                                        QStringLiteral("--pid"), QString::number(program.processId()),
                                        QStringLiteral("--name"), titlePattern});
    x.waitForFinished(5000);
    return QString::fromLocal8Bit(x.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// The first window of the process whose title matches, waited for (empty when none came).
QString waitForWindow(QProcess &program, const QString &titlePattern, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (program.state() == QProcess::Running && clock.elapsed() < timeoutMs) {
        const QStringList found = windowsOf(program, titlePattern);
        if (!found.isEmpty())
            return found.first();
        program.waitForFinished(50);
    }
    return QString();
}

QString xdotool(const QStringList &arguments)
{
    QProcess x;
    x.start(QStringLiteral("xdotool"), arguments);
    x.waitForFinished(5000);
    return QString::fromLocal8Bit(x.readAllStandardOutput()).trimmed();
}

// Gives the window the keyboard and presses Return in it, as a user would.
void pressReturnIn(const QString &window)
{
    QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("windowfocus"), QStringLiteral("--sync"), window});
    QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Return")});
}

} // namespace

class TestProgram : public QObject
{
    Q_OBJECT

    TestDatabase *db = nullptr;
    QTemporaryDir dir;
    QString serverDir;

    // Starts the program on the test database in server mode (a socket directory as the
    // server), on the given platform, with a configuration folder of its own.
    void start(QProcess &program, const QString &platform, const QString &database = QString())
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
        env.insert(QStringLiteral("ORVANE_SITE_CONFIG"), dir.filePath(QStringLiteral("none.conf"))); // built-in account
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("config")));
        program.setProcessEnvironment(env);
        program.setProcessChannelMode(QProcess::MergedChannels);
        program.start(QStringLiteral(ORVANE_PROGRAM), {serverDir, database.isEmpty() ? db->name() : database});
        QVERIFY2(program.waitForStarted(), qPrintable(program.errorString()));
    }

    static void stop(QProcess &program)
    {
        if (program.state() != QProcess::NotRunning) {
            program.kill();
            program.waitForFinished();
        }
    }

private Q_SLOTS:
    void initTestCase()
    {
        db = new TestDatabase;
        // A newer build has already been here.
        db->exec(QStringLiteral("DELETE FROM ver; INSERT INTO ver (d, t, delim) VALUES (20991231, 86399, '.')"));
        // Server mode always uses port 5432: a socket directory where that port leads to the
        // private test server.
        serverDir = dir.filePath(QStringLiteral("srv"));
        QVERIFY(QDir().mkpath(serverDir));
        QVERIFY(QFile::link(TestDatabase::socketDir() + QStringLiteral("/.s.PGSQL.%1").arg(TestDatabase::port()),
                            serverDir + QStringLiteral("/.s.PGSQL.5432")));
    }

    void cleanupTestCase() { delete db; }

    void cleanup()
    {
        // The refused client never lowers the stamp.
        QCOMPARE(db->scalar(QStringLiteral("select d || '.' || t from ver")).toString(), QStringLiteral("20991231.86399"));
    }

    // Nobody answers the refusal: the program ends by itself once the delay is over.
    void unansweredRefusalEndsAfterTheDelay()
    {
        QProcess program;
        QElapsedTimer clock;
        clock.start();
        start(program, QStringLiteral("offscreen"));
        const bool ended = program.waitForFinished(int(kShutdownDelay) + 10000);
        const qint64 after = clock.elapsed();
        stop(program);
        const QByteArray output = program.readAll();
        QVERIFY2(ended, qPrintable(QStringLiteral("still running %1 ms after start; output: %2")
                                       .arg(after).arg(QString::fromLocal8Bit(output))));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
        QVERIFY2(after >= kShutdownDelay, qPrintable(QStringLiteral("ended after %1 ms").arg(after)));
    }

    // The refusal is answered with Return: the program ends at once. Return goes on being
    // pressed in the login dialog (a user trying "Вход") for as long as the program runs.
    void answeredRefusalEndsAtOnce()
    {
        if (qEnvironmentVariableIsEmpty("DISPLAY") || QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
            QSKIP("needs an X display and xdotool: run through ctest with xvfb-run and xdotool installed "
                  "(scripts/deps.sh)");
        QProcess program;
        QElapsedTimer clock;
        clock.start();
        start(program, QStringLiteral("xcb"));

        QStringList box;
        while (box.isEmpty() && program.state() == QProcess::Running && clock.elapsed() < 10000) {
            box = windowsOf(program, QStringLiteral("^Ошибка$"));
            if (box.isEmpty())
                program.waitForFinished(100);
        }
        if (box.isEmpty()) {
            stop(program);
            QFAIL(qPrintable(QStringLiteral("no refusal box; output: %1").arg(QString::fromLocal8Bit(program.readAll()))));
        }
        QVERIFY2(clock.elapsed() < kShutdownDelay - 1500, "the program took too long to start to tell an answer from the delay");
        pressReturnIn(box.first());

        QStringList mainWindows;
        while (program.state() == QProcess::Running && clock.elapsed() < kShutdownDelay + 5000) {
            mainWindows += windowsOf(program, QStringLiteral("^ORVANE"));
            for (const QString &login : windowsOf(program, QStringLiteral("^Авторизация")))
                pressReturnIn(login);
            program.waitForFinished(200);
        }
        const qint64 after = clock.elapsed();
        const bool ended = program.state() == QProcess::NotRunning;
        stop(program);
        QVERIFY2(mainWindows.isEmpty(), "the main window was shown");
        QVERIFY2(ended, qPrintable(QStringLiteral("still running %1 ms after start").arg(after)));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
        // Ended by the answer, before the delay could end it.
        QVERIFY2(after < kShutdownDelay, qPrintable(QStringLiteral("ended after %1 ms").arg(after)));
    }

    // The goods list over 100 000 items, opened from the main menu as a user would: the moment
    // the X server first has its window mapped, the program is still reading its rows (its
    // session is inside the loading transaction), and the window's first rows are painted.
    // A list read before its window is shown is mapped only once every row is in.
    void goodsListIsOnScreenWhileItsRowsArrive()
    {
        if (qEnvironmentVariableIsEmpty("DISPLAY") || QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
            QSKIP("needs an X display and xdotool: run through ctest with xvfb-run and xdotool installed "
                  "(scripts/deps.sh)");
        TestDatabase plant;
        plant.exec(QStringLiteral(
            "insert into cmn_inventory_items.inventory_items (marka, id_nom, id_type, id_msm, massa, width, thick, ral_cons) "
            "select 'Изделие ' || (g % 50000) || ' ' || md5(g::text), 0, 0, 1, g % 7, g % 1000, 2, (g % 3) * 0.5 "
            "from generate_series(1, 100000) g; "
            "insert into mnf_proc_tech.proc_tech (s_caption, id_inventory_items, id_gds) "
            "select 'Процесс', id, id from cmn_inventory_items.inventory_items where id % 3 = 0; analyze"));
        // The program's own sessions inside a transaction: a list being read through its cursor.
        const QString loading = QStringLiteral(
            "select count(*) from pg_stat_activity where datname = current_database() and pid <> pg_backend_pid() "
            "and backend_type = 'client backend' and xact_start is not null");

        QProcess program;
        start(program, QStringLiteral("xcb"), plant.name());
        const QString login = waitForWindow(program, QStringLiteral("^Авторизация"), 15000);
        if (login.isEmpty()) {
            stop(program);
            QFAIL(qPrintable(QStringLiteral("no login window; output: %1").arg(QString::fromLocal8Bit(program.readAll()))));
        }
        pressReturnIn(login); // the access code already in the password box
        const QString main = waitForWindow(program, QStringLiteral("^ORVANE"), 15000);
        if (main.isEmpty()) {
            stop(program);
            QFAIL(qPrintable(QStringLiteral("no main window; output: %1").arg(QString::fromLocal8Bit(program.readAll()))));
        }
        // "Справочники" is the menu bar's first entry; "ТМЦ" its seventh item.
        xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), main});
        xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), main, QStringLiteral("30"), QStringLiteral("10")});
        xdotool({QStringLiteral("click"), QStringLiteral("1")});
        program.waitForFinished(300);
        QStringList keys = {QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("30")};
        for (int i = 0; i < 7; ++i)
            keys << QStringLiteral("Down");
        keys << QStringLiteral("Return");
        xdotool(keys);

        QElapsedTimer clock;
        clock.start();
        QStringList list;
        while (list.isEmpty() && program.state() == QProcess::Running && clock.elapsed() < 30000)
            list = windowsOf(program, QStringLiteral("^ТМЦ"));
        // At once, while the window has only just been mapped.
        const int readingWhenMapped = list.isEmpty() ? -1 : plant.scalar(loading).toInt();
        QString mapState;
        if (!list.isEmpty()) {
            QProcess info;
            info.start(QStringLiteral("xwininfo"), {QStringLiteral("-id"), list.first()});
            info.waitForFinished(5000);
            const QString text = QString::fromLocal8Bit(info.readAllStandardOutput());
            const qsizetype at = text.indexOf(QLatin1String("Map State:"));
            mapState = at < 0 ? text : text.mid(at + 10).section(QLatin1Char('\n'), 0, 0).trimmed();
        }
        // The load then ends in its own time.
        int readingLater = -1;
        QElapsedTimer wait;
        wait.start();
        while (wait.elapsed() < 60000) {
            readingLater = plant.scalar(loading).toInt();
            if (readingLater == 0 || program.state() != QProcess::Running)
                break;
            program.waitForFinished(100);
        }
        const bool running = program.state() == QProcess::Running;
        stop(program);
        QVERIFY2(!list.isEmpty(), qPrintable(QStringLiteral("the goods list never showed; output: %1")
                                                 .arg(QString::fromLocal8Bit(program.readAll()))));
        QVERIFY2(running, "the program ended");
        QCOMPARE(mapState, QStringLiteral("IsViewable"));
        QVERIFY2(readingWhenMapped > 0, "the list's window was mapped only after its rows were read");
        QCOMPARE(readingLater, 0);
    }
};

QTEST_GUILESS_MAIN(TestProgram)
#include "test_program.moc"
