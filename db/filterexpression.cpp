/*
 * Turns a typed filter text into a tree of nodes (or, and, not, comparisons, like, is null) and
 * tests table rows against it. parse() tokenizes the text and runs the recursive-descent Parser,
 * which also collects the field names. bind() must then resolve every name to a column of a
 * FilterSource; until it does, the columns stay -1, so it has to run before matches() or
 * compile(). matches() walks the tree, and compile() flattens it into a Program of steps that read
 * column arrays directly and fall back to the tree for anything else. narrows() proves that one
 * expression passes only rows another one passes.
 */
#include "filterexpression.h"

#include "dberror.h"

#include <QDate>
#include <QTime>
#include <cmath>
#include <cstring>

namespace {

// Keywords (and, or, not, like, is, null) are recognised regardless of case; every other word
// becomes Ident.
enum class Tok { End, Ident, String, Number, LParen, RParen, Op, And, Or, Not, Like, Is, Null };

// pos is the offset of the token's first character in the filter text and is used only to place
// error messages.
struct Token
{
    Tok kind = Tok::End;
    QString text;
    double number = 0;
    qsizetype pos = 0;
};

// The position is shown 1-based, so an error at offset 0 reads "позиция 1". The error carries no
// statement, since the client raises it itself.
DbError syntaxError(const QString &text, qsizetype pos, const QString &what)
{
    // A text too long to read in a message box is shown by its beginning.
    const QString shown = text.size() > 200 ? text.left(200) + QChar(0x2026) : text;
    return DbError(QStringLiteral("Ошибка в выражении фильтра \"%1\" (позиция %2): %3").arg(shown).arg(pos + 1).arg(what));
}

// The vector always ends with one End token at the text's length, so the parser can peek past the
// last real token without leaving the vector.
std::vector<Token> tokenize(const QString &s)
{
    std::vector<Token> out;
    qsizetype i = 0;
    const qsizetype n = s.size();
    while (i < n) {
        const QChar c = s.at(i);
        if (c.isSpace()) {
            ++i;
            continue;
        }
        Token t;
        t.pos = i;
        // Inside quotes a doubled quote stands for one quote: 'O''Brien' gives the text O'Brien.
        // The opening quote's offset is the error position when no closing quote follows.
        if (c == QLatin1Char('\'')) {
            QString value;
            qsizetype j = i + 1;
            bool closed = false;
            while (j < n) {
                if (s.at(j) == QLatin1Char('\'')) {
                    if (j + 1 < n && s.at(j + 1) == QLatin1Char('\'')) {
                        value += QLatin1Char('\'');
                        j += 2;
                        continue;
                    }
                    closed = true;
                    break;
                }
                value += s.at(j++);
            }
            if (!closed)
                throw syntaxError(s, i, QStringLiteral("незакрытая кавычка"));
            t.kind = Tok::String;
            t.text = value;
            // Skips the closing quote.
            i = j + 1;
        } else if (c.isDigit() || (c == QLatin1Char('.') && i + 1 < n && s.at(i + 1).isDigit())
                   || (c == QLatin1Char('-') && i + 1 < n && (s.at(i + 1).isDigit() || s.at(i + 1) == QLatin1Char('.'))
                       && (out.empty() || out.back().kind == Tok::Op || out.back().kind == Tok::LParen
                           || out.back().kind == Tok::And || out.back().kind == Tok::Or || out.back().kind == Tok::Not))) {
            qsizetype j = c == QLatin1Char('-') ? i + 1 : i;
            while (j < n && (s.at(j).isDigit() || s.at(j) == QLatin1Char('.')))
                ++j;
            bool ok = false;
            t.number = s.mid(i, j - i).toDouble(&ok);
            if (!ok)
                throw syntaxError(s, i, QStringLiteral("неверное число"));
            t.kind = Tok::Number;
            t.text = s.mid(i, j - i);
            i = j;
        } else if (c.isLetter() || c == QLatin1Char('_')) {
            // Identifiers may contain dots, so "t.name" is one field name.
            qsizetype j = i;
            while (j < n && (s.at(j).isLetterOrNumber() || s.at(j) == QLatin1Char('_') || s.at(j) == QLatin1Char('.')))
                ++j;
            t.text = s.mid(i, j - i);
            const QString lower = t.text.toLower();
            if (lower == QLatin1String("and"))
                t.kind = Tok::And;
            else if (lower == QLatin1String("or"))
                t.kind = Tok::Or;
            else if (lower == QLatin1String("not"))
                t.kind = Tok::Not;
            else if (lower == QLatin1String("like"))
                t.kind = Tok::Like;
            else if (lower == QLatin1String("is"))
                t.kind = Tok::Is;
            else if (lower == QLatin1String("null"))
                t.kind = Tok::Null;
            else
                t.kind = Tok::Ident;
            i = j;
        } else if (c == QLatin1Char('[')) {
            // A bracketed name runs to the first "]" and may contain blanks or keywords: "[Order
            // Date]" is the field "Order Date", with surrounding blanks trimmed. It is always an
            // Ident, never a keyword.
            qsizetype j = s.indexOf(QLatin1Char(']'), i + 1);
            if (j < 0)
                throw syntaxError(s, i, QStringLiteral("незакрытая скобка ["));
            t.kind = Tok::Ident;
            t.text = s.mid(i + 1, j - i - 1).trimmed();
            i = j + 1;
        } else if (c == QLatin1Char('(')) {
            t.kind = Tok::LParen;
            ++i;
        } else if (c == QLatin1Char(')')) {
            t.kind = Tok::RParen;
            ++i;
        } else if (c == QLatin1Char('=') ) {
            t.kind = Tok::Op;
            t.text = QStringLiteral("=");
            ++i;
        } else if (c == QLatin1Char('<') || c == QLatin1Char('>') || c == QLatin1Char('!')) {
            // "<=", ">=", "<>" and "!=" are read as two characters. "!=" is stored as "<>", so the
            // parser sees only =, <>, <, >, <= and >=. A lone "!" is refused.
            QString op(c);
            if (i + 1 < n && (s.at(i + 1) == QLatin1Char('=') || (c == QLatin1Char('<') && s.at(i + 1) == QLatin1Char('>'))))
                op += s.at(i + 1);
            if (op == QLatin1String("!"))
                throw syntaxError(s, i, QStringLiteral("неизвестная операция \"!\""));
            t.kind = Tok::Op;
            t.text = op == QLatin1String("!=") ? QStringLiteral("<>") : op;
            i += op.size();
        } else {
            throw syntaxError(s, i, QStringLiteral("недопустимый символ \"%1\"").arg(c));
        }
        out.push_back(t);
    }
    Token end;
    end.pos = n;
    out.push_back(end);
    return out;
}

} // namespace

