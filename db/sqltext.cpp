#include "sqltext.h"

#include <cmath>
#include <cstdio>

QString NormalizeDecimal(const QString &text, const QString &delim)
{
    if (text.isEmpty())
        return QStringLiteral("0");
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
    // Shortest round-trip text up to 15 significant digits.
    char buf[64];
    int precision = 1;
    for (; precision < 15; ++precision) {
        std::snprintf(buf, sizeof buf, "%.*e", precision - 1, value);
        if (std::strtod(buf, nullptr) == value)
            break;
    }
    // Write it in positional notation with exactly the digits needed.
    std::snprintf(buf, sizeof buf, "%.*e", precision - 1, value);
    const double rounded = std::strtod(buf, nullptr);
    const int exponent = int(std::floor(std::log10(std::fabs(rounded))));
    const int decimals = std::max(0, precision - 1 - exponent);
    QString text = QString::number(rounded, 'f', decimals);
    if (text.contains(QLatin1Char('.'))) {
        while (text.endsWith(QLatin1Char('0')))
            text.chop(1);
        if (text.endsWith(QLatin1Char('.')))
            text.chop(1);
    }
    if (text == QLatin1String("-0"))
        text = QStringLiteral("0");
    return text;
}

QString russianDecimalText(double value)
{
    QString text = decimalText(value);
    text.replace(QLatin1Char('.'), QLatin1Char(','));
    return text;
}
