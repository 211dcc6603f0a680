// The server routines, called the way the screens call them.

#include "command.h"
#include "connection.h"
#include "dberror.h"
#include "plantfixture.h"
#include "plantlogins.h"
#include "testdb.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QtTest>

namespace {

// A shift-work record of the fixture's line, as the shift-work entry inserts it.
int addRecord(TestDatabase &db, const PlantFixture &p, int worker, const QString &qty, int defects, int hours,
              const QString &date = QStringLiteral("18.03.2024"))
{
    // The record is tied to the fixture's order (id_doc), line (id_doc_item), product (i_id),
    // cutting operation (o_id) and material (id_gds_use). It has ok 'no', a used quantity of 0,
    // and the hours go into the time column. The quantity is inserted as text, so "2.5" reaches
    // the server as written, and the new id comes back through returning.
    return db.scalar(QStringLiteral("insert into accounts_dep.SMENA(w_id, i_id, o_id, cena, kol_vo, brak, data, smena, color,"
                                    " time, vvod,ok, prize, id_doc, id_doc_item, f_gds_qty_use, id_gds_use, id_cons_use)"
                                    " values(%1, %2, %3, 12.5,%4, %5, to_date('%6', 'DD.MM.YYYY HH24:MI:SS'), 1, 0, %7,"
                                    " now(), 'no', 0, %8, %9, 0, %10, 0) returning id")
                         .arg(worker).arg(p.product).arg(p.cutOp).arg(qty).arg(defects).arg(date).arg(hours)
                         .arg(p.order).arg(p.line).arg(p.material))
        .toInt();
}

// Copies the staff position, department and role of the person with the lowest id. The surname
// goes into both the caption and the second name, and the new id is returned.
int addWorker(TestDatabase &db, const QString &surname)
{
    return db.scalar(QStringLiteral("INSERT INTO cmn_contractor.person (s_caption, s_second_name, s_first_name, s_third_name,"
                                    " id_staffpos, id_department, id_role) select '%1 Иван Ильич', '%1', 'Иван', 'Ильич',"
                                    " id_staffpos, id_department, id_role from cmn_contractor.person order by id limit 1"
                                    " returning id").arg(surname))
        .toInt();
}

} // namespace