// One node type serves every kind. Or, And and Not use children (Not has exactly one). Compare,
// Like and IsNull use the operand fields; the right operand of Like and IsNull keeps its defaults.
struct FilterExpression::Node
{
    enum class Kind { Or, And, Not, Compare, Like, IsNull };
    enum class Operand { Field, Text, Number };
    enum class Op { Eq, Ne, Lt, Gt, Le, Ge };

    Kind kind;
    std::vector<std::unique_ptr<Node>> children;

    // Compare / Like / IsNull
    Op op = Op::Eq;
    // Set for "is not null" and "not like".
    bool negate = false;
    Operand leftKind = Operand::Number, rightKind = Operand::Number;
    QString leftName, rightName; // field names
    // Folded once at parse time for Compare only. A Like node's literal left side keeps its raw
    // text and is folded on every evaluation.
    QString leftText, rightText; // literal texts (folded)
    double leftNumber = 0, rightNumber = 0;
    // Filled in by bind; -1 means the operand is not a field or has not been bound yet.
    int leftColumn = -1, rightColumn = -1;

    // Like: pattern split at "%" runs; "_" matches one character inside a piece.
    QStringList pieces;
    // false when the pattern begins (or ends) with "%"; both are false for a pattern made only of
    // "%".
    bool anchoredStart = true, anchoredEnd = true;
    // Kept whole so that narrows() can compare patterns as text.
    QString pattern; // folded, "*" written as "%"

    explicit Node(Kind k) : kind(k) {}
};

namespace {

using Node = FilterExpression::Node;

// Precedence from loosest to tightest is or, and, not, then a parenthesised expression or a single
// comparison. m_fields receives each field name once, ignoring case, in the order the names first
// appear.
class Parser
{
public:
    Parser(const QString &text, std::vector<Token> tokens, QStringList &fields)
        : m_text(text), m_tokens(std::move(tokens)), m_fields(fields) {}

    // The whole token list must be consumed: "a = 1 b" stops at b and is refused there.
    std::unique_ptr<Node> parseAll()
    {
        auto node = parseOr();
        if (peek().kind != Tok::End)
            throw syntaxError(m_text, peek().pos, QStringLiteral("лишний текст после выражения"));
        return node;
    }

private:
    // Parentheses and "not" nest by recursion (and so do binding, evaluation and the tree's
    // destruction): a text nested deeper than any typed filter is refused before the stack is.
    static constexpr int kMaxDepth = 200;

    // Counts nesting for one parenthesis or one "not" and gives the level back when the guarded
    // parse returns or throws. Going past kMaxDepth throws at the current token.
    struct Nesting
    {
        explicit Nesting(Parser &p) : m_parser(p)
        {
            if (++m_parser.m_depth > kMaxDepth)
                throw syntaxError(m_parser.m_text, m_parser.peek().pos,
                                  QStringLiteral("слишком глубокая вложенность (больше %1 уровней скобок и \"not\")").arg(kMaxDepth));
        }
        ~Nesting() { --m_parser.m_depth; }
        Parser &m_parser;
    };

    const Token &peek() const { return m_tokens[m_pos]; }
    const Token &take() { return m_tokens[m_pos++]; }

