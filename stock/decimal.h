#pragma once

#include <QString>
#include <QtGlobal>

namespace stock {

// A quantity or an amount of money as exact decimal text, the way the server's numeric holds
// it: an optional minus, digits, and optionally a point and more digits. The ledger binds it
// as text and lets the server compute on numeric, so no digit is lost on the way.
class Decimal
{
public:
    // Zero.
    Decimal() = default;

    // A number as the user typed it: blanks around it are dropped, a decimal comma or point
    // is accepted ("2,5", "2.5", "-3", "0,125"). Anything else is not a number: the result is
    // invalid (isValid() false) and the ledger refuses it.
    static Decimal fromText(const QString &typed);
    static Decimal fromInteger(qint64 value);
    // A computed or read number (a dataset keeps numeric columns as double): its shortest
    // decimal text, at most 15 significant digits. Prefer text for what the user typed.
    static Decimal fromDouble(double value);

    bool isValid() const { return m_valid; }
    // Statement form with a decimal point, without superfluous zeros ("2.5", "10", "-0.125").
    QString text() const { return m_text; }
    // Above zero.
    bool isPositive() const;
    bool isZero() const;
    // The value as a double, for showing and comparisons that tolerate rounding.
    double toDouble() const;

    friend bool operator==(const Decimal &a, const Decimal &b) { return a.m_valid == b.m_valid && a.m_text == b.m_text; }

private:
    QString m_text = QStringLiteral("0");
    bool m_valid = true;
};

} // namespace stock
