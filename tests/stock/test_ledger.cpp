// The stock ledger on a real server: each change against enough, exact and short balances and
// missing rows, colour rows kept apart, averages to the last digit, the movement log adding up
// to every balance, and real connections racing for the last free stock.

#include "connection.h"
#include "consistencycheck.h"
#include "dberror.h"
#include "ledger.h"
#include "testdb.h"
#include "transaction.h"

#include <QtTest>

#include <atomic>
#include <functional>
#include <thread>
#include <vector>

using stock::Decimal;
using stock::Ledger;
using stock::Place;

namespace {

const QString kShort = QStringLiteral("Недостаточно ТМЦ!");

// Warehouses and items of their own; balance rows are put in by hand as the starting state.
struct Stores
{
    qlonglong raw = 0, blanks = 0, fg = 0;
    qlonglong material = 0, paintA = 0, paintB = 0, product = 0;

    explicit Stores(TestDatabase &db)
    {
        auto id = [&db](const QString &sql) { return db.scalar(sql).toLongLong(); };
        auto store = [&](const char *caption, int type) {
            return id(QStringLiteral("insert into cmn_department.department(s_caption, s_description, id_parent, type, s_type)"
                                     " values('%1', '', 0, %2, '') returning id")
                          .arg(QString::fromUtf8(caption))
                          .arg(type));
        };
        auto item = [&](const char *marka) {
            return id(QStringLiteral("insert into cmn_inventory_items.inventory_items(marka, id_nom, massa, id_type, width,"
                                     " thick, ral, id_msm, ral_cons, massa_kg) values('%1', 0, 0, 0, 0, 0, false, 1, 0, 1)"
                                     " returning id")
                          .arg(QString::fromUtf8(marka)));
        };
        raw = store("Склад сырья", 2);
        blanks = store("Склад заготовок", 1);
        fg = store("Склад ГП", 0);
        material = item("Лист 2 мм");
        paintA = item("RAL 7035");
        paintB = item("RAL 9005");
        product = item("Шкаф ШМ-1");
    }
};

// A balance row as the starting state (inserted, so the log holds its count).
qlonglong putRow(TestDatabase &db, qlonglong warehouse, qlonglong item, const QString &count, const QString &reserve,
                 qlonglong colour = 0, const QString &price = QStringLiteral("0"))
{
    return db.scalar(QStringLiteral("insert into stk_stocks.stock(id_stock, id_ii, id_ral, count, reserve, price)"
                                    " values(%1, %2, %3, %4, %5, %6) returning id")
                         .arg(warehouse)
                         .arg(item)
                         .arg(colour)
                         .arg(count, reserve, price))
        .toLongLong();
}

// "count/reserve" of a row, in the server's own digits without trailing zeros.
QString figures(TestDatabase &db, qlonglong row)
{
    return db.scalar(QStringLiteral("select trim_scale(count)::text || '/' || trim_scale(reserve)::text"
                                    " from stk_stocks.stock where id = %1")
                         .arg(row))
        .toString();
}

qlonglong moves(TestDatabase &db)
{
    return db.scalar(QStringLiteral("select count(*) from stk_stocks.stk_move")).toLongLong();
}

// Runs one ledger call in a transaction of its own; returns the refusal's text (empty when done).
QString inTransaction(Connection &connection, const std::function<void(Ledger &)> &change)
{
    try {
        Transaction transaction(connection);
        Ledger ledger(connection);
        change(ledger);
        transaction.commit();
        return QString();
    } catch (const DbError &e) {
        return e.message();
    }
}

void expectConsistent(TestDatabase &db)
{
    ConsistencyCheck check(db.connection());
    const auto violations = check.run();
    QStringList broken;
    for (const auto &v : violations)
        broken << v.rule + QStringLiteral(": ") + v.examples.join(QStringLiteral("; "));
    QVERIFY2(violations.isEmpty(), qPrintable(broken.join(QLatin1Char('\n'))));
}

} // namespace