    // A chain is kept flat: "a=1 or b=2 or c=3" becomes one Or node with three children. A single
    // operand is returned without a wrapper.
    std::unique_ptr<Node> parseOr()
    {
        auto left = parseAnd();
        if (peek().kind != Tok::Or)
            return left;
        auto node = std::make_unique<Node>(Node::Kind::Or);
        node->children.push_back(std::move(left));
        while (peek().kind == Tok::Or) {
            take();
            node->children.push_back(parseAnd());
        }
        return node;
    }

    std::unique_ptr<Node> parseAnd()
    {
        auto left = parseNot();
        if (peek().kind != Tok::And)
            return left;
        auto node = std::make_unique<Node>(Node::Kind::And);
        node->children.push_back(std::move(left));
        while (peek().kind == Tok::And) {
            take();
            node->children.push_back(parseNot());
        }
        return node;
    }

    std::unique_ptr<Node> parseNot()
    {
        // Each "not" nests one level, so "not not a=1" is two Not nodes and counts twice toward
        // the depth limit.
        if (peek().kind == Tok::Not) {
            const Nesting nesting(*this);
            take();
            auto node = std::make_unique<Node>(Node::Kind::Not);
            node->children.push_back(parseNot());
            return node;
        }
        return parsePrimary();
    }

    std::unique_ptr<Node> parsePrimary()
    {
        // The parentheses leave no node of their own; the inner expression is returned as it is.
        if (peek().kind == Tok::LParen) {
            const Nesting nesting(*this);
            take();
            auto node = parseOr();
            if (peek().kind != Tok::RParen)
                throw syntaxError(m_text, peek().pos, QStringLiteral("ожидалась \")\""));
            take();
            return node;
        }
        return parseComparison();
    }

    // A number keeps both its value and its text. Any other token (operator, keyword, parenthesis,
    // end) cannot start an operand.
    void parseOperand(Node::Operand &kind, QString &name, QString &text, double &number)
    {
        const Token &t = peek();
        switch (t.kind) {
        case Tok::Ident:
            kind = Node::Operand::Field;
            name = t.text;
            if (!m_fields.contains(name, Qt::CaseInsensitive))
                m_fields << name;
            break;
        case Tok::String:
            kind = Node::Operand::Text;
            text = t.text;
            break;
        case Tok::Number:
            kind = Node::Operand::Number;
            number = t.number;
            text = t.text;
            break;
        default:
            throw syntaxError(m_text, t.pos, t.kind == Tok::End ? QStringLiteral("неожиданный конец выражения")
                                                                : QStringLiteral("ожидалось поле или значение"));
        }
        take();
    }

    // The left operand is read first, and the token after it picks the shape: is [not] null, [not]
    // like, or a comparison operator. "is null" is refused after it has been read when the left
    // side is a literal, and the error points at "is". Like accepts a literal on the left but
    // needs a quoted pattern on the right.
    std::unique_ptr<Node> parseComparison()
    {
        auto node = std::make_unique<Node>(Node::Kind::Compare);
        parseOperand(node->leftKind, node->leftName, node->leftText, node->leftNumber);
        const Token &op = peek();
        if (op.kind == Tok::Is) {
            take();
            node->kind = Node::Kind::IsNull;
            if (peek().kind == Tok::Not) {
                take();
                node->negate = true;
            }
            if (peek().kind != Tok::Null)
                throw syntaxError(m_text, peek().pos, QStringLiteral("ожидалось null"));
            take();
            if (node->leftKind != Node::Operand::Field)
                throw syntaxError(m_text, op.pos, QStringLiteral("\"is null\" применяется к полю"));
            return node;
        }
        if (op.kind == Tok::Not || op.kind == Tok::Like) {
            if (op.kind == Tok::Not) {
                take();
                node->negate = true;
                if (peek().kind != Tok::Like)
                    throw syntaxError(m_text, peek().pos, QStringLiteral("ожидалось like"));
            }
            take();
            node->kind = Node::Kind::Like;
            if (peek().kind != Tok::String)
                throw syntaxError(m_text, peek().pos, QStringLiteral("после like ожидался текст в кавычках"));
            compileLike(*node, take().text);
            return node;
        }
        if (op.kind != Tok::Op)
            throw syntaxError(m_text, op.pos, op.kind == Tok::End ? QStringLiteral("неожиданный конец выражения")
                                                                  : QStringLiteral("ожидалась операция сравнения"));
        take();
        // The tokenizer makes no operator other than the six listed, so the final else stands for
        // ">=".
        const QString o = op.text;
        if (o == QLatin1String("="))
            node->op = Node::Op::Eq;
        else if (o == QLatin1String("<>"))
            node->op = Node::Op::Ne;
        else if (o == QLatin1String("<"))
            node->op = Node::Op::Lt;
        else if (o == QLatin1String(">"))
            node->op = Node::Op::Gt;
        else if (o == QLatin1String("<="))
            node->op = Node::Op::Le;
        else
            node->op = Node::Op::Ge;
        parseOperand(node->rightKind, node->rightName, node->rightText, node->rightNumber);
        // Both literal texts are folded so that they compare with the source's folded column
        // texts; folding leaves a number's digits as they are.
        node->leftText = FilterExpression::fold(node->leftText);
        node->rightText = FilterExpression::fold(node->rightText);
        return node;
    }

