// The stock balance screens and the stock ledger on the large benchmark plant
// (`orvane-db bench --scale N`, 100 by default), each figure beside its denominator from the
// same run:
//   - Form36 and Form50: first rows painted, whole list loaded and painted (median of
//     BENCH_RUNS runs, interleaved with psql \copy of the same statement to /dev/null), and a
//     keystroke in the filter box (median and worst);
//   - the shift-record list's statement over every record (about a million at scale 100) opened
//     through Dataset, against psql \copy of the same statement and a bare libpq fetch of it
//     (medians of BENCH_RUNS interleaved runs), and the dataset's memory against the size of the
//     rows as COPY text;
//   - the ledger's reserve-and-issue (one reserve, one write-off, one transaction) from 8
//     connections for BENCH_SECONDS seconds, against pgbench running the same statements with
//     8 clients for as long.
#include "application.h"
#include "barefetch.h"
#include "benchserver.h"
#include "command.h"
#include "datamodule6.h"
#include "dataset.h"
#include "dberror.h"
#include "filterbox.h"
#include "form1_main_window.h"
#include "form36_raw_stock.h"
#include "form50_goods_stock.h"
#include "grid.h"
#include "ledger.h"
#include "screens.h"
#include "transaction.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryFile>
#include <algorithm>
#include <malloc.h>
#include <unistd.h>
#include <atomic>
#include <cstdio>
#include <functional>
#include <random>
#include <thread>
#include <vector>

namespace {

const int kPort = 55441;
const int kClients = 8;
const int kHotRows = 1000;

// Turns elapsed nanoseconds into milliseconds as a double; for example, 2 500 000 ns gives 2.5 ms.
double ms(const QElapsedTimer &t)
{
    return t.nsecsElapsed() / 1e6;
}

// Works on a copy. An odd count gives the middle value, and an even count the mean of the two
// middle ones: {4,1,3,2} sorts to {1,2,3,4}, giving (2+3)/2 = 2.5. An empty set gives 0.
double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// qEnvironmentVariableIntValue yields 0 when the variable is unset or not a number. That case,
// like zero or a negative value, takes the fallback, so BENCH_RUNS=0 still gives 5 runs.
int envInt(const char *name, int fallback)
{
    const int v = qEnvironmentVariableIntValue(name);
    return v > 0 ? v : fallback;
}

// psql and pgbench both take these options, so one list serves both. The server's socket directory
// is passed as the host.
QStringList connectionArgs(const QString &socketDir)
{
    return {QStringLiteral("-h"), socketDir, QStringLiteral("-p"), QString::number(kPort), QStringLiteral("-U"),
            QStringLiteral("postgres"), QStringLiteral("-d"), QStringLiteral("orvane_bench")};
}

// The timer starts before the process, so psql's own start-up and connection count in the figure.
// Newlines are turned into spaces because a psql backslash command ends at the end of its line.
double psqlCopy(const QString &socketDir, const QString &statement)
{
    QElapsedTimer t;
    t.start();
    QProcess p;
    p.start(QStringLiteral("psql"), QStringList{QStringLiteral("-X"), QStringLiteral("-q")} + connectionArgs(socketDir)
                                        + QStringList{QStringLiteral("-c"),
                                                      QStringLiteral("\\copy (%1) to '/dev/null'")
                                                          .arg(QString(statement).replace(QLatin1Char('\n'), QLatin1Char(' ')))});
    p.waitForFinished(600000);
    return ms(t);
}

// The second field of /proc/self/statm is the resident size in pages; multiplied by the page size
// it gives bytes. For example, 25 600 pages of 4096 bytes is 100 MiB. An unreadable file or a
// short line gives 0.
double residentMiB()
{
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> parts = f.readAll().split(' ');
    return parts.size() > 1 ? parts[1].toDouble() * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0) : 0;
}

// Pending events are handled first, then the grid's viewport is repainted at once, so a timing
// that ends after settle includes a finished paint.
void settle(BalanceList &screen)
{
    QApplication::processEvents();
    screen.grid()->viewport()->repaint();
}

// One screen's samples across runs. first, loaded and psql get one entry per run; keys gets two
// per typed character per run.
struct ScreenFigures
{
    std::vector<double> first, loaded, psql, keys;
    int rows = 0;
};