class TestLedger : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // One row: reserve, release, write off and give back against enough, exact and short
    // balances, a missing row and quantities that are no positive number. A refused change
    // leaves the row and the log as they were.
    void oneRow_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("start");     // count/reserve, empty: no row
        QTest::addColumn<QString>("quantity");
        QTest::addColumn<QString>("after");     // count/reserve, empty: refused
        QTest::addColumn<QString>("refusal");

        const QString notPositive = QString::fromUtf8(stock::kNotPositive);
        QTest::newRow("reserve enough") << "reserve" << "10/2" << "5" << "10/7" << "";
        QTest::newRow("reserve exactly the free balance") << "reserve" << "10/2" << "8" << "10/10" << "";
        QTest::newRow("reserve a hair too much") << "reserve" << "10/2" << "8,0001" << "" << kShort;
        QTest::newRow("reserve where free is already negative") << "reserve" << "0/3" << "1" << "" << kShort;
        QTest::newRow("reserve without a row") << "reserve" << "" << "1" << "" << kShort;
        QTest::newRow("reserve tiny digits no double keeps")
            << "reserve" << "1/0" << "0.000000000000000001" << "1/0.000000000000000001" << "";
        QTest::newRow("reserve zero") << "reserve" << "10/0" << "0" << "" << notPositive;
        QTest::newRow("reserve negative") << "reserve" << "10/0" << "-1" << "" << notPositive;
        QTest::newRow("reserve not a number") << "reserve" << "10/0" << "1;0" << "" << QStringLiteral("Неверное число: «1;0».");
        QTest::newRow("release part") << "release" << "10/5" << "2,5" << "10/2.5" << "";
        QTest::newRow("release all") << "release" << "10/5" << "5" << "10/0" << "";
        QTest::newRow("release more than reserved") << "release" << "10/5" << "6" << "" << kShort;
        QTest::newRow("release without a row") << "release" << "" << "1" << "" << kShort;
        QTest::newRow("write off reserved") << "writeOff" << "10/5" << "5" << "5/0" << "";
        QTest::newRow("write off more than reserved") << "writeOff" << "10/4" << "5" << "" << kShort;
        QTest::newRow("write off more than on hand") << "writeOff" << "3/5" << "4" << "" << kShort;
        QTest::newRow("write off everything") << "writeOff" << "4/4" << "4" << "0/0" << "";
        QTest::newRow("write off without a row") << "writeOff" << "" << "1" << "" << kShort;
        QTest::newRow("give back") << "giveBack" << "5/0" << "2,5" << "7.5/2.5" << "";
        QTest::newRow("give back without a row") << "giveBack" << "" << "1" << "" << kShort;
    }
    void oneRow()
    {
        QFETCH(QString, change);
        QFETCH(QString, start);
        QFETCH(QString, quantity);
        QFETCH(QString, after);
        QFETCH(QString, refusal);

        TestDatabase db;
        Stores s(db);
        qlonglong row = 0;
        if (!start.isEmpty()) {
            const QStringList f = start.split(QLatin1Char('/'));
            row = putRow(db, s.raw, s.material, f[0], f[1]);
        }
        // Another row of the same item elsewhere must never be touched.
        const qlonglong other = putRow(db, s.blanks, s.material, QStringLiteral("100"), QStringLiteral("0"));
        const qlonglong logBefore = moves(db);

        const Place place = Place::at(s.raw, s.material);
        const Decimal q = Decimal::fromText(quantity);
        const QString message = inTransaction(db.connection(), [&](Ledger &l) {
            if (change == QLatin1String("reserve"))
                l.reserve(place, q, kShort);
            else if (change == QLatin1String("release"))
                l.release(place, q, kShort);
            else if (change == QLatin1String("writeOff"))
                l.writeOff(place, q, kShort);
            else
                l.giveBack(place, q, kShort);
        });

        QCOMPARE(message, refusal);
        if (row)
            QCOMPARE(figures(db, row), after.isEmpty() ? QString(start).replace(QLatin1Char(','), QLatin1Char('.')) : after);
        QCOMPARE(figures(db, other), QStringLiteral("100/0"));
        const bool countChanged = !after.isEmpty() && after.section(QLatin1Char('/'), 0, 0) != start.section(QLatin1Char('/'), 0, 0);
        QCOMPARE(moves(db) - logBefore, countChanged ? 1 : 0);
        expectConsistent(db);
    }

    // A row given by its id is the same row as by warehouse, item and colour.
    void placeByRowId()
    {
        TestDatabase db;
        Stores s(db);
        const qlonglong row = putRow(db, s.raw, s.material, "10", "0");
        QCOMPARE(inTransaction(db.connection(), [&](Ledger &l) { l.reserve(Place::ofRow(row), Decimal::fromText("4"), kShort); }),
                 QString());
        QCOMPARE(figures(db, row), QStringLiteral("10/4"));
        QCOMPARE(inTransaction(db.connection(), [&](Ledger &l) { l.reserve(Place::ofRow(row + 1000), Decimal::fromText("1"), kShort); }),
                 kShort);
    }

    // Two colours of one product in one warehouse are two balances.
    void coloursKeptApart()
    {
        TestDatabase db;
        Stores s(db);
        const qlonglong grey = putRow(db, s.fg, s.product, "5", "0", s.paintA);
        const qlonglong black = putRow(db, s.fg, s.product, "5", "0", s.paintB);
        QCOMPARE(inTransaction(db.connection(), [&](Ledger &l) {
                     l.reserve(Place::at(s.fg, s.product, s.paintA), Decimal::fromText("5"), kShort);
                 }),
                 QString());
        // The grey row is used up; the black one is not offered in its place.
        QCOMPARE(inTransaction(db.connection(), [&](Ledger &l) {
                     l.reserve(Place::at(s.fg, s.product, s.paintA), Decimal::fromText("1"), kShort);
                 }),
                 kShort);
        QCOMPARE(inTransaction(db.connection(), [&](Ledger &l) {
                     l.writeOff(Place::at(s.fg, s.product, s.paintA), Decimal::fromText("5"), kShort);
                 }),
                 QString());
        // Colour 0 is a row of its own too: the product without paint has none here.
        QCOMPARE(inTransaction(db.connection(), [&](Ledger &l) {
                     l.reserve(Place::at(s.fg, s.product), Decimal::fromText("1"), kShort);
                 }),
                 kShort);
        QCOMPARE(figures(db, grey), QStringLiteral("0/0"));
        QCOMPARE(figures(db, black), QStringLiteral("5/0"));
        expectConsistent(db);
    }

    // The order board's way: a need spread over the item's rows in id order, each taking at
    // most its free balance; all or nothing.
    void reserveAcross_data()
    {
        QTest::addColumn<QStringList>("rows");      // count/reserve per row, in id order
        QTest::addColumn<QString>("quantity");
        QTest::addColumn<QStringList>("after");     // reserve per row; empty: refused

        QTest::newRow("first row enough") << QStringList{"10/0", "10/0"} << "4" << QStringList{"4", "0"};
        QTest::newRow("spills into the second") << QStringList{"5/0", "3/0", "10/0"} << "7" << QStringList{"5", "2", "0"};
        QTest::newRow("every row exactly") << QStringList{"5/0", "3/0", "10/0"} << "18" << QStringList{"5", "3", "10"};
        QTest::newRow("one more than all") << QStringList{"5/0", "3/0", "10/0"} << "19" << QStringList{};
        QTest::newRow("row already over-reserved is skipped") << QStringList{"0/2", "5/0"} << "5" << QStringList{"2", "5"};
        QTest::newRow("partly reserved rows") << QStringList{"6/4", "6/1"} << "6,5" << QStringList{"6", "5.5"};
        QTest::newRow("no rows") << QStringList{} << "1" << QStringList{};
    }
    void reserveAcross()
    {
        QFETCH(QStringList, rows);
        QFETCH(QString, quantity);
        QFETCH(QStringList, after);

        TestDatabase db;
        Stores s(db);
        const qlonglong stores[] = {s.raw, s.blanks, s.fg};
        QList<qlonglong> ids;
        for (int i = 0; i < rows.size(); ++i) {
            const QStringList f = rows[i].split(QLatin1Char('/'));
            ids << putRow(db, stores[i], s.material, f[0], f[1]);
        }
        // The same item in another colour is not part of the material's stock.
        const qlonglong painted = putRow(db, s.raw, s.material, "100", "0", s.paintA);

        QList<stock::Portion> taken;
        const QString message = inTransaction(db.connection(), [&](Ledger &l) {
            taken = l.reserveAcross(s.material, 0, Decimal::fromText(quantity), kShort);
        });
        QCOMPARE(message, after.isEmpty() ? kShort : QString());
        for (int i = 0; i < ids.size(); ++i) {
            const QString reserve = figures(db, ids[i]).section(QLatin1Char('/'), 1);
            QCOMPARE(reserve, after.isEmpty() ? rows[i].section(QLatin1Char('/'), 1) : after[i]);
        }
        QCOMPARE(figures(db, painted), QStringLiteral("100/0"));
        if (!after.isEmpty()) {
            QString sum = QStringLiteral("0");
            double total = 0;
            for (const stock::Portion &p : taken)
                total += p.quantity.toDouble();
            QCOMPARE(total, Decimal::fromText(quantity).toDouble());
        }
    }

    // Receiving bought material averages the price over every row of the item, exactly.
    void receiveMaterial()
    {
        TestDatabase db;
        Stores s(db);
        const qlonglong raw = putRow(db, s.raw, s.material, "10", "4", 0, "100");
        const qlonglong blanks = putRow(db, s.blanks, s.material, "30", "0", 0, "100");
        Decimal average;
        QCOMPARE(inTransaction(db.connection(), [&](Ledger &l) {
                     average = l.receiveMaterial(Place::at(s.raw, s.material), Decimal::fromText("20"), Decimal::fromText("130"));
                 }),
                 QString());
        // (10*100 + 30*100 + 20*130) / 60 = 110
        QCOMPARE(average.text(), QStringLiteral("110"));
        QCOMPARE(figures(db, raw), QStringLiteral("30/4"));
        QCOMPARE(db.scalar(QStringLiteral("select string_agg(trim_scale(price)::text, ',' order by id) from stk_stocks.stock"
                                          " where id_ii = %1").arg(s.material)).toString(),
                 QStringLiteral("110,110"));
        Q_UNUSED(blanks);

        // Into a warehouse without a row: the row is made; 6600 / 70 = 94.285714… → 94.2857.
        QCOMPARE(inTransaction(db.connection(), [&](Ledger &l) {
                     average = l.receiveMaterial(Place::at(s.fg, s.material), Decimal::fromText("10"), Decimal::fromText("0"));
                 }),
                 QString());
        QCOMPARE(average.text(), QStringLiteral("94.2857"));
        QCOMPARE(db.scalar(QStringLiteral("select count(*) from stk_stocks.stock where id_ii = %1 and price = 94.2857").arg(s.material))
                     .toInt(),
                 3);

        // A quantity with more digits than a double holds arrives whole.
        QCOMPARE(inTransaction(db.connection(), [&](Ledger &l) {
                     l.receiveMaterial(Place::at(s.raw, s.paintB), Decimal::fromText("123456789012,3456789"),
                                       Decimal::fromText("1"));
                 }),
                 QString());
        QCOMPARE(db.scalar(QStringLiteral("select trim_scale(count)::text from stk_stocks.stock where id_ii = %1").arg(s.paintB))
                     .toString(),
                 QStringLiteral("123456789012.3456789"));
        // No quantity, no receipt.
        QCOMPARE(inTransaction(db.connection(), [&](Ledger &l) {
                     l.receiveMaterial(Place::at(s.raw, s.material), Decimal::fromText("0"), Decimal::fromText("1"));
                 }),
                 QString::fromUtf8(stock::kNotPositive));
        expectConsistent(db);
    }

    // Finished goods average per item and colour, with the labour and material parts.
    void receiveFinished()
    {
        TestDatabase db;
        Stores s(db);
        const qlonglong grey = db.scalar(QStringLiteral("insert into stk_stocks.stock(id_stock, id_ii, id_ral, count, reserve,"
                                                        " price, job_price, gds_price) values(%1, %2, %3, 4, 1, 50, 20, 30)"
                                                        " returning id")
                                             .arg(s.fg).arg(s.product).arg(s.paintA))
                                   .toLongLong();
        const qlonglong black = putRow(db, s.fg, s.product, "10", "0", s.paintB, "999");
        stock::FinishedCosts costs;
        // 6 more grey at a whole cost of 360 (labour 120, material 240):
        // price (4*50 + 360)/10 = 56, labour (4*20 + 120)/10 = 20, material (4*30 + 240)/10 = 36.
        QCOMPARE(inTransaction(db.connection(), [&](Ledger &l) {
                     costs = l.receiveFinished(Place::at(s.blanks, s.product, s.paintA), Decimal::fromText("6"),
                                               Decimal::fromText("360"), Decimal::fromText("120"), Decimal::fromText("240"));
                 }),
                 QString());
        QCOMPARE(costs.price.text(), QStringLiteral("56"));
        QCOMPARE(costs.labour.text(), QStringLiteral("20"));
        QCOMPARE(costs.material.text(), QStringLiteral("36"));
        QCOMPARE(figures(db, grey), QStringLiteral("4/1"));
        QCOMPARE(db.scalar(QStringLiteral("select trim_scale(count)::text || ' ' || trim_scale(price)::text || ' '"
                                          " || trim_scale(job_price)::text || ' ' || trim_scale(gds_price)::text"
                                          " from stk_stocks.stock where id_stock = %1 and id_ii = %2 and id_ral = %3")
                               .arg(s.blanks).arg(s.product).arg(s.paintA))
                     .toString(),
                 QStringLiteral("6 56 20 36"));
        QCOMPARE(db.scalar(QStringLiteral("select trim_scale(price)::text from stk_stocks.stock where id = %1").arg(grey)).toString(),
                 QStringLiteral("56"));
        // The other colour keeps its own cost.
        QCOMPARE(db.scalar(QStringLiteral("select trim_scale(price)::text from stk_stocks.stock where id = %1").arg(black)).toString(),
                 QStringLiteral("999"));
        // Thirds round to four places: (1*1 + 1)/3 = 0.6667.
        QCOMPARE(inTransaction(db.connection(), [&](Ledger &l) {
                     costs = l.receiveFinished(Place::at(s.fg, s.material, s.paintB), Decimal::fromText("3"),
                                               Decimal::fromText("2"), Decimal::fromText("1"), Decimal::fromText("1"));
                 }),
                 QString());
        QCOMPARE(costs.price.text(), QStringLiteral("0.6667"));
        QCOMPARE(costs.labour.text(), QStringLiteral("0.3333"));
        expectConsistent(db);
    }

    // Moving: the source's count goes down (its reserve stays), the target row of the same
    // item and colour goes up or is made with the source's prices.
    void move()
    {
        TestDatabase db;
        Stores s(db);
        const QString refusal = QStringLiteral("Недостаточно ресурсов для передачи!");
        const qlonglong source = db.scalar(QStringLiteral("insert into stk_stocks.stock(id_stock, id_ii, id_ral, count, reserve,"
                                                          " price, gds_price, job_price, ral_price)"
                                                          " values(%1, %2, %3, 10, 4, 70, 40, 25, 5) returning id")
                                               .arg(s.fg).arg(s.product).arg(s.paintA))
                                     .toLongLong();
        // The target warehouse holds the product in another colour only.
        const qlonglong otherColour = putRow(db, s.blanks, s.product, "3", "0", s.paintB, "1");
        qlonglong target = 0;
        QCOMPARE(inTransaction(db.connection(), [&](Ledger &l) { target = l.move(source, s.blanks, Decimal::fromText("7"), refusal); }),
                 refusal);
        QCOMPARE(inTransaction(db.connection(), [&](Ledger &l) { target = l.move(source, s.blanks, Decimal::fromText("6"), refusal); }),
                 QString());
        QVERIFY(target != otherColour);
        QCOMPARE(figures(db, source), QStringLiteral("4/4"));
        QCOMPARE(figures(db, otherColour), QStringLiteral("3/0"));
        QCOMPARE(db.scalar(QStringLiteral("select format('%s %s %s/%s %s %s %s %s', id_stock, id_ral, trim_scale(count),"
                                          " trim_scale(reserve), trim_scale(price), trim_scale(gds_price), trim_scale(job_price),"
                                          " trim_scale(ral_price)) from stk_stocks.stock where id = %1").arg(target))
                     .toString(),
                 QStringLiteral("%1 %2 6/0 70 40 25 5").arg(s.blanks).arg(s.paintA));
        // Back again: the existing row grows, its prices stay.
        db.exec(QStringLiteral("update stk_stocks.stock set price = 80 where id = %1").arg(source));
        QCOMPARE(inTransaction(db.connection(), [&](Ledger &l) { QCOMPARE(l.move(target, s.fg, Decimal::fromText("2"), refusal), source); }),
                 QString());
        QCOMPARE(figures(db, source), QStringLiteral("6/4"));
        QCOMPARE(db.scalar(QStringLiteral("select trim_scale(price)::text from stk_stocks.stock where id = %1").arg(source)).toString(),
                 QStringLiteral("80"));
        // Nothing moves within one warehouse, nor from a row that is not there.
        QCOMPARE(inTransaction(db.connection(), [&](Ledger &l) { l.move(source, s.fg, Decimal::fromText("1"), refusal); }),
                 QString::fromUtf8(stock::kSameWarehouse));
        QCOMPARE(inTransaction(db.connection(), [&](Ledger &l) { l.move(source + 1000, s.fg, Decimal::fromText("1"), refusal); }),
                 refusal);
        expectConsistent(db);
    }

    // A change outside a transaction would commit by itself: refused, nothing written.
    void outsideTransactionRefused()
    {
        TestDatabase db;
        Stores s(db);
        const qlonglong row = putRow(db, s.raw, s.material, "10", "0");
        Ledger ledger(db.connection());
        try {
            ledger.reserve(Place::ofRow(row), Decimal::fromText("1"), kShort);
            QFAIL("reserved outside a transaction");
        } catch (const stock::Refusal &e) {
            QCOMPARE(e.message(), QString::fromUtf8(stock::kOutsideTransaction));
        }
        QCOMPARE(figures(db, row), QStringLiteral("10/0"));
    }

    // A refusal rolls the caller's whole action back, the changes made before it included.
    void refusalRollsBackTheAction()
    {
        TestDatabase db;
        Stores s(db);
        const qlonglong material = putRow(db, s.raw, s.material, "10", "0");
        const qlonglong paint = putRow(db, s.raw, s.paintA, "1", "0");
        const QString message = inTransaction(db.connection(), [&](Ledger &l) {
            l.reserve(Place::ofRow(material), Decimal::fromText("5"), kShort);
            l.reserve(Place::ofRow(paint), Decimal::fromText("2"), QStringLiteral("Недостаточно краски!"));
        });
        QCOMPARE(message, QStringLiteral("Недостаточно краски!"));
        QCOMPARE(figures(db, material), QStringLiteral("10/0"));
        QCOMPARE(figures(db, paint), QStringLiteral("1/0"));
    }

    // Two clients for the last free stock: the second waits on the first's row lock and, once
    // the first commits, is refused; nothing goes negative.
    void secondClientWaitsAndIsRefused()
    {
        TestDatabase db;
        Stores s(db);
        const qlonglong row = putRow(db, s.raw, s.material, "10", "0");

        Connection first;
        QVERIFY(first.open(db.target(), TestDatabase::superUser(), QString()));
        Transaction t1(first);
        Ledger(first).reserve(Place::ofRow(row), Decimal::fromText("10"), kShort);

        std::atomic<bool> started{false};
        QString secondResult = QStringLiteral("not run");
        std::thread second([&] {
            Connection c;
            if (!c.open(db.target(), TestDatabase::superUser(), QString())) {
                secondResult = c.lastError();
                return;
            }
            c.execute(QStringLiteral("SET application_name = 'second_client'"));
            started = true;
            secondResult = inTransaction(c, [&](Ledger &l) { l.reserve(Place::ofRow(row), Decimal::fromText("10"), kShort); });
        });
        // The second client is held by the first one's lock before the first commits.
        QTRY_VERIFY_WITH_TIMEOUT(started.load(), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(db.scalar(QStringLiteral("select count(*) from pg_stat_activity where application_name ="
                                                           " 'second_client' and wait_event_type = 'Lock'"))
                                      .toInt(),
                                  1, 10000);
        t1.commit();
        second.join();
        QCOMPARE(secondResult, kShort);
        QCOMPARE(figures(db, row), QStringLiteral("10/10"));
        expectConsistent(db);
    }

    // An action that locks its items first holds every row of them until it ends: another
    // client's change of any of those rows waits.
    void lockItemsHoldsTheRows()
    {
        TestDatabase db;
        Stores s(db);
        putRow(db, s.raw, s.material, "10", "0");
        const qlonglong other = putRow(db, s.blanks, s.material, "10", "0");
        Connection first;
        QVERIFY(first.open(db.target(), TestDatabase::superUser(), QString()));
        Transaction t1(first);
        Ledger(first).lockItems({s.paintA, s.material});

        std::atomic<bool> finished{false};
        QString secondResult;
        std::thread second([&] {
            Connection c;
            if (!c.open(db.target(), TestDatabase::superUser(), QString()))
                return;
            c.execute(QStringLiteral("SET application_name = 'locked_out'"));
            secondResult = inTransaction(c, [&](Ledger &l) { l.reserve(Place::ofRow(other), Decimal::fromText("1"), kShort); });
            finished = true;
        });
        QTRY_COMPARE_WITH_TIMEOUT(db.scalar(QStringLiteral("select count(*) from pg_stat_activity where application_name ="
                                                           " 'locked_out' and wait_event_type = 'Lock'"))
                                      .toInt(),
                                  1, 10000);
        QVERIFY(!finished.load());
        t1.commit();
        second.join();
        QCOMPARE(secondResult, QString());
        QCOMPARE(figures(db, other), QStringLiteral("10/1"));
    }

    // Eight clients at once, each reserving one piece of five free: five succeed, three are
    // refused, and the free balance ends at exactly zero.
    void eightClientsRace()
    {
        TestDatabase db;
        Stores s(db);
        const qlonglong row = putRow(db, s.raw, s.material, "5", "0");
        constexpr int clients = 8;
        std::atomic<int> ready{0};
        std::vector<QString> results(clients);
        std::vector<std::thread> threads;
        for (int i = 0; i < clients; ++i) {
            threads.emplace_back([&, i] {
                Connection c;
                if (!c.open(db.target(), TestDatabase::superUser(), QString())) {
                    results[size_t(i)] = c.lastError();
                    return;
                }
                ++ready;
                while (ready.load() < clients)
                    std::this_thread::yield();
                results[size_t(i)] = inTransaction(c, [&](Ledger &l) {
                    l.reserve(Place::ofRow(row), Decimal::fromText("1"), kShort);
                });
            });
        }
        for (std::thread &t : threads)
            t.join();
        int done = 0, refused = 0;
        for (const QString &r : results) {
            if (r.isEmpty())
                ++done;
            else if (r == kShort)
                ++refused;
            else
                QFAIL(qPrintable(r));
        }
        QCOMPARE(done, 5);
        QCOMPARE(refused, 3);
        QCOMPARE(figures(db, row), QStringLiteral("5/5"));
        expectConsistent(db);
    }

    void decimalText_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("text");   // empty: not a number
        QTest::newRow("comma") << "2,5" << "2.5";
        QTest::newRow("point") << " 2.50 " << "2.5";
        QTest::newRow("leading zeros") << "007" << "7";
        QTest::newRow("fraction only") << ",25" << "0.25";
        QTest::newRow("minus zero") << "-0,0" << "0";
        QTest::newRow("long") << "123456789012345678,000000000000000001" << "123456789012345678.000000000000000001";
        QTest::newRow("two separators") << "1,2,3" << "";
        QTest::newRow("letters") << "1e3" << "";
        QTest::newRow("empty") << "" << "";
        QTest::newRow("sign only") << "-" << "";
    }
    void decimalText()
    {
        QFETCH(QString, typed);
        QFETCH(QString, text);
        const Decimal d = Decimal::fromText(typed);
        QCOMPARE(d.isValid(), !text.isEmpty());
        if (d.isValid())
            QCOMPARE(d.text(), text);
    }
};

QTEST_GUILESS_MAIN(TestLedger)
#include "test_ledger.moc"
