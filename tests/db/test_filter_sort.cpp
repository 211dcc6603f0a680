/*
 * Checks the filter expression language and the sort-text parser against a fixed five-row table
 * held in memory. The table implements FilterSource, so a parsed expression is bound to it and
 * then asked, row by row, whether it matches. run collects the matching row numbers, which equal
 * the id column. Data-driven cases cover operators, like patterns, nulls, dates and nesting,
 * whether one filter narrows another, and which texts must be refused with a DbError while parsing
 * or binding.
 */
#include "dberror.h"
#include "filterexpression.h"
#include "sorttext.h"

#include <QtTest>

namespace {

// A small table held in memory: every value given as text, null as a null QString.
class Table : public FilterSource
{
public:
    // Folds every value once and keeps the results in m_folded, row for row beside m_rows, so
    // foldedText can return a reference that lives as long as the table.
    Table(QStringList names, QList<Type> types, QList<QStringList> rows)
        : m_names(std::move(names)), m_types(std::move(types)), m_rows(std::move(rows))
    {
        for (const QStringList &r : m_rows) {
            QStringList folded;
            for (const QString &v : r)
                folded << FilterExpression::fold(v);
            m_folded << folded;
        }
    }
    // Names match ignoring case, so "ID_NOM" finds id_nom; -1 reports a name the table lacks.
    int column(const QString &name) const override
    {
        for (int i = 0; i < m_names.size(); ++i)
            if (m_names[i].compare(name, Qt::CaseInsensitive) == 0)
                return i;
        return -1;
    }
    Type type(int c) const override { return m_types[c]; }
    // Only a null QString counts as null; an empty but non-null text would not.
    bool isNull(int c, int r) const override { return m_rows[r][c].isNull(); }
    double number(int c, int r) const override
    {
        if (m_types[c] == Type::Date)
            return double(QDate::fromString(m_rows[r][c], "dd.MM.yyyy").toJulianDay());
        return m_rows[r][c].toDouble();
    }
    const QString &foldedText(int c, int r) const override { return m_folded[r][c]; }
    int rows() const { return int(m_rows.size()); }

private:
    QStringList m_names;
    QList<Type> m_types;
    QList<QStringList> m_rows;
    QList<QStringList> m_folded;
};

using T = FilterSource::Type;

// Built on first call and shared by every test. The id column runs 1 to 5 in row order, so run's
// 1-based row numbers read as ids. Row 4 has no date, and row 5 has no caption and no s_nom, which
// the null cases rely on.
const Table &people()
{
    // row: s_caption, s_staffpos, marka, s_nom, tp_cnt, id_nom, count, reserve, type, id, d_date
    static const Table t(
        {"s_caption", "s_staffpos", "marka", "s_nom", "tp_cnt", "id_nom", "count", "reserve", "type", "id", "d_date"},
        {T::Text, T::Text, T::Text, T::Text, T::Number, T::Number, T::Number, T::Number, T::Number, T::Number, T::Date},
        {
            {"Иванов Иван", "Токарь", "AB-100", "Болт", "2", "5", "0", "0", "1", "1", "18.03.2024"},
            {"Петров Пётр", "Ивановский мастер", "xab", "Гайка", "0", "7", "3", "0", "2", "2", "19.03.2024"},
            {"ивлев Олег", "Сварщик", "Z-1", "Шайба AB", "0", "5", "0", "2", "0", "3", "01.01.2023"},
            {"O'Brien", "Маляр", "q", "Краска", "1", "0", "0", "0", "-1", "4", QString()},
            {QString(), "Грузчик", "ab", QString(), "3", "5", "1", "1", "1", "5", "18.03.2024"},
        });
    return t;
}

// bind resolves field names against the table, and unknown names are refused there, so it must
// come before matches is called on any row.
QList<int> run(const Table &t, const QString &text)
{
    auto e = FilterExpression::parse(text);
    e->bind(t);
    QList<int> ids;
    for (int r = 0; r < t.rows(); ++r)
        if (e->matches(t, r))
            ids << r + 1;
    return ids;
}

} // namespace

