#include "command.h"
#include "dataset.h"
#include "dberror.h"
#include "sqltext.h"
#include "testdb.h"

#include <QAbstractItemModelTester>
#include <QKeyEvent>
#include <QSignalSpy>
#include <QtTest>

namespace {

QStringList column(const Dataset &ds, const QString &name)
{
    QStringList out;
    for (int r = 0; r < ds.recordCount(); ++r)
        out << Dataset::displayText(ds.value(r, name));
    return out;
}

// Counts the key presses it receives.
class KeyCounter : public QObject
{
public:
    int presses = 0;

protected:
    bool event(QEvent *e) override
    {
        if (e->type() == QEvent::KeyPress)
            ++presses;
        return QObject::event(e);
    }
};

} // namespace

class TestDataset : public QObject
{
    Q_OBJECT

    TestDatabase *db = nullptr;

private Q_SLOTS:
    void initTestCase()
    {
        db = new TestDatabase;
        db->exec("CREATE TABLE t_people (id serial primary key, s_caption text, f_sum numeric(12,2), "
                 "d_date date, b_flag boolean, i_count integer)");
        db->exec("INSERT INTO t_people (s_caption, f_sum, d_date, b_flag, i_count) VALUES "
                 "('Иванов Иван', 10.5, '18.03.2024', true, 3),"
                 "('ёлкин Егор', 2, '01.02.2024', false, 10),"
                 "('Елисеев Пётр', NULL, '05.01.2025', NULL, 2),"
                 "('Абрамов Олег', 100, NULL, true, 1),"
                 "('O''Brien', 0.25, '18.03.2024', false, 20)");
    }
    void cleanupTestCase() { delete db; }

    void fieldsAndNavigation()
    {
        Dataset ds(&db->connection());
        ds.setSql("select * from t_people where i_count >= :min order by id");
        ds.setParam("min", 2);
        ds.open();
        QCOMPARE(ds.recordCount(), 4);
        QCOMPARE(ds.recNo(), 1);
        QVERIFY(ds.bof());
        QVERIFY(!ds.eof());
        QCOMPARE(ds.field("s_caption").asString(), QStringLiteral("Иванов Иван"));
        QCOMPARE(ds.field("F_SUM").asFloat(), 10.5);
        QCOMPARE(ds.field("f_sum").asString(), QStringLiteral("10,5"));
        QCOMPARE(ds.field("d_date").asDate(), QDate(2024, 3, 18));
        QCOMPARE(ds.field("d_date").asString(), QStringLiteral("18.03.2024"));
        QCOMPARE(ds.field("b_flag").asBoolean(), true);
        QCOMPARE(ds.field("i_count").asInteger(), 3);
        QVERIFY_THROWS_EXCEPTION(DbError, ds.field("no_such"));

        QStringList seen;
        for (ds.first(); !ds.eof(); ds.next())
            seen << ds.field("s_caption").asString();
        QCOMPARE(seen, (QStringList{"Иванов Иван", "ёлкин Егор", "Елисеев Пётр", "O'Brien"}));
        QCOMPARE(ds.recNo(), 4);

        ds.setRecNo(3);
        QVERIFY(ds.field("f_sum").isNull());
        QCOMPARE(ds.field("f_sum").asFloat(), 0.0);
        QVERIFY(ds.field("b_flag").isNull());
        ds.prior();
        QCOMPARE(ds.recNo(), 2);
        ds.setRecNo(99);
        QCOMPARE(ds.recNo(), 4);

        QVERIFY(ds.locate("s_caption", "O'Brien"));
        QCOMPARE(ds.field("i_count").asInteger(), 20);
        QVERIFY(!ds.locate("s_caption", "Никто"));
        QCOMPARE(ds.recNo(), 4);
    }

    void recordNumberSurvivesRefresh()
    {
        Dataset ds(&db->connection());
        ds.setSql("select * from t_people order by id");
        ds.open();
        ds.setRecNo(3);
        db->exec("UPDATE t_people SET i_count = i_count WHERE false");
        ds.refresh();
        QCOMPARE(ds.recNo(), 3);
        QCOMPARE(ds.field("s_caption").asString(), QStringLiteral("Елисеев Пётр"));

        // The sort and the filter also stay.
        ds.setSort("i_count DESC");
        ds.setFilter("i_count < 20");
        ds.setFiltered(true);
        ds.setRecNo(2);
        ds.refresh();
        QCOMPARE(ds.sort(), QStringLiteral("i_count DESC"));
        QCOMPARE(column(ds, "i_count"), (QStringList{"10", "3", "2", "1"}));
        QCOMPARE(ds.recNo(), 2);
    }

