#include "command.h"
#include "connection.h"
#include "dataset.h"
#include "dberror.h"
#include "sqltext.h"
#include "testdb.h"
#include "transaction.h"

#include <QTemporaryDir>
#include <QtTest>

class TestStatements : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void targetsFromCommandLine_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<bool>("server");
        QTest::addColumn<QString>("dataSource");
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("database");
        QTest::newRow("none") << QStringList{} << false << "orvane_dev" << "" << "";
        QTest::newRow("one") << QStringList{"plant"} << false << "plant" << "" << "";
        QTest::newRow("two") << QStringList{"db.local", "orvane"} << true << "" << "db.local" << "orvane";
        QTest::newRow("three") << QStringList{"db.local", "orvane", "x"} << true << "" << "db.local" << "orvane";
        QTest::newRow("empty server") << QStringList{"", "orvane"} << false << "" << "" << "";
        QTest::newRow("empty database") << QStringList{"db.local", ""} << false << "" << "" << "";
    }
    void targetsFromCommandLine()
    {
        QFETCH(QStringList, args);
        QFETCH(bool, server);
        QFETCH(QString, dataSource);
        QFETCH(QString, host);
        QFETCH(QString, database);
        const ConnectionTarget t = ConnectionTarget::fromArguments(args);
        QCOMPARE(t.isServer(), server);
        QCOMPARE(t.dataSource, dataSource);
        QCOMPARE(t.server, host);
        QCOMPARE(t.database, database);
        QCOMPARE(t.port, 5432);
    }

    void failedStatementInActionLeavesNothing()
    {
        TestDatabase db;
        db.exec("CREATE TABLE t_a (id int primary key, s text not null)");
        Connection &c = db.connection();
        Command cmd(&c);
        bool failed = false;
        try {
            Transaction tx(c);
            cmd.exec("INSERT INTO t_a VALUES (1, 'one')");
            cmd.exec("UPDATE t_a SET s = 'changed' WHERE id = 1");
            cmd.exec("INSERT INTO t_a VALUES (1, 'duplicate key')");
            tx.commit();
        } catch (const DbError &e) {
            failed = true;
            QVERIFY2(e.message().contains("duplicate", Qt::CaseInsensitive), qPrintable(e.message()));
        }
        QVERIFY(failed);
        QCOMPARE(db.scalar("select count(*) from t_a").toInt(), 0);
        // The connection is usable again and outside any transaction.
        QCOMPARE(c.transactionDepth(), 0);
        cmd.exec("INSERT INTO t_a VALUES (2, 'two')");
        QCOMPARE(db.scalar("select s from t_a").toString(), QStringLiteral("two"));
    }

    void scriptsReportEveryStatementsFailure()
    {
        TestDatabase db;
        db.exec("CREATE TABLE t_a (id int primary key)");
        Command cmd(&db.connection());
        // A failure after the first statement is reported, and nothing of the script stays.
        QVERIFY_THROWS_EXCEPTION(DbError, cmd.exec("INSERT INTO t_a VALUES (1); INSERT INTO t_a VALUES (2);\n"
                                                   "INSERT INTO t_a VALUES (1/0); INSERT INTO t_a VALUES (4)"));
        QCOMPARE(db.scalar("select count(*) from t_a").toInt(), 0);
        // Semicolons inside texts and bodies do not split it; a script ends with its last result.
        Dataset ds(&db.connection());
        ds.setSql("INSERT INTO t_a VALUES (5); SELECT 'a;b' AS s, $$x;y$$ AS t, (SELECT count(*) FROM t_a) AS n");
        ds.open();
        QCOMPARE(ds.field("s").asString(), QStringLiteral("a;b"));
        QCOMPARE(ds.field("t").asString(), QStringLiteral("x;y"));
        QCOMPARE(ds.field("n").asInteger(), 1);
        QCOMPARE(db.connection().transactionDepth(), 0);
    }

    void exceptionAndEarlyExitRollBack()
    {
        TestDatabase db;
        db.exec("CREATE TABLE t_a (id int)");
        Connection &c = db.connection();
        try {
            Transaction tx(c);
            Command(&c).exec("INSERT INTO t_a VALUES (1)");
            throw std::runtime_error("client-side failure");
        } catch (const std::runtime_error &) {
        }
        {
            Transaction tx(c);
            Command(&c).exec("INSERT INTO t_a VALUES (2)");
            // no commit: leaving the scope undoes it
        }
        QCOMPARE(db.scalar("select count(*) from t_a").toInt(), 0);

        // Nested: an inner failure handled by the outer action undoes only the inner part.
        {
            Transaction outer(c);
            Command(&c).exec("INSERT INTO t_a VALUES (3)");
            try {
                Transaction inner(c);
                Command(&c).exec("INSERT INTO t_a VALUES (4)");
                Command(&c).exec("INSERT INTO no_such_table VALUES (5)");
                inner.commit();
            } catch (const DbError &) {
            }
            outer.commit();
        }
        QCOMPARE(db.scalar("select string_agg(id::text, ',') from t_a").toString(), QStringLiteral("3"));
    }

    void typedTextsStoredExactly_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("quote") << "O'Brien";
        QTest::newRow("backslash") << "C:\\temp\\new";
        QTest::newRow("injection") << "'); drop table x; --";
        QTest::newRow("cyrillic and blanks") << "  Иванов «Ёлка» ";
        QTest::newRow("double quote and dollar") << "\"$1 $$ :name\"";
    }
    void typedTextsStoredExactly()
    {
        QFETCH(QString, text);
        TestDatabase db;
        db.exec("CREATE TABLE x (id int)");
        db.exec("CREATE TABLE t_s (n int, s text)");
        Command cmd(&db.connection());
        // Bound parameter.
        cmd.setText("INSERT INTO t_s VALUES (1, :s)");
        cmd.setParam("s", text);
        cmd.exec();
        // Literal through the one quoting helper.
        cmd.exec("INSERT INTO t_s VALUES (2, " + sqlQuote(text) + ")");
        Dataset ds(&db.connection());
        ds.setSql("select s from t_s order by n");
        ds.open();
        QCOMPARE(ds.recordCount(), 2);
        QCOMPARE(ds.field("s").asString(), text);
        ds.next();
        QCOMPARE(ds.field("s").asString(), text);
        QCOMPARE(db.scalar("select count(*) from pg_tables where tablename = 'x'").toInt(), 1);
    }

    void scalarReadsReturning()
    {
        TestDatabase db;
        db.exec("CREATE TABLE t_r (id serial primary key, s text)");
        Command cmd(&db.connection());
        cmd.setText("INSERT INTO t_r (s) VALUES (:s) RETURNING id");
        cmd.setParam("s", "a");
        QCOMPARE(cmd.scalar().toInt(), 1);
        QCOMPARE(cmd.scalar().toInt(), 2);
        QVERIFY(cmd.scalar("select id from t_r where false").isNull());
        QCOMPARE(cmd.exec("UPDATE t_r SET s = 'b'"), 2);
    }

    void dayFirstDatesAndDecimalComma()
    {
        TestDatabase db;
        // Each test database reads quoted dates day-first.
        QCOMPARE(db.scalar("select '18.03.2024'::date").toDate(), QDate(2024, 3, 18));
        QCOMPARE(db.scalar("select " + sqlToDate(QDate(2024, 3, 1))).toDate(), QDate(2024, 3, 1));
        QCOMPARE(db.scalar("select " + NormalizeDecimal("12,5", ".") + " * 2").toDouble(), 25.0);
    }

    void connectionModes()
    {
        TestDatabase db;
        // Server mode through the private server's socket directory.
        Connection server;
        QVERIFY2(server.open(db.target(), TestDatabase::superUser(), QString()), qPrintable(server.lastError()));
        QCOMPARE(Command(&server).scalar("select current_database()").toString(), db.name());

        // Data-source mode: a libpq service file found through PGSERVICEFILE.
        QTemporaryDir dir;
        QFile f(dir.filePath("pg_service.conf"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QStringLiteral("[orvane_check]\nhost=%1\nport=%2\ndbname=%3\n")
                    .arg(TestDatabase::socketDir()).arg(TestDatabase::port()).arg(db.name()).toUtf8());
        f.close();
        qputenv("PGSERVICEFILE", dir.filePath("pg_service.conf").toLocal8Bit());
        Connection viaService;
        QVERIFY2(viaService.open(ConnectionTarget::fromDataSource("orvane_check"), TestDatabase::superUser(), QString()),
                 qPrintable(viaService.lastError()));
        QCOMPARE(Command(&viaService).scalar("select current_database()").toString(), db.name());

        // A refused connection reports and leaves the connection closed; statements then fail cleanly.
        Connection refused;
        QVERIFY(!refused.open(ConnectionTarget::fromDataSource("no_such_service"), "nobody", "x"));
        QVERIFY(!refused.lastError().isEmpty());
        QVERIFY(!refused.isOpen());
        QVERIFY_THROWS_EXCEPTION(DbError, Command(&refused).exec("select 1"));
        QVERIFY_THROWS_EXCEPTION(DbError, Transaction{refused});
        qunsetenv("PGSERVICEFILE");
    }
};

QTEST_GUILESS_MAIN(TestStatements)
#include "test_statements.moc"