    // "*" is accepted as "%". Example: "Ив*" folds to "ив%", which is anchored at the start only
    // and has pieces ["ив"]. Runs of "%" split as one, so "a%%b" gives ["a","b"]. An empty pattern
    // has no pieces and both anchors set, so it matches only empty text.
    static void compileLike(Node &node, const QString &rawPattern)
    {
        QString pattern = FilterExpression::fold(rawPattern);
        pattern.replace(QLatin1Char('*'), QLatin1Char('%'));
        node.pattern = pattern;
        node.anchoredStart = !pattern.startsWith(QLatin1Char('%'));
        node.anchoredEnd = !pattern.endsWith(QLatin1Char('%'));
        node.pieces = pattern.split(QLatin1Char('%'), Qt::SkipEmptyParts);
        if (node.pieces.isEmpty() && pattern.contains(QLatin1Char('%'))) {
            node.anchoredStart = node.anchoredEnd = false; // "%" alone matches everything
        }
    }

    const QString &m_text;
    std::vector<Token> m_tokens;
    QStringList &m_fields;
    size_t m_pos = 0;
    int m_depth = 0;
};

// Does `piece` (with "_" for any one character) match `text` at `at`?
bool pieceAt(QStringView text, qsizetype at, const QString &piece)
{
    // A piece that would run past either end never matches. "_" matches any one UTF-16 unit.
    if (at < 0 || at + piece.size() > text.size())
        return false;
    for (qsizetype k = 0; k < piece.size(); ++k) {
        const QChar p = piece.at(k);
        if (p != QLatin1Char('_') && p != text.at(at + k))
            return false;
    }
    return true;
}

// Returns the first position at or after `from`, or -1. A plain search is used when the piece has
// no "_", and a position-by-position scan otherwise.
qsizetype findPiece(QStringView text, qsizetype from, const QString &piece)
{
    if (!piece.contains(QLatin1Char('_')))
        return text.indexOf(piece, from);
    for (qsizetype at = from; at + piece.size() <= text.size(); ++at)
        if (pieceAt(text, at, piece))
            return at;
    return -1;
}

// Between any two pieces there is a "%", so taking each middle piece at its leftmost place is
// enough. Example: "ab%cd%ef" against "abcdef" puts ab at 0 (pos 2), ef at 4 (endLimit 4), then
// finds cd at 2, whose end 4 does not pass endLimit, so it matches.
bool likeMatches(const Node &node, QStringView text)
{
    const QStringList &pieces = node.pieces;
    // No pieces: "%" matches everything, and the empty pattern matches only empty text.
    if (pieces.isEmpty())
        return !node.anchoredStart || text.isEmpty();
    qsizetype pos = 0;
    qsizetype first = 0;
    qsizetype last = pieces.size();
    if (node.anchoredStart) {
        if (!pieceAt(text, 0, pieces.first()))
            return false;
        pos = pieces.first().size();
        first = 1;
        // A single piece anchored at both ends is a whole-text match, "_" included.
        if (pieces.size() == 1 && node.anchoredEnd)
            return pos == text.size();
    }
    qsizetype endLimit = text.size();
    // last > first keeps a single piece from acting as both head and tail. The check at < pos
    // refuses overlap: "ab%ab" does not match "aba", whose tail would start at 1, inside the head.
    if (node.anchoredEnd && last > first) {
        const QString &tail = pieces.last();
        const qsizetype at = text.size() - tail.size();
        if (at < pos || !pieceAt(text, at, tail))
            return false;
        endLimit = at;
        --last;
    }
    for (qsizetype k = first; k < last; ++k) {
        const qsizetype at = findPiece(text, pos, pieces.at(k));
        if (at < 0 || at + pieces.at(k).size() > endLimit)
            return false;
        pos = at + pieces.at(k).size();
    }
    return true;
}

// A comma counts as the decimal point, so "1,5" reads 1.5; blanks around the number are ignored.
bool textToNumber(const QString &text, double &out)
{
    QString t = text.trimmed();
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    out = t.toDouble(&ok);
    return ok;
}

// A date, or a date and time, as a moment: the Julian day with the time as its fraction.
// The time follows a blank or a "T" (literals arrive folded: "t").
bool textToDay(const QString &text, double &out)
{
    // The date part runs to the first blank or "t"/"T". It is tried as day.month.year and then as
    // ISO on its first ten characters. The time may be hours:minutes:seconds, hours:minutes or ISO
    // with milliseconds; text that is neither fails the whole conversion.
    const QString t = text.trimmed();
    const QString datePart = t.section(QLatin1Char(' '), 0, 0).section(QLatin1Char('T'), 0, 0, QString::SectionCaseInsensitiveSeps);
    QDate d = QDate::fromString(datePart, QStringLiteral("dd.MM.yyyy"));
    if (!d.isValid())
        d = QDate::fromString(datePart.left(10), Qt::ISODate);
    if (!d.isValid())
        return false;
    QString timePart = t.mid(datePart.size()).trimmed();
    if (timePart.startsWith(QLatin1Char('T'), Qt::CaseInsensitive))
        timePart.remove(0, 1);
    QTime time(0, 0);
    if (!timePart.isEmpty()) {
        time = QTime::fromString(timePart, QStringLiteral("HH:mm:ss"));
        if (!time.isValid())
            time = QTime::fromString(timePart, QStringLiteral("HH:mm"));
        if (!time.isValid())
            time = QTime::fromString(timePart, Qt::ISODateWithMs);
        if (!time.isValid())
            return false;
    }
    // The milliseconds are counted in 64 bits before dividing, so noon adds 0.5 to the day number.
    out = double(d.toJulianDay() * 86400000 + time.msecsSinceStartOfDay()) / 86400000.0;
    return true;
}

// Only == and < are used, so the same code serves QString, QStringView and double.
template<typename T>
bool compareValues(Node::Op op, const T &a, const T &b)
{
    switch (op) {
    case Node::Op::Eq: return a == b;
    case Node::Op::Ne: return !(a == b);
    case Node::Op::Lt: return a < b;
    case Node::Op::Gt: return b < a;
    case Node::Op::Le: return !(b < a);
    case Node::Op::Ge: return !(a < b);
    }
    return false;
}

// A null field makes every comparison false, "<>" included. The mode is Date when any field side
// is a date, and Number when any field side is a number or both sides are number literals;
// otherwise the comparison is textual. Example: a text field against 5 compares the field's folded
// text with "5". A number field against '1,5' converts the literal to 1.5.
bool evalCompare(const Node &node, const FilterSource &src, int row)
{
    using T = FilterSource::Type;
    const bool lf = node.leftKind == Node::Operand::Field;
    const bool rf = node.rightKind == Node::Operand::Field;
    if (lf && src.isNull(node.leftColumn, row))
        return false;
    if (rf && src.isNull(node.rightColumn, row))
        return false;

    // The side that is a field decides how the comparison is made.
    const T lt = lf ? src.type(node.leftColumn) : (node.leftKind == Node::Operand::Number ? T::Number : T::Text);
    const T rt = rf ? src.type(node.rightColumn) : (node.rightKind == Node::Operand::Number ? T::Number : T::Text);
    T mode = T::Text;
    if ((lf && lt == T::Date) || (rf && rt == T::Date))
        mode = T::Date;
    else if ((lf && lt == T::Number) || (rf && rt == T::Number) || (!lf && !rf && lt == T::Number && rt == T::Number))
        mode = T::Number;
    else if (lt == T::Number && rt == T::Number)
        mode = T::Number;

    if (mode == T::Text) {
        const QString &a = lf ? src.foldedText(node.leftColumn, row) : node.leftText;
        const QString &b = rf ? src.foldedText(node.rightColumn, row) : node.rightText;
        return compareValues(node.op, a, b);
    }
    // A field whose type is the mode is read as a number from the source. Any other side is
    // converted from its text, and a side that cannot be converted makes the comparison false. So
    // a date field against the literal 5 never matches.
    auto side = [&](bool field, int column, T type, Node::Operand kind, const QString &text, double number,
                    double &out) -> bool {
        if (field) {
            if (type == mode) {
                out = src.number(column, row);
                return true;
            }
            return mode == T::Date ? textToDay(src.foldedText(column, row), out)
                                   : textToNumber(src.foldedText(column, row), out);
        }
        if (kind == Node::Operand::Number && mode == T::Number) {
            out = number;
            return true;
        }
        return mode == T::Date ? textToDay(text, out) : textToNumber(text, out);
    };
    double a = 0, b = 0;
    if (!side(lf, node.leftColumn, lt, node.leftKind, node.leftText, node.leftNumber, a))
        return false;
    if (!side(rf, node.rightColumn, rt, node.rightKind, node.rightText, node.rightNumber, b))
        return false;
    return compareValues(node.op, a, b);
}

// Or and And stop at the first child that decides the result.
bool eval(const Node &node, const FilterSource &src, int row)
{
    switch (node.kind) {
    case Node::Kind::Or:
        for (const auto &c : node.children)
            if (eval(*c, src, row))
                return true;
        return false;
    case Node::Kind::And:
        for (const auto &c : node.children)
            if (!eval(*c, src, row))
                return false;
        return true;
    case Node::Kind::Not:
        return !eval(*node.children.front(), src, row);
    case Node::Kind::IsNull:
        // A literal left side never reaches here, because the parser refuses it.
        return src.isNull(node.leftColumn, row) != node.negate;
    case Node::Kind::Like: {
        if (node.leftKind == Node::Operand::Field) {
            if (src.isNull(node.leftColumn, row))
                return false;
            return likeMatches(node, src.foldedText(node.leftColumn, row)) != node.negate;
        }
        // A literal left side was not folded at parse time, so it is folded on every call.
        return likeMatches(node, FilterExpression::fold(node.leftText)) != node.negate;
    }
    case Node::Kind::Compare:
        return evalCompare(node, src, row);
    }
    return false;
}

// Children are bound first. A name the source does not know raises a DbError with no statement and
// leaves the tree partly bound.
void bindNode(Node &node, const FilterSource &src)
{
    for (auto &c : node.children)
        bindNode(*c, src);
    auto resolve = [&](Node::Operand kind, const QString &name, int &column) {
        if (kind != Node::Operand::Field)
            return;
        column = src.column(name);
        if (column < 0)
            throw DbError(QStringLiteral("Поле \"%1\" не найдено").arg(name));
    };
    resolve(node.leftKind, node.leftName, node.leftColumn);
    resolve(node.rightKind, node.rightName, node.rightColumn);
}

} // namespace

