// The material-needs side of the orders: confirming an issue line launches its order line
// into production; the summary of what to buy; and the shared per-product line list's free
// stock figures, which the reservation decides on.

#include "datamodule6.h"
#include "form47_launch.h"
#include "form47_material_needs.h"
#include "form59_material_summary.h"
#include "grid.h"
#include "ordersfixture.h"
#include "pictures.h"
#include "programfixture.h"
#include "screens.h"
#include "testkit.h"

#include <QPushButton>
#include <QtTest>

using ui::testing::DialogScript;
using ui::testing::ScriptedMessages;

namespace {

// The fixture's painted line provided: state 1, reserved, with its material issue row (25 at
// 100) and its paint issue row (4 at 50), both at the raw-material store unless told
// otherwise. A third operation ("Упаковка") is added last but comes first in the process, so
// that the operations' ids do not follow their order.
struct ProvidedLine
{
    int materialRow = 0, paintRow = 0;

    ProvidedLine(TestDatabase &db, const OrdersFixture &p, int materialStore, int paintStore)
    {
        const qlonglong pack = db.scalar("insert into mnf_operation.operation_type(s_caption, s_description)"
                                         " VALUES('Упаковка' ,'') returning id").toLongLong();
        db.exec(QStringLiteral("update mnf_operation.operation set orderby=orderby+1"));
        db.exec(QStringLiteral("INSERT INTO mnf_operation.operation(id_type, id_state, price, id_inventory_items,"
                               " id_proc_tech, orderby)VALUES(%1,1 ,5, %2, %3, 1)").arg(pack).arg(p.product).arg(p.process));
        db.exec(QStringLiteral("update mnf_app.app_spec set state=1, accept=true where id=%1").arg(p.line));
        auto row = [&](qlonglong item, double cnt, double price, int store) {
            return db.scalar(QStringLiteral("INSERT INTO stk_stocks.spec_out(id_gds, id_stock_out, cnt_gds, price, d_datetime,"
                                            " accept, id_app_doc, id_app_spec,id_stock) VALUES(%1, 0, %2, %3,"
                                            " now()::t_datetime, false, %4, %5, %6) returning id")
                                 .arg(item).arg(cnt).arg(price).arg(p.order).arg(p.line).arg(store))
                .toInt();
        };
        materialRow = row(p.material, 25, 100, materialStore);
        paintRow = row(p.paint, 4, 50, paintStore);
    }
};

// What launching wrote for the line: "state/gds_price/issued rows/operation rows".
QString launchedState(TestDatabase &db, int line)
{
    return db.scalar(QStringLiteral("select concat_ws('/', as1.state, as1.gds_price::float8,"
                                    " (select count(*) from stk_stocks.spec_out so where so.id_app_spec=as1.id and so.accept),"
                                    " (select count(*) from mnf_proc_tech.tp_operation t where t.app_spec_id=as1.id))"
                                    " from mnf_app.app_spec as1 where as1.id=%1").arg(line))
        .toString();
}

// Opens the issue lines as the raw-material stock screen does and acts on them.
void inIssueLines(DialogScript &script, std::function<void(Form47 &)> inside)
{
    script.onNextOpen<Form47>([inside](Form47 &d) {
        inside(d);
        d.exitButton()->click();
    });
    Form47 &screen = *screens::get<Form47>();
    screen.setTag(0);
    screens::showOverList(DataModule6::instance()->spec_out, screen);
}

void issueRow(Form47 &d, int row)
{
    QVERIFY(DataModule6::instance()->spec_out.locate(QStringLiteral("id"), row));
    emit d.grid()->rowDoubleClicked(d.grid()->currentRow());
}

} // namespace

