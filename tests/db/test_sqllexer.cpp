// The statement splitter and the ":name" parameter scanner read texts through one lexer; each
// case is checked against what the server itself makes of the text: how many statements it
// runs, or how many parameters it finds once the names are numbered.

#include "connection.h"
#include "sqlscript.h"
#include "statement.h"
#include "testdb.h"

#include <QtTest>
#include <libpq-fe.h>

class TestSqlLexer : public QObject
{
    Q_OBJECT

    TestDatabase *db = nullptr;

private Q_SLOTS:
    // One empty test database serves every case; cleanupTestCase deletes it once all cases are
    // done.
    void initTestCase() { db = new TestDatabase(TestDatabase::Empty); }
    void cleanupTestCase() { delete db; }

    void cases_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("params");
        QTest::addColumn<int>("statements");
        using L = QStringList;
        // Repeated names are listed as often as they occur, and the :: of a cast starts no
        // parameter.
        QTest::newRow("names, repeats kept") << "select :a::text, :b::int, :a::text" << L{"a", "b", "a"} << 1;
        QTest::newRow("cast is no parameter") << "select :a::int + 1, 1::text" << L{"a"} << 1;
        QTest::newRow("Cyrillic name") << "select :имя::text" << L{"имя"} << 1;
        // In E text a backslash escapes the quote after it, so :no stays inside the text and only
        // :yes is outside.
        QTest::newRow("E text: escaped quote") << "select E'\\' :no' || :yes" << L{"yes"} << 1;
        QTest::newRow("e text: escaped backslash") << "select e'a\\\\', :yes" << L{"yes"} << 1;
        QTest::newRow("plain text: backslash is a character") << "select 'a\\', :yes" << L{"yes"} << 1;
        QTest::newRow("E text in a script") << "select E'\\';' as a; select 2" << L{} << 2;
        // An e that ends a name opens no E text, so the backslash is plain and the semicolon after
        // the literal splits the script.
        QTest::newRow("a name ending in e before a text") << "select name'\\'; select 2" << L{} << 2;
        // A literal continued on a later line keeps the E reading of its first part, so \' is
        // escaped and the ; and :no stay inside.
        QTest::newRow("E text continued on the next line")
            << "select E'a'\n'\\'; :no'; select 2" << L{} << 2;
        QTest::newRow("continued after a comment line")
            << "select E'a' -- note\n  -- more\n'\\'; :no'; select 2" << L{} << 2;
        QTest::newRow("plain text continued") << "select 'a'\n';' ; select 2" << L{} << 2;
        // Literals on one line do not join, so the server refuses the text; our reading still
        // gives one statement and no parameters.
        QTest::newRow("no continuation on the same line") << "select 'a' ':no'" << L{} << -1;
        QTest::newRow("nested comments") << "select /* a /* b */ :no; */ :yes" << L{"yes"} << 1;
        QTest::newRow("nested comments in a script") << "select 1 /* ; /* ; */ ; */; select 2" << L{} << 2;
        QTest::newRow("line comment") << "select 1 -- ; :no\n, :yes" << L{"yes"} << 1;
        QTest::newRow("dollars inside names") << "select 1 as a$b$, :yes, 2 as c$b$" << L{"yes"} << 1;
        QTest::newRow("dollars after a digit in a name") << "select 1 as x1$$, :yes, 2 as y1$$" << L{"yes"} << 1;
        QTest::newRow("dollars after a name in a script") << "select 1 as a$b$; select 2 as c$b$" << L{} << 2;
        QTest::newRow("empty tag") << "select $$ :no; $$, :yes" << L{"yes"} << 1;
        QTest::newRow("tag of a sign") << "select $€$ :no; $€$, :yes" << L{"yes"} << 1;
        QTest::newRow("Cyrillic tag") << "select $тег$ :no; $тег$, :yes" << L{"yes"} << 1;
        QTest::newRow("tag with digits and _") << "select $_a1$ :no; $a$ $_a1$, :yes" << L{"yes"} << 1;
        QTest::newRow("body in a script") << "select $x$;$x$; select $$;$$" << L{} << 2;
        // $1 cannot open a tag, so the ; splits the text in two; the server refuses it.
        QTest::newRow("$1 is a parameter, not a tag") << "select $1$ :yes ; $1$" << L{"yes"} << -2;
        QTest::newRow("quoted name") << "select 1 as \":no;\"\"\", :yes" << L{"yes"} << 1;
        QTest::newRow("U& quoted name") << "select 1 as U&\":no;\", :yes" << L{"yes"} << 1;
        QTest::newRow("U& text") << "select U&'\\0041;' ; select 2" << L{} << 2;
        QTest::newRow("N, B and X texts") << "select N';\\', B'1', X'1F' ; select 2" << L{} << 2;
        // Pieces holding only blanks, comments or nothing are not counted as statements.
        QTest::newRow("pieces of blanks and comments dropped")
            << ";; select 1; -- only a comment\n; /* x; */ ;select 2;" << L{} << 2;
    }

    void cases()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, params);
        QFETCH(int, statements);
        // A negative count: the server refuses the text, so only our reading is checked.
        const bool runs = statements > 0;
        statements = std::abs(statements);
        QCOMPARE(statementParameters(text), params);
        QCOMPARE(splitStatements(text).size(), statements);
        if (!runs)
            return;

        PGconn *c = db->connection().handle();
        QVERIFY(c);
        if (statements == 1) {
            // One statement: the server prepares it (it refuses several) and counts its parameters.
            QString numbered;
            // Each name becomes $n. The unnamed statement is prepared with no parameter types, so
            // the server itself works out how many the text uses.
            const QStringList distinct = numberedParameters(text, &numbered);
            PGresult *prepared = PQprepare(c, "", numbered.toUtf8().constData(), 0, nullptr);
            const bool ok = PQresultStatus(prepared) == PGRES_COMMAND_OK;
            const QString error = QString::fromUtf8(PQresultErrorMessage(prepared));
            PQclear(prepared);
            QVERIFY2(ok, qPrintable(numbered + ": " + error));
            PGresult *described = PQdescribePrepared(c, "");
            const int found = PQnparams(described);
            PQclear(described);
            QCOMPARE(found, distinct.size());
        } else {
            // A script: the server answers each statement it finds with one result.
            QVERIFY(PQsendQuery(c, text.toUtf8().constData()) == 1);
            int results = 0;
            QString error;
            // PQgetResult returns null once every result of the sent text has been read. The last
            // error message is kept, and the script passes only with no error and one success per
            // expected statement.
            while (PGresult *r = PQgetResult(c)) {
                if (PQresultStatus(r) == PGRES_TUPLES_OK || PQresultStatus(r) == PGRES_COMMAND_OK)
                    ++results;
                else
                    error = QString::fromUtf8(PQresultErrorMessage(r));
                PQclear(r);
            }
            QVERIFY2(error.isEmpty(), qPrintable(error));
            QCOMPARE(results, statements);
        }
    }

    // The numbered text the server is sent: each name by its place among the distinct names.
    void numberedText()
    {
        // Names match ignoring case and keep the spelling of their first use: a and A become $1, B
        // and b become $2. Names inside the E text, the nested comment and the dollar body stay as
        // written, as does x$y$, and the cast after $1 is kept.
        QString numbered;
        QCOMPARE(numberedParameters("select :a, :B, E'\\' :c', :b /* :d /* */ */ , $$:e$$, x$y$, :A::int", &numbered),
                 (QStringList{"a", "B"}));
        QCOMPARE(numbered, QStringLiteral("select $1, $2, E'\\' :c', $2 /* :d /* */ */ , $$:e$$, x$y$, $1::int"));
    }
};

QTEST_GUILESS_MAIN(TestSqlLexer)
#include "test_sqllexer.moc"
