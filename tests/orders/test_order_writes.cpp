// What the production-order screens write, against the database: a new line with its shipment
// counter, the guarded deletes, and two clients adding the same line at once.

#include "command.h"
#include "connection.h"
#include "dberror.h"
#include "orderlines.h"
#include "plantfixture.h"
#include "testdb.h"
#include "transaction.h"

#include <QElapsedTimer>
#include <QThread>
#include <QtTest>
#include <atomic>

using namespace orders;

namespace {

// A product that needs no paint, with a process on the fixture's material.
qlonglong addPlainProduct(TestDatabase &db, const PlantFixture &p, const QString &name = QStringLiteral("Рама Р-1"))
{
    const qlonglong id = db.scalar(QStringLiteral("insert into cmn_inventory_items.inventory_items(marka, id_nom, massa,"
                                                  " id_type, width, thick, ral, id_msm, ral_cons, massa_kg, cost_price)"
                                                  " VALUES('%1', 0, 4, -1, 0, 0, false, 4, 0, 4, 250) returning id")
                                   .arg(name))
                             .toLongLong();
    db.exec(QStringLiteral("insert into mnf_proc_tech.proc_tech(s_caption, id_inventory_items, id_gds) VALUES('ТП', %1, %2)")
                .arg(id)
                .arg(p.material));
    return id;
}

qlonglong addPaint(TestDatabase &db, const QString &name)
{
    return db.scalar(QStringLiteral("insert into cmn_inventory_items.inventory_items(marka, id_nom, massa, id_type, width,"
                                    " thick, ral, id_msm, ral_cons, massa_kg) VALUES('%1', 7, 0, 3, 0, 0, false, 1, 0, 1)"
                                    " returning id").arg(name))
        .toLongLong();
}

NewOrderLine line(int order, qlonglong product, int colour, qlonglong material, const QString &qty = QStringLiteral("5"))
{
    NewOrderLine l;
    l.orderId = order;
    l.productId = int(product);
    l.colourId = colour;
    l.materialId = int(material);
    l.quantity = qty;
    l.price = QStringLiteral("1200.5");
    l.costPrice = QStringLiteral("830");
    return l;
}

// Another order of the fixture's customer and worker.
int addOrder(TestDatabase &db, const PlantFixture &p)
{
    return db.scalar(QStringLiteral("INSERT INTO mnf_app.app_doc(id_jur_person, id_person, d_mnf, d_out)"
                                    "VALUES(%1, %2, '01.04.2024', '09.04.2024') returning id").arg(p.customer).arg(p.worker))
        .toInt();
}

int count(TestDatabase &db, const QString &sql)
{
    return db.scalar(sql).toInt();
}

// Lines and shipment counters of an order, "product/colour/cnt" sorted, for comparing.
QString linesOf(TestDatabase &db, int order)
{
    return db.scalar(QStringLiteral("select coalesce(string_agg(concat_ws('/', id_ii, id_ral, cnt::numeric(15,1)), ' '"
                                    " order by id_ii, id_ral, id), '') from mnf_app.app_spec where id_app_doc=%1")
                         .arg(order))
        .toString();
}
QString countersOf(TestDatabase &db, int order)
{
    return db.scalar(QStringLiteral("select coalesce(string_agg(concat_ws('/', id_ii, id_ral, cnt::numeric(15,1)), ' '"
                                    " order by id_ii, id_ral), '') from mnf_app.app_spec_ship where id_app_doc=%1")
                         .arg(order))
        .toString();
}

} // namespace

