/*
 * Writes values into statement and filter texts. It covers quoted literals and date forms built on
 * one dd.MM.yyyy text. decimalText builds a decimal text from the shortest scientific form that
 * reads back as the value, and russianDecimalText reuses it with a comma.
 */
#include "sqltext.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

QString NormalizeDecimal(const QString &text, const QString &delim)
{
    if (text.isEmpty())
        return QStringLiteral("0");
    // A comma is looked for before a point, so in "1.234,5" the comma, not the point, becomes
    // delim.
    qsizetype at = text.indexOf(QLatin1Char(','));
    if (at < 0)
        at = text.indexOf(QLatin1Char('.'));
    if (at < 0)
        return text;
    QString result = text;
    result.replace(at, 1, delim);
    return result;
}

QString sqlQuote(const QString &text)
{
    QString body;
    body.reserve(text.size() + 2);
    // Any backslash switches to the E'' form, where the doubled backslash reads back as one; a
    // text without backslashes keeps the plain form.
    bool backslash = false;
    for (QChar c : text) {
        if (c == QChar(0))
            continue;
        if (c == QLatin1Char('\'')) {
            body += QLatin1String("''");
        } else if (c == QLatin1Char('\\')) {
            body += QLatin1String("\\\\");
            backslash = true;
        } else {
            body += c;
        }
    }
    if (backslash)
        return QLatin1String("E'") + body + QLatin1Char('\'');
    return QLatin1Char('\'') + body + QLatin1Char('\'');
}

QString filterQuote(const QString &text)
{
    QString result = text;
    result.replace(QLatin1Char('\''), QLatin1String("''"));
    return result;
}

QString dateText(const QDate &date)
{
    return date.toString(QStringLiteral("dd.MM.yyyy"));
}

QString sqlDate(const QDate &date)
{
    return QLatin1Char('\'') + dateText(date) + QLatin1Char('\'');
}

QString sqlToDate(const QDate &date)
{
    return QLatin1String("to_date('") + dateText(date) + QLatin1String("', 'DD.MM.YYYY')");
}

QString sqlToTimestamp(const QDateTime &dateTime)
{
    return QLatin1String("to_timestamp('") + dateTime.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"))
        + QLatin1String("', 'DD.MM.YYYY HH24:MI:SS')");
}

QString decimalText(double value)
{
    if (!std::isfinite(value))
        return QStringLiteral("0");
    if (value == 0)
        return QStringLiteral("0");
    // The fewest significant digits (at most 15) that read back as the value. Digits past the
    // 15th are never made up: a value that needs more is written with its first 15 and zeros.
    char buf[64];
    int precision = 1;
    // Tries precisions 1 to 14 and stops at the first that reads back equal; when none does, the
    // loop ends with precision 15. For example, 0.1 reads back at precision 1 as "1e-01".
    for (; precision < 15; ++precision) {
        std::snprintf(buf, sizeof buf, "%.*e", precision - 1, value);
        if (std::strtod(buf, nullptr) == value)
            break;
    }
    std::snprintf(buf, sizeof buf, "%.*e", precision - 1, value);
    // buf is "[-]d.ddde[+-]x": place the digits around the decimal point by the exponent.
    const char *p = buf;
    const bool negative = *p == '-';
    if (negative)
        ++p;
    QString digits;
    for (; *p && *p != 'e'; ++p)
        if (*p != '.')
            digits += QLatin1Char(*p);
    const int exponent = *p == 'e' ? std::atoi(p + 1) : 0;
    // Zeros at the end of the mantissa add nothing once the exponent places the point.
    while (digits.size() > 1 && digits.endsWith(QLatin1Char('0')))
        digits.chop(1);
    QString text;
    // With digits "125" and exponent -3 (0.00125), point is -2, giving "0." plus two zeros plus
    // "125". With exponent 4, point is 5 and the text is "12500".
    const int point = exponent + 1; // digits before the decimal point
    if (point <= 0)
        text = QLatin1String("0.") + QString(-point, QLatin1Char('0')) + digits;
    else if (point >= digits.size())
        text = digits + QString(point - digits.size(), QLatin1Char('0'));
    else
        text = digits.left(point) + QLatin1Char('.') + digits.mid(point);
    return negative ? QLatin1Char('-') + text : text;
}

QString russianDecimalText(double value)
{
    QString text = decimalText(value);
    // decimalText writes at most one point, so this changes only the decimal separator; a minus
    // sign is kept.
    text.replace(QLatin1Char('.'), QLatin1Char(','));
    return text;
}
