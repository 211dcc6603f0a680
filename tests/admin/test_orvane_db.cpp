// orvane-db as an administrator runs it, and the consistency rules it checks.

#include "connection.h"
#include "consistencycheck.h"
#include "dberror.h"
#include "sqlscript.h"
#include "testdb.h"
#include "transaction.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// exitCode stays -1 only if a ToolRun is built without running the tool.
struct ToolRun
{
    int exitCode = -1;
    QString out;
    QString err;
};

// The caller's arguments come first and the connection to the test server is appended, so every
// command runs against this test database as the superuser. The timeout is 300000 ms, that is five
// minutes, and running past it aborts the whole test run through qFatal.
ToolRun runTool(const TestDatabase &db, const QStringList &arguments)
{
    QProcess p;
    QStringList args = arguments;
    args << QStringLiteral("--host") << TestDatabase::socketDir() << QStringLiteral("--port")
         << QString::number(TestDatabase::port()) << QStringLiteral("--database") << db.name() << QStringLiteral("--user")
         << TestDatabase::superUser();
    p.start(QStringLiteral(ORVANE_DB_TOOL), args);
    if (!p.waitForFinished(300000))
        qFatal("orvane-db did not finish");
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
}

// No connection arguments are added, so command-line parsing can be tested on exactly what is
// given.
ToolRun runToolBare(const QStringList &arguments)
{
    QProcess p;
    p.start(QStringLiteral(ORVANE_DB_TOOL), arguments);
    if (!p.waitForFinished(60000))
        qFatal("orvane-db did not finish");
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
}

// Used as the failure text, so a failed check prints the exit code, stdout and stderr.
QString describe(const ToolRun &r)
{
    return QStringLiteral("exit %1\n%2\n%3").arg(r.exitCode).arg(r.out, r.err);
}

// Everything the schema defines, as text: columns with types and defaults, routines with their
// bodies, triggers, indexes, constraints, and the seed rows.
QString schemaFingerprint(TestDatabase &db)
{
    // The catalog lines are sorted before they are joined and hashed, so two databases compare by
    // one md5 string regardless of catalog order. A mismatch does not say which object differs.
    return db.scalar(R"(
        select md5(string_agg(x, E'\n' order by x)) from (
            select format('col %s.%s.%s %s %s %s', table_schema, table_name, column_name, data_type,
                          coalesce(column_default, ''), is_nullable) x
            from information_schema.columns where table_schema not in ('pg_catalog', 'information_schema')
            union all
            select format('fn %s.%s(%s) %s', n.nspname, p.proname, pg_get_function_identity_arguments(p.oid), md5(p.prosrc))
            from pg_proc p join pg_namespace n on n.oid = p.pronamespace
            where n.nspname not in ('pg_catalog', 'information_schema')
            union all
            select format('trg %s %s', tgrelid::regclass, pg_get_triggerdef(oid)) from pg_trigger where not tgisinternal
            union all
            select format('idx %s', indexdef) from pg_indexes where schemaname not in ('pg_catalog', 'information_schema')
            union all
            select format('con %s %s', conrelid::regclass, pg_get_constraintdef(oid)) from pg_constraint
            where connamespace in (select oid from pg_namespace where nspname not in ('pg_catalog', 'information_schema'))
            union all
            select format('grant %s %s %s', table_schema, table_name, privilege_type) from information_schema.role_table_grants
            where grantee = 'orvane_users'
            union all select format('seed %s', d) from cmn_department.department d
            union all select format('seed %s', m) from cmn_msm.msm m
            union all select format('seed %s', t) from cmn_inventory_items.ii_type t
            union all select format('seed %s', s) from mnf_operation.operation_state s
            union all select format('seed %s', n) from cmn_inventory_items.nomenclature n
            union all select format('seed %s', i) from cmn_inventory_items.inventory_items i
            union all select format('seed %s %s', u.s_name, u.b_active) from adm_user.users u
            union all select format('seed %s', v) from ver v
        ) f)").toString();
}