    void emptyDataset()
    {
        Dataset ds(&db->connection());
        ds.setSql("select * from t_people where false");
        ds.open();
        QVERIFY(ds.isEmpty());
        QCOMPARE(ds.recNo(), 0);
        QVERIFY(ds.eof());
        ds.setRecNo(1);
        QCOMPARE(ds.recNo(), 0);
        ds.next();
        QCOMPARE(ds.recNo(), 0);
        QVERIFY(ds.field("s_caption").isNull());
        QCOMPARE(ds.field("i_count").asInteger(), 0);
        ds.refresh();
        QCOMPARE(ds.recNo(), 0);
    }

    void sorting()
    {
        Dataset ds(&db->connection());
        ds.setSql("select * from t_people order by id");
        ds.open();
        // Russian order: ё with е, letter case ignored.
        ds.setSort("s_caption");
        QCOMPARE(column(ds, "s_caption"),
                 (QStringList{"O'Brien", "Абрамов Олег", "Елисеев Пётр", "ёлкин Егор", "Иванов Иван"}));
        // Numbers as numbers (10 after 3), nulls first ascending.
        ds.setSort("i_count DESC");
        QCOMPARE(column(ds, "i_count"), (QStringList{"20", "10", "3", "2", "1"}));
        ds.setSort("f_sum ASC");
        QCOMPARE(column(ds, "f_sum"), (QStringList{"", "0,25", "2", "10,5", "100"}));
        // Dates as dates; the second key breaks ties, and equal keys keep their order.
        ds.setSort("d_date DESC, s_caption ASC");
        QCOMPARE(column(ds, "s_caption"),
                 (QStringList{"Елисеев Пётр", "O'Brien", "Иванов Иван", "ёлкин Егор", "Абрамов Олег"}));
        ds.setSort("b_flag");
        QCOMPARE(column(ds, "id"), (QStringList{"3", "2", "5", "1", "4"}));
        // A bad sort text is refused and the order stays.
        QVERIFY_THROWS_EXCEPTION(DbError, ds.setSort("no_such DESC"));
        QVERIFY_THROWS_EXCEPTION(DbError, ds.setSort("id UP"));
        QCOMPARE(ds.sort(), QStringLiteral("b_flag"));
        QCOMPARE(column(ds, "id"), (QStringList{"3", "2", "5", "1", "4"}));
        // The current record follows its row through a re-sort.
        QVERIFY(ds.locate("id", 4));
        ds.setSort("id");
        QCOMPARE(ds.recNo(), 4);
    }

    void filtering()
    {
        Dataset ds(&db->connection());
        ds.setSql("select * from t_people order by id");
        // A filter may be given before the dataset opens; it applies once switched on.
        ds.setFilter("i_count>2");
        ds.open();
        QCOMPARE(ds.recordCount(), 5);
        ds.setFiltered(true);
        QCOMPARE(column(ds, "id"), (QStringList{"1", "2", "5"}));

        // What a filter box does with typed text, a quote included.
        const QString typed = "O'B";
        ds.setFilter("s_caption like '" + filterQuote(typed) + "%'");
        QCOMPARE(column(ds, "id"), (QStringList{"5"}));
        ds.setFilter("s_caption like '" + filterQuote("е") + "%'");
        QCOMPARE(column(ds, "id"), (QStringList{"2", "3"}));
        ds.setFilter("d_date = '18.03.2024' and b_flag = 1");
        QCOMPARE(column(ds, "id"), (QStringList{"1"}));

        // A malformed filter is refused; the one before stays in force.
        QVERIFY_THROWS_EXCEPTION(DbError, ds.setFilter("s_caption like 'O'B%'"));
        QVERIFY_THROWS_EXCEPTION(DbError, ds.setFilter("nope = 1"));
        QCOMPARE(ds.filter(), QStringLiteral("d_date = '18.03.2024' and b_flag = 1"));
        QCOMPARE(column(ds, "id"), (QStringList{"1"}));

        ds.setFiltered(false);
        QCOMPARE(ds.recordCount(), 5);

        // Filter and sort together; record numbers count visible rows.
        ds.setFilter("i_count < 20");
        ds.setFiltered(true);
        ds.setSort("i_count DESC");
        QCOMPARE(column(ds, "i_count"), (QStringList{"10", "3", "2", "1"}));
        ds.setRecNo(2);
        QCOMPARE(ds.field("i_count").asInteger(), 3);

        // Switching on a filter that names a missing field fails and leaves it off.
        Dataset other(&db->connection());
        other.setSql("select 1 as a");
        other.setFilter("b = 1");
        other.open();
        QVERIFY_THROWS_EXCEPTION(DbError, other.setFiltered(true));
        QVERIFY(!other.filtered());
        QCOMPARE(other.recordCount(), 1);
    }

