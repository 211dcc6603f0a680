// The goods list with 100 000 items: times its opening, a sort by a title click and the search
// on each keystroke, painting included, on a private server with the program's schema.
#include "application.h"
#include "benchserver.h"
#include "command.h"
#include "datamodule6.h"
#include "dberror.h"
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
#include <algorithm>
#include <cstdio>

namespace {

const int kPort = 55437;

// Lets the window system deliver what is pending and paints the list now.
void settle(Form3 &list)
{
    QApplication::processEvents();
    list.grid()->viewport()->repaint();
}

double ms(const QElapsedTimer &t)
{
    return t.nsecsElapsed() / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int rows = argc > 1 ? QByteArray(argv[1]).toInt() : 100000;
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

        QElapsedTimer t;
        // The first chunk of rows painted while the rest still loads.
        double firstPaint = -1;
        QObject::connect(&items, &Dataset::firstChunkShown, [&] {
            if (firstPaint < 0 && list.isVisible()) {
                settle(list);
                firstPaint = ms(t);
            }
        });
        t.start();
        list.show(); // runs the activation steps: opens the list, sorts it, focuses the filter box
        settle(list);
        std::printf("rows: %d\n", items.recordCount());
        std::printf("first rows painted after: %8.1f ms\n", firstPaint);
        std::printf("open (query, sort \"%s\", whole list painted): %8.1f ms\n", qPrintable(items.sort()), ms(t));

        QHeaderView *header = list.grid()->horizontalHeader();
        for (int column : {0, 0, 1, 1}) {
            t.restart();
            Q_EMIT header->sectionClicked(column);
            settle(list);
            std::printf("title click on column %d -> \"%s\": %8.1f ms\n", column, qPrintable(items.sort()), ms(t));
        }

        const QString typed = QStringLiteral("кронштейн 7");
        double worst = 0;
        for (int i = 0; i < typed.size(); ++i) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, typed.mid(i, 1));
            t.restart();
            QApplication::sendEvent(list.filterBox(), &press);
            settle(list);
            const double spent = ms(t);
            worst = std::max(worst, spent);
            std::printf("keystroke \"%s\": %6.1f ms, %d rows\n", qPrintable(list.filterBox()->text()), spent, items.recordCount());
        }
        for (int i = 0; i < typed.size(); ++i) {
            QKeyEvent back(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
            t.restart();
            QApplication::sendEvent(list.filterBox(), &back);
            settle(list);
            worst = std::max(worst, ms(t));
        }
        std::printf("backspaces down to an empty box: %d rows shown\n", items.recordCount());
        std::printf("worst keystroke (typing and erasing): %6.1f ms\n", worst);
        list.hide();
        // Where the opening goes: the statement with the fetch, and the first sort.
        items.close();
        items.setSort(QString());
        t.restart();
        items.open();
        std::printf("of which: statement and fetch %8.1f ms", ms(t));
        t.restart();
        items.setSort(QStringLiteral("marka, s_nom ASC"));
        std::printf(", sort %6.1f ms\n", ms(t));
        items.close();
        {
            Dataset plan(&dataModule->ADO_DB);
            plan.setSql(QStringLiteral("explain (analyze, timing off) ") + DataModule6::statementOf(QStringLiteral("inventory_items")));
            plan.open();
            if (qEnvironmentVariableIsSet("BENCH_PLAN"))
                for (plan.first(); !plan.eof(); plan.next())
                    std::printf("  %s\n", qPrintable(plan.field(0).asString()));
            plan.last();
            std::printf("server: %s\n", qPrintable(plan.field(0).asString()));
        }
        stopProgram();
    } catch (const DbError &e) {
        std::fprintf(stderr, "bench: %s\n", qPrintable(e.message()));
        rc = 1;
    }
    return rc;
}
