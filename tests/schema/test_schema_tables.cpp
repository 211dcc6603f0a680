// The tables as the screens use them: defaults the screens leave to the database, the rows with
// id 0 that inner-join lists need, cascades and the shipment counter, the movement log, day-first
// dates and refusals to delete rows in use. What the plant's logins may do is in test_rights.

#include "command.h"
#include "connection.h"
#include "dberror.h"
#include "plantfixture.h"
#include "testdb.h"

#include <QtTest>

namespace {

// Replaces {name} by the fixture's ids.
QString fill(QString sql, const PlantFixture &p)
{
    // Each token includes its closing brace, so "{paint}" never matches inside "{paintop}". The
    // order of this table therefore does not matter. A token missing from the table stays in the
    // SQL as written.
    const std::pair<const char *, qlonglong> ids[] = {
        {"{shop}", p.shop}, {"{raw}", p.rawStore}, {"{fg}", p.fgStore}, {"{worker}", p.worker},
        {"{customer}", p.customer}, {"{material}", p.material}, {"{paint}", p.paint}, {"{product}", p.product},
        {"{process}", p.process}, {"{cutop}", p.cutOp}, {"{paintop}", p.paintOp}, {"{order}", p.order},
        {"{line}", p.line},
    };
    // Every occurrence of a token is replaced with the bare number and no quotes. For example,
    // with a line id of 42, "where id={line}" becomes "where id=42".
    for (const auto &[token, value] : ids)
        sql.replace(QLatin1String(token), QString::number(value));
    return sql;
}

// Runs the statements in list order, so a later statement can find an earlier one's row, for
// example through a "select max(id)" subquery. An empty list runs nothing.
void run(TestDatabase &db, const QStringList &statements, const PlantFixture &p)
{
    for (const QString &s : statements)
        db.exec(fill(s, p));
}

// An unpainted product with a process, and a line of it in the fixture's order.
qlonglong addUnpaintedLine(TestDatabase &db, const PlantFixture &p)
{
    // Setting ral to false and ral_cons to 0 makes the item unpainted, as the ral rows of
    // defaults_data confirm. The returning clause hands back its new id.
    const qlonglong item = db.scalar("insert into cmn_inventory_items.inventory_items(marka, id_nom, massa,id_type, width,"
                                     " thick, ral, id_msm, ral_cons,massa_kg)VALUES('Кронштейн' , 0, 1, -1, 0, 0,"
                                     " 0::t_boolean, 4, 0, 1) returning id").toLongLong();
    // The arg call fills %1 before fill() replaces the brace tokens. The line gets id_ral 0, the
    // colour row with id 0, and a count of 5 in the fixture's order.
    return db.scalar(fill(QStringLiteral("INSERT INTO mnf_app.app_spec(id_ii, cnt, id_app_doc, id_ral, id_gds, price, cost_price,"
                                         " master_id)VALUES(%1, 5, {order}, 0, {material}, 300, 0,0) returning id")
                              .arg(item), p))
        .toLongLong();
}

} // namespace

