// Opens, filters and sorts a wide dataset (100 000 rows by default; the first argument sets the
// count) and prints medians of several runs side by side with, in the same run, psql copying
// the same statement's rows to /dev/null and a bare libpq fetch of the whole result.
#include "barefetch.h"
#include "benchserver.h"
#include "command.h"
#include "connection.h"
#include "dataset.h"
#include "dberror.h"
#include "filterexpression.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <libpq-fe.h>
#include <unistd.h>

namespace {

// This is the fixed port of the benchmark's own server, which is reached through its socket
// directory.
const int kPort = 55433;
const char *kQuery =
    "select id, s_caption, s_staffpos, marka, s_nom, f_price, f_cost, i_count, i_reserve, d_date, d_at, b_flag, s_note "
    "from bench_rows order by id";

// Resident memory in MiB: the second field of /proc/self/statm counts resident pages and is
// multiplied by the page size. It gives 0 when the file cannot be read or holds fewer fields.
double residentMiB()
{
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> parts = f.readAll().split(' ');
    return parts.size() > 1 ? parts[1].toDouble() * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0) : 0;
}

double timed(const std::function<void()> &f)
{
    QElapsedTimer t;
    t.start();
    f();
    return t.nsecsElapsed() / 1e6;
}

// Sorts a copy. An even count averages the middle pair, e.g. {4, 1, 3, 2} gives (2 + 3) / 2 = 2.5;
// an empty list gives 0.
double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

