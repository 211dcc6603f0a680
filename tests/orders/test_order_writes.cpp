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
#include <functional>
#include <memory>

using namespace orders;

namespace {

// A product that needs no paint, with a process on the fixture's material.
qlonglong addPlainProduct(TestDatabase &db, const PlantFixture &p, const QString &name = QStringLiteral("Рама Р-1"))
{
    // The name goes into the SQL text unescaped, and the new item's id comes back through
    // "returning id". The item is stored with ral false, the column that
    // addLineOncePerProductAndStoredColour's plain rows rely on.
    const qlonglong id = db.scalar(QStringLiteral("insert into cmn_inventory_items.inventory_items(marka, id_nom, massa,"
                                                  " id_type, width, thick, ral, id_msm, ral_cons, massa_kg, cost_price)"
                                                  " VALUES('%1', 0, 4, -1, 0, 0, false, 4, 0, 4, 250) returning id")
                                   .arg(name))
                             .toLongLong();
    // The process row ties the new item to the fixture's material, so a line for this product can
    // be written with p.material.
    db.exec(QStringLiteral("insert into mnf_proc_tech.proc_tech(s_caption, id_inventory_items, id_gds) VALUES('ТП', %1, %2)")
                .arg(id)
                .arg(p.material));
    return id;
}

// Adds a further inventory item and returns its id. The tests use it as a paint key that differs
// from the fixture's paint.
qlonglong addPaint(TestDatabase &db, const QString &name)
{
    return db.scalar(QStringLiteral("insert into cmn_inventory_items.inventory_items(marka, id_nom, massa, id_type, width,"
                                    " thick, ral, id_msm, ral_cons, massa_kg) VALUES('%1', 7, 0, 3, 0, 0, false, 1, 0, 1)"
                                    " returning id").arg(name))
        .toLongLong();
}

// Builds the line a screen would send. Product and material ids are narrowed to int. Price and
// cost price are fixed text, which the line check expects back as 1200.5000 and 830.0000. Quantity
// is "5" unless given.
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
    // A second order for the same customer and worker, with fixed dates. The new id is narrowed to
    // int to match NewOrderLine::orderId.
    return db.scalar(QStringLiteral("INSERT INTO mnf_app.app_doc(id_jur_person, id_person, d_mnf, d_out)"
                                    "VALUES(%1, %2, '01.04.2024', '09.04.2024') returning id").arg(p.customer).arg(p.worker))
        .toInt();
}

// Returns the single value of any one-value query as an int. It is also used to read a state
// column, not only counts.
int count(TestDatabase &db, const QString &sql)
{
    return db.scalar(sql).toInt();
}

// Lines and shipment counters of an order, "product/colour/cnt" sorted, for comparing.
QString linesOf(TestDatabase &db, int order)
{
    // Sorting by product, colour, then row id keeps two lines of one product and colour in the
    // order they were written. coalesce turns an order without lines into an empty string. For
    // example, product 42 with colour 0 and 5 pieces gives "42/0/5.0".
    return db.scalar(QStringLiteral("select coalesce(string_agg(concat_ws('/', id_ii, id_ral, cnt::numeric(15,1)), ' '"
                                    " order by id_ii, id_ral, id), '') from mnf_app.app_spec where id_app_doc=%1")
                         .arg(order))
        .toString();
}
QString countersOf(TestDatabase &db, int order)
{
    // Sorted by product and colour only. The tests expect one counter per pair, so no tie-breaker
    // is needed. An order without counters gives an empty string.
    return db.scalar(QStringLiteral("select coalesce(string_agg(concat_ws('/', id_ii, id_ral, cnt::numeric(15,1)), ' '"
                                    " order by id_ii, id_ral), '') from mnf_app.app_spec_ship where id_app_doc=%1")
                         .arg(order))
        .toString();
}