    void parametersAreBoundNotSpliced()
    {
        Dataset ds(&db->connection());
        // Casts with "::", a colon inside a quoted text, and a parameter used twice.
        ds.setSql("select :name::text as a, '12:30' as t, (:n::integer * 2)::numeric as twice, :name as again");
        ds.setParam("name", "'); drop table t_people; --");
        ds.setParam(":n", 21); // the colon is optional
        ds.open();
        QCOMPARE(ds.field("a").asString(), QStringLiteral("'); drop table t_people; --"));
        QCOMPARE(ds.field("again").asString(), QStringLiteral("'); drop table t_people; --"));
        QCOMPARE(ds.field("t").asString(), QStringLiteral("12:30"));
        QCOMPARE(ds.field("twice").asInteger(), 42);
        QCOMPARE(db->scalar("select count(*) from t_people").toInt(), 5);

        Dataset missing(&db->connection());
        missing.setSql("select :absent as a");
        QVERIFY_THROWS_EXCEPTION(DbError, missing.open());
        QVERIFY(!missing.isOpen());
    }

    // Whole numbers from any column: rounded to the nearest, and refused (DbError) where there
    // is no such number to give — never a value made up by an undefined conversion.
    void wholeNumbers_data()
    {
        QTest::addColumn<QString>("value"); // an SQL expression
        QTest::addColumn<QString>("int64");
        QTest::addColumn<QString>("integer");
        QTest::addColumn<QString>("boolean");
        const QString no = "refused";
        QTest::newRow("half rounds up") << "2.5::float8" << "3" << "3" << "true";
        QTest::newRow("numeric") << "(-2.4)::numeric" << "-2" << "-2" << "true";
        QTest::newRow("zero") << "0.0::float8" << "0" << "0" << "false";
        QTest::newRow("not a number") << "'NaN'::float8" << no << no << no;
        QTest::newRow("numeric not a number") << "'NaN'::numeric" << no << no << no;
        QTest::newRow("infinity") << "'Infinity'::float8" << no << no << no;
        QTest::newRow("minus infinity") << "'-Infinity'::float8" << no << no << no;
        QTest::newRow("2^63") << "9223372036854775808::numeric" << no << no << no;
        QTest::newRow("2^63 - 1 as a double is 2^63") << "9223372036854775807::float8" << no << no << no;
        QTest::newRow("-2^63") << "(-9223372036854775808)::float8" << "-9223372036854775808" << no << "true";
        QTest::newRow("largest double") << "1.7976931348623157e308::float8" << no << no << no;
        QTest::newRow("bigint beyond int") << "3000000000::bigint" << "3000000000" << no << "true";
        QTest::newRow("int's least") << "(-2147483648)::integer" << "-2147483648" << "-2147483648" << "true";
        QTest::newRow("text with a comma") << "'12,6'::text" << "13" << "13" << "false";
        QTest::newRow("text too large") << "'1e400'::text" << no << no << "false";
        QTest::newRow("text not a number") << "'abc'::text" << "0" << "0" << "false";
    }
    void wholeNumbers()
    {
        QFETCH(QString, value);
        QFETCH(QString, int64);
        QFETCH(QString, integer);
        QFETCH(QString, boolean);
        Dataset ds(&db->connection());
        ds.setSql("select " + value + " as v");
        ds.open();
        const Dataset::Field f = ds.field("v");
        auto attempt = [](auto read) -> QString {
            try {
                return QVariant(read()).toString();
            } catch (const DbError &e) {
                return e.message().contains("«v»") ? QStringLiteral("refused") : e.message();
            }
        };
        QCOMPARE(attempt([&] { return f.asInt64(); }), int64);
        QCOMPARE(attempt([&] { return f.asInteger(); }), integer);
        QCOMPARE(attempt([&] { return f.asBoolean(); }), boolean);
    }

    // A number past a double's 15 safe digits is shown with those digits and zeros.
    void longNumbersShownWithoutMadeUpDigits()
    {
        Dataset ds(&db->connection());
        ds.setSql("select 74534178591819728::numeric as a, 1.7976931348623157e308::float8 as b");
        ds.open();
        QCOMPARE(ds.field("a").asString(), QStringLiteral("74534178591819700"));
        QCOMPARE(ds.field("b").asString(), QStringLiteral("179769313486232") + QString(294, '0'));
    }

    void failingOpenReportsServerMessage()
    {
        Dataset ds(&db->connection());
        ds.setSql("select * from no_such_table");
        try {
            ds.open();
            QFAIL("open should fail");
        } catch (const DbError &e) {
            QVERIFY2(e.message().contains("no_such_table"), qPrintable(e.message()));
        }
        QVERIFY(!ds.isOpen());
        QVERIFY(ds.isEmpty());
    }