// Only database-wide settings count (setrole = 0), sorted and comma-joined. The expected
// "DateStyle=ISO, DMY,jit=off" therefore holds two settings, the first of which has a comma of its
// own.
QString databaseSettings(TestDatabase &db)
{
    return db.scalar(QStringLiteral("select array_to_string(array(select unnest(setconfig) order by 1), ',') from pg_db_role_setting s"
                                    " join pg_database d on d.oid = s.setdatabase"
                                    " where d.datname = '%1' and s.setrole = 0").arg(db.name())).toString();
}

// A folder with copies of the schema files, to which a test adds files of its own.
void copySchema(const QString &to)
{
    // Only *.sql files are copied. A failed QVERIFY here returns from this helper, not from the
    // calling test, though the failure is still recorded.
    const QDir from(QStringLiteral(ORVANE_SCHEMA_SOURCE_DIR));
    for (const QString &name : from.entryList({QStringLiteral("*.sql")}, QDir::Files))
        QVERIFY(QFile::copy(from.filePath(name), QDir(to).filePath(name)));
}

// A failed open is recorded by QVERIFY and returns from this helper before anything is written.
void writeFile(const QString &path, const QByteArray &text)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(text);
}

} // namespace

// The slots run in declaration order. checkExitsNonZeroAndListsTheRules plants faults in `demo`
// for good, so the tests that need the demo consistent must stay above it.
class TestOrvaneDb : public QObject
{
    Q_OBJECT

    TestDatabase *demo = nullptr;   // an initialised database with the demo plant, shared by the check tests

private Q_SLOTS:
    void initTestCase()
    {
        // The demo load gets a fixed --date, which demoIsConsistentAndComplete compares with the
        // last shift day.
        demo = new TestDatabase(TestDatabase::Empty);
        const ToolRun init = runTool(*demo, {QStringLiteral("init")});
        QVERIFY2(init.exitCode == 0, qPrintable(describe(init)));
        const ToolRun load = runTool(*demo, {QStringLiteral("demo"), QStringLiteral("--date"), QStringLiteral("2024-03-18")});
        QVERIFY2(load.exitCode == 0, qPrintable(describe(load)));
    }
    void cleanupTestCase() { delete demo; }

    // init builds the same database as the schema files do, records them, and sets day-first
    // dates; upgrade afterwards has nothing to do, however often it runs.
    void initThenUpgradeTwice()
    {
        // reference is built the default way, while db starts empty and is built only by the tool.
        TestDatabase reference;
        TestDatabase db(TestDatabase::Empty);
        // The settings are cleared first, so the settings checked after init can only have been
        // set by init.
        db.exec(QStringLiteral("ALTER DATABASE %1 RESET ALL").arg(db.name()));

        const ToolRun init = runTool(db, {QStringLiteral("init")});
        QVERIFY2(init.exitCode == 0, qPrintable(describe(init)));
        // Every schema file has a checksum row, so init recorded each file it applied.
        const int files = QDir(QStringLiteral(ORVANE_SCHEMA_SOURCE_DIR)).entryList({QStringLiteral("*.sql")}, QDir::Files).size();
        QCOMPARE(db.scalar("select count(*) from schema_version where checksum is not null").toInt(), files);
        QCOMPARE(databaseSettings(db), QStringLiteral("DateStyle=ISO, DMY,jit=off"));
        const QString built = schemaFingerprint(db);
        QCOMPARE(built, schemaFingerprint(reference));

        // Names with their application times: a re-applied file would change this string.
        const QString versions = db.scalar("select string_agg(name || applied_at, ',' order by name) from schema_version").toString();
        // The settings are cleared again, so the first upgrade in the loop has to restore them.
        db.exec(QStringLiteral("ALTER DATABASE %1 RESET ALL").arg(db.name()));
        for (int i = 0; i < 2; ++i) {
            const ToolRun upgrade = runTool(db, {QStringLiteral("upgrade")});
            QVERIFY2(upgrade.exitCode == 0, qPrintable(describe(upgrade)));
            // Both runs must report nothing to apply and print no NOTICE, so the upgrade is quiet
            // as well as idempotent.
            QVERIFY2(upgrade.out.contains(QStringLiteral("применять нечего")), qPrintable(describe(upgrade)));
            QVERIFY2(!upgrade.err.contains(QStringLiteral("NOTICE")), qPrintable(describe(upgrade)));
        }
        QCOMPARE(schemaFingerprint(db), built);
        QCOMPARE(db.scalar("select string_agg(name || applied_at, ',' order by name) from schema_version").toString(), versions);
        // a copy of a database loses the settings; upgrade puts them back
        QCOMPARE(databaseSettings(db), QStringLiteral("DateStyle=ISO, DMY,jit=off"));

        // init on a database that already has content is refused with exit code 1.
        const ToolRun again = runTool(db, {QStringLiteral("init")});
        QCOMPARE(again.exitCode, 1);
        QVERIFY2(again.err.contains(QStringLiteral("не пуста")), qPrintable(describe(again)));
    }