FilterExpression::~FilterExpression() = default;

namespace {

// Field names compare ignoring case, texts exactly, and numbers by value, so 5 and 5.0 are the
// same operand. Both sides are compared; the unused right side of Like and IsNull nodes keeps
// equal defaults.
bool sameOperands(const Node &a, const Node &b)
{
    auto same = [](Node::Operand ka, const QString &na, const QString &ta, double xa, Node::Operand kb, const QString &nb,
                   const QString &tb, double xb) {
        if (ka != kb)
            return false;
        switch (ka) {
        case Node::Operand::Field: return na.compare(nb, Qt::CaseInsensitive) == 0;
        case Node::Operand::Text: return ta == tb;
        case Node::Operand::Number: return xa == xb;
        }
        return false;
    };
    return same(a.leftKind, a.leftName, a.leftText, a.leftNumber, b.leftKind, b.leftName, b.leftText, b.leftNumber)
           && same(a.rightKind, a.rightName, a.rightText, a.rightNumber, b.rightKind, b.rightName, b.rightText, b.rightNumber);
}

// Does every text that `narrow` matches also match `wide`? True when `wide` ends in "%" and
// the rest of it begins `narrow`: a match of `narrow` is a match of that beginning followed by
// something, which the closing "%" takes. ("%" and "_" are single characters: there are no
// escapes to cut in half.)
bool likeNarrows(const QString &narrow, const QString &wide)
{
    if (!wide.endsWith(QLatin1Char('%')))
        return narrow == wide;
    qsizetype n = wide.size();
    while (n > 0 && wide.at(n - 1) == QLatin1Char('%'))
        --n;
    return QStringView(narrow).startsWith(QStringView(wide).left(n));
}

// Is every row `narrow` passes also passed by `wide` (`positive` false: the other way round,
// as under a "not")? Only shapes told apart by their like patterns are compared; anything else
// must be the same.
bool subset(const Node &narrow, const Node &wide, bool positive)
{
    if (narrow.kind != wide.kind || narrow.children.size() != wide.children.size())
        return false;
    switch (narrow.kind) {
    case Node::Kind::Or:
    case Node::Kind::And:
        for (size_t i = 0; i < narrow.children.size(); ++i)
            if (!subset(*narrow.children[i], *wide.children[i], positive))
                return false;
        return true;
    case Node::Kind::Not:
        return subset(*narrow.children.front(), *wide.children.front(), !positive);
    case Node::Kind::Like:
        if (narrow.negate != wide.negate || !sameOperands(narrow, wide))
            return false;
        // A null matches neither "like" nor "not like": the rest is the complement.
        return positive != narrow.negate ? likeNarrows(narrow.pattern, wide.pattern) : likeNarrows(wide.pattern, narrow.pattern);
    case Node::Kind::Compare:
    case Node::Kind::IsNull:
        return narrow.op == wide.op && narrow.negate == wide.negate && sameOperands(narrow, wide);
    }
    return false;
}

} // namespace