    // Russian collation, not code points: an accented Latin letter sorts with its base letter,
    // Latin before Cyrillic, a Ukrainian і after и.
    void textSortUsesCollation()
    {
        Dataset ds(&db->connection());
        ds.setSql("select s from (values ('Zorro'), ('émile'), ('Ящик'), ('іній'), ('Иней'), ('ёж'), ('Ель'), ('Ж')) v(s)");
        ds.open();
        ds.setSort("s");
        QCOMPARE(column(ds, "s"), (QStringList{"émile", "Zorro", "ёж", "Ель", "Ж", "Иней", "іній", "Ящик"}));
        ds.setSort("s DESC");
        QCOMPARE(column(ds, "s").first(), QStringLiteral("Ящик"));

        // Texts of digits, blanks, hyphens, points and plain letters only: the same order.
        Dataset plain(&db->connection());
        plain.setSql("select s from (values ('м.2'), ('AB-1'), ('ab 2'), ('9'), ('Аб'), ('ab.3'), ('10'), ('a b'),"
                     " ('ab1'), ('абв'), ('m-12'), ('ab'), ('m-1 2')) v(s)");
        plain.open();
        plain.setSort("s");
        QCOMPARE(column(plain, "s"), (QStringList{"10", "9", "a b", "ab", "ab 2", "AB-1", "ab.3", "ab1", "m-1 2", "m-12",
                                                  "Аб", "абв", "м.2"}));
    }

    // A sort asked before a chunked load ranks the texts as the chunks arrive: texts that need
    // collation keys turning up only in a later chunk, and texts repeated across chunks, end in
    // the same order as when the whole set is sorted at once.
    void textSortBuiltWhileLoading()
    {
        const QStringList order{"émile", "Zorro", "ёж", "Ель", "Ж", "Иней", "іній", "Ящик"};
        // Only texts in code-point order first, then all of them, then a new text in every row,
        // each sorting before those of the rows before it; streamed, and through a cursor whose
        // chunks grow (10, 80, 640, then the rest), with every kind of text in the first chunk.
        const QString parts[] = {"select g as id, (array['Zorro','Ель','Ж','Иней','Ящик'])[1 + g % 5] as s from "
                                 "generate_series(1, 1500) g",
                                 "select g as id, (array['émile','Zorro','ёж','Ель','Ж','Иней','іній','Ящик'])[1 + g % 8] "
                                 "as s from generate_series(1501, 3000) g",
                                 "select g as id, 'ёлка ' || (10000 - g) as s from generate_series(3001, 4000) g"};
        const QString streamed = parts[0] + " union all " + parts[1] + " union all " + parts[2];
        const QString cursor = "select * from (" + parts[1] + " union all " + parts[0] + " union all " + parts[2]
                               + ") u where id > :none";
        for (const auto &[sql, sort] : {std::pair{streamed, QStringLiteral("s")}, std::pair{streamed, QStringLiteral("s DESC, id")},
                                        std::pair{cursor, QStringLiteral("s")}, std::pair{cursor, QStringLiteral("s DESC, id")}}) {
            Dataset chunked(&db->connection());
            chunked.setFirstChunk(10);
            chunked.setSort(sort);
            chunked.setSql(sql);
            if (sql == cursor)
                chunked.setParam("none", -1);
            chunked.open();
            Dataset whole(&db->connection());
            whole.setFirstChunk(0);
            whole.setSql(sql);
            if (sql == cursor)
                whole.setParam("none", -1);
            whole.open();
            whole.setSort(sort);
            const QStringList got = column(chunked, "s");
            QCOMPARE(got.size(), 4000);
            QCOMPARE(got, column(whole, "s"));
            QCOMPARE(column(chunked, "id"), column(whole, "id"));
            const bool descending = sort.contains("DESC");
            QString last;
            for (int r = 0; r < got.size(); ++r) {
                if (got[r].startsWith(u"ёлка ")) {
                    // between "ёж" and "Ель", and in the order of their numbers
                    QVERIFY(last.isEmpty() || (descending ? last > got[r] : last < got[r]));
                    last = got[r];
                    continue;
                }
                const qsizetype a = order.indexOf(got[r]);
                QVERIFY2(a >= 0, qPrintable(got[r]));
                QVERIFY2(last.isEmpty() || (descending ? a <= order.indexOf("ёж") : a > order.indexOf("ёж")),
                         qPrintable(QStringLiteral("%1: row %2").arg(sort).arg(r)));
                if (r > 0 && !got[r - 1].startsWith(u"ёлка ")) {
                    const qsizetype b = order.indexOf(got[r - 1]);
                    QVERIFY2(descending ? b >= a : b <= a, qPrintable(QStringLiteral("%1: row %2").arg(sort).arg(r)));
                }
            }
        }
    }