// A second client: `action` on its own connection, in its own thread, started at once.
class SecondClient
{
public:
    // The thread starts before the constructor returns. Any lock test must therefore be set up
    // before the SecondClient is made.
    SecondClient(TestDatabase &db, std::function<void(Connection &)> action)
        : m_db(db)
    {
        // The lambda captures this and owns the moved action. The action's own captures are
        // references to test locals, which outlive the thread because each SecondClient is
        // declared after them and its destructor waits.
        m_thread.reset(QThread::create([this, action = std::move(action)] {
            // A separate connection makes a separate server session. Only then can this client
            // block on locks held by the test's connections.
            Connection own;
            // The client logs in as "sys" with an empty password. If opening fails, the error is
            // kept and done stays false, so finish() reports false with the reason in error.
            if (!own.open(m_db.target(), QStringLiteral("sys"), QString())) {
                error = own.lastError();
                return;
            }
            // A DbError is caught and its message kept, and done is still set afterwards. Any
            // other exception is not caught here.
            try {
                action(own);
            } catch (const DbError &e) {
                error = e.message();
            }
            // Set only after the action has returned or thrown a DbError.
            done = true;
        }));
        // Starts the worker thread.
        m_thread->start();
    }
    // Waits without a time limit, so the thread never outlives the locals its action refers to.
    ~SecondClient() { m_thread->wait(); }

    // The client waits on a lock that another connection holds (for up to 10 s).
    bool waitsForALock()
    {
        // Polls through the test's own connection every 20 ms, about 500 times in 10 s. It counts
        // sessions of this database whose wait_event_type is 'Lock'.
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < 10000) {
            // It waits for exactly one waiting session. The result is !done, so a client that has
            // already finished does not count as waiting.
            if (m_db.scalar(QStringLiteral("select count(*) from pg_stat_activity where datname='%1' and"
                                           " wait_event_type='Lock'").arg(m_db.name())).toInt() == 1)
                return !done;
            QThread::msleep(20);
        }
        // Ten seconds without exactly one waiting session.
        return false;
    }
    // The action has returned (within 10 s).
    bool finish() { return m_thread->wait(10000) && done; }

    // Written by the worker thread and read by the test only after finish() or the destructor has
    // waited.
    QString error;
    // Atomic because waitsForALock and finish read it while the worker thread may be writing it.
    std::atomic<bool> done{false};

private:
    // Gives the worker the database target and gives the polling its own connection.
    TestDatabase &m_db;
    // Owns the QThread, which is created in the constructor and waited for in the destructor.
    std::unique_ptr<QThread> m_thread;
};

// Runs a statement on a connection of the test's own.
void run(Connection &connection, const QString &sql)
{
    // The statement runs on the given connection, so it belongs to whatever transaction that
    // connection has open. The FOR UPDATE locks in the race tests depend on this.
    Command command(&connection);
    command.exec(sql);
}

} // namespace