    // A database built by the template (no record of files) is brought under the record, and a
    // new file is applied alone; a file changed after it was applied is reported, not re-run.
    void upgradeAppliesOnlyMissingFiles()
    {
        // The directory and its copied files are removed when dir goes out of scope.
        QTemporaryDir dir;
        copySchema(dir.path());
        TestDatabase db(TestDatabase::Empty);
        // The database is built from the copy, so later edits to the copy cannot touch the source
        // schema files.
        QCOMPARE(runTool(db, {QStringLiteral("init"), QStringLiteral("--schema"), dir.path()}).exitCode, 0);

        // The insert is guarded by NOT EXISTS, so the single row counted at the end shows the
        // file's effect whether or not it ran more than once.
        writeFile(dir.filePath(QStringLiteral("095_extra.sql")),
                  "CREATE TABLE IF NOT EXISTS public.extra_note (id serial PRIMARY KEY, s text);\n"
                  "INSERT INTO public.extra_note (s) SELECT 'once' WHERE NOT EXISTS (SELECT 1 FROM public.extra_note);\n");
        // The appended comment changes the file's text but not its effect. upgrade must name the
        // file on stderr and must not apply it again, which is why exactly one "Применён" is
        // expected.
        QFile seed(dir.filePath(QStringLiteral("080_seed.sql")));
        QVERIFY(seed.open(QIODevice::Append));
        seed.write("\n-- edited after it was applied\n");
        seed.close();

        const ToolRun upgrade = runTool(db, {QStringLiteral("upgrade"), QStringLiteral("--schema"), dir.path()});
        QVERIFY2(upgrade.exitCode == 0, qPrintable(describe(upgrade)));
        QCOMPARE(upgrade.out.count(QStringLiteral("Применён")), 1);
        QVERIFY(upgrade.out.contains(QStringLiteral("095_extra.sql")));
        QVERIFY2(upgrade.err.contains(QStringLiteral("080_seed.sql")), qPrintable(describe(upgrade)));
        QCOMPARE(db.scalar("select count(*) from public.extra_note").toInt(), 1);
    }

    // A file that fails leaves the database as it was, and the message names the file and the cause.
    void failingFileLeavesNothing()
    {
        // The division by zero falls between two CREATE TABLEs, so the test can tell a
        // per-statement rollback from a rollback of the whole init.
        QTemporaryDir dir;
        copySchema(dir.path());
        writeFile(dir.filePath(QStringLiteral("095_broken.sql")),
                  "CREATE TABLE public.half_done (a int);\nSELECT 1/0;\nCREATE TABLE public.never (a int);\n");
        TestDatabase db(TestDatabase::Empty);
        const ToolRun init = runTool(db, {QStringLiteral("init"), QStringLiteral("--schema"), dir.path()});
        QCOMPARE(init.exitCode, 1);
        QVERIFY2(init.err.contains(QStringLiteral("095_broken.sql")) && init.err.contains(QStringLiteral("division by zero")),
                 qPrintable(describe(init)));
        // None of the earlier, valid files left schemas behind, and neither the version table nor
        // the first table of the broken file exists: the whole init was undone.
        QCOMPARE(db.scalar("select count(*) from pg_namespace where nspname like 'mnf%' or nspname like 'stk%'").toInt(), 0);
        QVERIFY(db.scalar("select to_regclass('public.schema_version')").isNull());
        QVERIFY(db.scalar("select to_regclass('public.half_done')").isNull());
    }