    void timestamps()
    {
        db->exec("CREATE TABLE t_moments (id int, d_at timestamp, s_code varchar(254), s_note text)");
        db->exec("INSERT INTO t_moments VALUES (1, '2024-02-29 23:00:00', 'a', 'x'), (2, '2024-03-01 10:00:00', 'b', 'y'),"
                 "(3, '2024-02-05 08:15:30', 'c', 'z'), (4, NULL, 'd', 'w')");
        Dataset ds(&db->connection());
        ds.setSql("select * from t_moments order by id");
        ds.open();
        QCOMPARE(ds.field("d_at").asString(), QStringLiteral("29.02.2024 23:00:00"));
        QCOMPARE(ds.field("d_at").value().toDateTime(), QDateTime(QDate(2024, 2, 29), QTime(23, 0)));
        QCOMPARE(ds.data(ds.index(2, 1)).toString(), QStringLiteral("05.02.2024 08:15:30"));

        // Timestamp filters compare moments, not the "dd.MM.yyyy" texts.
        ds.setFiltered(true);
        const QList<QPair<QString, QStringList>> cases = {
            {"d_at > '01.03.2024'", {"2"}},
            {"d_at < '01.03.2024'", {"1", "3"}},
            {"d_at >= '29.02.2024 23:00' and d_at <= '01.03.2024 10:00:00'", {"1", "2"}},
            {"d_at = '05.02.2024 08:15:30'", {"3"}},
            {"d_at < '2024-02-29'", {"3"}},
            {"d_at is null or d_at > '01.03.2024 09:59'", {"2", "4"}},
        };
        for (const auto &[filter, ids] : cases) {
            ds.setFilter(filter);
            QVERIFY2(column(ds, "id") == ids, qPrintable(filter + ": " + column(ds, "id").join(',')));
        }
    }

    // Every value reads the same whichever way its rows came: streamed (a query without
    // parameters), through a cursor (its first chunk as text, the rest in the binary form), or
    // in one plain result. Dates and time stamps before the common era are those days, not the
    // same days of the common era; infinite ones are empty; numbers are the doubles their text
    // gives.
    void valuesReadAlikeOnEveryPath()
    {
        db->exec("CREATE TABLE t_values (id int, n numeric, d date, ts timestamp, b boolean, s text, tm time, i8 bigint, "
                 "f4 real, c char(3))");
        db->exec("INSERT INTO t_values VALUES "
                 "(1, 0.1, '0044-03-15 BC', '0001-01-01 12:30:00.25 BC', true, 'Щука', '10:11:12.5', 9007199254740993, 0.1, 'ab'),"
                 "(2, -2.25, '2024-02-29', '2024-02-29 23:59:59.999', false, '', '00:00', -1, -1.5, NULL),"
                 "(3, 123456789.123456789, 'infinity', '-infinity', NULL, NULL, NULL, NULL, NULL, 'x'),"
                 "(4, 74534178591819728, '4714-11-24 BC', '0099-12-31 23:00:00 BC', true, 'ёж', '23:59:59', 0, 3.25, 'abc'),"
                 "(5, 1e-30, '1999-12-31', '1999-12-31 23:59:59.5', false, 'a\tb', '12:00', 42, 0, 'z'),"
                 "(6, 1e30, '10000-01-01', '2000-01-01 00:00:00', true, 'x', '01:02:03', 7, 2, 'q'),"
                 "(7, 'NaN', '2000-01-01', '1970-01-01 00:00:00.001', true, 'y', '01:02:03', 7, 'NaN', 'q'),"
                 "(8, NULL, NULL, NULL, NULL, 'z', NULL, NULL, NULL, NULL),"
                 "(9, 0, '0001-01-01', '0001-01-01 00:00:00', false, 'Ω', '00:00:01', 1, 1, '1')");
        auto read = [&](int firstChunk, bool withParameter) {
            Dataset ds(&db->connection());
            ds.setFirstChunk(firstChunk);
            ds.setSql(withParameter ? "select * from t_values where id >= :low order by id" : "select * from t_values order by id");
            ds.setParam("low", 0);
            ds.open();
            QList<QVariantList> rows;
            for (int r = 0; r < ds.recordCount(); ++r) {
                QVariantList row;
                for (int c = 0; c < ds.fieldCount(); ++c)
                    row << ds.value(r, c) << ds.data(ds.index(r, c)).toString();
                rows << row;
            }
            return rows;
        };
        const QList<QVariantList> plain = read(0, false);
        QCOMPARE(plain.size(), 9);
        for (const auto &[chunk, parameter] : {std::pair{2, false}, std::pair{2, true}, std::pair{200, false}}) {
            const QList<QVariantList> other = read(chunk, parameter);
            QCOMPARE(other.size(), plain.size());
            for (qsizetype r = 0; r < plain.size(); ++r)
                for (qsizetype c = 0; c < plain[r].size(); ++c) {
                    const QVariant a = plain[r][c], b = other[r][c];
                    const bool same = (a.typeId() == QMetaType::Double && b.typeId() == QMetaType::Double && std::isnan(a.toDouble()))
                                          ? std::isnan(b.toDouble())
                                          : a == b && a.isNull() == b.isNull();
                    QVERIFY2(same, qPrintable(QStringLiteral("chunk %1%2, row %3, cell %4: %5 / %6")
                                                  .arg(chunk).arg(parameter ? " with a parameter" : "").arg(r + 1).arg(c)
                                                  .arg(a.toString(), b.toString())));
                }
        }
        // The values themselves (cells are value, text; columns id n d ts b s tm i8 f4 c).
        QCOMPARE(plain[0][2].toDouble(), 0.1);
        QCOMPARE(plain[0][4].toDate(), QDate(-44, 3, 15));
        QCOMPARE(plain[0][6].toDateTime(), QDateTime(QDate(-1, 1, 1), QTime(12, 30, 0, 250)));
        QCOMPARE(plain[3][4].toDate(), QDate(-4714, 11, 24));
        QCOMPARE(plain[3][4].toDate().toJulianDay(), 0); // the server's day 0 too
        QCOMPARE(plain[3][6].toDateTime(), QDateTime(QDate(-99, 12, 31), QTime(23, 0)));
        QCOMPARE(plain[8][4].toDate(), QDate(1, 1, 1));
        QVERIFY(plain[2][4].isNull()); // infinity
        QVERIFY(plain[2][6].isNull());
        QCOMPARE(plain[2][2].toDouble(), 123456789.123456789);
        QCOMPARE(plain[3][2].toDouble(), 74534178591819728.0);
        QCOMPARE(plain[4][2].toDouble(), 1e-30);
        QCOMPARE(plain[5][2].toDouble(), 1e30);
        QCOMPARE(plain[0][14].toLongLong(), Q_INT64_C(9007199254740993));
        QCOMPARE(plain[1][6].toDateTime(), QDateTime(QDate(2024, 2, 29), QTime(23, 59, 59, 999)));
        QCOMPARE(plain[4][6].toDateTime(), QDateTime(QDate(1999, 12, 31), QTime(23, 59, 59, 500)));
        QCOMPARE(plain[6][6].toDateTime(), QDateTime(QDate(1970, 1, 1), QTime(0, 0, 0, 1)));
        QCOMPARE(plain[0][12].toTime(), QTime(10, 11, 12, 500));
        QCOMPARE(plain[0][18].toString(), QStringLiteral("ab "));
        QCOMPARE(plain[0][11].toString(), QStringLiteral("Щука"));
    }