// Opens the screen's list as its menu command does, with the screen on view.
void timeOpen(BalanceList &screen, Dataset &list, const QString &sort, ScreenFigures &f)
{
    // Closing the list and setting its sort before the show makes the screen read the list afresh,
    // with this run's sort, as it opens. Form36's runs pass "ii_caption ASC"; Form50's runs pass
    // an empty sort text.
    list.close();
    list.setSort(sort);
    QElapsedTimer t;
    double first = -1;
    // The handler settles and stamps the first paint once per open. The connection is kept in c
    // and cut at the end, because the lambda holds references to this call's locals and must not
    // fire after the call returns.
    const auto c = QObject::connect(&list, &Dataset::firstChunkShown, [&] {
        if (first < 0) {
            settle(screen);
            first = ms(t);
        }
    });
    // The timer starts after the close, the sort and the connect, so only the show and what it
    // sets off are counted.
    t.start();
    screen.show(); // as the menu command: the screen opens its list as it shows itself
    settle(screen);
    f.loaded.push_back(ms(t));
    // If firstChunkShown did not arrive during the show, the first rows are counted as the whole
    // load.
    f.first.push_back(first < 0 ? ms(t) : first);
    QObject::disconnect(c);
    // Holds the count from the latest run; report prints it as the rows shown.
    f.rows = list.recordCount();
}

// Each character goes to the filter box as a KeyPress carrying its text, then as many Backspaces
// follow, leaving the box empty for the next run. Each sample covers the event and settle's
// repaint. "Металл 12" has 9 characters, so it gives 18 samples per run.
void timeKeys(BalanceList &screen, const QString &typed, ScreenFigures &f)
{
    QElapsedTimer t;
    for (int i = 0; i < typed.size(); ++i) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, typed.mid(i, 1));
        t.restart();
        QApplication::sendEvent(screen.filterBox(), &press);
        settle(screen);
        f.keys.push_back(ms(t));
    }
    for (int i = 0; i < typed.size(); ++i) {
        QKeyEvent back(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
        t.restart();
        QApplication::sendEvent(screen.filterBox(), &back);
        settle(screen);
        f.keys.push_back(ms(t));
    }
}

// The loaded-to-psql ratio uses the two medians. The worst keystroke is the largest sample, or 0
// when there are none.
void report(const char *name, const ScreenFigures &f)
{
    const double psql = median(f.psql);
    std::printf("%s: %d rows shown\n", name, f.rows);
    std::printf("  first rows painted:        %8.1f ms\n", median(f.first));
    std::printf("  whole list loaded, painted: %8.1f ms   psql \\copy %8.1f ms   ratio %.2f\n", median(f.loaded), psql,
                median(f.loaded) / psql);
    std::printf("  keystroke in the filter:   %8.2f ms median, %.2f ms worst (%zu keystrokes)\n", median(f.keys),
                f.keys.empty() ? 0.0 : *std::max_element(f.keys.begin(), f.keys.end()), f.keys.size());
}

// The ledger's statements for one row, as it sends them: what pgbench runs too.
const char *kPgbenchScript =
    "\\set row random(:lo, :hi)\n"
    "\\set q 1\n"
    "BEGIN;\n"
    "WITH r AS (SELECT id, \"count\", reserve FROM stk_stocks.stock WHERE id = :row ORDER BY id FOR UPDATE),"
    " u AS (UPDATE stk_stocks.stock s SET reserve = s.reserve + CAST(:q AS numeric) FROM r WHERE s.id = r.id AND"
    " r.\"count\" - r.reserve >= CAST(:q AS numeric) RETURNING s.id) SELECT count(*) FROM u;\n"
    "WITH r AS (SELECT id, \"count\", reserve FROM stk_stocks.stock WHERE id = :row ORDER BY id FOR UPDATE),"
    " u AS (UPDATE stk_stocks.stock s SET \"count\" = s.\"count\" - CAST(:q AS numeric), reserve = s.reserve -"
    " CAST(:q AS numeric) FROM r WHERE s.id = r.id AND r.reserve >= CAST(:q AS numeric) AND r.\"count\" >="
    " CAST(:q AS numeric) RETURNING s.id) SELECT count(*) FROM u;\n"
    "END;\n";

} // namespace