double worst(const std::vector<double> &v)
{
    return v.empty() ? 0 : *std::max_element(v.begin(), v.end());
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // A non-numeric count converts to 0, which builds an empty table.
    const int rows = argc > 1 ? QByteArray(argv[1]).toInt() : 100000;
    // Uses BENCH_RUNS when it is positive, otherwise 5 runs.
    const int runs = std::max(1, qEnvironmentVariableIntValue("BENCH_RUNS") > 0 ? qEnvironmentVariableIntValue("BENCH_RUNS") : 5);
    // The server is given an empty temporary directory, which is removed when main returns.
    QTemporaryDir noSchema;
    BenchServer server(kPort, noSchema.path());
    if (!server.started())
        return 1;
    const QString socketDir = server.socketDir();
    int rc = 0;
    try {
        // Any failing step throws DbError, which is caught at the end so main returns 1.
        Connection c;
        if (!c.open(ConnectionTarget::fromServer(socketDir, QStringLiteral("postgres"), kPort), QStringLiteral("postgres"), QString()))
            throw DbError(c.lastError());
        Command cmd(&c);
        // Builds synthetic rows with cycling values of text, numeric, integer, date, timestamp and
        // boolean columns. The bigint cast keeps g * 7919 from overflowing int, which would happen
        // from g = 271 182 on.
        cmd.exec(QStringLiteral(
            "create table bench_rows as select g as id, "
            "(array['Иванов','Петров','Сидоров','Ёлкин','Smith','Кузнецов'])[1 + g % 6] || ' ' || g as s_caption, "
            "(array['Токарь','Сварщик','Маляр','Мастер','Кладовщик'])[1 + g % 5] as s_staffpos, "
            "'M-' || (g::bigint * 7919 % 100000) as marka, 'Изделие ' || (g % 997) as s_nom, "
            "(g % 1000) / 4.0 as f_price, (g % 333)::numeric(12,2) as f_cost, g % 50 as i_count, g % 7 as i_reserve, "
            "date '2024-01-01' + g % 400 as d_date, timestamp '2024-01-01 06:00' + g * interval '37 seconds' as d_at, "
            "g % 2 = 0 as b_flag, repeat('x', g % 20) as s_note "
            "from generate_series(1, %1) g").arg(rows));
        // Statistics are gathered before any timing, so the planner sees the table as loaded.
        cmd.exec(QStringLiteral("vacuum analyze bench_rows"));

        Dataset ds(&c);
        ds.setSql(QString::fromLatin1(kQuery));
        QElapsedTimer sinceOpen;
        double firstChunk = 0;
        // firstChunk holds the time of the latest emission, measured from the last start of
        // sinceOpen.
        QObject::connect(&ds, &Dataset::firstChunkShown, [&] { firstChunk = sinceOpen.nsecsElapsed() / 1e6; });

        // Runs interleaved, so that the machine's load falls on every contender alike.
        std::vector<double> psqlMs, libpqMs, openMs, firstMs;
        double memory = 0;
        for (int run = 0; run < runs; ++run) {
            // The dataset first: its memory is counted before anything else of the run has
            // taken (and left to the allocator) memory of its own.
            ds.close();
            const double before = residentMiB();
            sinceOpen.start();
            ds.open();
            openMs.push_back(sinceOpen.nsecsElapsed() / 1e6);
            firstMs.push_back(firstChunk);
            if (run == 0)
                memory = residentMiB() - before;
            // psql's time includes starting the process, which is given up to 600 000 ms to
            // finish.
            psqlMs.push_back(timed([&] {
                QProcess p;
                p.start(QStringLiteral("psql"), {QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-h"), socketDir,
                                                 QStringLiteral("-p"), QString::number(kPort), QStringLiteral("-U"),
                                                 QStringLiteral("postgres"), QStringLiteral("-d"), QStringLiteral("postgres"),
                                                 QStringLiteral("-c"),
                                                 QStringLiteral("\\copy (%1) to '/dev/null'").arg(QString::fromLatin1(kQuery))});
                p.waitForFinished(600000);
            }));
            libpqMs.push_back(bareLibpqFetch(c.handle(), QString::fromLatin1(kQuery)));
        }
        // A ratio above 1 means Dataset is slower than that contender, e.g. 300 ms against 150 ms
        // gives 2.00.
        const double open = median(openMs), psql = median(psqlMs), libpq = median(libpqMs);
        std::printf("rows: %d x %d columns; medians of %d runs\n", ds.recordCount(), ds.fieldCount(), runs);
        std::printf("open through Dataset:        %8.1f ms\n", open);
        std::printf("psql \\copy to /dev/null:     %8.1f ms   open / psql  = %.2f\n", psql, open / psql);
        std::printf("libpq fetch-all:             %8.1f ms   open / libpq = %.2f\n", libpq, open / libpq);
        std::printf("first chunk shown after:     %8.1f ms   (%.1f%% of the open)\n", median(firstMs),
                    100.0 * median(firstMs) / open);
        // The size of the rows as COPY text, the measure of the memory they may take.
        const double copyMiB = copyTextMiB(c.handle(), QString::fromLatin1(kQuery));
        std::printf("memory of the open dataset:  %8.1f MiB   COPY text %.1f MiB, memory / COPY text = %.2f\n", memory, copyMiB,
                    copyMiB > 0 ? memory / copyMiB : 0);

        // Keystrokes in a search box: the filter a list sets for each typed prefix, against a
        // tight loop testing the same prefixes on the already folded texts.
        std::vector<QString> captions, posts;
        // The texts are folded once here, so the timed loop measures prefix tests alone. Columns 1
        // and 2 are s_caption and s_staffpos in kQuery.
        for (int r = 0; r < ds.recordCount(); ++r) {
            captions.push_back(FilterExpression::fold(ds.value(r, 1).toString()));
            posts.push_back(FilterExpression::fold(ds.value(r, 2).toString()));
        }
        ds.setFiltered(true);
        // This filter is timed apart from the keystrokes because the first filter also folds the
        // compared columns.
        double first = timed([&] { ds.setFilter(QStringLiteral("s_caption like 'м%' or s_staffpos like 'м%'")); });
        std::printf("first filter (folds the compared columns): %6.1f ms\n", first);
        // Types a name, steps back to "ив", then starts another word.
        const QStringList typed = {QStringLiteral("и"), QStringLiteral("ив"), QStringLiteral("ива"), QStringLiteral("иван"),
                                   QStringLiteral("ивано"), QStringLiteral("ив"), QStringLiteral("м"), QStringLiteral("ма")};
        std::vector<double> filterMs, loopMs;
        for (int run = 0; run < runs; ++run) {
            for (const QString &text : typed) {
                filterMs.push_back(timed([&] {
                    ds.setFilter(QStringLiteral("s_caption like '%1%' or s_staffpos like '%1%'").arg(text));
                }));
                int kept = 0;
                loopMs.push_back(timed([&] {
                    std::vector<int> visible;
                    visible.reserve(captions.size());
                    for (size_t r = 0; r < captions.size(); ++r)
                        if (captions[r].startsWith(text) || posts[r].startsWith(text))
                            visible.push_back(int(r));
                    kept = int(visible.size());
                }));
                // The loop's count must equal the dataset's filtered count; any difference is
                // printed for that prefix and run.
                if (kept != ds.recordCount())
                    std::printf("mismatch for \"%s\": %d vs %d\n", qPrintable(text), kept, ds.recordCount());
            }
        }
        std::printf("keystroke filter: median %6.2f ms, worst %6.2f ms; tight loop: median %6.2f ms; ratio %.2f\n",
                    median(filterMs), worst(filterMs), median(loopMs), median(filterMs) / median(loopMs));
        std::printf("moment filter (d_at > '15.01.2024 12:00'): %6.1f ms, %d rows\n",
                    timed([&] { ds.setFilter(QStringLiteral("d_at > '15.01.2024 12:00'")); }), ds.recordCount());
        std::printf("substring filter on another column: %6.1f ms",
                    timed([&] { ds.setFilter(QStringLiteral("marka like '%12%' and i_count > 10")); }));
        // The count is printed in a second call, after timed() has applied the filter.
        std::printf(", %d rows\n", ds.recordCount());
        // Filtering is turned off so every sort runs over all rows.
        ds.setFiltered(false);

        // Covers single and compound keys with DESC or ASC; the last key restores the query's
        // order by id.
        const QStringList sorts = {QStringLiteral("s_caption"), QStringLiteral("s_caption DESC"),
                                   QStringLiteral("f_price DESC, s_caption, id ASC"), QStringLiteral("d_date DESC"),
                                   QStringLiteral("marka, s_nom ASC"), QStringLiteral("id")};
        for (const QString &s : sorts)
            std::printf("sort \"%s\": %6.1f ms\n", qPrintable(s), timed([&] { ds.setSort(s); }));
    } catch (const DbError &e) {
        std::fprintf(stderr, "bench: %s\n", qPrintable(e.message()));
        rc = 1;
    }
    return rc;
}
