/*
 * Cuts a statement text into tokens by the server's lexical rules: sqlToken picks the token kind
 * from the character at a position and calls a helper that scans to the token's end. Each helper
 * takes the text and a start index and returns the index just past what it read, or the text's
 * size when a quote, comment or body is left open. Quoted texts go through textEnd, which joins
 * pieces continued across line breaks.
 */
#include "sqllexer.h"

namespace {

bool isDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

bool isBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QLatin1Char('\r')
           || c == QLatin1Char('\f') || c == QLatin1Char('\v');
}

bool isLineBreak(QChar c)
{
    return c == QLatin1Char('\n') || c == QLatin1Char('\r');
}

bool at2(QStringView s, qsizetype i, char a, char b)
{
    // Both characters are bounds-checked, so a pair starting at the last character is never read
    // past the end.
    return i + 1 < s.size() && s.at(i) == QLatin1Char(a) && s.at(i + 1) == QLatin1Char(b);
}

// Past a "--" comment, up to (not over) its line break.
qsizetype lineCommentEnd(QStringView s, qsizetype i)
{
    while (i < s.size() && !isLineBreak(s.at(i)))
        ++i;
    return i;
}

// Past the closing quote of a quoted text or name whose opening quote is at i.
qsizetype closingQuote(QStringView s, qsizetype i, QChar quote, bool backslashEscapes)
{
    const qsizetype n = s.size();
    qsizetype j = i + 1;
    while (j < n) {
        const QChar c = s.at(j);
        // With backslash escapes the character after a backslash is skipped whatever it is, so
        // E'a\'b' stays one text.
        if (backslashEscapes && c == QLatin1Char('\\')) {
            j += 2;
            continue;
        }
        if (c == quote) {
            // A doubled quote is one quote inside the text: 'it''s' ends at its last quote.
            if (j + 1 < n && s.at(j + 1) == quote) {
                j += 2;
                continue;
            }
            return j + 1;
        }
        ++j;
    }
    return n;
}

// Where a text that ended at i goes on: the quote after blanks (and "--" comments) that hold
// a line break; -1 when it does not.
qsizetype continuedAt(QStringView s, qsizetype i)
{
    const qsizetype n = s.size();
    while (i < n) {
        const QChar c = s.at(i);
        // Before the line break only spaces, tabs, form feeds and "--" comments may come; the
        // comment stops at the line break, which the test below then finds.
        if (c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\f'))
            ++i;
        else if (at2(s, i, '-', '-'))
            i = lineCommentEnd(s, i);
        else
            break;
    }
    if (i >= n || !isLineBreak(s.at(i)))
        return -1;
    ++i;
    while (i < n) {
        if (isBlank(s.at(i))) {
            ++i;
        } else if (at2(s, i, '-', '-')) {
            i = lineCommentEnd(s, i);
            if (i >= n)
                return -1;
        } else {
            break;
        }
    }
    return i < n && s.at(i) == QLatin1Char('\'') ? i : -1;
}

// A quoted text from its opening quote at i, continued over line breaks.
qsizetype textEnd(QStringView s, qsizetype i, bool backslashEscapes)
{
    for (;;) {
        const qsizetype end = closingQuote(s, i, QLatin1Char('\''), backslashEscapes);
        // A text left open, or closed at the text's very end, has nothing after it to continue.
        if (end >= s.size() || s.at(end - 1) != QLatin1Char('\''))
            return end;
        // 'a'\n'b' is one token: the scan restarts at the second quote, in the same escape mode.
        const qsizetype next = continuedAt(s, end);
        if (next < 0)
            return end;
        i = next;
    }
}

qsizetype blockCommentEnd(QStringView s, qsizetype i)
{
    const qsizetype n = s.size();
    int depth = 1;
    qsizetype j = i + 2;
    while (j < n) {
        if (at2(s, j, '/', '*')) {
            ++depth;
            j += 2;
        } else if (at2(s, j, '*', '/')) {
            j += 2;
            if (--depth == 0)
                return j;
        } else {
            ++j;
        }
    }
    return n;
}

qsizetype nameEnd(QStringView s, qsizetype i)
{
    while (i < s.size() && (isSqlNameChar(s.at(i)) || s.at(i) == QLatin1Char('$')))
        ++i;
    return i;
}

qsizetype numberEnd(QStringView s, qsizetype i)
{
    const qsizetype n = s.size();
    while (i < n && isDigit(s.at(i)))
        ++i;
    // "1..2": the number ends before the two points.
    if (i < n && s.at(i) == QLatin1Char('.') && !(i + 1 < n && s.at(i + 1) == QLatin1Char('.'))) {
        ++i;
        while (i < n && isDigit(s.at(i)))
            ++i;
    }
    // An "e" is an exponent only when digits follow it, after an optional sign. In "1e+" i stays
    // before the "e"; the letter loop below then takes the "e" but not the "+".
    if (i < n && (s.at(i) == QLatin1Char('e') || s.at(i) == QLatin1Char('E'))) {
        qsizetype j = i + 1;
        if (j < n && (s.at(j) == QLatin1Char('+') || s.at(j) == QLatin1Char('-')))
            ++j;
        if (j < n && isDigit(s.at(j))) {
            i = j;
            while (i < n && isDigit(s.at(i)))
                ++i;
        }
    }
    // Letters right after a number: the server refuses them as part of it.
    while (i < n && isSqlNameChar(s.at(i)))
        ++i;
    return i;
}

} // namespace

