// What a plain plant login and an administrator may do on the server: each probe is run as
// both real logins on a fresh plant, with the refusal (or success) expected of each.

#include "command.h"
#include "connection.h"
#include "dberror.h"
#include "plantfixture.h"
#include "plantlogins.h"
#include "testdb.h"

#include <QtTest>

namespace {

// Replaces {name} by the fixture's ids.
QString fill(QString sql, const PlantFixture &p)
{
    // Each token is replaced wherever it occurs in the text by the decimal id of the fixture
    // field. For example, with a worker id of 7, "select f({worker})" becomes "select f(7)".
    // Tokens that do not appear leave the text unchanged, so the same helper serves probes with
    // and without placeholders.
    const std::pair<const char *, qlonglong> ids[] = {
        {"{raw}", p.rawStore}, {"{worker}", p.worker}, {"{material}", p.material}
    };
    for (const auto &[token, value] : ids)
        sql.replace(QLatin1String(token), QString::number(value));
    return sql;
}

// The server's message for `sql` run as `login`; empty when it succeeded.
QString errorAs(TestDatabase &db, const QString &login, const QString &sql)
{
    // A new connection is opened for every call, as the given login with an empty password. If it
    // cannot be opened, a prefixed message is returned instead of throwing, so an "allowed" row
    // fails on it and a refusal row fails unless the expected fragment happens to appear in it.
    Connection c;
    if (!c.open(db.target(), login, QString()))
        return QStringLiteral("no connection: ") + c.lastError();
    // Server refusals come back as DbError exceptions; only the message is kept, for the caller to
    // match a fragment against. Other exception types are not caught here.
    try {
        Command(&c).exec(sql);
    } catch (const DbError &e) {
        return e.message();
    }
    return QString();
}

// These are fragments, matched with contains, so the rest of the server's wording around them may
// change without failing a probe.
const QString kDenied = QStringLiteral("permission denied");
const QString kFuture = QStringLiteral("позже часов сервера");
const QString kNoAdminOption = QStringLiteral("must have admin option");
const QString kAdminsOnly = QStringLiteral("только администратор");

// A stamp `offset` from the server's clock, as the routine's two arguments.
QString stampCall(const QString &offset)
{
    // Truncates the server's local time to whole seconds, adds the interval and splits the result
    // into a YYYYMMDD integer and seconds since midnight. For example, at 10:00:30 with "-1
    // minute", s is 09:59:30 and t is 32400 + 3540 + 30 = 35970. Both parts come from the same
    // shifted value, so an offset that crosses midnight also moves the day.
    return QStringLiteral("select public.raise_ver_stamp(to_char(s, 'YYYYMMDD')::int, extract(epoch from s::time)::int)"
                          " from (select date_trunc('second', localtimestamp) + interval '%1' s) x").arg(offset);
}

// Passed as one text to a single exec, unlike clearingTheDatabaseKeepsReferenceData, which splits
// the same statements on ';'. The probe expects the plain login's refusal to carry kAdminsOnly,
// and the administrator to run all of it without error.
const char *const kClearScript =
    "SELECT truncate_tables('mnf_app');\n"
    "truncate table mnf_proc_tech.tp_operation;truncate table accounts_dep.smena;truncate table accounts_dep.h_tabel;"
    "truncate table accounts_dep.person_temp;SELECT truncate_tables('stk_stocks');SELECT truncate_tables('stk_purchase');"
    "update cmn_inventory_items.inventory_items set cost_price =0;";

} // namespace

