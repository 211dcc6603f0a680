// The goods list with 100 000 items as its user sees it, on a private server with the program's
// schema: the first rows painted on the window on screen and the whole list loaded and sorted
// (from the statement sent), against psql copying the same rows; keystrokes in the search box
// against a tight loop doing the same search; title clicks against std::stable_sort of the same
// keys. Medians from one run, interleaved; run it under xvfb-run for an X window.
#include "application.h"
#include "barefetch.h"
#include "benchserver.h"
#include "command.h"
#include "datamodule6.h"
#include "dberror.h"
#include "filterexpression.h"
#include "form1_main_window.h"
#include "form3_goods_list.h"
#include "screens.h"
#include "grid.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QHeaderView>
#include <QKeyEvent>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <cstdio>

namespace {

const int kPort = 55437;

// The goods list's statement as it was: the process count as a sub-select per row, sorted by
// the server. The list's rows are the same (a test shows it); psql copies both.
const char *kGivenStatement = R"SQL(select ii.*, (CASE ii.ral WHEN true THEN '+' END) as s_ral, it.s_caption as s_type, n.s_caption as s_nom,  m.s_identification,
(select count(pt.id) from  mnf_proc_tech.proc_tech pt where pt.id_inventory_items = ii.id) as tp_cnt,pt2.id_gds, ii2.marka as s_caption_gds
from cmn_inventory_items.inventory_items ii 
left join cmn_inventory_items.ii_type it on ii.id_type = it.id 
left join cmn_inventory_items.nomenclature n on ii.id_nom = n.id
left join  cmn_msm.msm m on m.id = ii.id_msm 
left join mnf_proc_tech.proc_tech pt2 on ii.id=pt2.id_inventory_items 
left join cmn_inventory_items.inventory_items ii2 on ii2.id=pt2.id_gds 
 where ii.id<>0
order by ii.marka)SQL";

double ms(const QElapsedTimer &t)
{
    return t.nsecsElapsed() / 1e6;
}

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

// psql copying the statement's rows to /dev/null, as a user of the server's own tool would.
double psqlCopy(const QString &socketDir, const QString &sql)
{
    QProcess p;
    QElapsedTimer t;
    t.start();
    p.start(QStringLiteral("psql"), {QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-h"), socketDir, QStringLiteral("-p"),
                                     QString::number(kPort), QStringLiteral("-U"), QStringLiteral("postgres"), QStringLiteral("-d"),
                                     QStringLiteral("orvane_bench"), QStringLiteral("-c"),
                                     QStringLiteral("\\copy (%1) to '/dev/null'").arg(QString(sql).replace(QLatin1Char('\n'), QLatin1Char(' ')))});
    if (!p.waitForFinished(120000) || p.exitCode() != 0) {
        std::fprintf(stderr, "psql: %s\n", p.readAllStandardError().constData());
        return -1;
    }
    return ms(t);
}

// Ranks of texts among themselves (equal texts, equal ranks), as the list keeps them for sorting.
std::vector<int> ranksOf(const std::vector<QString> &texts)
{
    std::vector<int> order(texts.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = int(i);
    std::sort(order.begin(), order.end(), [&](int a, int b) { return texts[size_t(a)] < texts[size_t(b)]; });
    std::vector<int> rank(texts.size());
    int r = 0;
    for (size_t i = 0; i < order.size(); ++i) {
        if (i > 0 && texts[size_t(order[i])] != texts[size_t(order[i - 1])])
            ++r;
        rank[size_t(order[i])] = r;
    }
    return rank;
}

} // namespace