    // Argument mistakes exit with 2; a valid command that cannot connect exits with 1.
    void commandLineMistakes_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("message");
        QTest::newRow("no command") << QStringList{"--database", "x"} << 2 << "Укажите одну команду";
        QTest::newRow("unknown command") << QStringList{"drop", "--database", "x"} << 2 << "Укажите одну команду";
        QTest::newRow("no database") << QStringList{"check"} << 2 << "Не указана база данных";
        QTest::newRow("service and database") << QStringList{"check", "--service", "a", "--database", "b"} << 2 << "либо --service";
        QTest::newRow("bad port") << QStringList{"check", "--database", "b", "--port", "7x"} << 2 << "порта";
        QTest::newRow("bad scale") << QStringList{"bench", "--database", "b", "--scale", "0"} << 2 << "--scale";
        QTest::newRow("bad date") << QStringList{"demo", "--database", "b", "--date", "18.03.2024"} << 2 << "--date";
        // The server is reachable but the database name does not exist, so this reaches the
        // connection step.
        QTest::newRow("no such database")
            << QStringList{"check", "--host", TestDatabase::socketDir(), "--port", QString::number(TestDatabase::port()),
                           "--user", "postgres", "--database", "orvane_no_such_db"}
            << 1 << "Нет подключения";
    }
    void commandLineMistakes()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QString, message);
        // runToolBare adds nothing, so each row's arguments are all the tool sees.
        const ToolRun r = runToolBare(arguments);
        QCOMPARE(r.exitCode, exitCode);
        QVERIFY2(r.err.contains(message), qPrintable(describe(r)));
    }

    // The demo plant is consistent and has what a plant has.
    void demoIsConsistentAndComplete()
    {
        // On the shared demo, check must exit 0 and report no violations.
        const ToolRun check = runTool(*demo, {QStringLiteral("check")});
        QVERIFY2(check.exitCode == 0 && check.out.contains(QStringLiteral("Нарушений не найдено")), qPrintable(describe(check)));

        QCOMPARE(demo->scalar("select string_agg(distinct state::text, ',' order by state::text) from mnf_app.app_spec").toString(),
                 QStringLiteral("0,1,2,3,4,5"));
        QCOMPARE(demo->scalar("select string_agg(distinct state::text, ',' order by state::text) from mnf_app.app_doc").toString(), QStringLiteral("0,1"));
        QCOMPARE(demo->scalar("select string_agg(distinct accept_stock::text, ',' order by accept_stock::text) from mnf_app.app_spec").toString(),
                 QStringLiteral("0,1,2"));
        // Exactly 50 documents have id_app_doc 0, and at least one has another value.
        QCOMPARE(demo->scalar("select count(*) from mnf_app.app_doc where id_app_doc = 0").toInt(), 50);
        QVERIFY(demo->scalar("select count(*) from mnf_app.app_doc where id_app_doc <> 0").toInt() >= 1);
        // orders whose lines are partly entered, partly under way; lines waiting for material
        QVERIFY(demo->scalar("select count(*) from (select id_app_doc from mnf_app.app_spec group by id_app_doc"
                             " having min(state) = 0 and max(state) > 0) o").toInt() >= 1);
        // Lines in state 1 that are not accepted but already have a document or a purchase
        // pointing at them.
        QVERIFY(demo->scalar("select count(*) from mnf_app.app_spec a where state = 1 and not accept"
                             " and (exists (select 1 from mnf_app.app_doc d where d.id_app_spec = a.id)"
                             " or exists (select 1 from stk_purchase.purchase_doc d where d.id_app_spec = a.id))").toInt() >= 1);
        // At least one entered line needs more of its material than is in stock.
        QVERIFY(demo->scalar("select count(*) from mnf_app.v_app_spec where state = 0 and gds_need > stk_gds").toInt() >= 1);
        // every line carries its product's cost as entered: products not yet received into stock
        // still hold the cost their lines copied
        QCOMPARE(demo->scalar("select count(*) from mnf_app.app_spec where coalesce(cost_price, 0) <= 0").toInt(), 0);
        // The two counts come back as one "n/m" string, for example "42/42". n counts the lines
        // whose product was never received, and m those among them whose cost equals the item's.
        const QStringList unreceived = demo->scalar("select count(*) || '/' || count(*) filter (where a.cost_price = ii.cost_price)"
                                                    " from mnf_app.app_spec a join cmn_inventory_items.inventory_items ii"
                                                    " on ii.id = a.id_ii where not exists (select 1 from stk_stocks.spec_in s"
                                                    " where s.id_gds = a.id_ii)").toString().split('/');
        // More than ten such lines are required, so the equality below is not checked on an empty
        // set.
        QVERIFY2(unreceived[0].toInt() > 10, qPrintable(unreceived.join('/')));
        QCOMPARE(unreceived[1], unreceived[0]);
        QCOMPARE(demo->scalar("select string_agg(distinct type::text, ',' order by type::text) from cmn_department.department"
                              " where id <> 0").toString(), QStringLiteral("-1,0,1,2"));
        QVERIFY(demo->scalar("select count(*) from cmn_contractor.person where b_employee and id_role ="
                             " (select id from adm_role.roles where s_name = 'worker')").toInt() >= 40);
        // Exactly 300 items, not counting the row with id 0.
        QCOMPARE(demo->scalar("select count(*) from cmn_inventory_items.inventory_items where id <> 0").toInt(), 300);
        // Each process counted here has between three and eight operations, and both ends of that
        // range occur.
        QCOMPARE(demo->scalar("select min(n) || '-' || max(n) from (select count(*) n from mnf_operation.operation o"
                              " join cmn_inventory_items.inventory_items i on i.id = o.id_inventory_items"
                              " where i.id_type = -1 group by o.id_proc_tech) c").toString(), QStringLiteral("3-8"));
        // The shift records span at least 25 days and end on the --date given at load.
        QCOMPARE(demo->scalar("select max(data) - min(data) >= 25 and max(data) = '2024-03-18' from accounts_dep.smena").toBool(),
                 true);
        QCOMPARE(demo->scalar("select string_agg(distinct state::text, ',' order by state::text) from stk_purchase.purchase_doc").toString(),
                 QStringLiteral("0,1,2"));
        QVERIFY(demo->scalar("select count(*) from stk_stocks.spec_in where not accept").toInt() > 0);
        QVERIFY(demo->scalar("select count(*) from stk_stocks.spec_out where so_state = 1").toInt() > 0);
        // the journal, with its inner joins, lists the records of the last day
        QVERIFY(demo->scalar("select count(*) from accounts_dep.smena, cmn_contractor.person person,"
                             " cmn_inventory_items.inventory_items ii1, mnf_operation.operation o,"
                             " mnf_operation.operation_type ot, mnf_app.app_spec as2, cmn_inventory_items.inventory_items ii"
                             " where smena.i_id=ii1.id and smena.o_id=o.id and ii.id = as2.id_ral and as2.id_ii = ii1.id"
                             " and as2.id=smena.id_doc_item and o.id_type=ot.id and smena.data='18.03.2024'"
                             " and smena.w_id= person.id").toInt() > 0);

        // A second demo load on a database that already has data is refused with exit code 1.
        const ToolRun again = runTool(*demo, {QStringLiteral("demo")});
        QCOMPARE(again.exitCode, 1);
        QVERIFY2(again.err.contains(QStringLiteral("уже есть данные")), qPrintable(describe(again)));
    }

    // Each planted fault breaks exactly its rule, and check names it.
    void checkFindsPlantedFaults_data()
    {
        // Each row pairs one statement that plants a single fault with a fragment of the rule text
        // that check must report for it.
        QTest::addColumn<QString>("plant");
        QTest::addColumn<QString>("rule");
        QTest::newRow("negative balance")
            << "update stk_stocks.stock set count = -1 where id = (select min(id) from stk_stocks.stock)" << "stock.count >= 0";
        QTest::newRow("negative reserve")
            << "update stk_stocks.stock set reserve = -5 where id = (select min(id) from stk_stocks.stock)" << "stock.reserve >= 0";
        QTest::newRow("lost movement")
            << "delete from stk_stocks.stk_move where id = (select max(id) from stk_stocks.stk_move)" << "журнала движения";
        // Deleting the counter row of a line with nothing shipped leaves that line without its
        // counter.
        QTest::newRow("missing shipment counter")
            << "delete from mnf_app.app_spec_ship where (id_app_doc, id_ii, id_ral) ="
               " (select id_app_doc, id_ii, id_ral from mnf_app.app_spec_ship where shipped = 0 limit 1)"
            << "ровно один счётчик";
        QTest::newRow("counter without lines")
            << "insert into mnf_app.app_spec_ship(id_ii, id_app_doc, id_ral, cnt) select 0, min(id), 0, 1 from mnf_app.app_doc"
            << "только у изделия";
        QTest::newRow("shipped differs from shipment lines")
            << "update mnf_app.app_spec_ship set shipped = shipped + 1 where (id_app_doc, id_ii, id_ral) ="
               " (select id_app_doc, id_ii, id_ral from mnf_app.app_spec_ship where shipped > 0 limit 1)"
            << "строках заявок на отгрузку";
        // Adds an operation row to a line that is still in state 0.
        QTest::newRow("operations of a line not launched")
            << "insert into mnf_proc_tech.tp_operation(app_spec_id, tp_id, operation_id, done, cnt, orderby)"
               " select id, 0, 0, 0, 1, 1 from mnf_app.app_spec where state = 0 limit 1"
            << "не запущенной";
        QTest::newRow("launched line without operations")
            << "delete from mnf_proc_tech.tp_operation where app_spec_id = (select min(id) from mnf_app.app_spec where state = 4)"
            << "есть строки операций";
        QTest::newRow("finished line with an open operation")
            << "update mnf_proc_tech.tp_operation set done = 0 where orderby = 1 and app_spec_id ="
               " (select min(id) from mnf_app.app_spec where state = 3)"
            << "все операции завершены";
        QTest::newRow("line counter off its operation")
            << "update mnf_app.app_spec set done = done + 1 where id = (select min(id) from mnf_app.app_spec where state = 2)"
            << "текущей операции";
        QTest::newRow("line in production with everything done")
            << "update mnf_proc_tech.tp_operation set done = cnt where app_spec_id ="
               " (select min(id) from mnf_app.app_spec where state = 2)"
            << "есть незавершённая операция";
        QTest::newRow("negative done")
            << "update mnf_app.app_spec set done = -1 where id = (select min(id) from mnf_app.app_spec where state = 0)"
            << "не бывают отрицательными";
    }
    // The fault is planted and checked inside one transaction and then rolled back, so the shared
    // demo stays consistent for the next row.
    void checkFindsPlantedFaults()
    {
        QFETCH(QString, plant);
        QFETCH(QString, rule);
        Connection &c = demo->connection();
        Transaction tx(c);
        runScript(c, plant, QStringLiteral("plant"));
        const QList<ConsistencyCheck::Violation> found = ConsistencyCheck(c).run();
        // The rollback comes before the assertions, so a failing QVERIFY cannot skip it.
        tx.rollback();
        QStringList rules;
        for (const auto &v : found)
            rules << QStringLiteral("%1 (%2)").arg(v.rule).arg(v.count);
        // Exactly one rule may fire, with a count of 1; on failure every rule found is listed with
        // its count.
        QVERIFY2(found.size() == 1 && found.first().rule.contains(rule) && found.first().count == 1,
                 qPrintable(rules.join(QLatin1Char('\n'))));
        QVERIFY(!found.first().examples.isEmpty());
    }

    void checkExitsNonZeroAndListsTheRules()
    {
        // These changes are committed on the shared demo, which stays broken for every later test
        // that uses it.
        demo->exec("update stk_stocks.stock set reserve = -5 where id = (select min(id) from stk_stocks.stock)");
        demo->exec("delete from stk_stocks.stk_move where id = (select max(id) from stk_stocks.stk_move)");
        const ToolRun check = runTool(*demo, {QStringLiteral("check")});
        // Violations give exit code 3, and each of the two broken rules is marked "НАРУШЕНО" once,
        // with a sample value such as reserve=-5.
        QCOMPARE(check.exitCode, 3);
        QCOMPARE(check.out.count(QStringLiteral("НАРУШЕНО")), 2);
        QVERIFY2(check.out.contains(QStringLiteral("Резерв не бывает отрицательным")), qPrintable(describe(check)));
        QVERIFY2(check.out.contains(QStringLiteral("reserve=-5")), qPrintable(describe(check)));
    }

    void benchIsConsistent()
    {
        TestDatabase db(TestDatabase::Empty);
        QCOMPARE(runTool(db, {QStringLiteral("init")}).exitCode, 0);
        // At scale 1 the bench data has 1000 items besides id 0 and at least 10000 shift records,
        // and check must still find nothing.
        const ToolRun bench = runTool(db, {QStringLiteral("bench"), QStringLiteral("--scale"), QStringLiteral("1")});
        QVERIFY2(bench.exitCode == 0, qPrintable(describe(bench)));
        QCOMPARE(db.scalar("select count(*) from cmn_inventory_items.inventory_items where id <> 0").toInt(), 1000);
        QVERIFY(db.scalar("select count(*) from accounts_dep.smena").toInt() >= 10000);
        const ToolRun check = runTool(db, {QStringLiteral("check")});
        QVERIFY2(check.exitCode == 0, qPrintable(describe(check)));
    }

    // Semicolons inside strings, E'' escapes, quoted identifiers, dollar-quoted bodies and nested
    // block comments do not end a statement. A $1 parameter is not taken for a dollar quote.
    void splittingScripts_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QStringList>("statements");
        QTest::newRow("plain") << "select 1; select 2;" << QStringList{"select 1", "select 2"};
        QTest::newRow("no final semicolon") << "select 1;\nselect 2" << QStringList{"select 1", "select 2"};
        QTest::newRow("semicolon in text") << "insert into t values ('a;b'); select 'it''s; ok'"
                                           << QStringList{"insert into t values ('a;b')", "select 'it''s; ok'"};
        QTest::newRow("escaped quote") << "select E'a\\';b'; select 3" << QStringList{"select E'a\\';b'", "select 3"};
        QTest::newRow("identifier") << "select 1 as \"a;b\"; select 2" << QStringList{"select 1 as \"a;b\"", "select 2"};
        QTest::newRow("dollar bodies")
            << "DO $$ BEGIN PERFORM 1; END $$; CREATE FUNCTION f() RETURNS int LANGUAGE sql AS $body$ SELECT 1; $body$;"
            << QStringList{"DO $$ BEGIN PERFORM 1; END $$",
                           "CREATE FUNCTION f() RETURNS int LANGUAGE sql AS $body$ SELECT 1; $body$"};
        QTest::newRow("parameter is no dollar quote") << "select $1; select 2" << QStringList{"select $1", "select 2"};
        // A leading comment stays with the statement after it. The trailing "-- end;" has no
        // statement after it and is dropped.
        QTest::newRow("comments") << "-- a; b\nselect 1; /* c; /* nested; */ d; */ select 2; -- end;\n"
                                  << QStringList{"-- a; b\nselect 1", "/* c; /* nested; */ d; */ select 2"};
        // Empty statements and comments alone produce no statements at all.
        QTest::newRow("only comments and blanks") << "  ;\n-- nothing;\n ; " << QStringList{};
    }
    void splittingScripts()
    {
        QFETCH(QString, script);
        QFETCH(QStringList, statements);
        // Pure text splitting, with no database involved.
        QCOMPARE(splitStatements(script), statements);
    }
};

// The tests need no GUI, so the test main runs without a GUI application.
QTEST_GUILESS_MAIN(TestOrvaneDb)
#include "test_orvane_db.moc"