class TestFilterSort : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void filters_data()
    {
        QTest::addColumn<QString>("expression");
        QTest::addColumn<QList<int>>("rows");
        using L = QList<int>;
        // s_caption gives rows 1 and 3, the latter typed in lower case, and s_staffpos gives row
        // 2, so the prefix match ignores Cyrillic case.
        QTest::newRow("prefix, either column") << "s_caption like 'Ив%' or s_staffpos like 'Ив%'" << L{1, 2, 3};
        QTest::newRow("lower-case typed") << "s_caption like 'ив%' or s_staffpos like 'ив%'" << L{1, 2, 3};
        // and binds tighter than or: tp_cnt>0 holds in rows 1, 4 and 5, and marka like '%ab%'
        // holds in rows 1, 2 and 5 (AB-100 in any case), giving 1 and 5; the or then adds row 3
        // through its s_nom.
        QTest::newRow("Latin case ignored, and before or")
            << "tp_cnt>0 and marka like '%ab%' or s_nom like '%ab%'" << L{1, 3, 5};
        // The parentheses make tp_cnt>0 apply to both likes, so row 3, whose tp_cnt is 0, drops
        // out.
        QTest::newRow("parentheses change it") << "tp_cnt>0 and (marka like '%ab%' or s_nom like '%ab%')" << L{1, 5};
        QTest::newRow("equality") << "id_nom=5" << L{1, 3, 5};
        QTest::newRow("greater") << "tp_cnt>0" << L{1, 4, 5};
        QTest::newRow("or of two") << "count>0 or reserve>0" << L{2, 3, 5};
        QTest::newRow("upper-case OR, spaces") << "type =1 OR type =2" << L{1, 2, 5};
        QTest::newRow("less") << "id<2" << L{1};
        QTest::newRow("negative number") << "type=-1" << L{4};
        QTest::newRow("not equal both spellings") << "type<>1 and type!=2" << L{3, 4};
        QTest::newRow("le ge") << "id>=2 and id<=3" << L{2, 3};
        QTest::newRow("not") << "not id_nom=5" << L{2, 4};
        QTest::newRow("doubled quote in literal") << "s_caption like 'O''B%'" << L{4};
        // Row 5's caption is null, so even a pattern matching everything skips it.
        QTest::newRow("null never matches like") << "s_caption like '%'" << L{1, 2, 3, 4};
        QTest::newRow("is null") << "s_caption is null" << L{5};
        QTest::newRow("is not null") << "d_date is not null and id>3" << L{5};
        QTest::newRow("ё compared as е") << "s_caption like 'петров петр'" << L{2};
        QTest::newRow("exact like without wildcard") << "marka like 'ab'" << L{5};
        // The underscore stands for exactly one character, here the hyphen in Z-1.
        QTest::newRow("underscore is one character") << "marka like 'z_1'" << L{3};
        QTest::newRow("star as wildcard") << "marka like 'ab*'" << L{1, 5};
        QTest::newRow("suffix") << "marka like '%b'" << L{2, 5};
        QTest::newRow("not like") << "marka not like '%ab%'" << L{3, 4};
        QTest::newRow("text equality ignores case") << "s_staffpos = 'токарь'" << L{1};
        QTest::newRow("date literal day-first") << "d_date = '18.03.2024'" << L{1, 5};
        QTest::newRow("date compare") << "d_date < '19.03.2024'" << L{1, 3, 5};
        QTest::newRow("number given as text") << "id = '2'" << L{2};
        QTest::newRow("field name case ignored") << "ID_NOM = 7" << L{2};
        // After a keyword, a minus starts a negative number. -1<type holds for types 0, 1 and 2;
        // with tp_cnt>0, only rows 1 and 5 remain.
        QTest::newRow("negative number after and") << "tp_cnt>0 and -1<type" << L{1, 5};
        QTest::newRow("negative number after or") << "id=2 or -1=type" << L{2, 4};
        QTest::newRow("negative number after not") << "not -1=type" << L{1, 2, 3, 5};
        QTest::newRow("negative fraction after AND") << "id>0 AND -.5>type" << L{4};
        // The time of a date-time literal counts, written after a blank or a "T".
        QTest::newRow("date-time with T") << "d_date < '2024-03-18T16:53:37'" << L{1, 3, 5};
        QTest::newRow("date-time with t") << "d_date < '2024-03-18t16:53'" << L{1, 3, 5};
        QTest::newRow("date-time with a blank") << "d_date < '18.03.2024 16:53:37'" << L{1, 3, 5};
        // Rows dated 18.03.2024 fall below 16:53 that day but not below its midnight, so a plain
        // date compares as its midnight and only the 2023 row is left.
        QTest::newRow("date-time at midnight") << "d_date < '2024-03-18T00:00:00'" << L{3};
        // 200 levels are still accepted; deepNestingRefused shows that 201 are refused.
        QTest::newRow("200 parentheses deep")
            << QString("(").repeated(200) + "id=1" + QString(")").repeated(200) << L{1};
        QTest::newRow("200 nots") << QString("not ").repeated(200) + "id=1" << L{1};
    }
    void filters()
    {
        QFETCH(QString, expression);
        QFETCH(QList<int>, rows);
        QCOMPARE(run(people(), expression), rows);
    }

    // Which filter's rows another one may be looked for in: the same expression with like
    // patterns grown at their end (shrunk under a "not"), nothing else. Where it says so, the
    // rows bear it out.
    void narrowing_data()
    {
        QTest::addColumn<QString>("narrower");
        QTest::addColumn<QString>("wider");
        QTest::addColumn<bool>("narrows");
        // The %1 placeholder sits between the like percents, so arg("ab") yields '%ab%' in both
        // likes.
        const QString box = "tp_cnt>0 and marka like '%%1%' or s_nom like '%%1%'";
        QTest::newRow("typed on, part") << "marka like '%ab%'" << "marka like '%a%'" << true;
        QTest::newRow("typed on, prefix") << "s_caption like 'ив%'" << "s_caption like 'и%'" << true;
        QTest::newRow("the same") << "marka like '%ab%'" << "marka like '%ab%'" << true;
        QTest::newRow("the search box typed on") << box.arg("ab") << box.arg("a") << true;
        QTest::newRow("field name case") << "MARKA like '%ab%'" << "marka like '%a%'" << true;
        QTest::newRow("star for percent") << "marka like 'ab*'" << "marka like 'a*'" << true;
        QTest::newRow("underscore typed") << "marka like 'a_%'" << "marka like 'a%'" << true;
        // Under a not the relation flips: a longer pattern matches fewer rows, so its negation
        // matches more.
        QTest::newRow("under not") << "not marka like '%a%'" << "not marka like '%ab%'" << true;
        QTest::newRow("not like") << "marka not like '%a%'" << "marka not like '%ab%'" << true;
        QTest::newRow("erased") << "marka like '%a%'" << "marka like '%ab%'" << false;
        QTest::newRow("search box erased") << box.arg("a") << box.arg("ab") << false;
        QTest::newRow("not like typed on") << "marka not like '%ab%'" << "marka not like '%a%'" << false;
        QTest::newRow("under not typed on") << "not marka like '%ab%'" << "not marka like '%a%'" << false;
        // 'ab' has no trailing percent and matches only ab itself, so growing it to 'abc' does not
        // count.
        QTest::newRow("wider has no closing percent") << "marka like 'abc'" << "marka like 'ab'" << false;
        // Only growth at the end of a pattern is accepted.
        QTest::newRow("typed before") << "marka like '%xab%'" << "marka like '%ab%'" << false;
        QTest::newRow("another field") << "s_nom like '%ab%'" << "marka like '%a%'" << false;
        // Any difference outside the like patterns, such as a number, an operator or the and/or
        // shape, is refused.
        QTest::newRow("another number") << "tp_cnt>1 and marka like '%ab%'" << "tp_cnt>0 and marka like '%a%'" << false;
        QTest::newRow("another operation") << "tp_cnt>=0 and marka like '%ab%'" << "tp_cnt>0 and marka like '%a%'" << false;
        QTest::newRow("another shape") << "tp_cnt>0 and marka like '%ab%'" << "marka like '%a%'" << false;
        QTest::newRow("and for or") << "tp_cnt>0 and marka like '%ab%'" << "tp_cnt>0 or marka like '%a%'" << false;
    }
    // When narrows is true, the claim is checked on the data: every row the narrower filter picks
    // must also be picked by the wider one. A false answer is not checked against the rows.
    void narrowing()
    {
        QFETCH(QString, narrower);
        QFETCH(QString, wider);
        QFETCH(bool, narrows);
        QCOMPARE(FilterExpression::parse(narrower)->narrows(*FilterExpression::parse(wider)), narrows);
        if (narrows) {
            const QList<int> wide = run(people(), wider);
            for (int row : run(people(), narrower))
                QVERIFY2(wide.contains(row), qPrintable(QString::number(row)));
        }
    }

    void malformed_data()
    {
        QTest::addColumn<QString>("expression");
        QTest::newRow("unclosed quote (a typed quote spliced raw)") << "s_caption like 'O'Brien%'";
        QTest::newRow("open quote") << "s_caption like 'abc";
        QTest::newRow("missing operand") << "id=";
        QTest::newRow("missing operator") << "id 5";
        QTest::newRow("dangling and") << "id=1 and";
        QTest::newRow("unbalanced parenthesis") << "(id=1 or id=2";
        QTest::newRow("extra parenthesis") << "id=1)";
        QTest::newRow("like needs a text") << "marka like 5";
        QTest::newRow("stray character") << "id=1 # 2";
        QTest::newRow("empty") << "   ";
        QTest::newRow("lone bang") << "id ! 1";
    }
    // bind runs inside the try as well, so a refusal at either step passes. The refusal needs a
    // non-empty message, and an accepted expression leaves refused false and fails.
    void malformed()
    {
        QFETCH(QString, expression);
        bool refused = false;
        try {
            auto e = FilterExpression::parse(expression);
            e->bind(people());
        } catch (const DbError &e) {
            refused = !e.message().isEmpty();
        }
        QVERIFY2(refused, qPrintable(expression));
    }

    // Nesting deeper than any typed filter is refused with a readable message, before the
    // parser's recursion can run out of stack (in an optimised build too).
    void deepNestingRefused_data()
    {
        QTest::addColumn<QString>("expression");
        QTest::newRow("201 parentheses") << QString("(").repeated(201) + "id=1" + QString(")").repeated(201);
        QTest::newRow("40 000 parentheses") << QString("(").repeated(40000) + "id=1" + QString(")").repeated(40000);
        QTest::newRow("40 000 open parentheses") << QString("(").repeated(40000);
        QTest::newRow("100 000 nots") << QString("not ").repeated(100000) + "id=1";
        QTest::newRow("nots and parentheses mixed") << QString("not (").repeated(30000) + "id=1" + QString(")").repeated(30000);
    }
    // parse alone must throw. The message must name the excess nesting and stay under 400
    // characters even for 100 000 words of input; a failure report shows only its first 300
    // characters.
    void deepNestingRefused()
    {
        QFETCH(QString, expression);
        try {
            FilterExpression::parse(expression);
            QFAIL("the expression should be refused");
        } catch (const DbError &e) {
            QVERIFY2(e.message().contains("слишком глубокая вложенность"), qPrintable(e.message().left(300)));
            QVERIFY2(e.message().size() < 400, "the message shows the beginning of the text only");
        }
    }

    // parse accepts a name that no source has and lists it in fields(); the refusal comes only
    // when bind looks it up.
    void unknownFieldRefusedAtBind()
    {
        auto e = FilterExpression::parse("no_such_field = 1");
        QCOMPARE(e->fields(), QStringList{"no_such_field"});
        QVERIFY_THROWS_EXCEPTION(DbError, e->bind(people()));
    }

    void sortTexts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("parsed");
        // Each key prints as its name plus + for ascending or - for descending, so a key written
        // without a direction comes out ascending.
        QTest::newRow("two keys") << "d_date DESC, s_person_caption ASC" << "d_date-,s_person_caption+";
        QTest::newRow("default direction") << "marka, s_nom ASC" << "marka+,s_nom+";
        QTest::newRow("double blank") << "s_caption  ASC" << "s_caption+";
        QTest::newRow("three keys") << "full_price DESC, s_ii, id ASC" << "full_price-,s_ii+,id+";
        QTest::newRow("lower-case direction") << "id desc" << "id-";
        QTest::newRow("empty") << "" << "";
    }
    void sortTexts()
    {
        QFETCH(QString, text);
        QFETCH(QString, parsed);
        QStringList out;
        for (const SortKey &k : parseSortText(text))
            out << k.field + (k.descending ? "-" : "+");
        QCOMPARE(out.join(','), parsed);
    }

    void malformedSort_data()
    {
        QTest::addColumn<QString>("text");
        // An empty text is accepted, but an empty item between commas is not.
        QTest::newRow("empty item") << "a,,b";
        QTest::newRow("bad direction") << "a DOWN";
        QTest::newRow("extra word") << "a ASC b";
        QTest::newRow("bad name") << "a;drop";
    }
    void malformedSort()
    {
        QFETCH(QString, text);
        QVERIFY_THROWS_EXCEPTION(DbError, parseSortText(text));
    }
};

QTEST_APPLESS_MAIN(TestFilterSort)
#include "test_filter_sort.moc"