int main(int argc, char **argv)
{
    // On screen (X, under xvfb-run without a display of one's own) unless told otherwise: the
    // first paint counts only on a mapped, exposed window.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", qEnvironmentVariableIsEmpty("DISPLAY") ? "offscreen" : "xcb");
    QApplication app(argc, argv);
    const int rows = argc > 1 ? QByteArray(argv[1]).toInt() : 100000;
    const int runs = qEnvironmentVariableIsSet("BENCH_RUNS") ? qEnvironmentVariableIntValue("BENCH_RUNS") : 5;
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
            Command(&admin).exec(QStringLiteral("create database orvane_bench template orvane_template"));
            // As orvane-db sets up a plant database.
            Command(&admin).exec(QStringLiteral("alter database orvane_bench set jit = off"));
        }

        auto *dataModule = new DataModule6;
        if (!dataModule->ADO_DB.open(ConnectionTarget::fromServer(socketDir, QStringLiteral("orvane_bench"), kPort),
                                       QStringLiteral("postgres"), QString()))
            throw DbError(dataModule->ADO_DB.lastError());
        dataModule->delim = QStringLiteral(".");
        Command cmd(&dataModule->ADO_DB);
        // Ten kinds; every item has a unit and a type; one item in five has a process.
        cmd.exec(QStringLiteral(
            "insert into cmn_inventory_items.nomenclature (id, s_caption, id_department) "
            "select 100 + k, (array['Металл','Изделия','Метизы','Трубы','Краски','Лист','Профиль','Заготовки','Тара','Прочее'])[k], 0 "
            "from generate_series(1, 10) k"));
        cmd.exec(QStringLiteral(
            "insert into cmn_inventory_items.inventory_items (id, marka, id_nom, id_type, id_msm, massa, massa_kg, width, thick, ral, ral_cons, cost_price) "
            "select g, (array['Лист','Кронштейн','Уголок','Труба','Болт','Швеллер','Полоса'])[1 + g % 7] || ' ' || (g * 7919 % %1), "
            "101 + g % 10, (array[-1, 0, 1, 3])[1 + g % 4], 1 + g % 7, (g % 50) / 10.0, (g % 300) / 4.0, g % 6000, g % 12, g % 3 = 0, "
            "(g % 3) / 2.0, (g % 1000) / 3.0 from generate_series(1, %1) g").arg(rows));
        cmd.exec(QStringLiteral(
            "insert into mnf_proc_tech.proc_tech (id, s_caption, id_inventory_items, id_gds) "
            "select g, 'ТП ' || g, g, 1 + (g + 1) % %1 from generate_series(5, %1, 5) g").arg(rows));
        cmd.exec(QStringLiteral("analyze"));

        createForms({}, QStringLiteral("bench"), QStringLiteral("0"));
        screens::get<Form1>()->versionTimer()->stop();
        Form3 &list = *screens::get<Form3>();
        list.resize(1200, 700);
        Dataset &items = dataModule->inventory_items;
        const QString statement = DataModule6::statementOf(QStringLiteral("inventory_items"));
        std::printf("platform: %s; rows: %d; runs: %d\n", qPrintable(QGuiApplication::platformName()), rows, runs);

        // Opening, interleaved with psql copying the statement as given and as the list has it.
        QElapsedTimer t;
        bool opening = false, exposedAtFirst = false;
        double firstPaint = -1;
        QObject::connect(&items, &QAbstractItemModel::modelAboutToBeReset, [&] {
            if (opening && !t.isValid())
                t.start(); // the statement goes to the server now
        });
        // After the grid's own handler, which paints the first rows on a window on screen.
        QObject::connect(&items, &Dataset::firstChunkShown, [&] {
            if (firstPaint < 0 && t.isValid()) {
                firstPaint = ms(t);
                exposedAtFirst = list.windowHandle() && list.windowHandle()->isExposed();
            }
        });
        std::vector<double> given, asListed, first, full, bareGiven, bareListed;
        int exposedCount = 0;
        for (int run = 0; run < runs; ++run) {
            given.push_back(psqlCopy(socketDir, QString::fromUtf8(kGivenStatement)));
            asListed.push_back(psqlCopy(socketDir, statement));
            bareGiven.push_back(bareLibpqFetch(dataModule->ADO_DB.handle(), QString::fromUtf8(kGivenStatement)));
            bareListed.push_back(bareLibpqFetch(dataModule->ADO_DB.handle(), statement));
            t.invalidate();
            firstPaint = -1;
            opening = true;
            list.show(); // on screen, then its activation reads the list and sorts it
            list.grid()->viewport()->repaint();
            full.push_back(ms(t));
            opening = false;
            first.push_back(firstPaint);
            exposedCount += exposedAtFirst ? 1 : 0;
            if (run + 1 < runs) {
                list.hide();
                items.close();
                QApplication::processEvents();
            }
        }
        const double copyGiven = median(given), copyListed = median(asListed);
        std::printf("\nopening the goods list (medians of %d, from the statement sent)\n", runs);
        std::printf("  first rows painted:          %8.1f ms  (window exposed at the first paint in %d of %d runs)\n",
                    median(first), exposedCount, runs);
        std::printf("  loaded, sorted and painted:  %8.1f ms  = %.2f x psql \\copy of the statement as given (%.1f ms)\n",
                    median(full), median(full) / copyGiven, copyGiven);
        std::printf("                                           = %.2f x psql \\copy of the list's statement (%.1f ms)\n",
                    median(full) / copyListed, copyListed);
        std::printf("                                           = %.2f x a bare libpq fetch of the statement as given (%.1f ms)\n",
                    median(full) / median(bareGiven), median(bareGiven));
        std::printf("                                           = %.2f x a bare libpq fetch of the list's statement (%.1f ms)\n",
                    median(full) / median(bareListed), median(bareListed));

        // The keys as the list has them, for the tight loop and std::stable_sort.
        const int n = items.recordCount();
        std::vector<QString> marka(static_cast<size_t>(n)), nom(static_cast<size_t>(n));
        std::vector<char> hasProcess(static_cast<size_t>(n));
        for (int r = 0; r < n; ++r) {
            marka[size_t(r)] = FilterExpression::fold(items.value(r, QStringLiteral("marka")).toString());
            nom[size_t(r)] = FilterExpression::fold(items.value(r, QStringLiteral("s_nom")).toString());
            hasProcess[size_t(r)] = items.value(r, QStringLiteral("tp_cnt")).toLongLong() > 0;
        }

        // Keystrokes: type and erase, twice; each one the filter and one paint of the grid.
        const QString typed = QStringLiteral("кронштейн 7");
        std::vector<double> keys, loops, keyPaints;
        volatile int sink = 0;
        auto loop = [&](const QString &text) {
            QElapsedTimer l;
            l.start();
            int count = 0;
            if (text.isEmpty()) {
                for (int r = 0; r < n; ++r)
                    count += hasProcess[size_t(r)];
            } else {
                const QString f = FilterExpression::fold(text);
                for (int r = 0; r < n; ++r)
                    count += (hasProcess[size_t(r)] && marka[size_t(r)].contains(f)) || nom[size_t(r)].contains(f);
            }
            sink = count;
            loops.push_back(ms(l));
        };
        auto key = [&](QKeyEvent &event) {
            t.restart();
            QApplication::sendEvent(list.filterBox(), &event);
            const double filtered = ms(t);
            list.grid()->viewport()->repaint();
            keys.push_back(ms(t));
            keyPaints.push_back(keys.back() - filtered);
            loop(list.filterBox()->text());
        };
        for (int round = 0; round < 2; ++round) {
            for (int i = 0; i < typed.size(); ++i) {
                QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, typed.mid(i, 1));
                key(press);
            }
            for (int i = 0; i < typed.size(); ++i) {
                QKeyEvent back(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
                key(back);
            }
            QApplication::processEvents();
        }
        std::printf("\nkeystroke -> grid repainted (%zu samples, one paint each)\n", keys.size());
        std::printf("  median %6.2f ms, worst %6.2f ms; tight loop over the folded texts: median %6.2f ms -> %.2f x\n",
                    median(keys), worst(keys), median(loops), median(keys) / median(loops));
        std::printf("  of which the grid's paint: median %6.2f ms\n", median(keyPaints));
        {
            // Where the rest goes: the list's filter with the grid following it, and without.
            const QString f = QStringLiteral("tp_cnt>0 and marka like '%кронштейн%' or s_nom like '%кронштейн%'");
            auto filterOnce = [&] {
                QElapsedTimer e;
                e.start();
                items.setFiltered(false);
                items.setFilter(f);
                items.setFiltered(true);
                return ms(e);
            };
            std::vector<double> withGrid, alone;
            for (int i = 0; i < 10; ++i)
                withGrid.push_back(filterOnce());
            list.grid()->setDataset(nullptr);
            for (int i = 0; i < 10; ++i)
                alone.push_back(filterOnce());
            list.grid()->setDataset(&items);
            std::printf("  the filter's own rebuild: median %6.2f ms with the grid following it, %6.2f ms without\n",
                        median(withGrid), median(alone));
        }

        // Title clicks, each against std::stable_sort of the same keys.
        list.filterBox()->clear();
        QApplication::processEvents();
        items.setFiltered(false);
        QApplication::processEvents();
        const std::vector<int> markaRank = ranksOf(marka), nomRank = ranksOf(nom);
        std::vector<double> clicks, sorts;
        QStringList clickSorts;
        QHeaderView *header = list.grid()->horizontalHeader();
        for (int i = 0; i < 24; ++i) {
            const int column = (i / 2) % 2;
            t.restart();
            Q_EMIT header->sectionClicked(column);
            list.grid()->viewport()->repaint();
            clicks.push_back(ms(t));
            clickSorts.append(items.sort());
            const bool descending = items.sort().contains(QLatin1String("DESC"));
            const std::vector<int> &a = column == 0 ? markaRank : nomRank, &b = column == 0 ? nomRank : markaRank;
            std::vector<int> order(size_t(items.recordCount()));
            for (size_t r = 0; r < order.size(); ++r)
                order[r] = items.physicalRow(int(r));
            std::sort(order.begin(), order.end()); // from the rows' own order, as the list does
            QElapsedTimer s;
            s.start();
            std::stable_sort(order.begin(), order.end(), [&](int x, int y) {
                const int ax = a[size_t(x)], ay = a[size_t(y)];
                if (ax != ay)
                    return descending ? ax > ay : ax < ay;
                return b[size_t(x)] < b[size_t(y)];
            });
            sorts.push_back(ms(s));
        }
        std::printf("\ntitle click -> sorted and repainted (%zu samples)\n", clicks.size());
        std::printf("  median %6.2f ms, worst %6.2f ms; std::stable_sort of the same keys: median %6.2f ms -> %.2f x\n",
                    median(clicks), worst(clicks), median(sorts), median(clicks) / median(sorts));
        {
            // The dataset's own ordering of the rows, the same sort texts as the clicks, without
            // the grid following it: the part of a click that std::stable_sort stands beside.
            list.grid()->setDataset(nullptr);
            std::vector<double> alone;
            for (const QString &text : clickSorts) {
                t.restart();
                items.setSort(text);
                alone.push_back(ms(t));
            }
            list.grid()->setDataset(&items);
            std::printf("  of which the dataset's sort alone: median %6.2f ms, worst %6.2f ms -> %.2f x std::stable_sort\n",
                        median(alone), worst(alone), median(alone) / median(sorts));
        }
        list.hide();
        items.close();
        {
            Dataset plan(&dataModule->ADO_DB);
            plan.setSql(QStringLiteral("explain (analyze, timing off) ") + statement);
            plan.open();
            if (qEnvironmentVariableIsSet("BENCH_PLAN"))
                for (plan.first(); !plan.eof(); plan.next())
                    std::printf("  %s\n", qPrintable(plan.field(0).asString()));
            plan.last();
            std::printf("\nserver: %s\n", qPrintable(plan.field(0).asString()));
        }
        stopProgram();
    } catch (const DbError &e) {
        std::fprintf(stderr, "bench: %s\n", qPrintable(e.message()));
        rc = 1;
    }
    return rc;
}