class TestOrderWrites : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void typedNumbers_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("value"); // empty: not a number
        QTest::newRow("comma") << "12,5" << "12.5";
        QTest::newRow("point") << "12.5" << "12.5";
        QTest::newRow("whole, blanks around") << " 7 " << "7";
        QTest::newRow("trailing comma") << "12," << "12.";
        QTest::newRow("leading comma") << ",5" << ".5";
        QTest::newRow("empty") << "" << "";
        QTest::newRow("comma only") << "," << "";
        QTest::newRow("two commas") << "1,2,3" << "";
        QTest::newRow("quote") << "1'; drop table x" << "";
        QTest::newRow("minus") << "-3" << "";
    }
    void typedNumbers()
    {
        QFETCH(QString, typed);
        QFETCH(QString, value);
        const std::optional<QString> got = decimalValue(typed);
        QCOMPARE(got.value_or(QString()), value);
    }

    // The fixture's order holds the painted product in its paint (10 pieces).
    void addLineOncePerProductAndStoredColour_data()
    {
        QTest::addColumn<QString>("product"); // painted / plain
        QTest::addColumn<bool>("needsPaint");
        QTest::addColumn<QString>("chosen");  // paint / other / none
        QTest::addColumn<bool>("written");
        QTest::newRow("painted, same colour") << "painted" << true << "paint" << false;
        QTest::newRow("painted, another colour") << "painted" << true << "other" << true;
        QTest::newRow("plain, no colour chosen, already there") << "plain" << false << "none" << false;
        QTest::newRow("plain, colour shown in the list, already there") << "plain" << false << "other" << false;
    }
    void addLineOncePerProductAndStoredColour()
    {
        QFETCH(QString, product);
        QFETCH(bool, needsPaint);
        QFETCH(QString, chosen);
        QFETCH(bool, written);
        TestDatabase db;
        PlantFixture p(db);
        const qlonglong plain = addPlainProduct(db, p);
        const int other = int(addPaint(db, QStringLiteral("RAL 5015")));
        // the plain product is on the order already, stored without colour
        QCOMPARE(addOrderLine(db.connection(), line(p.order, plain, 0, p.material, QStringLiteral("3"))),
                 LineResult::Written);
        const QString linesBefore = linesOf(db, p.order);
        const QString countersBefore = countersOf(db, p.order);

        const qlonglong id = product == QLatin1String("painted") ? p.product : plain;
        const int chosenKey = chosen == QLatin1String("paint") ? int(p.paint) : chosen == QLatin1String("other") ? other : 0;
        const int colour = storedColour(needsPaint, chosenKey);
        const LineResult result =
            addOrderLine(db.connection(), line(p.order, id, colour, p.material, *decimalValue(QStringLiteral("2,5"))));
        QCOMPARE(result, written ? LineResult::Written : LineResult::Duplicate);
        if (!written) {
            QCOMPARE(linesOf(db, p.order), linesBefore);
            QCOMPARE(countersOf(db, p.order), countersBefore);
            return;
        }
        // the line as entered, and its counter for the same product, colour and quantity
        QCOMPARE(db.scalar(QStringLiteral("select concat_ws('/', cnt, id_ral, id_gds, price, cost_price, master_id, state,"
                                          " accept, done) from mnf_app.app_spec where id_app_doc=%1 and id_ii=%2 and"
                                          " id_ral=%3").arg(p.order).arg(id).arg(colour)).toString(),
                 QStringLiteral("2.5/%1/%2/1200.5000/830.0000/0/0/f/0.0000").arg(colour).arg(p.material));
        QCOMPARE(db.scalar(QStringLiteral("select concat_ws('/', cnt, shipped) from mnf_app.app_spec_ship where"
                                          " id_app_doc=%1 and id_ii=%2 and id_ral=%3").arg(p.order).arg(id).arg(colour))
                     .toString(),
                 QStringLiteral("2.5000/0.0000"));
        QCOMPARE(count(db, QStringLiteral("select count(*) from mnf_app.app_spec_ship where id_app_doc=%1").arg(p.order)),
                 count(db, QStringLiteral("select count(distinct (id_ii, id_ral)) from mnf_app.app_spec where id_app_doc=%1")
                               .arg(p.order)));
    }

    // A line and its counter are written together or not at all.
    void lineAndCounterTogetherOrNothing()
    {
        TestDatabase db;
        PlantFixture p(db);
        const qlonglong plain = addPlainProduct(db, p);
        // a stray counter without a line makes the counter insert fail after the line's insert
        db.exec(QStringLiteral("insert into mnf_app.app_spec_ship(id_ii, id_app_doc, id_ral, cnt) values(%1, %2, 0, 1)")
                    .arg(plain).arg(p.order));
        QVERIFY_THROWS_EXCEPTION(DbError, addOrderLine(db.connection(), line(p.order, plain, 0, p.material)));
        QCOMPARE(count(db, QStringLiteral("select count(*) from mnf_app.app_spec where id_ii=%1").arg(plain)), 0);
        QCOMPARE(db.connection().transactionDepth(), 0);

        // an order deleted meanwhile by someone else: a clear refusal, nothing written
        db.exec(QStringLiteral("delete from mnf_app.app_spec_ship where id_ii=%1").arg(plain));
        try {
            addOrderLine(db.connection(), line(p.order + 50, plain, 0, p.material));
            QFAIL("a line of a missing order was written");
        } catch (const DbError &e) {
            QVERIFY2(e.message().contains(QStringLiteral("не найдена")), qPrintable(e.message()));
        }
        QCOMPARE(count(db, QStringLiteral("select count(*) from mnf_app.app_spec where id_ii=%1").arg(plain)), 0);
    }

    // Two clients add the same product and colour to one order at the same moment.
    void twoClientsAddingTheSameLineGiveOneLine()
    {
        TestDatabase db;
        PlantFixture p(db);
        const qlonglong plain = addPlainProduct(db, p);
        Connection first;
        QVERIFY2(first.open(db.target(), QStringLiteral("sys"), QString()), qPrintable(first.lastError()));
        const NewOrderLine entered = line(p.order, plain, 0, p.material);

        // The first client is inside its action: the line is written, nothing committed yet.
        auto held = std::make_unique<Transaction>(first);
        QCOMPARE(addOrderLine(first, entered), LineResult::Written);

        // The second client, on its own connection in its own thread, does the same.
        std::atomic<int> second{-1};
        QString secondError;
        QThread *other = QThread::create([&] {
            Connection own;
            if (!own.open(db.target(), QStringLiteral("sys"), QString())) {
                secondError = own.lastError();
                return;
            }
            try {
                second = int(addOrderLine(own, entered));
            } catch (const DbError &e) {
                secondError = e.message();
            }
        });
        other->start();

        // It waits for the first client's lock on the order ...
        QElapsedTimer waited;
        waited.start();
        bool blocked = false;
        while (!blocked && waited.elapsed() < 10000) {
            blocked = db.scalar(QStringLiteral("select count(*) from pg_stat_activity where datname='%1' and"
                                               " wait_event_type='Lock'")
                                    .arg(db.name()))
                          .toInt() == 1;
            if (!blocked)
                QThread::msleep(20);
        }
        QVERIFY2(blocked, "the second client did not wait for the order");
        QCOMPARE(second.load(), -1);

        // ... and once the first has committed, finds its line and is refused.
        held->commit();
        held.reset();
        QVERIFY(other->wait(10000));
        delete other;
        QVERIFY2(secondError.isEmpty(), qPrintable(secondError));
        QCOMPARE(second.load(), int(LineResult::Duplicate));
        QCOMPARE(count(db, QStringLiteral("select count(*) from mnf_app.app_spec where id_app_doc=%1 and id_ii=%2")
                               .arg(p.order).arg(plain)), 1);
        QCOMPARE(count(db, QStringLiteral("select count(*) from mnf_app.app_spec_ship where id_app_doc=%1 and id_ii=%2")
                               .arg(p.order).arg(plain)), 1);
    }

    void deleteOrderUnlessALineHasMovedOn_data()
    {
        QTest::addColumn<int>("secondLineState");
        QTest::addColumn<bool>("deleted");
        QTest::newRow("all lines entered") << 0 << true;
        QTest::newRow("a line being provided") << 1 << false;
        QTest::newRow("a line in production") << 2 << false;
    }
    void deleteOrderUnlessALineHasMovedOn()
    {
        QFETCH(int, secondLineState);
        QFETCH(bool, deleted);
        TestDatabase db;
        PlantFixture p(db);
        const qlonglong plain = addPlainProduct(db, p);
        QCOMPARE(addOrderLine(db.connection(), line(p.order, plain, 0, p.material)), LineResult::Written);
        db.exec(QStringLiteral("update mnf_app.app_spec set state=%1 where id_ii=%2").arg(secondLineState).arg(plain));
        // another order stays whatever happens
        const int otherOrder = addOrder(db, p);
        QCOMPARE(addOrderLine(db.connection(), line(otherOrder, plain, 0, p.material)), LineResult::Written);

        QCOMPARE(acceptedLineCount(db.connection(), p.order), secondLineState == 0 ? 0 : 1);
        QCOMPARE(deleteOrder(db.connection(), p.order), deleted ? DeleteResult::Deleted : DeleteResult::Refused);
        QCOMPARE(count(db, QStringLiteral("select count(*) from mnf_app.app_doc where id=%1").arg(p.order)), deleted ? 0 : 1);
        QCOMPARE(count(db, QStringLiteral("select count(*) from mnf_app.app_spec where id_app_doc=%1").arg(p.order)),
                 deleted ? 0 : 2);
        QCOMPARE(count(db, QStringLiteral("select count(*) from mnf_app.app_spec_ship where id_app_doc=%1").arg(p.order)),
                 deleted ? 0 : 2);
        QCOMPARE(linesOf(db, otherOrder), QStringLiteral("%1/0/5.0").arg(plain));
        QCOMPARE(countersOf(db, otherOrder), QStringLiteral("%1/0/5.0").arg(plain));
    }

    // A product and colour whose line was split in two (part of it issued) goes as one group.
    void deleteLineGroupUnlessInWork_data()
    {
        QTest::addColumn<int>("splitState");
        QTest::addColumn<bool>("deleted");
        QTest::newRow("both parts entered") << 0 << true;
        QTest::newRow("one part in production") << 2 << false;
        QTest::newRow("one part done") << 3 << false;
    }
    void deleteLineGroupUnlessInWork()
    {
        QFETCH(int, splitState);
        QFETCH(bool, deleted);
        TestDatabase db;
        PlantFixture p(db);
        const qlonglong plain = addPlainProduct(db, p);
        QCOMPARE(addOrderLine(db.connection(), line(p.order, plain, 0, p.material)), LineResult::Written);
        db.exec(QStringLiteral("select mnf_app.ins_app_spec(%1, 4, %2, %3, %4, 1500, 830)")
                    .arg(p.product).arg(p.order).arg(p.paint).arg(p.material));
        db.exec(QStringLiteral("update mnf_app.app_spec set cnt=6 where id=%1").arg(p.line));
        db.exec(QStringLiteral("update mnf_app.app_spec set state=%1 where id<>%2 and id_ii=%3")
                    .arg(splitState).arg(p.line).arg(p.product));

        QCOMPARE(groupState(db.connection(), p.order, int(p.product), int(p.paint)), splitState);
        QCOMPARE(deleteLineGroup(db.connection(), p.order, int(p.product), int(p.paint)),
                 deleted ? DeleteResult::Deleted : DeleteResult::Refused);
        QCOMPARE(linesOf(db, p.order), deleted ? QStringLiteral("%1/0/5.0").arg(plain)
                                               : QStringLiteral("%1/%2/6.0 %1/%2/4.0 %3/0/5.0")
                                                     .arg(p.product).arg(p.paint).arg(plain));
        QCOMPARE(countersOf(db, p.order), deleted ? QStringLiteral("%1/0/5.0").arg(plain)
                                                  : QStringLiteral("%1/%2/10.0 %3/0/5.0")
                                                        .arg(p.product).arg(p.paint).arg(plain));
        QCOMPARE(groupState(db.connection(), p.order, int(p.product), int(p.paint)), deleted ? -1 : splitState);
    }
};

QTEST_GUILESS_MAIN(TestOrderWrites)
#include "test_order_writes.moc"
