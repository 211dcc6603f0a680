/*
 * Checks the helpers that turn values into SQL text: decimal separators, quoted literals, date and
 * timestamp literals, and doubles written in plain decimal notation. Each case compares one call
 * against a fixed expected string.
 */
#include "sqltext.h"

#include <QtTest>
#include <limits>

class TestSqlText : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void normalizeDecimal_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("delim");
        QTest::addColumn<QString>("expected");
        // Only a truly empty text becomes 0; a blank is returned unchanged.
        QTest::newRow("empty") << "" << "." << "0";
        QTest::newRow("empty, no delim yet") << "" << "" << "0";
        QTest::newRow("comma") << "1,25" << "." << "1.25";
        QTest::newRow("point stays") << "1.25" << "." << "1.25";
        // The rows expect only the first comma to take the delimiter, and a point to be replaced
        // only when there is no comma, so 1.2,3 becomes 1.2.3.
        QTest::newRow("first comma only") << "1,2,3" << "." << "1.2,3";
        QTest::newRow("comma before point") << "1.2,3" << "." << "1.2.3";
        QTest::newRow("integer") << "7" << "." << "7";
        QTest::newRow("example") << "12,5" << "." << "12.5";
        QTest::newRow("empty delim removes") << "1,25" << "" << "125";
        QTest::newRow("empty delim removes point") << "1.25" << "" << "125";
        // The delimiter may be several characters long and is inserted whole.
        QTest::newRow("delim is the whole text") << "3,5" << "::" << "3::5";
        QTest::newRow("comma delim") << "3.5" << "," << "3,5";
        QTest::newRow("blank is not empty") << " " << "." << " ";
    }
    void normalizeDecimal()
    {
        QFETCH(QString, text);
        QFETCH(QString, delim);
        QFETCH(QString, expected);
        QCOMPARE(NormalizeDecimal(text, delim), expected);
    }

    void quoting_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("plain") << "Иванов" << "'Иванов'";
        QTest::newRow("quote") << "O'Brien" << "'O''Brien'";
        // A backslash switches to an E literal with the backslash doubled.
        QTest::newRow("backslash") << "a\\b" << "E'a\\\\b'";
        // The quote is doubled, so the whole text stays inside one literal.
        QTest::newRow("injection") << "'); drop table x; --" << "'''); drop table x; --'";
        QTest::newRow("nul dropped") << QString("a") + QChar(0) + "b" << "'ab'";
        QTest::newRow("empty") << "" << "''";
    }
    void quoting()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(sqlQuote(text), expected);
    }

    void dates()
    {
        const QDate d(2024, 3, 18);
        QCOMPARE(dateText(d), QStringLiteral("18.03.2024"));
        QCOMPARE(sqlDate(d), QStringLiteral("'18.03.2024'"));
        // The masks give day-first order and a 24-hour clock, matching the dateText form.
        QCOMPARE(sqlToDate(d), QStringLiteral("to_date('18.03.2024', 'DD.MM.YYYY')"));
        QCOMPARE(sqlToTimestamp(QDateTime(d, QTime(19, 32, 52))),
                 QStringLiteral("to_timestamp('18.03.2024 19:32:52', 'DD.MM.YYYY HH24:MI:SS')"));
    }

    void decimals_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("expected");
        // 0.1 + 0.2 is 0.30000000000000004 in binary; rounding to 15 significant digits gives 0.3.
        QTest::newRow("sum with binary error") << 0.1 + 0.2 << "0.3";
        QTest::newRow("integer") << 42.0 << "42";
        QTest::newRow("negative") << -12.5 << "-12.5";
        QTest::newRow("small, no exponent") << 0.00001 << "0.00001";
        QTest::newRow("large, no exponent") << 1e20 << "100000000000000000000";
        QTest::newRow("15 significant digits") << 1.0 / 3.0 << "0.333333333333333";
        QTest::newRow("money") << 1234.56 << "1234.56";
        QTest::newRow("zero") << 0.0 << "0";
        QTest::newRow("negative zero") << -0.0 << "0";
        // Past 15 significant digits: the first 15, then zeros, never digits of the binary value.
        QTest::newRow("17 digits") << 74534178591819728.0 << "74534178591819700";
        // 2^63 is 9223372036854775808. Its leading 15 digits round up at the following 5 to
        // 922337203685478, and the rest become zeros.
        QTest::newRow("2^63") << 9223372036854775808.0 << "9223372036854780000";
        QTest::newRow("largest double")
            << std::numeric_limits<double>::max() << "179769313486232" + QString(294, '0');
        QTest::newRow("lowest double")
            << std::numeric_limits<double>::lowest() << "-179769313486232" + QString(294, '0');
        // Rounding to 15 digits carries into a new decade, giving 1 followed by 15 zeros.
        QTest::newRow("rounds up a decade") << 999999999999999.9 << "1000000000000000";
        QTest::newRow("smallest normal")
            << std::numeric_limits<double>::min() << "0." + QString(307, '0') + "22250738585072";
        QTest::newRow("smallest subnormal") << std::numeric_limits<double>::denorm_min() << "0." + QString(323, '0') + "5";
        // NaN and both infinities all become 0.
        QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << "0";
        QTest::newRow("infinity") << std::numeric_limits<double>::infinity() << "0";
        QTest::newRow("minus infinity") << -std::numeric_limits<double>::infinity() << "0";
    }
    void decimals()
    {
        QFETCH(double, value);
        QFETCH(QString, expected);
        QCOMPARE(decimalText(value), expected);
        // russianDecimalText must give the same text with a comma in place of the point.
        QString russian = expected;
        russian.replace('.', ',');
        QCOMPARE(russianDecimalText(value), russian);
    }
};

QTEST_APPLESS_MAIN(TestSqlText)
#include "test_sqltext.moc"