// Each private slot is one test case. Every slot builds its own TestDatabase and, where needed, a
// PlantFixture, so no rows carry over from one case to another.
class TestSchemaTables : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // What a screen's insert leaves out, the database fills in as the other screens expect.
    void defaults_data()
    {
        // Setup statements that run in order against the fixture's database before the check.
        QTest::addColumn<QStringList>("setup");
        // A query that yields one value. Most checks join several columns with '/' so that one
        // text comparison covers all of them.
        QTest::addColumn<QString>("check");
        // The expected text. Numbers show in their text form, so a numeric column compares with
        // its stored scale, as in "0.0000".
        QTest::addColumn<QString>("expected");

        // The insert leaves out id_app_doc, id_app_spec, state and d_date. Each of the first three
        // must come back as 0 and d_date must be filled, which gives "0/0/0/true".
        QTest::newRow("order header: top-level, being prepared")
            << QStringList{"INSERT INTO mnf_app.app_doc(id_jur_person, id_person, d_mnf, d_out)VALUES({customer}, {worker},"
                           " '01.04.2024', '10.04.2024')"}
            << "select id_app_doc || '/' || id_app_spec || '/' || state || '/' || (d_date is not null)"
               " from mnf_app.app_doc order by id desc limit 1"
            << "0/0/0/true";
        // There is no setup, so this checks the line the fixture itself inserted with the columns
        // left to the database.
        QTest::newRow("order line: entered, nothing reserved or done")
            << QStringList{} << "select state || '/' || accept || '/' || done::text || '/' || accept_stock || '/' || job_price"
                                " from mnf_app.app_spec where id = {line}"
            << "0/false/0.0000/0/0.0000";
        // The update adds 4 to the counter row the fixture's order already has. A result of
        // "4.0000" shows that shipped started at 0.
        QTest::newRow("shipment counter: first increment gives the quantity")
            << QStringList{"UPDATE mnf_app.app_spec_ship SET shipped=shipped+4 WHERE id_ii={product} AND id_ral={paint}"
                           " AND id_app_doc={order}"}
            << "select shipped::text from mnf_app.app_spec_ship where id_app_doc = {order}" << "4.0000";
        // Only d5 is given. The sum of d1 to d31 comes to 8 only if every other day column
        // defaults to 0, because a null would make the sum, and so the whole text, null.
        QTest::newRow("timesheet row naming one day")
            << QStringList{"insert into accounts_dep.h_tabel(smena, w_id, month, year, d5) values(1, {worker}, 3, 2024, 8)"}
            << "select (d1+d2+d3+d4+d5+d6+d7+d8+d9+d10+d11+d12+d13+d14+d15+d16+d17+d18+d19+d20+d21+d22+d23+d24+d25"
               "+d26+d27+d28+d29+d30+d31) || '/' || i_type || '/' || i_night from accounts_dep.h_tabel"
            << "8/0/0";
        // Checks that the person's s_code equals its id as text and that it is marked as an
        // employee.
        QTest::newRow("person: employee, numbered by its id")
            << QStringList{} << "select b_employee || '/' || (s_code = id::text) from cmn_contractor.person where id = {worker}"
            << "true/true";
        // The second insert finds the receipt through max(id), so the header statement has to run
        // first.
        QTest::newRow("receipt line typed in: waits for acceptance")
            << QStringList{"INSERT INTO stk_stocks.stock_in (date_in, id_accomp_doc, id_jur_pers, id_department)VALUES("
                           "'18.03.2024', '0', {customer}, {raw})",
                           "INSERT INTO stk_stocks.spec_in(id_gds, id_stock_in, id_msm, cnt_gds, price) VALUES({material},"
                           " (select max(id) from stk_stocks.stock_in), 1, 100, 95.5)"}
            << "select accept::text from stk_stocks.spec_in" << "false";
        // Both id_ral and reserve are left out and must default to 0.
        QTest::newRow("material balance row: no colour, nothing reserved")
            << QStringList{"INSERT INTO stk_stocks.stock (id_stock, id_ii, count, price)VALUES({raw}, {material}, 5, 100)"}
            << "select id_ral || '/' || reserve from stk_stocks.stock" << "0/0";
        // The omitted warehouse column id_stock must default to 0, the placeholder row that the
        // list joins rely on.
        QTest::newRow("issue line from the order board: no warehouse yet")
            << QStringList{"INSERT INTO stk_stocks.spec_out(id_gds, id_stock_out, cnt_gds, price, d_datetime, accept, id_app_doc,"
                           " id_app_spec) VALUES({material}, 0, 25, 0, now()::t_datetime, false, {order}, {line})"}
            << "select id_stock || '/' || so_state || '/' || id_ral from stk_stocks.spec_out" << "0/0/0";
        // The date is given day first as '20.03.2024' and reads back in ISO form as "2024-03-20".
        QTest::newRow("shipment request")
            << QStringList{"INSERT INTO stk_stocks.stock_out(id_person, id_jur_pers, id_accomp_doc, date_out)VALUES({worker},"
                           " {customer}, 0, '20.03.2024')"}
            << "select state || '/' || id_accomp_doc || '/' || date_out from stk_stocks.stock_out" << "0/0/2024-03-20";
        // Checks the defaults of both the header and its line through the join, so each must have
        // exactly one row.
        QTest::newRow("purchase request by hand and its line")
            << QStringList{"INSERT INTO stk_purchase.purchase_doc( id_jur_person, id_person, d_in)VALUES({customer}, {worker},"
                           " '05.04.2024')",
                           "INSERT INTO stk_purchase.purchase_spec(id_gds, cnt, id_purchase_doc, cnt_need)VALUES({material},"
                           " 12, (select max(id) from stk_purchase.purchase_doc), 12)"}
            << "select d.state || '/' || d.is_ai || '/' || d.d_in || '/' || s.state || '/' || s.accept || '/' || s.gds_price"
               " from stk_purchase.purchase_doc d join stk_purchase.purchase_spec s on s.id_purchase_doc = d.id"
            << "0/0/2024-04-05/0/false/0.0000";
        // A request for painted with a paint consumption of 0 is stored as unpainted. The value 1
        // goes in and "false" comes out.
        QTest::newRow("item saved painted without paint consumption")
            << QStringList{"UPDATE cmn_inventory_items.inventory_items SET ral=1::t_boolean, ral_cons=0 where id={product}"}
            << "select ral::text from cmn_inventory_items.inventory_items where id = {product}" << "false";
        // The reverse case: unpainted with a consumption of 0.5 is stored as painted, giving
        // "true".
        QTest::newRow("item saved unpainted with paint consumption")
            << QStringList{"UPDATE cmn_inventory_items.inventory_items SET ral=0::t_boolean, ral_cons=0.5 where id={material}"}
            << "select ral::text from cmn_inventory_items.inventory_items where id = {material}" << "true";
        // The ver table must hold exactly one row, and its delimiter must be a point.
        QTest::newRow("version row: point as separator")
            << QStringList{} << "select count(*) || '/' || min(delim) from ver" << "1/.";
    }
    // A check that returns null gives an empty string through toString, so the comparison fails
    // instead of passing by accident.
    void defaults()
    {
        QFETCH(QStringList, setup);
        QFETCH(QString, check);
        QFETCH(QString, expected);
        TestDatabase db;
        PlantFixture plant(db);
        run(db, setup, plant);
        QCOMPARE(db.scalar(fill(check, plant)).toString(), expected);
    }

    // Lists join "none" references with inner joins; the rows with id 0 keep such rows listed.
    void placeholdersKeepRowsListed_data()
    {
        // Statements that create a row pointing at 0.
        QTest::addColumn<QStringList>("setup");
        // The screen's own list query, with its inner join.
        QTest::addColumn<QString>("list");
        // A filter that must match the new row exactly once within the list's output.
        QTest::addColumn<QString>("condition");

        // The position uses id_department 0. The inner join keeps it only because a department row
        // with id 0 exists.
        QTest::newRow("position without department")
            << QStringList{"insert into hrms_staffpos.staffpos(s_caption, s_description, id_department)VALUES('Сторож' ,'', 0)"}
            << "SELECT s.*, d.s_caption s_dep\nFROM hrms_staffpos.staffpos s, cmn_department.department d \n"
               "where d.id=s.id_department order by s.s_caption"
            << "s_caption = 'Сторож'";
        // The expected s_parent of '' shows that the view's row with id 0 has an empty caption.
        // The fixture's shop reaches it through its id_parent.
        QTest::newRow("department without parent")
            << QStringList{}
            << "select d.*, d1.s_caption s_parent from cmn_department.department d, cmn_department.v_department d1 \n"
               "where d.id_parent = d1.id \norder by s_caption"
            << "s_caption = 'Цех' and s_parent = ''";
        // The same pattern as the position row, here for a nomenclature kind that names warehouse
        // 0.
        QTest::newRow("nomenclature kind without warehouse")
            << QStringList{"insert into cmn_inventory_items.nomenclature(s_caption, id_department)VALUES('Прочее' ,0)"}
            << "select n.*, d.s_caption s_department from cmn_inventory_items.nomenclature n, cmn_department.department d"
               " where d.id=n.id_department\norder by s_caption"
            << "s_caption = 'Прочее'";
        // Both the line and its shipment counter are moved to colour 0. The grouped list then
        // joins ii1 to item row 0, and its empty marka shows as ral_s_code.
        QTest::newRow("order line without colour")
            << QStringList{"UPDATE mnf_app.app_spec SET id_ral = 0 WHERE id = {line}",
                           "UPDATE mnf_app.app_spec_ship SET id_ral = 0 WHERE id_app_doc = {order}"}
            << "select ad.id as id_app_doc, ii.marka as ii_s_caption, ii1.marka as ral_s_code, sum(cnt) as cnt"
               " from mnf_app.app_spec as1,cmn_inventory_items.inventory_items ii, cmn_msm.msm m, mnf_app.app_doc ad,"
               " cmn_contractor.jur_person jp,cmn_inventory_items.inventory_items ii1, cmn_contractor.person p"
               " where as1.id_ii = ii.id and m.id = ii.id_msm and ad.id =as1.id_app_doc"
               " and jp.id = ad.id_jur_person and as1.id_ral = ii1.id and ad.id_person = p.id and as1.id_app_doc={order}"
               " group by ad.id, ii.marka, ii1.marka"
            << "ral_s_code = ''";
        // The journal row must match the list's filters: shift 1, data '18.03.2024', and ok set to
        // 'no', which is not 'ta'. The colour then resolves through the line's id_ral of 0.
        QTest::newRow("journal record of a line without colour")
            << QStringList{"UPDATE mnf_app.app_spec SET id_ral = 0 WHERE id = {line}",
                           "insert into accounts_dep.SMENA(w_id, i_id, o_id, cena, kol_vo, brak, data, smena, color, time,"
                           " vvod,ok, prize, id_doc, id_doc_item, f_gds_qty_use, id_gds_use, id_cons_use) values({worker},"
                           " {product}, {cutop}, 12.5,4, 0, to_date('18.03.2024', 'DD.MM.YYYY HH24:MI:SS'), 1, 0, 8,"
                           " now(), 'no', 0, {order}, {line}, 0, {material}, 0)"}
            << "select smena.id, person.s_caption fio, ii1.marka, ot.s_caption vid_oper, ii.marka as s_caption_color"
               " from cmn_contractor.person person,cmn_inventory_items.inventory_items ii1, mnf_operation.operation o,"
               "accounts_dep.smena, mnf_operation.operation_type ot, mnf_app.app_spec as2,"
               " cmn_inventory_items.inventory_items ii where smena.i_id=ii1.id and smena.o_id=o.id and ii.id = as2.id_ral"
               " and as2.id_ii = ii1.id and as2.id=smena.id_doc_item and o.id_type=ot.id and smena.smena=1"
               " and smena.data='18.03.2024' and ok!='ta' and smena.w_id= person.id"
            << "s_caption_color = ''";
        // id_stock is omitted, so it takes the default of 0 and the join to department row 0
        // produces an empty s_caption.
        QTest::newRow("issue line without warehouse")
            << QStringList{"INSERT INTO stk_stocks.spec_out(id_gds, id_stock_out, cnt_gds, price, d_datetime, accept, id_app_doc,"
                           " id_app_spec) VALUES({material}, 0, 25, 0, now()::t_datetime, false, {order}, {line})"}
            << "SELECT ii.marka, d.s_caption, so.id FROM stk_stocks.spec_out so, cmn_inventory_items.inventory_items ii,"
               " cmn_msm.msm m, cmn_department.department d, mnf_app.app_spec as2 where ii.id = so.id_gds and"
               " ii.id_msm = m.id and d.id = so.id_stock and as2.id=id_app_spec"
            << "s_caption = ''";
    }
    // A count of 1 means the row appears once. A count of 0 means the inner join dropped it, and 2
    // means the placeholder produced a duplicate.
    void placeholdersKeepRowsListed()
    {
        QFETCH(QStringList, setup);
        QFETCH(QString, list);
        QFETCH(QString, condition);
        TestDatabase db;
        PlantFixture plant(db);
        run(db, setup, plant);
        // The list query is wrapped as a subquery named "listed" so that the condition can use the
        // list's column aliases, such as s_parent.
        QCOMPARE(db.scalar(fill("select count(*) from (" + list + ") listed where " + condition, plant)).toInt(), 1);
    }

    // No fixture is needed, because the rows with id 0 already exist in a fresh database.
    void placeholderRowsCannotBeDeleted()
    {
        TestDatabase db;
        // For each table, the delete has to be refused with the expected message, and the row with
        // id 0 must still be counted once afterwards.
        for (const char *table : {"cmn_department.department", "cmn_inventory_items.inventory_items"}) {
            const QString error = db.errorOf(QStringLiteral("delete from %1 where id=0").arg(QLatin1String(table)));
            QVERIFY2(error.contains(QStringLiteral("не может быть удалена")), qPrintable(error));
            QCOMPARE(db.scalar(QStringLiteral("select count(*) from %1 where id = 0").arg(QLatin1String(table))).toInt(), 1);
        }
        // The department view yields the root row exactly once.
        QCOMPARE(db.scalar("select count(*) from cmn_department.v_department where id = 0").toInt(), 1);
    }

    // Deleting a header must take its lines with it, while leaving a second fixture's rows
    // untouched.
    void deletingHeadersTakesTheirLines()
    {
        TestDatabase db;
        PlantFixture plant(db);
        // Each fixture's order has one line and one shipment counter, so the other plant's
        // expected counts are 1 and 1.
        PlantFixture other(db);   // a second plant's order must stay whole
        db.exec(fill("delete from mnf_app.app_doc where id={order}", plant));
        QCOMPARE(db.scalar(fill("select count(*) from mnf_app.app_spec where id_app_doc = {order}", plant)).toInt(), 0);
        QCOMPARE(db.scalar(fill("select count(*) from mnf_app.app_spec_ship where id_app_doc = {order}", plant)).toInt(), 0);
        QCOMPARE(db.scalar(fill("select count(*) from mnf_app.app_spec where id_app_doc = {order}", other)).toInt(), 1);
        QCOMPARE(db.scalar(fill("select count(*) from mnf_app.app_spec_ship where id_app_doc = {order}", other)).toInt(), 1);

        // A purchase request with two lines. The count after the delete covers the whole table, so
        // no other purchase lines may exist at that point.
        const int request = db.scalar(fill("INSERT INTO stk_purchase.purchase_doc( id_jur_person, id_person, d_in)VALUES("
                                           "{customer}, {worker}, '05.04.2024') returning id", plant)).toInt();
        for (int i = 0; i < 2; ++i)
            db.exec(fill(QStringLiteral("INSERT INTO stk_purchase.purchase_spec(id_gds, cnt, id_purchase_doc, cnt_need)"
                                        "VALUES({material}, 5, %1, 5)").arg(request), plant));
        // Deleting the header has to remove both of its lines.
        db.exec(QStringLiteral("delete from stk_purchase.purchase_doc where id=%1").arg(request));
        QCOMPARE(db.scalar("select count(*) from stk_purchase.purchase_spec").toInt(), 0);

        // Deleting the other plant's process removes its operations. The plant's own process keeps
        // its two operations, the cut and the paint.
        db.exec(fill("delete from mnf_proc_tech.proc_tech where id={process}", other));
        QCOMPARE(db.scalar(fill("select count(*) from mnf_operation.operation where id_proc_tech = {process}", other)).toInt(), 0);
        QCOMPARE(db.scalar(fill("select count(*) from mnf_operation.operation where id_proc_tech = {process}", plant)).toInt(), 2);
    }

    // A receipt can be deleted along with its lines only while none of those lines has been
    // accepted.
    void receiptOrderGoesWithWaitingLinesOnly()
    {
        TestDatabase db;
        PlantFixture plant(db);
        // Creates a receipt header with two lines at 10 pieces each, both left unaccepted.
        auto newOrder = [&]() {
            const int order = db.scalar(fill("INSERT INTO stk_stocks.stock_in (date_in, id_accomp_doc, id_jur_pers, id_department)"
                                              "VALUES('18.03.2024', '0', {customer}, {raw}) returning id", plant)).toInt();
            for (int i = 0; i < 2; ++i)
                db.exec(fill(QStringLiteral("INSERT INTO stk_stocks.spec_in(id_gds, id_stock_in, id_msm, cnt_gds, price)"
                                            " VALUES({material}, %1, 1, 10, 50)").arg(order), plant));
            return order;
        };
        const int waiting = newOrder();
        // The first receipt's lines are all waiting, so the delete goes through and takes both
        // lines.
        db.exec(QStringLiteral("delete from stk_stocks.stock_in where id=%1").arg(waiting));
        QCOMPARE(db.scalar("select count(*) from stk_stocks.spec_in").toInt(), 0);

        const int accepted = newOrder();
        // Those first lines are gone by now, so min(id) picks a line of the second receipt.
        // Accepting one line is enough to block the delete.
        db.exec(QStringLiteral("UPDATE stk_stocks.spec_in SET accept=true WHERE id=(select min(id) from stk_stocks.spec_in)"));
        // errorOf returns the database's error text, which QVERIFY2 prints if the check fails.
        const QString error = db.errorOf(QStringLiteral("delete from stk_stocks.stock_in where id=%1").arg(accepted));
        QVERIFY2(error.contains(QStringLiteral("принята на склад")), qPrintable(error));
        // The refusal leaves the header and both of its lines in place, with nothing deleted
        // halfway.
        QCOMPARE(db.scalar("select count(*) from stk_stocks.spec_in").toInt(), 2);
        QCOMPARE(db.scalar(QStringLiteral("select count(*) from stk_stocks.stock_in where id=%1").arg(accepted)).toInt(), 1);
    }

    // One counter per order, product and colour while it has lines; none after its last line.
    void shipmentCounterFollowsTheLines()
    {
        // The counter query below is reused after each step that follows.
        TestDatabase db;
        PlantFixture plant(db);
        const QString counters = fill("select count(*) from mnf_app.app_spec_ship where id_app_doc = {order}", plant);
        // An unpainted line whose counter is inserted by hand, which gives two counters: the
        // fixture's painted one and this one.
        const qlonglong unpainted = addUnpaintedLine(db, plant);
        db.exec(fill("INSERT INTO mnf_app.app_spec_ship(id_ii, id_app_doc, id_ral, cnt) select id_ii, id_app_doc, id_ral, cnt"
                     " from mnf_app.app_spec where id = " + QString::number(unpainted), plant));
        QCOMPARE(db.scalar(counters).toInt(), 2);

        // part of the painted line started on its own: two lines, one counter
        const qlonglong split = db.scalar(fill("select mnf_app.ins_app_spec({product},4,{order}, {paint},{material}, 1500, 0)",
                                               plant)).toLongLong();
        // The fixture's line is reduced by 4 to balance the split. The split is then deleted, yet
        // its product and colour still have the fixture's line, so the counter stays.
        db.exec(fill("UPDATE mnf_app.app_spec SET cnt=cnt-4 WHERE id={line}", plant));
        db.exec(QStringLiteral("delete from mnf_app.app_spec where id=%1").arg(split));
        QCOMPARE(db.scalar(counters).toInt(), 2);

        // the order lines screen deletes a product and colour with all its lines
        db.exec(fill("delete from  mnf_app.app_spec where id_ii={product} and id_ral={paint} and id_app_doc={order}", plant));
        // With no painted lines left, only the unpainted line's counter remains.
        QCOMPARE(db.scalar(counters).toInt(), 1);
        QCOMPARE(db.scalar(fill("select id_ii from mnf_app.app_spec_ship where id_app_doc = {order}", plant)).toLongLong(),
                 db.scalar(QStringLiteral("select id_ii from mnf_app.app_spec where id = %1").arg(unpainted)).toLongLong());

        // a line moved to another colour takes its counter's reason away
        db.exec(fill(QStringLiteral("UPDATE mnf_app.app_spec SET id_ral={paint} WHERE id=%1").arg(unpainted), plant));
        // The line leaves colour 0, so the counter of its old key goes away. No counter is created
        // for the new colour, which leaves 0.
        QCOMPARE(db.scalar(counters).toInt(), 0);
    }

    // One log row per change of a balance row's quantity on hand, by whoever changed it.
    void movementLogFollowsCount()
    {
        // The log records who made each change, so the changes are made through a login of their
        // own rather than through the test database's connection.
        TestDatabase db;
        PlantFixture plant(db);
        Connection user;
        // Opens the "sys" login with an empty password, and that name is what s_user has to show.
        QVERIFY2(user.open(db.target(), QStringLiteral("sys"), QString()), qPrintable(user.lastError()));
        Command cmd(&user);
        const int row = cmd.scalar(fill("INSERT INTO stk_stocks.stock (id_stock, id_ii, count, price)VALUES({raw}, {material},"
                                        " 10, 100) returning id", plant)).toInt();
        // The trace: the insert of 10 logs "10>10", and this change logs "-3>7".
        cmd.exec(QStringLiteral("UPDATE stk_stocks.stock SET count=count-3 WHERE id=%1").arg(row));
        // A change to reserve alone writes no log row.
        cmd.exec(QStringLiteral("UPDATE stk_stocks.stock SET reserve=reserve+2 WHERE id=%1").arg(row));   // not a movement
        // Setting count to itself leaves the quantity the same, so no log row is written.
        cmd.exec(QStringLiteral("UPDATE stk_stocks.stock SET count=count WHERE id=%1").arg(row));         // no change
        // Only the count part is logged, as "-2.5>4.5", which is 7 - 2.5.
        cmd.exec(QStringLiteral("UPDATE stk_stocks.stock SET reserve=reserve-2, count=count-2.5 WHERE id=%1").arg(row));
        // the same item in another colour is a balance of its own
        cmd.exec(fill("INSERT INTO stk_stocks.stock (id_stock, id_ii, id_ral, count, price)VALUES({raw}, {material}, {paint},"
                      " 4, 100)", plant));

        // The rows are joined in id order as quantity change, then running total, then user.
        QCOMPARE(db.scalar(QStringLiteral("select string_agg(cnt::text || '>' || all_cnt::text || ' ' || s_user, ', ' order by id)"
                                          " from stk_stocks.stk_move where id_stock_row = %1").arg(row)).toString(),
                 QStringLiteral("10>10 sys, -3>7 sys, -2.5>4.5 sys"));
        // Three rows belong to the first balance row and one to the balance in the other colour,
        // for 4 in all at this store and item.
        QCOMPARE(db.scalar(fill("select count(*) from stk_stocks.stk_move where id_stock = {raw} and id_ii = {material}"
                                " and d_date is not null", plant)).toInt(), 4);
        // For every balance row, the logged changes sum to its count. For the first row, 10 - 3 -
        // 2.5 = 4.5.
        QCOMPARE(db.scalar("select count(*) from stk_stocks.stock s where s.count <> (select sum(m.cnt) from stk_stocks.stk_move m"
                           " where m.id_stock_row = s.id)").toInt(), 0);
    }

    // The process editor reads a new process's number back from its sequence.
    void processNumberComesFromItsSequence()
    {
        // The process is inserted on the "sys" connection, and the number is read back on that
        // same connection.
        TestDatabase db;
        PlantFixture plant(db);
        Connection user;
        QVERIFY2(user.open(db.target(), QStringLiteral("sys"), QString()), qPrintable(user.lastError()));
        Command cmd(&user);
        cmd.exec(fill("insert into mnf_proc_tech.proc_tech(s_caption, id_inventory_items, id_gds)VALUES('ТП-2' ,{product} ,"
                      "{material})", plant));
        // currval is tied to the session that advanced the sequence, so it has to run on the
        // connection that did the insert.
        const qlonglong readBack = cmd.scalar("select currval('mnf_proc_tech.proc_tech_id_seq')").toLongLong();
        QCOMPARE(db.scalar("select id from mnf_proc_tech.proc_tech where s_caption = 'ТП-2'").toLongLong(), readBack);
        // The new number is above the fixture's process id because the sequence kept advancing
        // after it.
        QVERIFY(readBack > plant.process);
    }

    // Quoted dates are read day first on the client's own connection, and come back in ISO form.
    void quotedDatesAreDayFirst()
    {
        // Every statement goes through the client's own connection, so that connection's date
        // settings are the ones being tested.
        TestDatabase db;
        PlantFixture plant(db);
        Connection client;
        QVERIFY2(client.open(db.target(), QStringLiteral("sys"), QString()), qPrintable(client.lastError()));
        Command cmd(&client);
        // '03.12.2024' must be read as 3 December and '18.03.2025' as 18 March. The second date
        // would be invalid if read month first.
        const int order = cmd.scalar(fill("INSERT INTO mnf_app.app_doc(id_jur_person, id_person, d_mnf, d_out)VALUES({customer},"
                                          " {worker}, '03.12.2024', '18.03.2025') returning id", plant)).toInt();
        QCOMPARE(cmd.scalar(QStringLiteral("select d_mnf::text || ' ' || d_out::text from mnf_app.app_doc where id=%1")
                                .arg(order)).toString(),
                 QStringLiteral("2024-12-03 2025-03-18"));
        // A cast also reads day first: '01.02.2024' gives 1 February, where reading month first
        // would give 2 January.
        QCOMPARE(cmd.scalar("select '01.02.2024'::date::text").toString(), QStringLiteral("2024-02-01"));
        // A day and month of 13 are invalid in either order, so the cast has to fail.
        QVERIFY(!db.errorOf("select '13.13.2024'::date").isEmpty());
    }

    void rowsInUseAreNotDeleted_data()
    {
        // The deletion to try, with fixture tokens filled in.
        QTest::addColumn<QString>("deletion");
        // Whether the deletion is expected to be refused because the row is in use.
        QTest::addColumn<bool>("refused");
        // The shop is the department of the fixture's worker.
        QTest::newRow("department of a person") << "delete from cmn_department.department where id={shop}" << true;
        // Nothing in the fixture refers to the finished-goods store, so its deletion must succeed.
        QTest::newRow("warehouse without anything") << "delete from cmn_department.department where id={fg}" << false;
        QTest::newRow("person with an order") << "delete from cmn_contractor.person where id ={worker}" << true;
        QTest::newRow("customer with an order") << "delete from cmn_contractor.jur_person where id={customer}" << true;
        QTest::newRow("paint on an order line") << "delete from cmn_inventory_items.inventory_items where id={paint}" << true;
        QTest::newRow("material of a process") << "delete from cmn_inventory_items.inventory_items where id={material}" << true;
        QTest::newRow("operation type in a process")
            << "delete from mnf_operation.operation_type where id=(select id_type from mnf_operation.operation where id={cutop})"
            << true;
        // This row names its target by a fixed id rather than by a fixture field.
        QTest::newRow("kind of the paint") << "delete from cmn_inventory_items.nomenclature where id=7" << true;
    }
    // The refusal message text has to match refused. When the deletion is allowed, there must be
    // no error text at all.
    void rowsInUseAreNotDeleted()
    {
        QFETCH(QString, deletion);
        QFETCH(bool, refused);
        TestDatabase db;
        PlantFixture plant(db);
        const QString error = db.errorOf(fill(deletion, plant));
        QCOMPARE(error.contains(QStringLiteral("используется")), refused);
        if (!refused)
            QVERIFY2(error.isEmpty(), qPrintable(error));
    }
};

// The tests create no widgets, so a GUI-less main is enough. The moc include below is needed
// because the Q_OBJECT class lives in this file.
QTEST_GUILESS_MAIN(TestSchemaTables)
#include "test_schema_tables.moc"
