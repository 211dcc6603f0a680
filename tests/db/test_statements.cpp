/*
 * Exercises the database layer against a live PostgreSQL test database: each slot builds its own
 * TestDatabase, creates the tables it needs, drives Command, Dataset and Transaction through a
 * Connection, and checks the result with separate scalar queries. The cases cover reading a
 * connection target from arguments, rolling back failed or abandoned transactions (nested ones
 * included), multi-statement scripts, exact storage of bound and quoted text, server refusals
 * turned into plain Russian sentences, exact row counts, recovery from a terminated server
 * process, and connecting through a service file. MessageCapture is used where a test also
 * requires that nothing reached Qt's message log.
 */
#include "command.h"
#include "connection.h"
#include "dataset.h"
#include "dberror.h"
#include "sqltext.h"
#include "testdb.h"
#include "transaction.h"

#include <QTemporaryDir>
#include <QtTest>

namespace {

// Collects what Qt writes to its message handler while alive.
class MessageCapture
{
public:
    // Clears the static list before installing the handler, so a capture sees only the messages
    // written during its own lifetime; the handler it replaces is kept to be put back.
    MessageCapture() { s_messages.clear(); m_previous = qInstallMessageHandler(&MessageCapture::handle); }
    // Puts back whatever handler was installed before this capture, so captures must end in the
    // reverse order of their creation.
    ~MessageCapture() { qInstallMessageHandler(m_previous); }
    QStringList messages() const { return s_messages; }

private:
    // Ignores the message type and context, so debug, warning and info lines all count and any one
    // of them fails the tests' emptiness checks.
    static void handle(QtMsgType, const QMessageLogContext &, const QString &text) { s_messages << text; }
    static inline QStringList s_messages;
    QtMessageHandler m_previous = nullptr;
};

// Asks the server for the id of the process serving this connection; comparing it before and after
// a termination shows whether a new session was opened.
int backendPid(Connection &c)
{
    return Command(&c).scalar("select pg_backend_pid()").toInt();
}

// Ends a connection's server process from another connection and waits until it is gone.
void terminate(TestDatabase &db, int pid)
{
    // The 5000 is the number of milliseconds pg_terminate_backend waits for the process to exit,
    // and it returns true only if the process ended in time. A failing QVERIFY here returns from
    // this helper only, so the calling test goes on.
    QVERIFY(db.scalar(QStringLiteral("select pg_terminate_backend(%1, 5000)").arg(pid)).toBool());
}

} // namespace