class TestRights : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // "" = allowed; otherwise a part of the refusal's text.
    void probes_data()
    {
        // The statement may contain {raw}, {worker} or {material}; the two expectation columns are
        // matched separately for the plain login and the administrator.
        QTest::addColumn<QString>("statement");
        QTest::addColumn<QString>("plain");
        QTest::addColumn<QString>("admin");

        // Both stamps ahead of the server clock are refused even to the administrator, even by
        // five seconds. The "-1 minute" row then succeeds for both: the administrator repeats the
        // stamp the plain login has just set, and an equal stamp is accepted without error, as
        // stampRoutine checks.
        QTest::newRow("stamp a day beyond the clock") << stampCall("1 day") << kFuture << kFuture;
        QTest::newRow("stamp seconds beyond the clock") << stampCall("5 seconds") << kFuture << kFuture;
        QTest::newRow("raise the stamp within the clock") << stampCall("-1 minute") << "" << "";
        // Writing ver directly is refused to both logins, so raise_ver_stamp is the only way shown
        // here to change it.
        QTest::newRow("write the stamp directly") << "update ver set d=20300101, t=1" << kDenied << kDenied;
        QTest::newRow("remove the stamp") << "delete from ver" << kDenied << kDenied;
        QTest::newRow("add a stamp row") << "insert into ver(d, t) values (1, 1)" << kDenied << kDenied;
        // Emptying stock and its log is allowed to the administrator only, while inserting,
        // deleting or updating log rows is refused to both.
        QTest::newRow("truncate stock") << "truncate stk_stocks.stock" << kDenied << "";
        QTest::newRow("truncate the movement log") << "truncate stk_stocks.stk_move" << kDenied << "";
        QTest::newRow("write the movement log") << "insert into stk_stocks.stk_move(cnt) values(1)" << kDenied << kDenied;
        QTest::newRow("delete the movement log") << "delete from stk_stocks.stk_move" << kDenied << kDenied;
        QTest::newRow("change the movement log") << "update stk_stocks.stk_move set cnt = 0" << kDenied << kDenied;
        // Acts on the single stock row that probes inserts before the logins run.
        QTest::newRow("change a balance (logged by the server)") << "update stk_stocks.stock set count = count + 1" << ""
                                                                 << "";
        // The plain login gets the routine's own kAdminsOnly message rather than kDenied, so it
        // can call truncate_tables, and the refusal comes from inside the routine.
        QTest::newRow("clear orders through the routine") << "SELECT truncate_tables('mnf_app')" << kAdminsOnly << "";
        QTest::newRow("clear shift records") << "truncate table accounts_dep.smena" << kDenied << "";
        QTest::newRow("clear the base") << kClearScript << kAdminsOnly << "";
        // For this schema, the plain login is stopped by the routine's administrator check, while
        // the administrator passes that check and then gets kDenied.
        QTest::newRow("clear reference data") << "SELECT truncate_tables('cmn_contractor')" << kAdminsOnly << kDenied;
        QTest::newRow("truncate a reference table") << "truncate cmn_contractor.person" << kDenied << kDenied;
        // Neither login holds the admin option on orvane_admins, so neither can grant that role to
        // itself.
        QTest::newRow("become an administrator") << "grant orvane_admins to current_user" << kNoAdminOption << kNoAdminOption;
        // What the screens do stays allowed; what none does stays refused.
        QTest::newRow("add a person") << "INSERT INTO cmn_contractor.person (s_caption, s_second_name, s_first_name,"
                                         " s_third_name, id_staffpos, id_department, id_role) select 'А Б В', 'А', 'Б', 'В',"
                                         " id_staffpos, id_department, id_role from cmn_contractor.person limit 1"
                                      << "" << "";
        // Reads stay open to both logins, including the logins table and the movement log.
        QTest::newRow("read logins") << "select * from adm_user.users" << "" << "";
        QTest::newRow("read the stamp") << "select d, t, delim from ver" << "" << "";
        // {worker} is filled by fill before the call.
        QTest::newRow("take a purchase request id") << "select stk_purchase.ins_purch_doc({worker}, '01.04.2024')" << ""
                                                    << "";
        QTest::newRow("read the movement log") << "select * from stk_stocks.stk_move" << "" << "";
        // Writes to logins, units, item types, the schema record and new tables are refused to
        // both logins alike.
        QTest::newRow("add a login") << "insert into adm_user.users(s_name) values('x')" << kDenied << kDenied;
        QTest::newRow("change units of measure") << "update cmn_msm.msm set s_identification='x'" << kDenied << kDenied;
        QTest::newRow("change item types") << "delete from cmn_inventory_items.ii_type" << kDenied << kDenied;
        QTest::newRow("change the applied schema record") << "delete from schema_version" << kDenied << kDenied;
        QTest::newRow("create a table") << "create table public.x(a int)" << kDenied << kDenied;
    }
    void probes()
    {
        QFETCH(QString, statement);
        QFETCH(QString, plain);
        QFETCH(QString, admin);
        // Every row gets its own database and fixture, so no row sees another row's changes.
        TestDatabase db;
        PlantFixture plant(db);
        // Inserted through the owning connection before the logins exist. This gives the truncate,
        // balance and log probes a row to act on.
        db.exec(fill("INSERT INTO stk_stocks.stock (id_stock, id_ii, count, price) VALUES ({raw}, {material}, 5, 100)", plant));
        // Created after the stock row is inserted.
        PlantLogins logins(db);
        const QString sql = fill(statement, plant);
        // The plain login runs first, then the administrator, on the same database. Data changed
        // by the first run is seen by the second: after the balance probe, for example, count goes
        // from 5 to 7.
        for (const auto &[login, expected] : {std::pair{logins.plain, plain}, std::pair{logins.admin, admin}}) {
            const QString error = errorAs(db, login, sql);
            const QString who = login == logins.plain ? QStringLiteral("plain login") : QStringLiteral("administrator");
            // An empty expectation requires no error at all; any other expectation must appear in
            // the message.
            if (expected.isEmpty())
                QVERIFY2(error.isEmpty(), qPrintable(who + ": " + error));
            else
                QVERIFY2(error.contains(expected), qPrintable(who + " expected \"" + expected + "\", got: " + error));
        }
    }

    // The routine creates the row on an empty table, only ever raises the stamp, and refuses what
    // is no stamp at all.
    void stampRoutine_data()
    {
        // "before" is split on the space into d and t; delim is always written as '.'.
        QTest::addColumn<QString>("before"); // "d t", or "" for an empty table
        QTest::addColumn<int>("d");
        QTest::addColumn<int>("t");
        // "after" is compared with the single row formatted as "d t delim".
        QTest::addColumn<QString>("after");  // "d t delim", or "refused"

        // On an empty table the routine inserts the row itself, with delim '.'.
        QTest::newRow("first client on an empty table") << "" << 20240318 << 70372 << "20240318 70372 .";
        QTest::newRow("newer build") << "20240318 70372" << 20240319 << 1 << "20240319 1 .";
        QTest::newRow("same day, later time") << "20240318 70372" << 20240318 << 70373 << "20240318 70373 .";
        // A lower day leaves the row unchanged, even with a later time of day (86399 against
        // 70372).
        QTest::newRow("older build never lowers it") << "20240318 70372" << 20240317 << 86399 << "20240318 70372 .";
        QTest::newRow("same day, earlier time") << "20240318 70372" << 20240318 << 70371 << "20240318 70372 .";
        QTest::newRow("equal stamp") << "20240318 70372" << 20240318 << 70372 << "20240318 70372 .";
        // 20240230 is not a calendar date.
        QTest::newRow("no such day") << "20240318 70372" << 20240230 << 0 << "refused";
        // 86400 is one full day of seconds; only 0 to 86399 is a time of day.
        QTest::newRow("time past midnight") << "20240318 70372" << 20240318 << 86400 << "refused";
        QTest::newRow("negative time") << "20240318 70372" << 20240318 << -1 << "refused";
    }
    void stampRoutine()
    {
        QFETCH(QString, before);
        QFETCH(int, d);
        QFETCH(int, t);
        QFETCH(QString, after);
        TestDatabase db;
        // Clears ver so that the "before" column alone decides the starting row.
        db.exec("DELETE FROM ver");
        if (!before.isEmpty())
            db.exec(QStringLiteral("INSERT INTO ver (d, t, delim) VALUES (%1, %2, '.')").arg(before.section(' ', 0, 0),
                                                                                             before.section(' ', 1, 1)));
        PlantLogins logins(db);
        // Runs as the plain login, which cannot write ver directly, so success shows the routine
        // writes under its own rights.
        const QString error = errorAs(db, logins.plain, QStringLiteral("select public.raise_ver_stamp(%1, %2)").arg(d).arg(t));
        // string_agg joins rows with '|', so a second row would show up in the comparison. An
        // empty table gives null, which becomes an empty string.
        const QString row = db.scalar("select string_agg(format('%s %s %s', d, t, delim), '|') from ver").toString();
        if (after == QLatin1String("refused")) {
            QVERIFY2(error.contains(QStringLiteral("Неверный штамп версии")), qPrintable(error));
            // The refused rows all have a non-empty "before"; the row must equal it with the
            // delimiter appended, e.g. "20240318 70372 .".
            QCOMPARE(row, before + QStringLiteral(" ."));
        } else {
            QVERIFY2(error.isEmpty(), qPrintable(error));
            QCOMPARE(row, after);
        }
    }

    // Whatever later schema files add, no table may be emptied by a plain login, and the stamp
    // and the movement log stay read-only for it.
    void noPlainLoginEmptiesOrWritesWhatItMustNot()
    {
        TestDatabase db;
        // Lists every ordinary or partitioned table outside the system schemas on which
        // orvane_users holds TRUNCATE; with none, string_agg gives null and the result is empty.
        // The C++ "pg\\_%" reaches the server as pg\_%, escaping the underscore so LIKE excludes
        // only schemas starting with "pg_".
        QCOMPARE(db.scalar("select string_agg(c.oid::regclass::text, ', ') from pg_class c"
                           " join pg_namespace n on n.oid = c.relnamespace"
                           " where c.relkind in ('r', 'p') and n.nspname not in ('pg_catalog', 'information_schema')"
                           " and n.nspname not like 'pg\\_%' and has_table_privilege('orvane_users', c.oid, 'TRUNCATE')")
                     .toString(),
                 QString());
        // With a comma-separated list, has_table_privilege is true if any one of the listed
        // privileges is held, so one false result rules out all six.
        for (const char *table : {"public.ver", "stk_stocks.stk_move"})
            QVERIFY2(!db.scalar(QStringLiteral("select has_table_privilege('orvane_users', '%1',"
                                               " 'INSERT, UPDATE, DELETE, TRUNCATE, REFERENCES, TRIGGER')")
                                    .arg(QLatin1String(table)))
                          .toBool(),
                     table);
        // The routine runs as the stamp's owner with a search path of its own.
        QCOMPARE(db.scalar("select p.prosecdef and p.proowner = c.relowner"
                           " and array_to_string(p.proconfig, ',') like 'search_path=%'"
                           " from pg_proc p, pg_class c where p.oid = 'public.raise_ver_stamp(integer, integer)'::regprocedure"
                           " and c.oid = 'public.ver'::regclass").toBool(),
                 true);
        // Administrators inherit the rights of orvane_users, so every refusal checked for that
        // role also applies to their logins unless granted separately.
        QCOMPARE(db.scalar("select pg_has_role('orvane_admins', 'orvane_users', 'USAGE')").toBool(), true);
        // The fixed account is a plain login.
        QCOMPARE(db.scalar("select rolsuper or rolcreaterole or rolcreatedb or pg_has_role('sys', 'orvane_admins', 'USAGE')"
                           " from pg_roles where rolname = 'sys'").toBool(),
                 false);
    }
};

QTEST_GUILESS_MAIN(TestRights)
#include "test_rights.moc"