class TestSchemaRoutines : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Issue to production splits a line: a new line of the same order, entered and unreserved.
    void insAppSpecAddsAnEnteredLine_data()
    {
        // "error" is a fragment of the expected refusal; empty means the call must succeed.
        QTest::addColumn<QString>("quantity");
        QTest::addColumn<QString>("paint");
        QTest::addColumn<QString>("error");
        QTest::newRow("painted, part of the line") << "4" << "paint" << "";
        QTest::newRow("unpainted, fractional") << "2.5" << "0" << "";
        // A quantity of zero is refused.
        QTest::newRow("nothing to start") << "0" << "0" << "больше нуля";
        // This tag alone switches the call to an order id that the fixture did not create.
        QTest::newRow("no such order") << "3" << "0" << "не найдена";
    }
    void insAppSpecAddsAnEnteredLine()
    {
        QFETCH(QString, quantity);
        QFETCH(QString, paint);
        QFETCH(QString, error);
        TestDatabase db;
        PlantFixture p(db);
        // the fixture's line is reserved and under way; the new one must not inherit that
        db.exec(QStringLiteral("UPDATE mnf_app.app_spec SET accept=true, state=1, done=2 WHERE id=%1").arg(p.line));
        // The row is picked by its data tag rather than a column. It uses an id 100 past the
        // fixture's order.
        const int order = QTest::currentDataTag() == QByteArray("no such order") ? p.order + 100 : p.order;
        // The arguments are product, quantity, order, then either the fixture's paint id (for
        // "paint") or the literal text from the column, then material, price 1500.5 and cost price
        // 830.
        const QString call = QStringLiteral("select mnf_app.ins_app_spec(%1,%2,%3, %4,%5, 1500.5, 830)")
                                 .arg(p.product).arg(quantity).arg(order)
                                 .arg(paint == QLatin1String("paint") ? QString::number(p.paint) : paint)
                                 .arg(p.material);
        // On refusal, app_spec must still hold only the fixture's one line, so a failed call
        // leaves no partial row behind.
        if (!error.isEmpty()) {
            const QString message = db.errorOf(call);
            QVERIFY2(message.contains(error), qPrintable(message));
            QCOMPARE(db.scalar("select count(*) from mnf_app.app_spec").toInt(), 1);
            return;
        }
        // A QSqlQuery is used so that the result column's name can be checked as well as its
        // value.
        QSqlQuery q(db.connection().database());
        QVERIFY(q.exec(call));
        QCOMPARE(q.record().count(), 1);
        QCOMPARE(q.record().fieldName(0), QStringLiteral("ins_app_spec"));
        QVERIFY(q.next());
        const int newLine = q.value(0).toInt();
        QVERIFY(newLine != p.line);
        // The new line must have state 0, not accepted, done 0 and accept_stock 0, although the
        // fixture's line was set to accepted, state 1 and done 2 above. The prices show with four
        // decimals: 1500.5 becomes 1500.5000. Unpainted lines expect id_ral 0.
        QCOMPARE(db.scalar(QStringLiteral("select concat_ws('/', id_app_doc, id_ii, cnt, id_ral, id_gds, price, cost_price,"
                                          " state, accept, done, accept_stock) from mnf_app.app_spec where id=%1")
                               .arg(newLine)).toString(),
                 QStringLiteral("%1/%2/%3/%4/%5/1500.5000/830.0000/0/f/0.0000/0")
                     .arg(p.order).arg(p.product).arg(quantity)
                     .arg(paint == QLatin1String("paint") ? p.paint : 0).arg(p.material));
    }

    // Reservation's automatic purchase request: a draft marked as collected automatically.
    void insPurchDocOpensAnAutomaticDraft()
    {
        TestDatabase db;
        PlantFixture p(db);
        QSqlQuery q(db.connection().database());
        // A plain select, as the reservation issues it, with the fixture's worker as performer.
        QVERIFY(q.exec(QStringLiteral("select stk_purchase.ins_purch_doc(%1, '05.04.2024')").arg(p.worker)));
        QCOMPARE(q.record().fieldName(0), QStringLiteral("ins_purch_doc"));
        QVERIFY(q.next());
        const int id = q.value(0).toInt();
        // The expected d_in shows '05.04.2024' read day first as 2024-04-05. The draft has state 0
        // and is_ai 1, and the legal person is absent, shown as 0 through coalesce.
        QCOMPARE(db.scalar(QStringLiteral("select concat_ws('/', id_person, d_in, state, is_ai, coalesce(id_jur_person, 0))"
                                          " from stk_purchase.purchase_doc where id=%1").arg(id)).toString(),
                 QStringLiteral("%1/2024-04-05/0/1/0").arg(p.worker));
        // the request reservation looks for before it calls the function again
        db.exec(QStringLiteral("INSERT INTO stk_purchase.purchase_spec(id_gds, cnt, id_purchase_doc, cnt_need, id_app_spec)"
                               "VALUES(%1, 12.5, %2, 12.5,%3)").arg(p.material).arg(id).arg(p.line));
        // Exactly the lookup by material, draft state and is_ai = 1 that the comment above
        // describes, so it must find the new document.
        QCOMPARE(db.scalar(QStringLiteral("select pd.id from stk_purchase.purchase_doc pd, stk_purchase.purchase_spec ps where"
                                          " ps.id_gds = %1 and ps.id_purchase_doc =pd.id and pd.state=0 and is_ai=1")
                               .arg(p.material)).toInt(), id);

        // A null performer is refused. The count of 1 also shows that the first call created
        // exactly one document.
        const QString error = db.errorOf("select stk_purchase.ins_purch_doc(NULL, '05.04.2024')");
        QVERIFY2(error.contains(QStringLiteral("исполнитель")), qPrintable(error));
        QCOMPARE(db.scalar("select count(*) from stk_purchase.purchase_doc").toInt(), 1);
    }

    void acceptRowMarksTheRecordAccepted_data()
    {
        QTest::addColumn<QString>("okBefore");
        QTest::addColumn<QString>("okAfter");
        QTest::addColumn<QString>("booked");
        // The booked quantity 3.75 is the sum of the two use rows inserted below (2.5 + 1.25).
        QTest::newRow("entered record") << "no" << "ok" << "3.75";
        // An already accepted record keeps the 0 that addRecord wrote, so its use rows are not
        // booked again.
        QTest::newRow("already accepted, left as it was") << "ok" << "ok" << "0";
    }
    void acceptRowMarksTheRecordAccepted()
    {
        QFETCH(QString, okBefore);
        QFETCH(QString, okAfter);
        QFETCH(QString, booked);
        TestDatabase db;
        PlantFixture p(db);
        const int rec = addRecord(db, p, p.worker, "3", 0, 8);
        // A second record of the same worker, to show that only the given id changes.
        const int other = addRecord(db, p, p.worker, "2", 0, 8);
        db.exec(QStringLiteral("update accounts_dep.smena set ok='%1' where id=%2").arg(okBefore).arg(rec));
        db.exec(QStringLiteral("insert into accounts_dep.smena_gds_use(id_smena, id_gds_use, f_qty_use, id_cons_use)"
                               " values(%1, %2, 2.5, 0), (%1, %2, 1.25, 0)").arg(rec).arg(p.material));
        // Runs as the fixed sys login with a named bound parameter, rather than text pasted into
        // the statement.
        Connection master;
        QVERIFY2(master.open(db.target(), QStringLiteral("sys"), QString()), qPrintable(master.lastError()));
        Command cmd(&master);
        cmd.setText(QStringLiteral("select accounts_dep.smena__accept_row_hwo(:id)"));
        cmd.setParam(QStringLiteral("id"), rec);
        cmd.exec();
        // The float8 cast prints 3.75 and 0 without trailing zeros, so the text comparison does
        // not depend on the numeric scale.
        QCOMPARE(db.scalar(QStringLiteral("select ok || '/' || f_gds_qty_use::float8 from accounts_dep.smena where id=%1")
                               .arg(rec)).toString(),
                 okAfter + QLatin1Char('/') + booked);
        // The other record must still be 'no'.
        QCOMPARE(db.scalar(QStringLiteral("select ok from accounts_dep.smena where id=%1").arg(other)).toString(),
                 QStringLiteral("no"));
    }

    void acceptRowRefusesAMissingRecord()
    {
        // No fixture is created, so record 4242 does not exist.
        TestDatabase db;
        const QString error = db.errorOf("select accounts_dep.smena__accept_row_hwo(4242)");
        QVERIFY2(error.contains(QStringLiteral("не найдена")), qPrintable(error));
    }

    // A record shared by its worker and two more brigade members.
    void divideSharesTheRecordAmongTheBrigade()
    {
        TestDatabase db;
        PlantFixture p(db);
        // Two extra people, so the brigade is three with the record's own worker.
        const int second = addWorker(db, "Зуев");
        const int third = addWorker(db, "Лосев");
        // The shared record: quantity 10, defects 2, 6 hours.
        const int rec = addRecord(db, p, p.worker, "10", 2, 6);
        addRecord(db, p, second, "1", 0, 2);   // the second member's own earlier work that day
        // The second member already has 2 hours in the timesheet on day 18, matching his earlier
        // record.
        db.exec(QStringLiteral("insert into accounts_dep.h_tabel(smena, w_id, month, year, d18) values(1, %1, 3, 2024, 2)")
                    .arg(second));
        // After removing repeats and the record's worker, the list holds only the second and third
        // members.
        for (int member : {second, third, second, p.worker})   // repeats and the worker himself count once
            db.exec(QStringLiteral("insert into accounts_dep.person_temp(id_smena, id_person) values(%1,%2)").arg(rec).arg(member));

        db.exec(QStringLiteral("select accounts_dep.divide_between_person(%1)").arg(rec));

        // equal shares of quantity and whole defects; the worker keeps what does not divide
        QCOMPARE(db.scalar(QStringLiteral("select string_agg(w_id || ':' || kol_vo::float8 || ':' || brak || ':' || time, ' '"
                                          " order by w_id, kol_vo) from accounts_dep.smena where id_doc_item = %1"
                                          " and o_id = %2 and id >= %3").arg(p.line).arg(p.cutOp).arg(rec)).toString(),
                 QStringLiteral("%1:3.3334:2:6 %2:1:0:2 %2:3.3333:0:6 %3:3.3333:0:6")
                     .arg(p.worker).arg(second).arg(third));
        // AND binds tighter than OR, so this sums the original record plus the new copies,
        // excluding the second member's 1-unit record. The totals must still be 10 and 2.
        QCOMPARE(db.scalar(QStringLiteral("select sum(kol_vo)::float8 || '/' || sum(brak) from accounts_dep.smena"
                                          " where id = %1 or id > %1 and kol_vo <> 1").arg(rec)).toString(),
                 QStringLiteral("10/2"));
        // each member's day in the timesheet holds all his hours of that shift and date
        QCOMPARE(db.scalar(QStringLiteral("select string_agg(w_id || ':' || d18, ' ' order by w_id) from accounts_dep.h_tabel"
                                          " where month = 3 and year = 2024 and smena = 1")).toString(),
                 QStringLiteral("%1:8 %2:6").arg(second).arg(third));
        // The brigade list is emptied after dividing.
        QCOMPARE(db.scalar("select count(*) from accounts_dep.person_temp").toInt(), 0);
    }

    void divideRefusals_data()
    {
        QTest::addColumn<QString>("prepare");
        QTest::addColumn<QString>("error");
        QTest::newRow("accepted record") << "update accounts_dep.smena set ok='ok'" << "уже принята";
        // 99999 is attached to the newest record, which is the one being divided.
        QTest::newRow("member who is no person") << "insert into accounts_dep.person_temp(id_smena, id_person)"
                                                    " select max(id), 99999 from accounts_dep.smena"
                                                 << "не найден";
        // Deleting every record makes the divided id absent.
        QTest::newRow("no such record") << "delete from accounts_dep.smena" << "не найдена";
    }
    void divideRefusals()
    {
        QFETCH(QString, prepare);
        QFETCH(QString, error);
        TestDatabase db;
        PlantFixture p(db);
        const int rec = addRecord(db, p, p.worker, "6", 0, 8);
        const int member = addWorker(db, "Зуев");
        db.exec(QStringLiteral("insert into accounts_dep.person_temp(id_smena, id_person) values(%1,%2)").arg(rec).arg(member));
        db.exec(prepare);
        // Counted after "prepare" has run, so any rows a refused call added would show up as a
        // difference.
        const int before = db.scalar("select count(*) from accounts_dep.smena").toInt();
        const QString message = db.errorOf(QStringLiteral("select accounts_dep.divide_between_person(%1)").arg(rec));
        QVERIFY2(message.contains(error), qPrintable(message));
        QCOMPARE(db.scalar("select count(*) from accounts_dep.smena").toInt(), before);
    }

    void divideWithoutBrigadeChangesNothing()
    {
        TestDatabase db;
        PlantFixture p(db);
        // No brigade rows exist for this record.
        const int rec = addRecord(db, p, p.worker, "6", 1, 8);
        db.exec(QStringLiteral("select accounts_dep.divide_between_person(%1)").arg(rec));
        // min over the single remaining row gives its own quantity and defects, which must be
        // unchanged.
        QCOMPARE(db.scalar("select count(*) || '/' || min(kol_vo) || '/' || min(brak) from accounts_dep.smena").toString(),
                 QStringLiteral("1/6/1"));
    }

    // The shift-work entry reads the line of a record with exactly this statement.
    void captionOfARecordsLine_data()
    {
        QTest::addColumn<bool>("lineDeleted");
        QTest::addColumn<QString>("captionPart");
        // The expected text includes the fixture's product, its 10 units and the order caption.
        QTest::newRow("line in place") << false << "Полка П-800 - 10.00 шт, Заявка №";
        QTest::newRow("line deleted since") << true << "удалена";
    }
    void captionOfARecordsLine()
    {
        QFETCH(bool, lineDeleted);
        QFETCH(QString, captionPart);
        TestDatabase db;
        PlantFixture p(db);
        const int rec = addRecord(db, p, p.worker, "3", 0, 8);
        // Deletes only the line; the record still points at its id.
        if (lineDeleted)
            db.exec(QStringLiteral("delete from mnf_app.app_spec where id=%1").arg(p.line));
        QSqlQuery q(db.connection().database());
        // The casts to t_id, t_float and t_code are part of the statement being checked, so the
        // function's columns must accept them.
        QVERIFY(q.exec(QStringLiteral("select id::t_id, s_caption, 0::t_id as id_doc, 0::t_id as id_gds, 0::t_float as f_qty,"
                                      " 0::t_code as s_gds_mc from accounts_dep.get_doc_item_caption_by_smena(%1)").arg(rec)));
        QVERIFY(q.next());
        // The id is still the line's id after deletion, so it comes from the record and not from
        // the line table.
        QCOMPARE(q.value(QStringLiteral("id")).toInt(), p.line);
        QVERIFY2(q.value(QStringLiteral("s_caption")).toString().contains(captionPart),
                 qPrintable(q.value(QStringLiteral("s_caption")).toString()));
        // The caption ends with the order number and today's date, which the fixture's order must
        // carry.
        if (!lineDeleted)
            QVERIFY(q.value(QStringLiteral("s_caption")).toString().endsWith(
                QStringLiteral("№%1 от %2").arg(p.order).arg(QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy")))));
        // Only one row is expected per record.
        QVERIFY(!q.next());
        // A record that does not exist gives an empty result, not an error.
        QVERIFY(q.exec("select * from accounts_dep.get_doc_item_caption_by_smena(987654)"));
        QVERIFY(!q.next());
    }

    // "Очистить базу" empties the transactional schemas one by one and nothing else.
    void truncateTablesEmptiesOneSchema()
    {
        TestDatabase db;
        PlantFixture p(db);
        // Rows outside mnf_app, so the checks below can show that clearing one schema leaves the
        // others alone.
        db.exec(QStringLiteral("INSERT INTO stk_purchase.purchase_doc( id_jur_person, id_person, d_in)VALUES(%1, %2,"
                               " '05.04.2024')").arg(p.customer).arg(p.worker));
        db.exec(QStringLiteral("INSERT INTO stk_stocks.stock (id_stock, id_ii, count, price)VALUES(%1, %2, 5, 100)")
                    .arg(p.rawStore).arg(p.material));
        db.exec("SELECT truncate_tables('mnf_app')");
        // Order headers, lines and shipments are all emptied.
        QCOMPARE(db.scalar("select (select count(*) from mnf_app.app_doc) + (select count(*) from mnf_app.app_spec)"
                           " + (select count(*) from mnf_app.app_spec_ship)").toInt(), 0);
        QCOMPARE(db.scalar("select count(*) from stk_purchase.purchase_doc").toInt(), 1);
        QCOMPARE(db.scalar("select count(*) from stk_stocks.stock").toInt(), 1);
        // Process technologies in mnf_proc_tech are kept.
        QCOMPARE(db.scalar("select count(*) from mnf_proc_tech.proc_tech").toInt(), 1);
        // stock and its movement log go together, so the log still adds up to the balances
        db.exec("SELECT truncate_tables('stk_stocks')");
        QCOMPARE(db.scalar("select (select count(*) from stk_stocks.stock) + (select count(*) from stk_stocks.stk_move)").toInt(), 0);

        // A system schema, public and a schema that does not exist must each be refused.
        for (const char *schema : {"pg_catalog", "public", "no_such_schema"}) {
            const QString error = db.errorOf(QStringLiteral("SELECT truncate_tables('%1')").arg(QLatin1String(schema)));
            QVERIFY2(!error.isEmpty(), schema);
        }
        // The ver row survives, so the refused call on public emptied nothing.
        QCOMPARE(db.scalar("select count(*) from ver").toInt(), 1);
    }

    // The whole clearing script, run statement by statement by an administrator.
    void clearingTheDatabaseKeepsReferenceData()
    {
        TestDatabase db;
        PlantFixture p(db);
        const int rec = addRecord(db, p, p.worker, "3", 0, 8);
        db.exec(QStringLiteral("insert into accounts_dep.person_temp(id_smena, id_person) values(%1,%2)").arg(rec).arg(p.worker));
        db.exec(QStringLiteral("insert into accounts_dep.h_tabel(smena, w_id, month, year, d18) values(1, %1, 3, 2024, 8)")
                    .arg(p.worker));
        db.exec(QStringLiteral("update cmn_inventory_items.inventory_items set cost_price = 99 where id = %1").arg(p.product));
        // The script is run by the administrator login, not the owner.
        PlantLogins logins(db);
        Connection user;
        QVERIFY2(user.open(db.target(), logins.admin, QString()), qPrintable(user.lastError()));
        const QString script = QStringLiteral(
            "SELECT truncate_tables('mnf_app');\ntruncate table mnf_proc_tech.tp_operation;truncate table accounts_dep.smena;"
            "truncate table accounts_dep.h_tabel;truncate table accounts_dep.person_temp;SELECT truncate_tables('stk_stocks');"
            "SELECT truncate_tables('stk_purchase');update cmn_inventory_items.inventory_items set cost_price =0;");
        // Splitting on ';' drops the empty piece after the final one, and trimmed removes the
        // newline before the first truncate. Each statement goes to the server on its own.
        for (const QString &statement : script.split(QLatin1Char(';'), Qt::SkipEmptyParts))
            Command(&user).exec(statement.trimmed());
        // Every count must be 0 and the summed cost price must be 0, including the product that
        // was set to 99 above.
        QCOMPARE(db.scalar("select (select count(*) from mnf_app.app_spec) + (select count(*) from accounts_dep.smena)"
                           " + (select count(*) from accounts_dep.h_tabel) + (select count(*) from accounts_dep.person_temp)"
                           " + (select sum(cost_price) from cmn_inventory_items.inventory_items)").toInt(), 0);
        // One person, two operations and four items remain, which is all the fixture's reference
        // data.
        QCOMPARE(db.scalar("select (select count(*) from cmn_contractor.person) + (select count(*) from mnf_operation.operation)"
                           " + (select count(*) from cmn_inventory_items.inventory_items)").toInt(), 1 + 2 + 4);
    }
};

QTEST_GUILESS_MAIN(TestSchemaRoutines)
#include "test_schema_routines.moc"