// Qt Test runs each private slot as a test, and each slot ending in _data supplies the rows for
// the slot of the same name without that suffix.
class TestStatements : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Rows: with no arguments the target is the data source orvane_dev; one argument is a
    // data-source name; two or more are a server and a database, with a third ignored; an empty
    // server or database gives an empty target that is not a server.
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
        // None of the rows supplies a port, and each of them expects 5432.
        const ConnectionTarget t = ConnectionTarget::fromArguments(args);
        QCOMPARE(t.isServer(), server);
        QCOMPARE(t.dataSource, dataSource);
        QCOMPARE(t.server, host);
        QCOMPARE(t.database, database);
        QCOMPARE(t.port, 5432);
    }

    // The duplicate key in the third statement must also undo the insert and update before it, so
    // t_a ends with 0 rows. The message check relies on the Russian wording for a unique violation
    // that refusalsReadPlainly checks in full.
    void failedStatementInActionLeavesNothing()
    {
        TestDatabase db;
        db.exec("CREATE TABLE t_a (id int primary key, s text not null)");
        Connection &c = db.connection();
        Command cmd(&c);
        bool failed = false;
        try {
            // The exception unwinds past tx before commit is reached; the destruction of the
            // uncommitted transaction is what takes back the first two statements.
            Transaction tx(c);
            cmd.exec("INSERT INTO t_a VALUES (1, 'one')");
            cmd.exec("UPDATE t_a SET s = 'changed' WHERE id = 1");
            cmd.exec("INSERT INTO t_a VALUES (1, 'duplicate key')");
            tx.commit();
        } catch (const DbError &e) {
            failed = true;
            QVERIFY2(e.message().startsWith("Такая запись уже есть"), qPrintable(e.message()));
        }
        QVERIFY(failed);
        QCOMPARE(db.scalar("select count(*) from t_a").toInt(), 0);
        // The connection is usable again and outside any transaction.
        QCOMPARE(c.transactionDepth(), 0);
        // A depth of 0 and a working insert show that the failed transaction was ended on the
        // server and not left aborted.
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
        // Zero rows: the two inserts that ran before the division by zero were undone together
        // with it.
        QCOMPARE(db.scalar("select count(*) from t_a").toInt(), 0);
        // Semicolons inside texts and bodies do not split it; a script ends with its last result.
        Dataset ds(&db.connection());
        // The insert adds one row and the final SELECT sees it through its subquery, so n is 1.
        // The quoted 'a;b' and the dollar-quoted $$x;y$$ each stay a single value.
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
            // A client-side exception leaving the scope has to undo the insert just as a DbError
            // would.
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
        // Neither 1 nor 2 stays, because neither scope called commit.
        QCOMPARE(db.scalar("select count(*) from t_a").toInt(), 0);

        // Nested: an inner failure handled by the outer action undoes only the inner part.
        {
            Transaction outer(c);
            Command(&c).exec("INSERT INTO t_a VALUES (3)");
            try {
                // The inner transaction runs inside the outer one. Its failure must undo only the
                // 4 and keep the 3, so the final list reads "3".
                Transaction inner(c);
                Command(&c).exec("INSERT INTO t_a VALUES (4)");
                Command(&c).exec("INSERT INTO no_such_table VALUES (5)");
                inner.commit();
            } catch (const DbError &) {
            }
            // The outer commit has to succeed after the inner failure was caught, which shows the
            // outer transaction stays usable.
            outer.commit();
        }
        QCOMPARE(db.scalar("select string_agg(id::text, ',') from t_a").toString(), QStringLiteral("3"));
    }

    // The rows hold quotes, backslashes, text shaped like an injection, Cyrillic with blanks at
    // both ends, and text that looks like placeholders ($1, $$, :name), none of which may be read
    // as syntax.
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
        // Table x exists so the injection row can show that its "drop table x" was stored as text
        // and never executed.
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
        // Both paths, the bound parameter in row 1 and the sqlQuote literal in row 2, must give
        // back the same string, including any leading and trailing blanks.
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
        // Each call to scalar runs the statement again, so the same command inserts twice and the
        // serial returns 1 and then 2.
        QCOMPARE(cmd.scalar().toInt(), 1);
        QCOMPARE(cmd.scalar().toInt(), 2);
        // A query that yields no row gives a null value, not 0.
        QVERIFY(cmd.scalar("select id from t_r where false").isNull());
        // exec returns the number of rows changed: the two rows inserted above.
        QCOMPARE(cmd.exec("UPDATE t_r SET s = 'b'"), 2);
    }

    void dayFirstDatesAndDecimalComma()
    {
        TestDatabase db;
        // Each test database reads quoted dates day-first.
        QCOMPARE(db.scalar("select '18.03.2024'::date").toDate(), QDate(2024, 3, 18));
        // 1 March is a date where swapping day and month would give 3 January, so the literal from
        // sqlToDate has to be read the same way round.
        QCOMPARE(db.scalar("select " + sqlToDate(QDate(2024, 3, 1))).toDate(), QDate(2024, 3, 1));
        // NormalizeDecimal turns "12,5" into a number the server reads as 12.5, and doubling it
        // gives 25.
        QCOMPARE(db.scalar("select " + NormalizeDecimal("12,5", ".") + " * 2").toDouble(), 25.0);
    }

    // What the error box shows: for the server's own checks one Russian sentence built from the
    // names the server reports (never its English line), for our routines' refusals their text.
    void refusalsReadPlainly_data()
    {
        QTest::addColumn<QString>("statement");
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("shown"); // what the user reads, all of it
        // A varchar(5) column given six characters raises state 22001, and the 5 in the sentence
        // is that column's limit.
        QTest::newRow("too long") << "insert into t_p (id, s) values (3, repeat('я', 6))" << "22001"
                                  << "Текст слишком длинный: в этом поле помещается не больше 5 символов.";
        QTest::newRow("duplicate") << "insert into t_p (id, s) values (1, 'x')" << "23505"
                                   << "Такая запись уже есть: значение id = 1 повторяется.";
        // These rows check that a value holding ")=(" or a line break is still shown whole inside
        // the sentence.
        QTest::newRow("duplicate holding )=(") << "insert into t_u (s) values ('x)=(y')" << "23505"
                                               << "Такая запись уже есть: значение s = x)=(y повторяется.";
        QTest::newRow("duplicate holding a line break") << "insert into t_u (s) values (E'a\\nb')" << "23505"
                                                        << "Такая запись уже есть: значение s = a\nb повторяется.";
        QTest::newRow("duplicate of two columns") << "insert into t_u (s, a, b) values ('new', 1, 'q')" << "23505"
                                                  << "Такая запись уже есть: значение a, b = 1, q повторяется.";
        // For an expression index, the sentence shows the expression as the server reports it, in
        // place of a column name.
        QTest::newRow("duplicate of an expression") << "insert into t_u (s, a, b) values ('new', 5, 'q')" << "23505"
                                                    << "Такая запись уже есть: значение (b || ')=('::text) = q)=( повторяется.";
        QTest::newRow("still referred to") << "delete from t_p where id = 1" << "23503"
                                           << "Запись нельзя удалить или изменить: на неё ссылаются записи таблицы «t_c».";
        QTest::newRow("refers to a missing row") << "insert into t_c values (9)" << "23503"
                                                 << "Запись ссылается на строку, которой нет в таблице «t_p».";
        QTest::newRow("not null") << "insert into t_p (id) values (4)" << "23502" << "Не заполнено обязательное поле «s».";
        QTest::newRow("check, table named constraint") << "insert into t_constraint_checks values (0)" << "23514"
                                                       << "Значение не проходит проверку «n_positive» таблицы «t_constraint_checks».";
        // Errors raised by the refuse function show their own text, even when they reuse a server
        // state such as 23503.
        QTest::newRow("our own refusal") << "select refuse('P0001')" << "P0001"
                                         << "Запись № 7 используется и не может быть удалена";
        QTest::newRow("our own refusal as a reference") << "select refuse('23503')" << "23503"
                                                        << "Запись № 7 используется и не может быть удалена";
    }
    void refusalsReadPlainly()
    {
        QFETCH(QString, statement);
        QFETCH(QString, state);
        QFETCH(QString, shown);
        TestDatabase db;
        // t_p starts with id 1 and t_c refers to it, so deleting id 1 or inserting 9 into t_c
        // trips the foreign key.
        db.exec("CREATE TABLE t_p (id int primary key, s varchar(5) not null)");
        db.exec("CREATE TABLE t_c (p int references t_p)");
        db.exec("CREATE TABLE t_u (s text unique, a int, b text, unique (a, b))");
        // Row ('new', 5, 'q') differs in (a, b) from the stored (1, 'q') but has the same b, so
        // only this expression index refuses it.
        db.exec("CREATE UNIQUE INDEX t_u_expression ON t_u ((b || ')=('))");
        db.exec("CREATE TABLE t_constraint_checks (n int constraint n_positive check (n > 0))");
        db.exec("INSERT INTO t_p VALUES (1, 'a'); INSERT INTO t_c VALUES (1);"
                "INSERT INTO t_u VALUES ('x)=(y', 1, 'q'), (E'a\\nb', 2, 'w')");
        db.exec("CREATE FUNCTION refuse(state text) RETURNS void LANGUAGE plpgsql AS $$ BEGIN "
                "RAISE EXCEPTION 'Запись № % используется и не может быть удалена', 7 USING ERRCODE = state; END $$");
        Connection &c = db.connection();
        MessageCapture qtMessages;
        // Holds a copy of the caught error so the checks can run after the try block.
        DbError error(QString{});
        try {
            Transaction tx(c);
            Command cmd(&c);
            // Row 2 goes in before the refused statement, so finding only 1 row afterwards proves
            // the whole action was undone, not just the failing statement.
            cmd.exec("insert into t_p values (2, 'b')");
            cmd.setText(statement);
            cmd.exec();
            tx.commit();
            QFAIL("the statement should be refused");
        } catch (const DbError &e) {
            error = e;
        }
        QCOMPARE(error.sqlState(), state);
        QCOMPARE(error.message(), shown);
        QCOMPARE(error.userMessage(), shown);
        // Turning the error into a message must not write anything to Qt's log.
        QVERIFY2(qtMessages.messages().isEmpty(), qPrintable(qtMessages.messages().join('\n')));
        // Nothing of the action stays and the connection goes on.
        QCOMPARE(db.scalar("select count(*) from t_p").toInt(), 1);
        QCOMPARE(c.transactionDepth(), 0);
        // A fresh Command on the same connection still runs, and the row in t_c is still there.
        QCOMPARE(Command(&c).scalar("select count(*) from t_c").toInt(), 1);
    }

    // Values go as protocol parameters of an unnamed statement: nothing prepared stays on the
    // connection, and the row count of a write is exact (what an editor's version check reads).
    void boundValuesAndRowCounts()
    {
        TestDatabase db;
        db.exec("CREATE TABLE t_v (id int primary key, s text, n numeric, d date, t timestamp, b boolean)");
        Connection &c = db.connection();
        Command cmd(&c);
        cmd.setText("INSERT INTO t_v VALUES (:id, :s, :n, :d, :t, :b)");
        cmd.setParam("id", 1);
        // A null QString has to arrive as SQL NULL, which coalesce shows as "null".
        cmd.setParam("s", QString());
        cmd.setParam("n", 12.25);
        cmd.setParam("d", QDate(2024, 3, 18));
        cmd.setParam("t", QDateTime(QDate(2024, 3, 18), QTime(19, 32, 52)));
        cmd.setParam("b", true);
        QCOMPARE(cmd.exec(), 1);
        QCOMPARE(db.scalar("select concat_ws('/', id, coalesce(s, 'null'), n, d, t, b) from t_v").toString(),
                 QStringLiteral("1/null/12.25/2024-03-18/2024-03-18 19:32:52/t"));
        QCOMPARE(Command(&c).scalar("select count(*) from pg_prepared_statements").toInt(), 0);

        // A save that checks the version it showed: another client's change makes it write nothing.
        const QString version = Command(&c).scalar("select xmin::text from t_v where id = 1").toString();
        // A second connection plays the other client. Its update gives the row a new xmin, so the
        // version read above no longer matches.
        Connection other;
        QVERIFY(other.open(db.target(), TestDatabase::superUser(), QString()));
        QCOMPARE(Command(&other).exec("update t_v set s = 'other' where id = 1"), 1);
        cmd.setText("UPDATE t_v SET s = :s WHERE id = :id AND xmin::text = :version");
        cmd.setParam("s", "mine");
        cmd.setParam("id", 1);
        cmd.setParam("version", version);
        // The WHERE clause with the old xmin matches nothing, so 0 rows change and s stays
        // "other".
        QCOMPARE(cmd.exec(), 0);
        QCOMPARE(db.scalar("select s from t_v").toString(), QStringLiteral("other"));
        // A write that matches no row reports 0 instead of failing.
        QCOMPARE(Command(&c).exec("update t_v set s = s where false"), 0);
    }

    void lostConnectionIsOpenedAgain()
    {
        TestDatabase db;
        db.exec("CREATE TABLE t_l (id int)");
        // Uses a connection of its own, which the test kills from the database's side.
        Connection c;
        QVERIFY(c.open(db.target(), TestDatabase::superUser(), QString()));
        MessageCapture qtMessages;

        // Lost while idle: the next statement reconnects and runs (nothing of it had been sent).
        const int first = backendPid(c);
        terminate(db, first);
        // The insert reports 1 row after reconnecting, and the new process id confirms that a new
        // session serves it.
        QCOMPARE(Command(&c).exec("insert into t_l values (1)"), 1);
        QVERIFY(backendPid(c) != first);

        // Lost inside an action: it is reported as not done, nothing of it stays, and the
        // connection serves the next action.
        try {
            Transaction tx(c);
            Command(&c).exec("insert into t_l values (2)");
            // Killing the process mid-transaction loses the insert of 2. The insert of 3 must then
            // fail instead of running in a fresh session outside the action, which the "1" checked
            // below confirms.
            terminate(db, backendPid(c));
            Command(&c).exec("insert into t_l values (3)");
            tx.commit();
            QFAIL("the action should fail");
        } catch (const DbError &e) {
            QVERIFY(e.isConnectionLost());
            QVERIFY2(e.message().contains("Действие не выполнено"), qPrintable(e.message()));
        }
        QCOMPARE(c.transactionDepth(), 0);
        QCOMPARE(db.scalar("select string_agg(id::text, ',') from t_l").toString(), QStringLiteral("1"));

        // Lost with the statement sent: not repeated, reported, and the connection is back.
        try {
            // The statement kills its own server process while running, so it was already sent. It
            // must not be repeated, and t_l still holds only "1" afterwards.
            Command(&c).exec("insert into t_l select 4 from (select pg_terminate_backend(pg_backend_pid())) t");
            QFAIL("the statement should fail");
        } catch (const DbError &e) {
            QVERIFY(e.isConnectionLost());
        }
        QCOMPARE(db.scalar("select string_agg(id::text, ',') from t_l").toString(), QStringLiteral("1"));
        // The next statement on the same connection runs again after the loss.
        QCOMPARE(Command(&c).scalar("select count(*) from t_l").toInt(), 1);
        QVERIFY2(qtMessages.messages().isEmpty(), qPrintable(qtMessages.messages().join('\n')));
    }

    void connectionModes()
    {
        TestDatabase db;
        // Server mode through the private server's socket directory.
        Connection server;
        // lastError is printed on failure to show why the open was refused.
        QVERIFY2(server.open(db.target(), TestDatabase::superUser(), QString()), qPrintable(server.lastError()));
        QCOMPARE(Command(&server).scalar("select current_database()").toString(), db.name());

        // Data-source mode: a libpq service file found through PGSERVICEFILE.
        QTemporaryDir dir;
        QFile f(dir.filePath("pg_service.conf"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The service entry points libpq at the test server: host takes the server's socket
        // directory, and dbname takes this test's database.
        f.write(QStringLiteral("[orvane_check]\nhost=%1\nport=%2\ndbname=%3\n")
                    .arg(TestDatabase::socketDir()).arg(TestDatabase::port()).arg(db.name()).toUtf8());
        f.close();
        // libpq looks up service names in the file that PGSERVICEFILE names, so this has to be set
        // before the open below.
        qputenv("PGSERVICEFILE", dir.filePath("pg_service.conf").toLocal8Bit());
        Connection viaService;
        QVERIFY2(viaService.open(ConnectionTarget::fromDataSource("orvane_check"), TestDatabase::superUser(), QString()),
                 qPrintable(viaService.lastError()));
        QCOMPARE(Command(&viaService).scalar("select current_database()").toString(), db.name());

        // A refused connection reports and leaves the connection closed; statements then fail cleanly.
        Connection refused;
        // An unknown service name makes open return false instead of throwing.
        QVERIFY(!refused.open(ConnectionTarget::fromDataSource("no_such_service"), "nobody", "x"));
        QVERIFY(!refused.lastError().isEmpty());
        QVERIFY(!refused.isOpen());
        QVERIFY_THROWS_EXCEPTION(DbError, Command(&refused).exec("select 1"));
        // Even constructing a Transaction on a connection that is not open throws.
        QVERIFY_THROWS_EXCEPTION(DbError, Transaction{refused});
        // Unset so that later tests do not look up services in the temporary file, which is
        // removed together with dir.
        qunsetenv("PGSERVICEFILE");
    }
};

// Runs the tests without creating a GUI application, so no display is needed.
QTEST_GUILESS_MAIN(TestStatements)
#include "test_statements.moc"