class TestLaunchAndNeeds : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Confirming the issue launches the line: the operations of its process in process order,
    // each with the line's quantity and nothing done; both issue rows issued; the material
    // cost from all of the line's issue rows, whichever of them was confirmed.
    void launchFromEitherIssueRow_data()
    {
        QTest::addColumn<bool>("fromPaintRow");
        QTest::newRow("material row") << false;
        QTest::newRow("paint row (a paint outside the left-alone kind)") << true;
    }
    void launchFromEitherIssueRow()
    {
        QFETCH(bool, fromPaintRow);
        ProgramFixture fx;
        OrdersFixture p(fx.db());
        fx.db().exec(QStringLiteral("update cmn_inventory_items.inventory_items set id_nom=0 where id=%1").arg(p.paint));
        ProvidedLine provided(fx.db(), p, p.rawStore, p.rawStore);
        DialogScript script;
        ScriptedMessages messages;
        QStringList issuedAfter;
        inIssueLines(script, [&](Form47 &d) {
            QVERIFY(d.issueButton()->isVisible());
            issueRow(d, fromPaintRow ? provided.paintRow : provided.materialRow);
            Dataset &rows = DataModule6::instance()->spec_out;
            for (int r = 0; r < rows.recordCount(); ++r)
                issuedAfter << rows.value(r, QStringLiteral("yesno")).toString();
            QVERIFY(savePicture(d, QStringLiteral("form47")));
        });
        QCOMPARE(messages.count(), 0);
        QCOMPARE(issuedAfter, (QStringList{QStringLiteral("Да"), QStringLiteral("Да")}));
        QCOMPARE(launchedState(fx.db(), p.line), QStringLiteral("2/2700/2/3"));
        QCOMPARE(fx.db().scalar(QStringLiteral("select string_agg(concat_ws(':', t.orderby, ot.s_caption, t.cnt, t.done,"
                                               " t.tp_id=%1), ' ' order by t.id) from mnf_proc_tech.tp_operation t,"
                                               " mnf_operation.operation o, mnf_operation.operation_type ot"
                                               " where o.id=t.operation_id and ot.id=o.id_type and t.app_spec_id=%2")
                                    .arg(p.process).arg(p.line)).toString(),
                 QStringLiteral("1:Упаковка:10:0:t 2:Резка:10:0:t 3:Покраска:10:0:t"));
    }

    // Refused before anything is written; the line stays provided and unlaunched.
    void launchRefusals_data()
    {
        QTest::addColumn<bool>("materialStore");
        QTest::addColumn<bool>("paintStore");
        QTest::addColumn<bool>("operations");
        QTest::addColumn<QString>("message");
        QTest::newRow("material without a warehouse") << false << true << true << orders::kNoMaterialStore;
        QTest::newRow("paint without a warehouse") << true << false << true << orders::kNoPaintStore;
        QTest::newRow("a process without operations") << true << true << false << orders::kNoOperations;
    }
    void launchRefusals()
    {
        QFETCH(bool, materialStore);
        QFETCH(bool, paintStore);
        QFETCH(bool, operations);
        QFETCH(QString, message);
        ProgramFixture fx;
        OrdersFixture p(fx.db());
        ProvidedLine provided(fx.db(), p, materialStore ? p.rawStore : 0, paintStore ? p.rawStore : 0);
        if (!operations)
            fx.db().exec(QStringLiteral("delete from mnf_operation.operation where id_proc_tech=%1").arg(p.process));
        DialogScript script;
        ScriptedMessages messages;
        messages.expect(message);
        inIssueLines(script, [&](Form47 &d) { issueRow(d, provided.materialRow); });
        QCOMPARE(messages.texts(), QStringList{message});
        QCOMPARE(messages.last().caption, QStringLiteral("Ошибка"));
        QCOMPARE(messages.last().icon, ui::MessageBox::Icon::Stop);
        QCOMPARE(launchedState(fx.db(), p.line), QStringLiteral("1/0/0/0"));
    }

    // A line not in state 1 any more (launched by another client meanwhile) is not launched
    // twice.
    void launchedMeanwhileIsNotLaunchedAgain()
    {
        ProgramFixture fx;
        OrdersFixture p(fx.db());
        ProvidedLine provided(fx.db(), p, p.rawStore, p.rawStore);
        QCOMPARE(orders::launchLine(fx.db().connection(), p.line), QString());
        QCOMPARE(orders::launchLine(fx.db().connection(), p.line), orders::kNoOperations);
        QCOMPARE(launchedState(fx.db(), p.line), QStringLiteral("2/2700/2/3"));
    }

    // The paint row of the left-alone kind, and a row issued already, do nothing.
    void leftAloneAndIssuedRowsDoNothing()
    {
        ProgramFixture fx;
        OrdersFixture p(fx.db());
        ProvidedLine provided(fx.db(), p, p.rawStore, p.rawStore);
        fx.db().exec(QStringLiteral("update stk_stocks.spec_out set accept=true where id=%1").arg(provided.materialRow));
        DialogScript script;
        ScriptedMessages messages;
        inIssueLines(script, [&](Form47 &d) {
            issueRow(d, provided.paintRow);
            issueRow(d, provided.materialRow);
            d.issueButton()->click();
        });
        QCOMPARE(messages.count(), 0);
        QCOMPARE(launchedState(fx.db(), p.line), QStringLiteral("1/0/1/0"));
    }

    // The summary compares the need of the lines not provided with the free stock: a
    // material whose stock is mostly reserved is short, one with more free than needed is in
    // surplus, each in its colours.
    void summaryAgainstFreeStock()
    {
        ProgramFixture fx;
        OrdersFixture p(fx.db());
        // the painted line needs 25 of the sheet; the plain product's line 5 x 4 = 20 of a rod
        const qlonglong rod = fx.db().scalar("insert into cmn_inventory_items.inventory_items(marka, id_nom, massa, id_type,"
                                             " id_msm) VALUES('Пруток 10', 0, 0, 0, 1) returning id").toLongLong();
        fx.db().exec(QStringLiteral("update mnf_proc_tech.proc_tech set id_gds=%1 where id_inventory_items=%2").arg(rod).arg(p.plain));
        fx.db().exec(QStringLiteral("INSERT INTO mnf_app.app_spec(id_ii, cnt, id_app_doc, id_ral, id_gds, price, cost_price,"
                                    " master_id)VALUES(%1, 5, %2, 0, %3, 900, 300, 0)").arg(p.plain).arg(p.order).arg(rod));
        // sheet: 100 on hand, 90 of it reserved; rod: 30 free over two stores
        fx.db().exec(QStringLiteral("insert into stk_stocks.stock(id_stock, id_ii, count, reserve) values (%1, %2, 100, 90),"
                                    " (%1, %3, 10, 0), (%4, %3, 20, 0)").arg(p.rawStore).arg(p.material).arg(rod).arg(p.fgStore));
        DialogScript script;
        ScriptedMessages messages;
        QStringList rows;
        QList<QColor> backgrounds, texts;
        openFromMenu<Form59>(script, QStringLiteral("Снабжение/Потребность"), [&](Form59 &d) {
            Dataset &ds = d.gds_needed;
            ds.setSort(QStringLiteral("marka"));
            QAbstractItemModel *model = d.grid()->model();
            for (int r = 0; r < ds.recordCount(); ++r) {
                rows << QStringLiteral("%1 %2 %3 %4").arg(ds.value(r, QStringLiteral("marka")).toString())
                            .arg(ds.value(r, QStringLiteral("all_gds_need")).toDouble())
                            .arg(ds.value(r, QStringLiteral("gds_stk")).toDouble())
                            .arg(ds.value(r, QStringLiteral("gds_need")).toDouble());
                backgrounds << model->data(model->index(r, 0), Qt::BackgroundRole).value<QColor>();
                texts << model->data(model->index(r, 0), Qt::ForegroundRole).value<QColor>();
            }
            QVERIFY(savePicture(d, QStringLiteral("form59")));
        });
        QCOMPARE(rows, (QStringList{QStringLiteral("Лист 1,5 мм 25 10 15"), QStringLiteral("Пруток 10 20 30 -10")}));
        QCOMPARE(backgrounds, (QList<QColor>{QColor(255, 238, 238), QColor(238, 255, 238)}));
        QCOMPARE(texts, (QList<QColor>{QColor(128, 0, 0), QColor(0, 128, 0)}));
    }

    // The shared per-product line list sums the free balances of every balance row of the
    // blank and of the paint, all warehouses, as the order-line view does.
    void lineListFreeStockAsTheView_data()
    {
        QTest::addColumn<QList<double>>("freeBalances");
        QTest::addColumn<double>("expected");
        QTest::newRow("equal balances in two stores") << QList<double>{10, 10} << 20.0;
        QTest::newRow("equal negative balances") << QList<double>{5, -3, -3} << -1.0;
        QTest::newRow("no rows") << QList<double>{} << 0.0;
    }
    void lineListFreeStockAsTheView()
    {
        QFETCH(QList<double>, freeBalances);
        QFETCH(double, expected);
        ProgramFixture fx;
        OrdersFixture p(fx.db());
        QList<int> stores{p.rawStore, p.fgStore};
        for (int i = 2; i < freeBalances.size(); ++i)
            stores << fx.db().scalar(QStringLiteral("insert into cmn_department.department(s_caption, s_description,"
                                                    " id_parent, type, s_type) VALUES('Склад %1' ,'', 0, 1,'') returning id")
                                         .arg(i)).toInt();
        for (int i = 0; i < freeBalances.size(); ++i) {
            // free = count - reserve, with something reserved on each row
            const double f = freeBalances.at(i);
            fx.db().exec(QStringLiteral("insert into stk_stocks.stock(id_stock, id_ii, count, reserve) values (%1, %2, %3, 3),"
                                        " (%1, %4, %3, 3)").arg(stores.at(i)).arg(p.material).arg(f + 3).arg(p.paint));
        }
        Dataset &lines = fx.dm().app_spec;
        lines.setParam(QStringLiteral("ii_id1"), p.product);
        lines.setParam(QStringLiteral("ii_id2"), p.product);
        lines.open();
        QVERIFY(lines.locate(QStringLiteral("id"), p.line));
        QCOMPARE(lines.field(QStringLiteral("stk_gds")).asFloat(), expected);
        QCOMPARE(lines.field(QStringLiteral("stk_ral")).asFloat(), expected);
        const QString view = QStringLiteral("select %1 from mnf_app.v_app_spec55 where id=%2");
        QCOMPARE(fx.db().scalar(view.arg("stk_gds").arg(p.line)).toDouble(), expected);
        QCOMPARE(fx.db().scalar(view.arg("stk_ral").arg(p.line)).toDouble(), expected);
        lines.close();
    }
};

QTEST_MAIN(TestLaunchAndNeeds)
#include "test_launch_and_needs.moc"