// true only when both expressions exist and every row this one passes is passed by `wider`. false
// may also mean the relation could not be shown.
bool FilterExpression::narrows(const FilterExpression &wider) const
{
    return m_root && wider.m_root && subset(*m_root, *wider.m_root, true);
}

// Lowercases the text and writes ё as е, so that е and ё (and Ё after lowercasing) compare equal
// in filters.
QString FilterExpression::fold(const QString &text)
{
    QString out = text.toLower();
    out.replace(QChar(0x0451), QChar(0x0435)); // ё -> е
    return out;
}

// Blank text is refused before tokenizing. The returned expression is not bound yet.
std::unique_ptr<FilterExpression> FilterExpression::parse(const QString &text)
{
    std::unique_ptr<FilterExpression> expr(new FilterExpression);
    if (text.trimmed().isEmpty())
        throw DbError(QStringLiteral("Пустое выражение фильтра"));
    Parser parser(text, tokenize(text), expr->m_fields);
    expr->m_root = parser.parseAll();
    return expr;
}

// Each name appears once, ignoring case, spelled as it first appeared in the text.
QStringList FilterExpression::fields() const
{
    return m_fields;
}

void FilterExpression::bind(const FilterSource &source)
{
    bindNode(*m_root, source);
}

// bind() must have succeeded against a source with the same columns; unbound fields still hold
// column -1.
bool FilterExpression::matches(const FilterSource &source, int row) const
{
    return eval(*m_root, source, row);
}