bool isSqlNameStart(QChar c)
{
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
           || c == QLatin1Char('_') || c.unicode() >= 0x80;
}

bool isSqlNameChar(QChar c)
{
    return isSqlNameStart(c) || isDigit(c);
}

SqlToken sqlToken(QStringView s, qsizetype at, qsizetype &end)
{
    const qsizetype n = s.size();
    const QChar c = s.at(at);
    end = at + 1;
    if (isBlank(c)) {
        end = at;
        while (end < n && isBlank(s.at(end)))
            ++end;
        return SqlToken::Blank;
    }
    if (at2(s, at, '-', '-')) {
        end = lineCommentEnd(s, at);
        return SqlToken::Comment;
    }
    if (at2(s, at, '/', '*')) {
        end = blockCommentEnd(s, at);
        return SqlToken::Comment;
    }
    if (c == QLatin1Char('\'')) {
        end = textEnd(s, at, false);
        return SqlToken::Text;
    }
    if (c == QLatin1Char('"')) {
        end = closingQuote(s, at, c, false);
        return SqlToken::QuotedName;
    }
    if (isSqlNameStart(c)) {
        const QChar next = at + 1 < n ? s.at(at + 1) : QChar();
        // ORing 0x20 lowers an ASCII letter; for "_" and characters outside ASCII the result is
        // none of the prefix letters tested below.
        const char lower = char(c.toLatin1() | 0x20);
        // A prefix counts only right before the quote: "ee'x'" is the name "ee" followed by a
        // text.
        if (next == QLatin1Char('\'')) {
            if (lower == 'e') {
                end = textEnd(s, at + 1, true);
                return SqlToken::Text;
            }
            if (lower == 'b' || lower == 'x' || lower == 'n') {
                end = textEnd(s, at + 1, false);
                return SqlToken::Text;
            }
        }
        // "u&" followed by anything but a quote falls through: "u" becomes a name and "&" a token
        // of its own.
        if (lower == 'u' && next == QLatin1Char('&') && at + 2 < n) {
            const QChar quote = s.at(at + 2);
            if (quote == QLatin1Char('\'')) {
                end = textEnd(s, at + 2, false);
                return SqlToken::Text;
            }
            if (quote == QLatin1Char('"')) {
                end = closingQuote(s, at + 2, quote, false);
                return SqlToken::QuotedName;
            }
        }
        end = nameEnd(s, at + 1);
        return SqlToken::Name;
    }
    if (isDigit(c) || (c == QLatin1Char('.') && at + 1 < n && isDigit(s.at(at + 1)))) {
        end = numberEnd(s, at);
        return SqlToken::Number;
    }
    if (c == QLatin1Char('$')) {
        qsizetype j = at + 1;
        if (j < n && isDigit(s.at(j))) {
            while (j < n && isDigit(s.at(j)))
                ++j;
            while (j < n && isSqlNameChar(s.at(j)))
                ++j;
            end = j;
            return SqlToken::Parameter;
        }
        if (j < n && isSqlNameStart(s.at(j))) {
            ++j;
            while (j < n && isSqlNameChar(s.at(j)))
                ++j;
        }
        if (j < n && s.at(j) == QLatin1Char('$')) {
            // The tag keeps both dollar signs, and the body ends just past the next identical tag,
            // or at the text's end. In "$q$ x $q$" the tag is "$q$" and is found again at 6, so
            // end is 9.
            const QStringView tag = s.mid(at, j - at + 1);
            const qsizetype close = s.indexOf(tag, j + 1);
            end = close < 0 ? n : close + tag.size();
            return SqlToken::DollarBody;
        }
    }
    // A "$" that starts neither a parameter nor a tag, as in "$a b", is an Other of one character.
    return SqlToken::Other;
}
