// Opens, filters and sorts a 100 000-row, 12-column dataset and prints the figures, with the
// time psql takes to fetch the same rows to /dev/null in the same run.
#include "benchserver.h"
#include "command.h"
#include "connection.h"
#include "dataset.h"
#include "dberror.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <unistd.h>

namespace {

const int kPort = 55433;
const char *kQuery =
    "select id, s_caption, s_staffpos, marka, s_nom, f_price, f_cost, i_count, i_reserve, d_date, b_flag, s_note "
    "from bench_rows order by id";

double residentMiB()
{
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> parts = f.readAll().split(' ');
    return parts.size() > 1 ? parts[1].toDouble() * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0) : 0;
}

double bestOf(int runs, const std::function<void()> &f)
{
    double best = 1e300;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        f();
        best = std::min(best, t.nsecsElapsed() / 1e6);
    }
    return best;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int rows = argc > 1 ? QByteArray(argv[1]).toInt() : 100000;
    QTemporaryDir noSchema;
    BenchServer server(kPort, noSchema.path());
    if (!server.started())
        return 1;
    const QString socketDir = server.socketDir();
    int rc = 0;
    try {
        Connection c;
        if (!c.open(ConnectionTarget::fromServer(socketDir, QStringLiteral("postgres"), kPort), QStringLiteral("postgres"), QString()))
            throw DbError(c.lastError());
        Command cmd(&c);
        cmd.exec(QStringLiteral(
            "create table bench_rows as select g as id, "
            "(array['Иванов','Петров','Сидоров','Ёлкин','Smith','Кузнецов'])[1 + g % 6] || ' ' || g as s_caption, "
            "(array['Токарь','Сварщик','Маляр','Мастер','Кладовщик'])[1 + g % 5] as s_staffpos, "
            "'M-' || (g * 7919 % 100000) as marka, 'Изделие ' || (g % 997) as s_nom, "
            "(g % 1000) / 4.0 as f_price, (g % 333)::numeric(12,2) as f_cost, g % 50 as i_count, g % 7 as i_reserve, "
            "date '2024-01-01' + g % 400 as d_date, g % 2 = 0 as b_flag, repeat('x', g % 20) as s_note "
            "from generate_series(1, %1) g").arg(rows));
        cmd.exec(QStringLiteral("vacuum analyze bench_rows"));

        // Unaligned output: psql's fastest way of handing the rows over.
        const double psqlMs = bestOf(3, [&] {
            QProcess p;
            p.setStandardOutputFile(QStringLiteral("/dev/null"));
            p.start(QStringLiteral("psql"), {QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-A"), QStringLiteral("-t"), QStringLiteral("-h"), socketDir,
                                             QStringLiteral("-p"), QString::number(kPort), QStringLiteral("-U"),
                                             QStringLiteral("postgres"), QStringLiteral("-d"), QStringLiteral("postgres"),
                                             QStringLiteral("-c"), QString::fromLatin1(kQuery)});
            p.waitForFinished(120000);
        });

        const double before = residentMiB();
        Dataset ds(&c);
        ds.setSql(QString::fromLatin1(kQuery));
        ds.open();
        const double after = residentMiB();
        const double openMs = bestOf(3, [&] { ds.close(); ds.open(); });

        std::printf("rows: %d x %d columns\n", ds.recordCount(), ds.fieldCount());
        std::printf("open:            %8.1f ms   psql fetch to /dev/null: %8.1f ms   ratio %.2f\n", openMs, psqlMs,
                    openMs / psqlMs);
        std::printf("memory of the open dataset: %.1f MiB\n", after - before);

        ds.setFiltered(true);
        const QStringList typed = {QStringLiteral("и"), QStringLiteral("ив"), QStringLiteral("ива"),
                                   QStringLiteral("иван"), QStringLiteral("ив"), QString()};
        QElapsedTimer t;
        t.start();
        ds.setFilter(QStringLiteral("s_caption like 'м%' or s_staffpos like 'м%'"));
        std::printf("first filter (builds the compared copy): %6.1f ms, %d rows\n", t.nsecsElapsed() / 1e6, ds.recordCount());
        double worst = 0;
        for (const QString &text : typed) {
            t.restart();
            if (text.isEmpty())
                ds.setFiltered(false);
            else
                ds.setFilter(QStringLiteral("s_caption like '%1%' or s_staffpos like '%1%'").arg(text));
            worst = std::max(worst, t.nsecsElapsed() / 1e6);
        }
        std::printf("filter change, worst of %lld keystrokes: %6.1f ms\n", qlonglong(typed.size()), worst);
        ds.setFiltered(true);
        t.restart();
        ds.setFilter(QStringLiteral("marka like '%12%' and i_count > 10"));
        std::printf("substring filter on another column: %6.1f ms, %d rows\n", t.nsecsElapsed() / 1e6, ds.recordCount());
        ds.setFiltered(false);

        const QStringList sorts = {QStringLiteral("s_caption"), QStringLiteral("s_caption DESC"),
                                   QStringLiteral("f_price DESC, s_caption, id ASC"), QStringLiteral("d_date DESC"),
                                   QStringLiteral("marka, s_nom ASC")};
        for (const QString &s : sorts) {
            t.restart();
            ds.setSort(s);
            std::printf("sort \"%s\": %6.1f ms\n", qPrintable(s), t.nsecsElapsed() / 1e6);
        }
    } catch (const DbError &e) {
        std::fprintf(stderr, "bench: %s\n", qPrintable(e.message()));
        rc = 1;
    }
    return rc;
}
