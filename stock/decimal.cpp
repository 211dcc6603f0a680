/*
 * Parses typed or computed numbers into canonical decimal text and answers questions about that
 * text. fromText checks the shape with one pattern and passes the sign, whole part and fraction to
 * canonical, which strips superfluous zeros. As a result, equal values always get equal text, and
 * operator== and isZero can simply compare strings.
 */
#include "decimal.h"

#include "sqltext.h"

#include <QRegularExpression>
#include <cmath>

namespace stock {

namespace {

// Drops leading zeros of the whole part and trailing zeros of the fraction; "-0" is "0".
QString canonical(bool negative, QString whole, QString fraction)
{
    while (whole.size() > 1 && whole.front() == QLatin1Char('0'))
        whole.remove(0, 1);
    if (whole.isEmpty())
        whole = QStringLiteral("0");
    while (!fraction.isEmpty() && fraction.back() == QLatin1Char('0'))
        fraction.chop(1);
    QString text = whole;
    if (!fraction.isEmpty())
        text += QLatin1Char('.') + fraction;
    if (negative && text != QLatin1String("0"))
        text.prepend(QLatin1Char('-'));
    return text;
}

} // namespace

Decimal Decimal::fromText(const QString &typed)
{
    static const QRegularExpression form(QStringLiteral("^([+-]?)(\\d*)(?:[.,](\\d*))?$"));
    Decimal d;
    const QString t = typed.trimmed();
    const QRegularExpressionMatch m = form.match(t);
    // Either digit group may be empty, but not both: "5", ",5" and "5." pass, while "", "-" and
    // "." are invalid and keep the trimmed input so the refusal can quote it.
    if (!m.hasMatch() || (m.captured(2).isEmpty() && m.captured(3).isEmpty())) {
        d.m_valid = false;
        d.m_text = t;
        return d;
    }
    // For example, "-007,500" becomes "-7.5", and "-0,00" becomes "0" with its sign dropped.
    d.m_text = canonical(m.captured(1) == QLatin1String("-"), m.captured(2), m.captured(3));
    return d;
}

Decimal Decimal::fromInteger(qint64 value)
{
    Decimal d;
    d.m_text = QString::number(value);
    return d;
}

Decimal Decimal::fromDouble(double value)
{
    // Infinity and NaN become invalid values whose text is QString::number's form of them.
    if (!std::isfinite(value)) {
        Decimal d;
        d.m_valid = false;
        d.m_text = QString::number(value);
        return d;
    }
    return fromText(decimalText(value));
}

bool Decimal::isZero() const
{
    return m_valid && m_text == QLatin1String("0");
}

bool Decimal::isPositive() const
{
    return m_valid && !isZero() && !m_text.startsWith(QLatin1Char('-'));
}

double Decimal::toDouble() const
{
    return m_valid ? m_text.toDouble() : 0.0;
}

} // namespace stock
