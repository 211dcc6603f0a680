#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>

// Statement-text helpers: how values are written into statement texts and shown as text.

// A number text in statement form: empty text gives "0"; the first "," (or, failing that,
// the first ".") is replaced by the whole `delim` text; every other character stays.
QString NormalizeDecimal(const QString &text, const QString &delim);

// A text as an SQL string literal, safe whatever it contains: quotes doubled, backslashes
// kept literally (E'' form when needed), NUL characters dropped.
QString sqlQuote(const QString &text);

// A text spliced into a client-side filter expression literal: quotes doubled.
QString filterQuote(const QString &text);

// Dates as the client writes them.
QString dateText(const QDate &date);                       // 18.03.2024
QString sqlDate(const QDate &date);                        // '18.03.2024'
QString sqlToDate(const QDate &date);                      // to_date('18.03.2024', 'DD.MM.YYYY')
QString sqlToTimestamp(const QDateTime &dateTime);         // to_timestamp('18.03.2024 19:32:52', 'DD.MM.YYYY HH24:MI:SS')

// Shortest decimal text of a computed number (at most 15 significant digits, never an
// exponent), with a decimal point. A number that needs more digits keeps its first 15 and is
// filled with zeros up to the point (74534178591819728 -> 74534178591819700); not-a-number and
// the infinities, which no column of ours holds, are written as "0".
QString decimalText(double value);
// The same with the Russian decimal comma, as numbers are shown to users.
QString russianDecimalText(double value);