    // A streamed read that the server breaks off midway (a row it cannot compute) is reported,
    // leaves the list closed and the connection ready for the next statement.
    void streamBrokenOffMidwayIsReported()
    {
        Connection &c = db->connection();
        Dataset ds(&c);
        ds.setFirstChunk(10);
        ds.setSql("select g as id, 1 / (g - 2500) as x from generate_series(1, 3000) g");
        int shown = 0;
        connect(&ds, &Dataset::firstChunkShown, this, [&] { shown = ds.rowCount(); });
        QString message;
        try {
            ds.open();
        } catch (const DbError &e) {
            message = e.message();
        }
        QVERIFY2(message.contains("division by zero") || message.contains("деление на ноль"), qPrintable(message));
        QCOMPARE(shown, 10);
        QVERIFY(!ds.isOpen());
        QCOMPARE(ds.rowCount(), 0);
        QCOMPARE(c.transactionDepth(), 0);
        QCOMPARE(Command(&c).scalar("select 41 + 1").toInt(), 42);
        ds.setSql("select g as id from generate_series(1, 30) g");
        ds.open();
        QCOMPARE(ds.recordCount(), 30);
    }

    // Sorts by numbers of either sign, empty values first (last when descending), ties in the
    // rows' own order; by a text and a number together.
    void sortsBySignedNumbersAndTwoKeys()
    {
        Dataset ds(&db->connection());
        ds.setSql("select * from (values (1, -2.5::float8, 'b'), (2, 3.0, 'a'), (3, null, 'b'), (4, -10.0, 'a'), "
                  "(5, 0.0, 'c'), (6, -0.0, 'b'), (7, -2.5, null)) v(id, f, s)");
        ds.open();
        const QList<QPair<QString, QString>> cases = {
            {"f", "3,4,1,7,5,6,2"},
            {"f DESC", "2,5,6,1,7,4,3"},
            {"s, id DESC", "7,4,2,6,3,1,5"},
            {"s DESC, f", "5,3,1,6,4,2,7"},
            {"f, s DESC", "3,4,1,7,5,6,2"},
        };
        for (const auto &[sort, ids] : cases) {
            ds.setSort(sort);
            QVERIFY2(column(ds, "id").join(',') == ids, qPrintable(sort + ": " + column(ds, "id").join(',')));
        }
    }