namespace {

using Step = FilterExpression::Program::Step;

// Used when the literal stands on the left: "5 < x" is run as "x > 5". = and <> read the same both
// ways.
quint8 flipped(Node::Op op)
{
    switch (op) {
    case Node::Op::Lt: return quint8(Node::Op::Gt);
    case Node::Op::Gt: return quint8(Node::Op::Lt);
    case Node::Op::Le: return quint8(Node::Op::Ge);
    case Node::Op::Ge: return quint8(Node::Op::Le);
    default: return quint8(op);
    }
}

// A comparison of one field with one literal, read straight from the column; anything else
// (two fields, two literals) goes through the source.
Step compileCompare(const Node &node, const FilterSource &src)
{
    using T = FilterSource::Type;
    // The step stays Generic, which evaluates the node through the source, when both sides or
    // neither side is a field, or when the source gives no null flags for the column. It also
    // stays Generic for a text column without folded data and for a number or date column with
    // neither ints nor doubles.
    Step step;
    step.node = &node;
    step.op = Step::Op::Generic;
    const bool lf = node.leftKind == Node::Operand::Field;
    const bool rf = node.rightKind == Node::Operand::Field;
    if (lf == rf)
        return step;
    const int column = lf ? node.leftColumn : node.rightColumn;
    const FilterSource::ColumnData data = src.columnData(column, src.type(column) == T::Text);
    if (!data.nulls)
        return step;
    const Node::Operand literalKind = lf ? node.rightKind : node.leftKind;
    const QString &literalText = lf ? node.rightText : node.leftText;
    const double literalNumber = lf ? node.rightNumber : node.leftNumber;
    step.compare = lf ? quint8(node.op) : flipped(node.op);
    step.nulls = data.nulls;
    const T type = src.type(column);
    if (type == T::Text) {
        if (!data.foldedData)
            return step;
        step.op = Step::Op::TextCompare;
        step.foldedData = data.foldedData;
        step.foldedEnd = data.foldedEnd;
        step.text = literalText;
        return step;
    }
    if (!data.ints && !data.doubles)
        return step;
    double value = 0;
    bool ok = true;
    // The same conversions as in evalCompare: a number literal is used as it is only against a
    // number column. A date column converts the literal's text, so even the literal 5 goes through
    // textToDay.
    if (literalKind == Node::Operand::Number && type == T::Number)
        value = literalNumber;
    else
        ok = type == T::Date ? textToDay(literalText, value) : textToNumber(literalText, value);
    if (!ok) {
        // Constant sets the accumulator to negate for every row, here false, matching
        // evalCompare's answer when a side cannot be converted.
        step.op = Step::Op::Constant; // the literal is no value of the field's kind: nothing matches
        step.negate = false;
        return step;
    }
    step.op = Step::Op::NumberCompare;
    step.ints = data.ints;
    step.doubles = data.doubles;
    // Integer data is divided by the scale on each row: 1234 with scale 100 compares as 12.34.
    step.scale = data.intScale;
    step.number = value;
    return step;
}

// Steps are appended depth-first; each one leaves its result in the accumulator. The steps keep
// pointers to the nodes and to the source's column data.
void compileNode(const Node &node, const FilterSource &src, std::vector<Step> &out)
{
    switch (node.kind) {
    case Node::Kind::Or:
    case Node::Kind::And: {
        // The accumulator holds each child's result; the first that decides jumps to the end.
        std::vector<size_t> jumps;
        // Example: "a and b and c" becomes [a][JumpIfFalse][b][JumpIfFalse][c], and every jump
        // targets the index after c. A false a leaves acc false at the end. A nested group jumps
        // only to its own end, where the enclosing group reads the accumulator.
        for (size_t i = 0; i < node.children.size(); ++i) {
            compileNode(*node.children[i], src, out);
            if (i + 1 < node.children.size()) {
                Step jump;
                jump.op = node.kind == Node::Kind::And ? Step::Op::JumpIfFalse : Step::Op::JumpIfTrue;
                jumps.push_back(out.size());
                out.push_back(jump);
            }
        }
        for (size_t j : jumps)
            out[j].target = int(out.size());
        return;
    }
    case Node::Kind::Not: {
        compileNode(*node.children.front(), src, out);
        Step step;
        step.op = Step::Op::Not;
        out.push_back(step);
        return;
    }
    case Node::Kind::IsNull: {
        Step step;
        step.node = &node;
        step.negate = node.negate;
        const FilterSource::ColumnData data = src.columnData(node.leftColumn, false);
        // Without null flags the node is evaluated through the source instead.
        step.op = data.nulls ? Step::Op::IsNull : Step::Op::Generic;
        step.nulls = data.nulls;
        out.push_back(step);
        return;
    }
    case Node::Kind::Like: {
        Step step;
        step.node = &node;
        step.negate = node.negate;
        step.op = Step::Op::Generic;
        if (node.leftKind == Node::Operand::Field) {
            const FilterSource::ColumnData data = src.columnData(node.leftColumn, true);
            if (data.nulls && data.foldedData) {
                step.op = Step::Op::Like;
                step.nulls = data.nulls;
                step.foldedData = data.foldedData;
                step.foldedEnd = data.foldedEnd;
                // One piece without "_": a prefix, a part, a suffix or the whole text.
                if (node.pieces.size() == 1 && !node.pieces.first().contains(QLatin1Char('_'))) {
                    step.text = node.pieces.first();
                    // The codes are 1 for a prefix ("ив%"), 2 for a part ("%ив%"), 3 for a suffix
                    // ("%ив") and 4 for the whole text ("ив"). Patterns with "_", several pieces
                    // or no piece take the general matcher.
                    step.compare = node.anchoredStart ? (node.anchoredEnd ? 4 : 1) : (node.anchoredEnd ? 3 : 2);
                }
            }
        }
        out.push_back(step);
        return;
    }
    case Node::Kind::Compare:
        out.push_back(compileCompare(node, src));
        return;
    }
}

// All row texts of a column share one buffer, and foldedEnd holds each row's end offset. With ends
// [3,3,8], row 1 is empty and row 2 spans units 3 to 8.
QStringView foldedAt(const Step &s, size_t r)
{
    const qint64 begin = r == 0 ? 0 : s.foldedEnd[r - 1];
    return QStringView(s.foldedData + begin, qsizetype(s.foldedEnd[r] - begin));
}

template<typename T>
bool compareBy(quint8 op, const T &a, const T &b)
{
    return compareValues(Node::Op(op), a, b);
}

} // namespace