int main(int argc, char **argv)
{
    // Unlike an X display, offscreen is the default here whatever DISPLAY holds, unless
    // QT_QPA_PLATFORM is already set.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The scale goes straight to "orvane-db bench --scale".
    const int scale = argc > 1 ? QByteArray(argv[1]).toInt() : 100;
    const int runs = envInt("BENCH_RUNS", 5);
    const int seconds = envInt("BENCH_SECONDS", 10);
    BenchServer server(kPort, QStringLiteral(ORVANE_SCHEMA_DIR));
    if (!server.started())
        return 1;
    const QString socketDir = server.socketDir();
    int rc = 0;
    try {
        {
            Connection admin;
            if (!admin.open(ConnectionTarget::fromServer(socketDir, QStringLiteral("postgres"), kPort),
                            QStringLiteral("postgres"), QString()))
                throw DbError(admin.lastError());
            // The database is created empty; the tool's init below lays down the schema before
            // bench fills it.
            Command(&admin).exec(QStringLiteral("create database orvane_bench"));
        }
        // Runs the orvane-db tool against this server with the schema directory. Its stderr passes
        // through to ours, and its stdout is kept for the message. A timeout of one hour, a crash
        // or a non-zero exit throws DbError, which ends the whole bench with rc 1.
        auto tool = [&](const QStringList &command) {
            QProcess p;
            p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            p.start(QStringLiteral(ORVANE_DB_TOOL),
                    command + QStringList{QStringLiteral("--host"), socketDir, QStringLiteral("--port"), QString::number(kPort),
                                          QStringLiteral("--database"), QStringLiteral("orvane_bench"), QStringLiteral("--user"),
                                          QStringLiteral("postgres"), QStringLiteral("--schema"),
                                          QStringLiteral(ORVANE_SCHEMA_DIR)});
            if (!p.waitForFinished(3600000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
                throw DbError(QStringLiteral("orvane-db %1 failed: ").arg(command.first())
                              + QString::fromLocal8Bit(p.readAllStandardOutput()));
        };
        {
            QElapsedTimer t;
            t.start();
            // init must come first: bench generates its rows into the schema that init creates.
            tool({QStringLiteral("init")});
            tool({QStringLiteral("bench"), QStringLiteral("--scale"), QString::number(scale)});
            std::printf("orvane-db init, bench --scale %d: %.1f s\n", scale, ms(t) / 1000);
        }
        auto *dataModule = new DataModule6;
        if (!dataModule->ADO_DB.open(ConnectionTarget::fromServer(socketDir, QStringLiteral("orvane_bench"), kPort),
                                       QStringLiteral("postgres"), QString()))
            throw DbError(dataModule->ADO_DB.lastError());
        dataModule->delim = QStringLiteral(".");
        // Statistics for the freshly generated rows are gathered before any statement is timed, so
        // every measured plan sees them.
        Command(&dataModule->ADO_DB).exec(QStringLiteral("vacuum analyze"));
        createForms({}, QStringLiteral("bench"), QStringLiteral("0"));
        // Stopping Form1's version timer keeps its timeouts out of the event handling that settle
        // and the keystroke timings include.
        screens::get<Form1>()->versionTimer()->stop();

        // ---------------------------------------------------------------- the shift records
        {
            // The shift-record list's own statement (select list, joins, order) without its one
            // day, one shift restriction, so that it reads every record.
            Dataset &shifts = dataModule->Smena1;
            QString shiftSql = shifts.sql();
            // The restriction is removed as an exact text. If ":data" or ":OK" is still present
            // afterwards, the statement's text differs, and the bench stops rather than time a
            // statement with unbound parameters.
            static const QRegularExpression restriction(
                QStringLiteral("smena\\.smena=\\d+ and smena\\.data=:data and ok!=:OK and "));
            shiftSql.replace(restriction, QString());
            if (shiftSql.contains(QLatin1String(":data")) || shiftSql.contains(QLatin1String(":OK")))
                throw DbError(QStringLiteral("the shift-record statement has changed; its restriction was not found"));
            // The dataset is closed before its statement is replaced, so the next open runs the
            // unrestricted text.
            shifts.close();
            shifts.setSql(shiftSql);
            std::vector<double> open, psql, libpq;
            double memory = 0;
            // Each run times the dataset, psql and the bare libpq fetch in turn, so drift over the
            // session falls on all three alike.
            for (int run = 0; run < runs; ++run) {
                // The dataset first, its memory counted before anything else of the run has
                // taken (and left to the allocator) memory of its own.
                shifts.close();
                // Returning freed heap to the system before the reading makes the resident size
                // reflect less of the previous run's dataset.
                malloc_trim(0);
                const double before = residentMiB();
                QElapsedTimer t;
                t.start();
                shifts.open();
                open.push_back(ms(t));
                // Memory is taken from the first run only, when the dataset's growth is measured
                // against a trimmed process.
                if (run == 0)
                    memory = residentMiB() - before;
                psql.push_back(psqlCopy(socketDir, shiftSql));
                libpq.push_back(bareLibpqFetch(dataModule->ADO_DB.handle(), shiftSql));
            }
            const double copyMiB = copyTextMiB(dataModule->ADO_DB.handle(), shiftSql);
            std::printf("shift records, every record: %d rows x %d columns; medians of %d runs\n", shifts.recordCount(),
                        shifts.fieldCount(), runs);
            std::printf("  open through Dataset:      %8.1f ms\n", median(open));
            std::printf("  psql \\copy to /dev/null:   %8.1f ms   open / psql  = %.2f\n", median(psql), median(open) / median(psql));
            std::printf("  bare libpq fetch-all:      %8.1f ms   open / libpq = %.2f\n", median(libpq), median(open) / median(libpq));
            // The ratio is printed as 0 when the COPY text size comes out as zero.
            std::printf("  memory of the open dataset: %7.1f MiB   COPY text %.1f MiB, memory / COPY text = %.2f\n", memory,
                        copyMiB, copyMiB > 0 ? memory / copyMiB : 0);
            shifts.close();
            malloc_trim(0);
        }

        // ---------------------------------------------------------------- the balance screens
        Form36 &raw = *screens::get<Form36>();
        Form50 &goods = *screens::get<Form50>();
        raw.resize(1200, 700);
        goods.resize(1200, 700);
        ScreenFigures rawFigures, goodsFigures;
        // Form36 lists the data module's stock dataset, while Form50 lists its own; psql copies
        // each one's statement.
        const QString rawSql = dataModule->stock.sql();
        const QString goodsSql = goods.stock.sql();
        // Screens alternate within each run: psql copy, open, keystrokes, then hide, so the next
        // run's show opens the list again.
        for (int run = 0; run < runs; ++run) {
            rawFigures.psql.push_back(psqlCopy(socketDir, rawSql));
            timeOpen(raw, dataModule->stock, QStringLiteral("ii_caption ASC"), rawFigures);
            timeKeys(raw, QStringLiteral("Металл 12"), rawFigures);
            raw.hide();
            goodsFigures.psql.push_back(psqlCopy(socketDir, goodsSql));
            timeOpen(goods, goods.stock, QString(), goodsFigures);
            timeKeys(goods, QStringLiteral("Заготовка 3"), goodsFigures);
            goods.hide();
        }
        std::printf("medians of %d runs\n", runs);
        report("Form36 (raw materials and blanks)", rawFigures);
        report("Form50 (finished goods and blanks)", goodsFigures);
        {
            // Where Form36's opening goes: the statement with the fetch, then the menu's sort.
            Dataset &list = dataModule->stock;
            std::vector<double> fetch, sort, keys;
            for (int run = 0; run < runs; ++run) {
                // The split clears the sort before opening, times the plain open, then times
                // setting the menu's sort on the loaded rows.
                list.close();
                list.setSort(QString());
                QElapsedTimer t;
                t.start();
                list.open();
                fetch.push_back(ms(t));
                t.restart();
                list.setSort(QStringLiteral("ii_caption ASC"));
                sort.push_back(ms(t));
            }
            std::printf("  Form36 of which: statement and fetch %.1f ms, sort by ii_caption %.1f ms\n", median(fetch),
                        median(sort));
            // The same keystrokes without the empty-row filter, for its share.
            raw.show();
            // The standing filter is cleared after the show, so these keystrokes run the text
            // filter alone.
            raw.filterBox()->setStandingFilter(QString());
            ScreenFigures plain;
            timeKeys(raw, QStringLiteral("Металл 12"), plain);
            raw.hide();
            std::printf("  Form36 keystroke without the empty-row filter: %.2f ms median\n", median(plain.keys));
        }
        // Both stock lists are closed before the load test, so their rows and open cursors take no
        // part in it.
        dataModule->stock.close();
        goods.stock.close();

        // ---------------------------------------------------------------- the ledger under load
        Command cmd(&dataModule->ADO_DB);
        // The hot rows: raw-material rows, given plenty on hand so that no call is refused.
        const qlonglong lo = cmd.scalar(QStringLiteral("select min(id) from stk_stocks.stock")).toLongLong();
        const qlonglong hi = lo + kHotRows - 1;
        // Each transaction reserves 1 and then writes off 1, so reserve nets zero and count drops
        // by 1. Adding 10 000 000 keeps count from running out during the test.
        cmd.exec(QStringLiteral("update stk_stocks.stock set count = count + 10000000 where id between %1 and %2").arg(lo).arg(hi));
        const int hot = cmd.scalar(QStringLiteral("select count(*) from stk_stocks.stock where id between %1 and %2").arg(lo).arg(hi)).toInt();
        std::printf("reserve-and-issue over %d rows, %d connections, %d s each\n", hot, kClients, seconds);

        const ConnectionTarget target = ConnectionTarget::fromServer(socketDir, QStringLiteral("orvane_bench"), kPort);
        // Shared by all threads: stop ends their loops, while done and failed count committed and
        // thrown transactions.
        std::atomic<bool> stop{false};
        std::atomic<long> done{0}, failed{0};
        std::vector<std::thread> clients;
        QElapsedTimer t;
        t.start();
        for (int i = 0; i < kClients; ++i) {
            // Each thread opens its own Connection and seeds its generator with i+1, so the
            // threads draw distinct but repeatable row sequences.
            clients.emplace_back([&, i] {
                Connection c;
                if (!c.open(target, QStringLiteral("postgres"), QString())) {
                    ++failed;
                    return;
                }
                std::mt19937 random(unsigned(i + 1));
                std::uniform_int_distribution<qlonglong> pick(lo, hi);
                const stock::Decimal one = stock::Decimal::fromInteger(1);
                // A DbError from any step counts as failed, and the loop goes on to the next row.
                while (!stop.load()) {
                    try {
                        const stock::Place place = stock::Place::ofRow(pick(random));
                        Transaction transaction(c);
                        stock::Ledger ledger(c);
                        ledger.reserve(place, one, QStringLiteral("Недостаточно ТМЦ!"));
                        ledger.writeOff(place, one, QStringLiteral("Недостаточно ТМЦ!"));
                        transaction.commit();
                        ++done;
                    } catch (const DbError &) {
                        ++failed;
                    }
                }
            });
        }
        // After the sleep, the threads finish their current transaction and join. The rate divides
        // by the whole elapsed time, joins included: 40 000 done in 10.2 s gives about 3922 per
        // second.
        std::this_thread::sleep_for(std::chrono::seconds(seconds));
        stop = true;
        for (std::thread &c : clients)
            c.join();
        const double ledgerRate = done.load() / (ms(t) / 1000);

        // The script is flushed so that pgbench reads all of it. The temporary file stays on disk
        // while script lives.
        QTemporaryFile script;
        script.open();
        script.write(kPgbenchScript);
        script.flush();
        QProcess pgbench;
        // -n skips pgbench's vacuum of its own tables. -c and -j give kClients clients on as many
        // threads. -T sets the seconds, and -D defines lo and hi for the script's random(:lo,
        // :hi).
        pgbench.start(QStringLiteral("pgbench"),
                      QStringList{QStringLiteral("-n"), QStringLiteral("-M"), QStringLiteral("extended"), QStringLiteral("-c"),
                                  QString::number(kClients), QStringLiteral("-j"), QString::number(kClients),
                                  QStringLiteral("-T"), QString::number(seconds), QStringLiteral("-D"),
                                  QStringLiteral("lo=%1").arg(lo), QStringLiteral("-D"), QStringLiteral("hi=%1").arg(hi),
                                  QStringLiteral("-f"), script.fileName()}
                          + connectionArgs(socketDir));
        pgbench.waitForFinished(600000);
        const QString out = QString::fromLocal8Bit(pgbench.readAllStandardOutput());
        // When no "tps = " line is found, the capture is empty and converts to 0. That value
        // triggers printing pgbench's output instead.
        static const QRegularExpression tps(QStringLiteral("tps = ([0-9.]+)"));
        const double pgbenchRate = tps.match(out).captured(1).toDouble();
        if (pgbenchRate <= 0)
            std::printf("%s\n%s\n", qPrintable(out), qPrintable(QString::fromLocal8Bit(pgbench.readAllStandardError())));
        std::printf("  ledger:  %8.0f transactions/s (%ld done, %ld failed)\n", ledgerRate, done.load(), failed.load());
        std::printf("  pgbench: %8.0f transactions/s, same statements (-M extended)   ledger / pgbench = %.2f\n",
                    pgbenchRate, pgbenchRate > 0 ? ledgerRate / pgbenchRate : 0.0);
        // After both loads, this counts stock rows whose count or reserve has gone below zero.
        const int negative = cmd.scalar(QStringLiteral("select count(*) from stk_stocks.stock where count < 0 or reserve < 0")).toInt();
        std::printf("  rows below zero afterwards: %d\n", negative);
        stopProgram();
    } catch (const DbError &e) {
        std::fprintf(stderr, "bench: %s\n", qPrintable(e.message()));
        rc = 1;
    }
    return rc;
}