    void likePatterns_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QStringList>("ids");
        QTest::newRow("suffix") << "s_caption like '%ан'" << QStringList{"1"};
        QTest::newRow("whole text, case ignored") << "s_caption like 'иванов иван'" << QStringList{"1"};
        QTest::newRow("part") << "s_caption like '%ов %'" << QStringList{"1", "4"};
        QTest::newRow("not a part (ё as е)") << "s_caption not like '%е%'" << QStringList{"1", "5"};
        QTest::newRow("one character") << "s_caption like '_в%'" << QStringList{"1"};
        QTest::newRow("anything") << "s_caption like '%'" << QStringList{"1", "2", "3", "4", "5"};
    }
    void likePatterns()
    {
        QFETCH(QString, filter);
        QFETCH(QStringList, ids);
        Dataset ds(&db->connection());
        ds.setSql("select * from t_people order by id");
        ds.open();
        ds.setFilter(filter);
        ds.setFiltered(true);
        QCOMPARE(column(ds, "id"), ids);
    }

    // Typing on and erasing in a search box: each step shows exactly the rows, in the order,
    // that the same filter shows on a dataset opened afresh, also across a change of sort.
    void searchBoxStepsMatchAFreshFilter()
    {
        const QString sql = "select g as id, (array['Лист','Кронштейн','Уголок',null])[1 + g % 4] || ' ' || (g * 7 % 50) "
                            "as marka, (array['Краски','Метизы','Лист'])[1 + g % 3] as s_nom, g % 3 as tp_cnt "
                            "from generate_series(1, 400) g";
        auto rule = [](const QString &typed) {
            if (typed.isEmpty())
                return QStringLiteral("tp_cnt>0");
            const QString t = filterQuote(typed);
            if (typed.startsWith('-'))
                return "tp_cnt>0 and marka not like '%" + t.mid(1) + "%'";
            return "tp_cnt>0 and marka like '%" + t + "%' or s_nom like '%" + t + "%'";
        };
        Dataset ds(&db->connection());
        ds.setSql(sql);
        ds.setSort("marka DESC, id");
        ds.open();
        // "sort:" changes the sort between two keystrokes.
        const QStringList steps = {"", "к", "кр", "кро", "крон", "кро", "кр", "к", "", "к", "кр", "sort:s_nom, marka",
                                   "кро", "кр", "л", "ли", "лис", "лист", "лист 1", "лист", "", "-1", "-", "-1", "-12",
                                   "-1", "-", "ли", "'", "л"};
        for (const QString &step : steps) {
            if (step.startsWith("sort:")) {
                ds.setSort(step.mid(5));
                continue;
            }
            ds.setFiltered(false);
            ds.setFilter(rule(step));
            ds.setFiltered(true);
            Dataset fresh(&db->connection());
            fresh.setSql(sql);
            fresh.setSort(ds.sort());
            fresh.setFilter(rule(step));
            fresh.setFiltered(true);
            fresh.open();
            // Only a quote and "not like anything" leave no rows.
            QVERIFY2(fresh.recordCount() > 0 || step == "'" || step == "-", qPrintable(step));
            QCOMPARE(column(ds, "id"), column(fresh, "id"));
        }
    }

    // Sorting by up to three keys of every kind, with ties and nulls, gives the server's order
    // (empty values first ascending, last descending; ties in statement order).
    void sortsAsTheServerDoes()
    {
        const QString sql = "select g as id, nullif(g % 7, 3) - 2 as a, (g * 37) % 11 as b, "
                            "(g % 5) * 1000000000000 - g as big, nullif((g % 9) / 4.0, 1) as f, "
                            "(array['б','а',null,'в'])[1 + g % 4] as s from generate_series(1, 3000) g";
        const QList<QPair<QString, QString>> cases = {
            {"a DESC, b", "a desc nulls last, b, id"},
            {"b, a", "b, a nulls first, id"},
            {"big DESC", "big desc, id"},
            {"b DESC, big", "b desc, big, id"},
            {"f, b DESC", "f nulls first, b desc, id"},
            {"s DESC, a, b", "s desc nulls last, a nulls first, b, id"},
            {"a, f DESC, s", "a nulls first, f desc nulls last, s nulls first, id"},
        };
        Dataset ds(&db->connection());
        ds.setSql(sql);
        ds.open();
        for (const auto &[sort, orderBy] : cases) {
            ds.setSort(sort);
            Dataset server(&db->connection());
            server.setSql(sql + " order by " + orderBy);
            server.open();
            QVERIFY2(column(ds, "id") == column(server, "id"), qPrintable(sort));
        }
    }

    // A new filter rebuilds the rows once; the current row stays when it still shows.
    void filterChangeResetsOnce()
    {
        Dataset ds(&db->connection());
        ds.setSql("select * from t_people order by id");
        ds.open();
        QVERIFY(ds.locate("id", 3));
        QSignalSpy resets(&ds, &QAbstractItemModel::modelReset);
        ds.setFilter("s_caption like '%е%'");
        ds.setFiltered(true);
        QCOMPARE(resets.size(), 1);
        QCOMPARE(ds.field("id").asInteger(), 3);
        ds.setFilter("s_caption like '%ел%'");
        QCOMPARE(resets.size(), 2);
        QCOMPARE(column(ds, "id"), (QStringList{"2", "3"}));
        QCOMPARE(ds.field("id").asInteger(), 3);
        QCOMPARE(ds.recNo(), 2);
        // What a search box does: off, the new filter, on: one rebuild.
        ds.setFiltered(false);
        ds.setFilter("s_caption like '%и%'");
        ds.setFiltered(true);
        QCOMPARE(resets.size(), 3);
        QCOMPARE(column(ds, "id"), (QStringList{"1", "2", "3"}));
        QCOMPARE(ds.field("id").asInteger(), 3);
        // Switched off and left so: the rows are rebuilt when asked for, or by the event loop.
        ds.setFiltered(false);
        QCOMPARE(ds.recordCount(), 5);
        QCOMPARE(resets.size(), 4);
        ds.setFiltered(true);
        ds.setFiltered(false);
        QCOMPARE(ds.rowCount(), 3);
        QCoreApplication::processEvents();
        QCOMPARE(ds.rowCount(), 5);
        QCOMPARE(resets.size(), 6);
    }

    // Rows show from the first chunk on while open() reads the rest; meanwhile other statements
    // on the connection are refused, typed keys wait, and a filter applies once all rows are in.
    void chunkedLoadShowsFirstRowsEarly()
    {
        Connection &c = db->connection();
        Dataset ds(&c);
        QAbstractItemModelTester tester(&ds, QAbstractItemModelTester::FailureReportingMode::QtTest);
        ds.setFirstChunk(10);
        ds.setSql("select g as id, 'Строка ' || g as s_caption from generate_series(1, 3000) g order by g");
        KeyCounter keys;
        int shownAtFirst = -1;
        bool refused = false;
        bool wasLoading = false;
        const QMetaObject::Connection watch = connect(&ds, &Dataset::firstChunkShown, this, [&] {
            shownAtFirst = ds.rowCount();
            wasLoading = ds.isLoading();
            try {
                Command(&c).scalar("select 1");
            } catch (const DbError &e) {
                refused = e.message().contains("загружается");
            }
            QCoreApplication::postEvent(&keys, new QKeyEvent(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier));
            ds.setFilter("id > 2990");
            ds.setFiltered(true);
        });
        ds.open();
        disconnect(watch);
        QCOMPARE(shownAtFirst, 10);
        QVERIFY(wasLoading);
        QVERIFY(refused);
        QCOMPARE(keys.presses, 0); // held while loading
        QVERIFY(!ds.isLoading());
        QCOMPARE(ds.recordCount(), 10);
        QCOMPARE(ds.field("id").asInteger(), 2991);
        ds.setFiltered(false);
        QCOMPARE(ds.recordCount(), 3000);
        QCoreApplication::processEvents();
        QCOMPARE(keys.presses, 1); // delivered after the load
        QCOMPARE(Command(&c).scalar("select 1").toInt(), 1);
        QCOMPARE(c.transactionDepth(), 0);

        // The statement's own order is the asked sort: the rows shown while loading stay.
        ds.close();
        ds.setSort("id DESC");
        ds.setSql("select g as id from generate_series(1, 500) g order by id desc");
        QSignalSpy resets(&ds, &QAbstractItemModel::modelReset);
        ds.open();
        QCOMPARE(ds.recordCount(), 500);
        QCOMPARE(ds.field("id").asInteger(), 500);
        QCOMPARE(resets.size(), 2); // emptied, then the columns came; no re-sort
    }

    void modelAndCurrentRow()
    {
        Dataset ds(&db->connection());
        QAbstractItemModelTester tester(&ds, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSignalSpy moved(&ds, &Dataset::currentRowChanged);
        ds.setSql("select id, s_caption, f_sum from t_people order by id");
        ds.open();
        QCOMPARE(ds.rowCount(), 5);
        QCOMPARE(ds.columnCount(), 3);
        QCOMPARE(ds.headerData(1, Qt::Horizontal).toString(), QStringLiteral("s_caption"));
        QCOMPARE(ds.data(ds.index(0, 2)).toString(), QStringLiteral("10,5"));
        QCOMPARE(ds.data(ds.index(0, 2), Qt::EditRole).toDouble(), 10.5);
        QVERIFY(!moved.isEmpty());
        moved.clear();
        ds.setCurrentRow(3);
        QCOMPARE(moved.size(), 1);
        QCOMPARE(moved.first().first().toInt(), 3);
        QCOMPARE(ds.recNo(), 4);
        ds.setFilter("id > 2");
        ds.setFiltered(true);
        ds.setSort("id DESC");
        ds.refresh();
        ds.close();
        QCOMPARE(ds.rowCount(), 0);
    }
};

QTEST_GUILESS_MAIN(TestDataset)
#include "test_dataset.moc"