// The program keeps pointers to the source, to this expression's nodes and to the column arrays,
// so all of them must outlive it. The expression must already be bound.
FilterExpression::Program FilterExpression::compile(const FilterSource &source) const
{
    Program program;
    program.m_source = &source;
    compileNode(*m_root, source, program.m_steps);
    return program;
}

// row must be a valid index into the column arrays. A jump moves pc itself and skips the increment
// at the end of the loop; every other step writes the accumulator and moves on.
bool FilterExpression::Program::matches(int row) const
{
    const size_t r = size_t(row);
    bool acc = false;
    const size_t n = m_steps.size();
    for (size_t pc = 0; pc < n;) {
        const Step &s = m_steps[pc];
        switch (s.op) {
        case Step::Op::JumpIfFalse:
            pc = acc ? pc + 1 : size_t(s.target);
            continue;
        case Step::Op::JumpIfTrue:
            pc = acc ? size_t(s.target) : pc + 1;
            continue;
        case Step::Op::Not:
            acc = !acc;
            break;
        case Step::Op::IsNull:
            acc = (*s.nulls)[r] != s.negate;
            break;
        case Step::Op::Like: {
            if ((*s.nulls)[r]) {
                acc = false;
                break;
            }
            const QStringView t = foldedAt(s, r);
            bool like = false;
            const qsizetype n = s.text.size();
            // Folded texts compare unit by unit: prefix, suffix and whole text need no search.
            auto same = [&](qsizetype at) {
                return std::memcmp(t.utf16() + at, s.text.utf16(), size_t(n) * sizeof(char16_t)) == 0;
            };
            switch (s.compare) {
            case 1: like = t.size() >= n && same(0); break;
            case 2: like = t.contains(QStringView(s.text)); break;
            case 3: like = t.size() >= n && same(t.size() - n); break;
            case 4: like = t.size() == n && same(0); break;
            default: like = likeMatches(*s.node, t); break;
            }
            acc = like != s.negate;
            break;
        }
        case Step::Op::TextCompare:
            // A null row never matches, whatever the operator.
            acc = !(*s.nulls)[r] && compareBy(s.compare, foldedAt(s, r), QStringView(s.text));
            break;
        case Step::Op::NumberCompare:
            acc = !(*s.nulls)[r] && compareBy(s.compare, s.ints ? double(s.ints[r]) / s.scale : s.doubles[r], s.number);
            break;
        case Step::Op::Constant:
            acc = s.negate;
            break;
        case Step::Op::Generic:
            // Operands with no direct column path are evaluated on the tree through the source,
            // with the same rules as matches().
            acc = eval(*s.node, *m_source, row);
            break;
        }
        ++pc;
    }
    return acc;
}