// Each slot builds its own TestDatabase and PlantFixture, so rows written by one test never reach
// another.
class TestOrderWrites : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Typed numbers are rounded once, half away from zero, to the four decimals stored.
    void typedNumbers_data()
    {
        QTest::addColumn<QString>("typed");
        // An empty expected value means decimalValue returns nothing.
        QTest::addColumn<QString>("value"); // empty: not a number
        QTest::addColumn<bool>("fits");     // fits the stored columns
        QTest::newRow("comma") << "12,5" << "12.5" << true;
        QTest::newRow("point") << "12.5" << "12.5" << true;
        // Blanks around the number are dropped before it is read.
        QTest::newRow("whole, blanks around") << " 7 " << "7" << true;
        QTest::newRow("trailing comma") << "12," << "12" << true;
        QTest::newRow("leading comma") << ",5" << "0.5" << true;
        QTest::newRow("zeros around") << "007,5000" << "7.5" << true;
        // The fifth decimal is 5, so 2.5555 rounds up to 2.5556.
        QTest::newRow("five decimals, up") << "2,55555" << "2.5556" << true;
        QTest::newRow("five decimals, down") << "2,55554" << "2.5555" << true;
        // 1199.99999 rounds to 1200.0000, and the trailing zeros and the point are dropped, giving
        // "1200".
        QTest::newRow("carried into the whole") << "1199,99999" << "1200" << true;
        QTest::newRow("carried into a new digit") << "9999,99995" << "10000" << true;
        // Still a number: 0.00001 rounds to 0, which is returned as "0" and not as nothing.
        QTest::newRow("below the last decimal") << "0,00001" << "0" << true;
        QTest::newRow("half the last decimal") << "0,00005" << "0.0001" << true;
        QTest::newRow("many decimals") << "3,14159265358979323846" << "3.1416" << true;
        QTest::newRow("largest stored") << "99999999999,9999" << "99999999999.9999" << true;
        // The value parses and rounds to 100000000000, but its twelve whole digits no longer fit
        // the stored columns.
        QTest::newRow("rounded past the largest") << "99999999999,99995" << "100000000000" << false;
        QTest::newRow("twelve digits") << "123456789012" << "123456789012" << false;
        // Input that is empty, has no digits, has more than one comma, contains other characters
        // or has a minus sign yields no value.
        QTest::newRow("empty") << "" << "" << false;
        QTest::newRow("comma only") << "," << "" << false;
        QTest::newRow("two commas") << "1,2,3" << "" << false;
        QTest::newRow("quote") << "1'; drop table x" << "" << false;
        QTest::newRow("minus") << "-3" << "" << false;
    }
    void typedNumbers()
    {
        QFETCH(QString, typed);
        QFETCH(QString, value);
        QFETCH(bool, fits);
        // value_or maps a missing value to the empty string that the data rows use for "not a
        // number".
        const std::optional<QString> got = decimalValue(typed);
        QCOMPARE(got.value_or(QString()), value);
        // fitsStoredColumns is checked only when a value came back.
        if (got)
            QCOMPARE(fitsStoredColumns(*got), fits);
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
        // Both plain rows expect a refusal as a duplicate of the colourless line written below,
        // whatever paint key is chosen.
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
        // A second paint key, so the "other" rows pick a colour that is not on the order.
        const int other = int(addPaint(db, QStringLiteral("RAL 5015")));
        // the plain product is on the order already, stored without colour
        QCOMPARE(addOrderLine(db.connection(), line(p.order, plain, 0, p.material, QStringLiteral("3"))),
                 LineResult::Written);
        // Snapshots taken before the tested call, to prove that a refusal changes neither lines
        // nor counters.
        const QString linesBefore = linesOf(db, p.order);
        const QString countersBefore = countersOf(db, p.order);

        const qlonglong id = product == QLatin1String("painted") ? p.product : plain;
        // "paint" maps to the fixture's paint, "other" to the new paint, and "none" to 0.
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
        // The new counter carries the line's quantity, 2.5000, and nothing shipped yet.
        QCOMPARE(db.scalar(QStringLiteral("select concat_ws('/', cnt, shipped) from mnf_app.app_spec_ship where"
                                          " id_app_doc=%1 and id_ii=%2 and id_ral=%3").arg(p.order).arg(id).arg(colour))
                     .toString(),
                 QStringLiteral("2.5000/0.0000"));
        // Every distinct product and colour of the order has exactly one counter. For the "another
        // colour" row that means three counters: the fixture's line, the plain line and the new
        // one.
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
        // The failure surfaces as a DbError from addOrderLine and not as a LineResult.
        QVERIFY_THROWS_EXCEPTION(DbError, addOrderLine(db.connection(), line(p.order, plain, 0, p.material)));
        // The line inserted before the failing counter is gone too.
        QCOMPARE(count(db, QStringLiteral("select count(*) from mnf_app.app_spec where id_ii=%1").arg(plain)), 0);
        // After the throw the connection is left outside any transaction, so the next call on it
        // starts fresh.
        QCOMPARE(db.connection().transactionDepth(), 0);

        // an order deleted meanwhile by someone else: a clear refusal, nothing written
        db.exec(QStringLiteral("delete from mnf_app.app_spec_ship where id_ii=%1").arg(plain));
        try {
            // p.order + 50 is used as an order id that the fresh database does not hold.
            addOrderLine(db.connection(), line(p.order + 50, plain, 0, p.material));
            QFAIL("a line of a missing order was written");
        } catch (const DbError &e) {
            // The message must say that the order was not found. It is printed when it does not.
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
        // The line is written inside the held transaction. The order stays locked by the first
        // connection until the commit.
        QCOMPARE(addOrderLine(first, entered), LineResult::Written);

        // The second does the same, waits for the first's lock on the order ...
        std::atomic<int> second{-1};
        // second starts at -1, so a client that never stored a result cannot pass as Duplicate.
        SecondClient other(db, [&](Connection &own) { second = int(addOrderLine(own, entered)); });
        // This proves the second client is blocked on the first before the commit lets it go on.
        QVERIFY2(other.waitsForALock(), "the second client did not wait for the order");

        // ... and once the first has committed, finds its line and is refused.
        held->commit();
        QVERIFY2(other.finish(), qPrintable(other.error));
        QCOMPARE(second.load(), int(LineResult::Duplicate));
        // Exactly one line and one counter, although both clients called addOrderLine with the
        // same entry.
        QCOMPARE(count(db, QStringLiteral("select count(*) from mnf_app.app_spec where id_app_doc=%1 and id_ii=%2")
                               .arg(p.order).arg(plain)), 1);
        QCOMPARE(count(db, QStringLiteral("select count(*) from mnf_app.app_spec_ship where id_app_doc=%1 and id_ii=%2")
                               .arg(p.order).arg(plain)), 1);
    }

    // A line is added only to an order still being entered: one shipped before, or while the
    // line is being written (the shipment holds the order), refuses it and nothing is written.
    void noLineForAShippedOrder_data()
    {
        QTest::addColumn<bool>("meanwhile");
        QTest::newRow("shipped before") << false;
        QTest::newRow("shipped while the line is written") << true;
    }
    void noLineForAShippedOrder()
    {
        QFETCH(bool, meanwhile);
        TestDatabase db;
        PlantFixture p(db);
        const qlonglong plain = addPlainProduct(db, p);
        const QString linesBefore = linesOf(db, p.order);
        const QString countersBefore = countersOf(db, p.order);
        // The fresh order takes lines before any shipment.
        QVERIFY(takesLines(db.connection(), p.order));
        const NewOrderLine entered = line(p.order, plain, 0, p.material);

        // Stays -1 if addOrderLine never returns a result.
        std::atomic<int> result{-1};
        if (!meanwhile) {
            // The order is marked shipped and committed before the line is tried.
            db.exec(QStringLiteral("update mnf_app.app_doc set state=1 where id=%1").arg(p.order));
            QVERIFY(!takesLines(db.connection(), p.order));
            result = int(addOrderLine(db.connection(), entered));
        } else {
            Connection shipping;
            QVERIFY2(shipping.open(db.target(), QStringLiteral("sys"), QString()), qPrintable(shipping.lastError()));
            // The shipment's transaction stays open until the commit below, holding the order's
            // row lock.
            Transaction shipment(shipping);
            // The order row is locked before its state changes, so a line writer that takes the
            // order reaches this lock and waits.
            run(shipping, QStringLiteral("SELECT id FROM mnf_app.app_doc WHERE id=%1 FOR UPDATE").arg(p.order));
            run(shipping, QStringLiteral("update mnf_app.app_doc set state=1 where id=%1").arg(p.order));
            // The line writer runs on its own connection, because this thread's connections are
            // held or needed for polling.
            SecondClient sales(db, [&](Connection &own) { result = int(addOrderLine(own, entered)); });
            QVERIFY2(sales.waitsForALock(), "the line writer did not wait for the shipment");
            // After the commit the waiting writer sees state 1 and refuses the line.
            shipment.commit();
            QVERIFY2(sales.finish(), qPrintable(sales.error));
        }
        // Both paths end with the same refusal and leave lines and counters unchanged.
        QCOMPARE(result.load(), int(LineResult::OrderShipped));
        QCOMPARE(linesOf(db, p.order), linesBefore);
        QCOMPARE(countersOf(db, p.order), countersBefore);
        // The refusal message names the order as shipped.
        QVERIFY(orderShippedMessage(p.order).contains(QStringLiteral("отгружена")));
    }

    void deleteOrderUnlessALineHasMovedOn_data()
    {
        // The state given to the plain line. 0 is entered; the other rows mark a line that has
        // moved on.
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
        // The plain line is the second line of the fixture's order, next to the painted one.
        QCOMPARE(addOrderLine(db.connection(), line(p.order, plain, 0, p.material)), LineResult::Written);
        // This runs before the other order gets its plain line, so only this order's line changes
        // state.
        db.exec(QStringLiteral("update mnf_app.app_spec set state=%1 where id_ii=%2").arg(secondLineState).arg(plain));
        // another order stays whatever happens
        const int otherOrder = addOrder(db, p);
        QCOMPARE(addOrderLine(db.connection(), line(otherOrder, plain, 0, p.material)), LineResult::Written);

        // States 1 and 2 both count as an accepted line, while state 0 counts as none.
        QCOMPARE(acceptedLineCount(db.connection(), p.order), secondLineState == 0 ? 0 : 1);
        QCOMPARE(deleteOrder(db.connection(), p.order), deleted ? DeleteResult::Deleted : DeleteResult::Refused);
        QCOMPARE(count(db, QStringLiteral("select count(*) from mnf_app.app_doc where id=%1").arg(p.order)), deleted ? 0 : 1);
        // A refusal keeps both lines and both counters of the order.
        QCOMPARE(count(db, QStringLiteral("select count(*) from mnf_app.app_spec where id_app_doc=%1").arg(p.order)),
                 deleted ? 0 : 2);
        QCOMPARE(count(db, QStringLiteral("select count(*) from mnf_app.app_spec_ship where id_app_doc=%1").arg(p.order)),
                 deleted ? 0 : 2);
        // The other order keeps its line and counter, 5 pieces without colour, in every row.
        QCOMPARE(linesOf(db, otherOrder), QStringLiteral("%1/0/5.0").arg(plain));
        QCOMPARE(countersOf(db, otherOrder), QStringLiteral("%1/0/5.0").arg(plain));
    }

    // A product and colour whose line was split in two (part of it issued) goes as one group.
    void deleteLineGroupUnlessInWork_data()
    {
        // The state given to the second part of the painted group only. The fixture's line stays
        // 0.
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
        // The server function adds a second line for the fixture's painted product and paint, with
        // 4 pieces at price 1500.
        db.exec(QStringLiteral("select mnf_app.ins_app_spec(%1, 4, %2, %3, %4, 1500, 830)")
                    .arg(p.product).arg(p.order).arg(p.paint).arg(p.material));
        // The fixture's line becomes 6 pieces, so the two parts hold 6 + 4, while the pair's
        // counter is expected at 10.0.
        db.exec(QStringLiteral("update mnf_app.app_spec set cnt=6 where id=%1").arg(p.line));
        // The state goes to the new part only: the fixture's line is excluded by id.
        db.exec(QStringLiteral("update mnf_app.app_spec set state=%1 where id<>%2 and id_ii=%3")
                    .arg(splitState).arg(p.line).arg(p.product));

        // The group reports the split part's state because the other part stays at 0.
        QCOMPARE(groupState(db.connection(), p.order, int(p.product), int(p.paint)), splitState);
        QCOMPARE(deleteLineGroup(db.connection(), p.order, int(p.product), int(p.paint)),
                 deleted ? DeleteResult::Deleted : DeleteResult::Refused);
        // The fixture's line sorts before the new part because of its lower id, which gives "6.0
        // 4.0". The plain line follows with its own product id.
        QCOMPARE(linesOf(db, p.order), deleted ? QStringLiteral("%1/0/5.0").arg(plain)
                                               : QStringLiteral("%1/%2/6.0 %1/%2/4.0 %3/0/5.0")
                                                     .arg(p.product).arg(p.paint).arg(plain));
        QCOMPARE(countersOf(db, p.order), deleted ? QStringLiteral("%1/0/5.0").arg(plain)
                                                  : QStringLiteral("%1/%2/10.0 %3/0/5.0")
                                                        .arg(p.product).arg(p.paint).arg(plain));
        // -1 once the group has no lines left.
        QCOMPARE(groupState(db.connection(), p.order, int(p.product), int(p.paint)), deleted ? -1 : splitState);
    }

    // A delete and a client taking a line of the order into work at the same moment. The other
    // client holds the order (as reservation and issue do) or only the line it changes; the
    // delete waits for it and decides on the line as that client left it.
    void deleteRacingALineTakenIntoWork_data()
    {
        QTest::addColumn<bool>("wholeOrder");  // deleteOrder, else the line's group
        // When false, only the line's row is locked by the planner.
        QTest::addColumn<bool>("orderLocked"); // the other client holds the order, else only the line
        QTest::addColumn<bool>("committed");   // the other client commits, else rolls back
        QTest::addColumn<bool>("deleted");
        QTest::newRow("order; order held; taken") << true << true << true << false;
        // Every rollback row holds the order. The line-only case is tried with a commit only.
        QTest::newRow("order; order held; given up") << true << true << false << true;
        QTest::newRow("order; line held; taken") << true << false << true << false;
        QTest::newRow("group; order held; taken") << false << true << true << false;
        QTest::newRow("group; order held; given up") << false << true << false << true;
        QTest::newRow("group; line held; taken") << false << false << true << false;
    }
    void deleteRacingALineTakenIntoWork()
    {
        QFETCH(bool, wholeOrder);
        QFETCH(bool, orderLocked);
        QFETCH(bool, committed);
        QFETCH(bool, deleted);
        TestDatabase db;
        PlantFixture p(db);
        const qlonglong plain = addPlainProduct(db, p);
        QCOMPARE(addOrderLine(db.connection(), line(p.order, plain, 0, p.material)), LineResult::Written);
        // Snapshots kept to prove that a refused delete leaves lines and counters as they were.
        const QString linesBefore = linesOf(db, p.order);
        const QString countersBefore = countersOf(db, p.order);

        // The planner takes the painted line into work, not committed yet.
        Connection planner;
        QVERIFY2(planner.open(db.target(), QStringLiteral("sys"), QString()), qPrintable(planner.lastError()));
        // Held open until the commit or rollback below, so its locks stay in place while the
        // delete runs.
        auto taking = std::make_unique<Transaction>(planner);
        // Locks the order row first, as reservation and issue do. Without this, only the line
        // update below holds a lock.
        if (orderLocked)
            run(planner, QStringLiteral("SELECT id FROM mnf_app.app_doc WHERE id=%1 FOR UPDATE").arg(p.order));
        // The planner moves the fixture's painted line to state 1 inside its open transaction.
        run(planner, QStringLiteral("update mnf_app.app_spec set state=1, accept=true where id=%1").arg(p.line));

        std::atomic<int> result{-1};
        // The delete runs on its own connection and has to wait on whichever row the planner
        // locked.
        SecondClient sales(db, [&](Connection &own) {
            result = int(wholeOrder ? deleteOrder(own, p.order)
                                    : deleteLineGroup(own, p.order, int(p.product), int(p.paint)));
        });
        // The delete has reached the planner's lock before the planner decides.
        QVERIFY2(sales.waitsForALock(), "the delete did not wait for the planner");
        // A commit leaves the line at state 1, so the delete is refused. A rollback puts it back
        // to 0, so the delete goes through.
        if (committed)
            taking->commit();
        else
            taking->rollback();
        QVERIFY2(sales.finish(), qPrintable(sales.error));

        QCOMPARE(result.load(), int(deleted ? DeleteResult::Deleted : DeleteResult::Refused));
        if (!deleted) {
            QCOMPARE(linesOf(db, p.order), linesBefore);
            QCOMPARE(countersOf(db, p.order), countersBefore);
            // count returns the line's state here, which must be the committed 1.
            QCOMPARE(count(db, QStringLiteral("select state from mnf_app.app_spec where id=%1").arg(p.line)), 1);
        } else if (wholeOrder) {
            QCOMPARE(count(db, QStringLiteral("select count(*) from mnf_app.app_doc where id=%1").arg(p.order)), 0);
            // Deleting the order also removes all its lines.
            QCOMPARE(linesOf(db, p.order), QString());
        } else {
            // Deleting the group leaves only the plain line and its counter.
            QCOMPARE(linesOf(db, p.order), QStringLiteral("%1/0/5.0").arg(plain));
            QCOMPARE(countersOf(db, p.order), QStringLiteral("%1/0/5.0").arg(plain));
        }
    }
};

// Runs the tests with a QCoreApplication and no GUI.
QTEST_GUILESS_MAIN(TestOrderWrites)
#include "test_order_writes.moc"
