#include "dataset.h"

#include "connection.h"
#include "dberror.h"
#include "filterexpression.h"
#include "sorttext.h"
#include "sqlscript.h"
#include "sqltext.h"
#include "statement.h"
#include "transaction.h"

#include <QCollator>
#include <QCollatorSortKey>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QCursor>
#include <QGuiApplication>
#include <QPointer>
#include <QRegularExpression>
#include <QStringDecoder>
#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <libpq-fe.h>
#include <limits>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>

namespace {

constexpr qint64 kMsPerDay = 86400000;

// Server type numbers the client reads by kind.
enum : Oid {
    kBool = 16, kBytea = 17, kInt8 = 20, kInt2 = 21, kInt4 = 23, kOid = 26, kFloat4 = 700, kFloat8 = 701,
    kDate = 1082, kTime = 1083, kTimestamp = 1114, kTimestamptz = 1184,
    kNumeric = 1700
};

bool parseInt(const char *p, int len, qint64 &out)
{
    const auto r = std::from_chars(p, p + len, out);
    return r.ec == std::errc() && r.ptr == p + len;
}

bool parseDouble(const char *p, int len, double &out)
{
    const auto r = std::from_chars(p, p + len, out);
    if (r.ec == std::errc() && r.ptr == p + len)
        return true;
    // NaN and the infinities come spelled out.
    bool ok = false;
    out = QByteArray(p, len).toDouble(&ok);
    return ok;
}

int digits(const char *p, int n)
{
    int v = 0;
    for (int i = 0; i < n; ++i) {
        if (p[i] < '0' || p[i] > '9')
            return -1;
        v = v * 10 + (p[i] - '0');
    }
    return v;
}

// "YYYY-MM-DD" (the ISO output style, four or more year digits) at the start of a date or a
// time stamp: the Julian day and how many characters it took. A text ending in " BC" is of a
// year before the common era (QDate counts those as negative years, without a year 0).
bool parseDay(const char *p, int len, qint64 &day, int &used)
{
    int i = 0, y = 0;
    while (i < len && i < 7 && p[i] >= '0' && p[i] <= '9')
        y = y * 10 + (p[i++] - '0');
    if (i < 4 || i + 6 > len || p[i] != '-' || p[i + 3] != '-')
        return false;
    const int m = digits(p + i + 1, 2), d = digits(p + i + 4, 2);
    if (m < 0 || d < 0)
        return false;
    const bool bc = len >= 3 && p[len - 3] == ' ' && p[len - 2] == 'B' && p[len - 1] == 'C';
    const QDate date(bc ? -y : y, m, d);
    if (!date.isValid())
        return false;
    day = date.toJulianDay();
    used = i + 6;
    return true;
}

// A date: the Julian day. "infinity" reads as nothing (false).
bool parseDate(const char *p, int len, qint64 &day)
{
    int used = 0;
    if (!parseDay(p, len, day, used))
        return false;
    return used == len || (used + 3 == len && p[used] == ' ' && p[used + 1] == 'B');
}

// "YYYY-MM-DD HH:MM:SS[.ffffff][+zz][ BC]": the wall-clock moment as day * ms-per-day + ms.
bool parseTimestamp(const char *p, int len, qint64 &moment)
{
    qint64 day = 0;
    int at = 0;
    if (!parseDay(p, len, day, at) || len < at + 9 || p[at] != ' ' || p[at + 3] != ':' || p[at + 6] != ':')
        return false;
    const int h = digits(p + at + 1, 2), mi = digits(p + at + 4, 2), sec = digits(p + at + 7, 2);
    if (h < 0 || mi < 0 || sec < 0)
        return false;
    int ms = 0;
    at += 9;
    if (len > at + 1 && p[at] == '.') {
        int scale = 100;
        for (int i = at + 1; i < len && p[i] >= '0' && p[i] <= '9'; ++i, scale /= 10)
            ms += scale > 0 ? (p[i] - '0') * scale : 0;
    }
    moment = day * kMsPerDay + ((h * 60 + mi) * 60 + sec) * 1000 + ms;
    return true;
}

// Values in the server's binary form (network byte order).
inline quint16 be16(const char *p)
{
    const auto *u = reinterpret_cast<const unsigned char *>(p);
    return quint16((u[0] << 8) | u[1]);
}
inline quint32 be32(const char *p)
{
    const auto *u = reinterpret_cast<const unsigned char *>(p);
    return (quint32(u[0]) << 24) | (quint32(u[1]) << 16) | (quint32(u[2]) << 8) | quint32(u[3]);
}
inline quint64 be64(const char *p)
{
    return (quint64(be32(p)) << 32) | be32(p + 4);
}

// Days and microseconds count from 2000-01-01 in the binary forms.
constexpr qint64 kJulianDay2000 = 2451545;

// A binary integer of 2, 4 or 8 bytes (an oid is unsigned).
bool binaryInt(const char *p, int len, bool isOid, qint64 &out)
{
    switch (len) {
    case 2:
        out = qint16(be16(p));
        return true;
    case 4:
        out = isOid ? qint64(be32(p)) : qint64(qint32(be32(p)));
        return true;
    case 8:
        out = qint64(be64(p));
        return true;
    default:
        return false;
    }
}

// A binary numeric as the nearest double, the same value the text form parses to: digits in
// base 10 000 make an integer and a power of ten; one exact multiplication or division when
// both are exact, the decimal text through from_chars otherwise.
bool binaryNumeric(const char *p, int len, double &out)
{
    if (len < 8)
        return false;
    const int ndigits = qint16(be16(p));
    const int weight = qint16(be16(p + 2));
    const quint16 sign = be16(p + 4);
    if (sign == 0xC000) {
        out = std::numeric_limits<double>::quiet_NaN();
        return true;
    }
    if (sign == 0xD000 || sign == 0xF000) {
        out = sign == 0xD000 ? std::numeric_limits<double>::infinity() : -std::numeric_limits<double>::infinity();
        return true;
    }
    if (ndigits < 0 || len < 8 + 2 * ndigits)
        return false;
    const bool negative = sign == 0x4000;
    quint64 n = 0;
    bool exact = true;
    for (int i = 0; i < ndigits && exact; ++i) {
        n = n * 10000 + be16(p + 8 + 2 * i);
        exact = n < (quint64(1) << 53) / 10000;
    }
    const int exp10 = 4 * (weight - ndigits + 1);
    static const double powers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                    1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    if (ndigits == 0) {
        out = 0;
        return true;
    }
    if (exact && exp10 >= -22 && exp10 <= 22) {
        const double v = exp10 >= 0 ? double(n) * powers[exp10] : double(n) / powers[-exp10];
        out = negative ? -v : v;
        return true;
    }
    std::string text;
    text.reserve(size_t(ndigits) * 4 + 16);
    if (negative)
        text += '-';
    for (int i = 0; i < ndigits; ++i) {
        char group[8];
        std::snprintf(group, sizeof group, "%04u", unsigned(be16(p + 8 + 2 * i)));
        text += group;
    }
    text += 'e';
    text += std::to_string(exp10);
    const auto r = std::from_chars(text.data(), text.data() + text.size(), out);
    if (r.ec == std::errc::result_out_of_range)
        out = exp10 > 0 ? (negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity())
                        : (negative ? -0.0 : 0.0);
    return r.ec == std::errc() || r.ec == std::errc::result_out_of_range;
}

QDateTime momentToDateTime(qint64 moment)
{
    const qint64 day = moment >= 0 ? moment / kMsPerDay : (moment - kMsPerDay + 1) / kMsPerDay;
    return QDateTime(QDate::fromJulianDay(day), QTime::fromMSecsSinceStartOfDay(int(moment - day * kMsPerDay)));
}

QString momentText(qint64 moment)
{
    const qint64 day = moment >= 0 ? moment / kMsPerDay : (moment - kMsPerDay + 1) / kMsPerDay;
    int y = 0, m = 0, d = 0;
    QDate::fromJulianDay(day).getDate(&y, &m, &d);
    const int secs = int((moment - day * kMsPerDay) / 1000);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02d.%02d.%04d %02d:%02d:%02d", d, m, y, secs / 3600, secs / 60 % 60, secs % 60);
    return QString::fromLatin1(buf);
}

QString dayText(qint64 day)
{
    int y = 0, m = 0, d = 0;
    QDate::fromJulianDay(day).getDate(&y, &m, &d);
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d.%02d.%04d", d, m, y);
    return QString::fromLatin1(buf);
}

// Is the text a query a cursor can read (rather than a command, or a WITH that may write)?
bool isCursorQuery(const QString &sql)
{
    static const QRegularExpression lead(QStringLiteral("^\\s*(?:--[^\\n]*\\n\\s*|/\\*.*?\\*/\\s*)*\\(?\\s*(\\w+)"),
                                         QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch m = lead.match(sql);
    if (!m.hasMatch())
        return false;
    const QString word = m.captured(1).toLower();
    if (word != QLatin1String("select") && word != QLatin1String("values") && word != QLatin1String("table"))
        return false;
    // SELECT ... INTO makes a table: not for a cursor.
    static const QRegularExpression into(QStringLiteral("\\binto\\b"), QRegularExpression::CaseInsensitiveOption);
    return !into.match(sql).hasMatch();
}

// Keeps user input (keys, clicks, closing a window) away from the screens while a dataset
// loads, and hands it over, in order, once the load is over. Wheel scrolling, mouse moves,
// painting and timers go on.
class InputHold : public QObject
{
public:
    InputHold()
    {
        if (QCoreApplication *app = QCoreApplication::instance())
            app->installEventFilter(this);
    }
    ~InputHold() override
    {
        if (QCoreApplication *app = QCoreApplication::instance())
            app->removeEventFilter(this);
        for (auto &[receiver, event] : m_held) {
            if (receiver)
                QCoreApplication::postEvent(receiver, event);
            else
                delete event;
        }
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Shortcut:
        case QEvent::ShortcutOverride:
        case QEvent::Close:
        case QEvent::ContextMenu:
        case QEvent::InputMethod:
        case QEvent::Drop:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
            if (!event->spontaneous() && event->type() == QEvent::Close)
                return false; // a window closed by the program itself
            m_held.emplace_back(QPointer<QObject>(watched), event->clone());
            return true;
        default:
            return false;
        }
    }

private:
    std::vector<std::pair<QPointer<QObject>, QEvent *>> m_held;
};

QAtomicInt cursorCounter;

} // namespace

class DatasetFilterContext : public FilterSource
{
public:
    explicit DatasetFilterContext(const Dataset &ds) : m_ds(ds) {}

    int column(const QString &name) const override { return m_ds.fieldIndex(name); }
    Type type(int column) const override
    {
        switch (m_ds.m_columns[size_t(column)].kind) {
        case Dataset::Kind::Int:
        case Dataset::Kind::Double:
        case Dataset::Kind::Bool:
            return Type::Number;
        case Dataset::Kind::Date:
        case Dataset::Kind::DateTime:
            return Type::Date;
        default:
            return Type::Text;
        }
    }
    bool isNull(int column, int row) const override { return m_ds.m_columns[size_t(column)].nulls[size_t(row)]; }
    double number(int column, int row) const override
    {
        const auto &c = m_ds.m_columns[size_t(column)];
        switch (c.kind) {
        case Dataset::Kind::Double:
            return c.doubles[size_t(row)];
        case Dataset::Kind::DateTime:
            return double(c.ints[size_t(row)]) / double(kMsPerDay);
        default:
            return double(c.ints[size_t(row)]);
        }
    }
    const QString &foldedText(int column, int row) const override { return m_ds.foldedTexts(column)[size_t(row)]; }
    ColumnData columnData(int column, bool folded) const override
    {
        const auto &c = m_ds.m_columns[size_t(column)];
        ColumnData d;
        d.nulls = &c.nulls;
        if (folded || type(column) == Type::Text) {
            const auto &f = m_ds.foldedColumn(column);
            d.foldedData = f.foldedData.data();
            d.foldedEnd = f.foldedEnd.data();
        }
        switch (c.kind) {
        case Dataset::Kind::Double:
            d.doubles = c.doubles.data();
            break;
        case Dataset::Kind::Int:
        case Dataset::Kind::Bool:
        case Dataset::Kind::Date:
            d.ints = c.ints.data();
            break;
        case Dataset::Kind::DateTime:
            d.ints = c.ints.data();
            d.intScale = double(kMsPerDay);
            break;
        default:
            break;
        }
        return d;
    }

private:
    const Dataset &m_ds;
};

// ---------------------------------------------------------------------------------------------
// Field

bool Dataset::Field::isNull() const
{
    return m_row < 0 || m_ds->cellIsNull(m_row, m_column);
}

qint64 Dataset::Field::asInt64() const
{
    if (isNull())
        return 0;
    const Column &c = m_ds->m_columns[size_t(m_column)];
    // Rounded to the nearest; what has no whole-number value (not-a-number, the infinities,
    // 2^63 and beyond either way) is refused rather than guessed.
    const auto wholeNumber = [&c](double value) -> qint64 {
        if (!(value >= -0x1p63 && value < 0x1p63))
            throw DbError(QStringLiteral("Значение поля «%1» (%2) не является целым числом, с которым может работать программа.")
                              .arg(c.name, QString::number(value, 'g', 17)));
        return qRound64(value);
    };
    switch (c.kind) {
    case Kind::Int:
    case Kind::Bool:
    case Kind::Date:
    case Kind::DateTime:
        return c.ints[size_t(m_row)];
    case Kind::Double:
        return wholeNumber(c.doubles[size_t(m_row)]);
    case Kind::Text: {
        QString t = textAt(c, size_t(m_row)).trimmed().toString();
        t.replace(QLatin1Char(','), QLatin1Char('.'));
        bool ok = false;
        const qint64 v = t.toLongLong(&ok);
        if (ok)
            return v;
        const double d = t.toDouble(&ok);
        if (!ok && !std::isinf(d))
            return 0; // no number at all
        return wholeNumber(d);
    }
    case Kind::Other:
        return c.others[size_t(m_row)].toLongLong();
    }
    return 0;
}

// Refused, like asInt64(), when the value does not fit an int.
int Dataset::Field::asInteger() const
{
    const qint64 v = asInt64();
    if (v < qint64(INT_MIN) || v > qint64(INT_MAX))
        throw DbError(QStringLiteral("Значение поля «%1» (%2) не помещается в целое число.")
                          .arg(m_ds->m_columns[size_t(m_column)].name)
                          .arg(v));
    return int(v);
}

double Dataset::Field::asFloat() const
{
    if (isNull())
        return 0;
    const Column &c = m_ds->m_columns[size_t(m_column)];
    switch (c.kind) {
    case Kind::Double:
        return c.doubles[size_t(m_row)];
    case Kind::Text: {
        QString t = textAt(c, size_t(m_row)).trimmed().toString();
        t.replace(QLatin1Char(','), QLatin1Char('.'));
        return t.toDouble();
    }
    case Kind::Other:
        return c.others[size_t(m_row)].toDouble();
    default:
        return double(c.ints[size_t(m_row)]);
    }
}

QString Dataset::Field::asString() const
{
    if (isNull())
        return QString();
    const Column &c = m_ds->m_columns[size_t(m_column)];
    if (c.kind == Kind::Text)
        return textAt(c, size_t(m_row)).toString();
    if (c.kind == Kind::Bool)
        return c.ints[size_t(m_row)] ? QStringLiteral("true") : QStringLiteral("false");
    return displayText(m_ds->cell(m_row, m_column));
}

bool Dataset::Field::asBoolean() const
{
    if (isNull())
        return false;
    const Column &c = m_ds->m_columns[size_t(m_column)];
    if (c.kind == Kind::Text) {
        const QString t = textAt(c, size_t(m_row)).trimmed().toString().toLower();
        return t == QLatin1String("true") || t == QLatin1String("t") || t == QLatin1String("1");
    }
    return asInt64() != 0;
}

QDate Dataset::Field::asDate() const
{
    const QVariant v = value();
    if (v.typeId() == QMetaType::QDate)
        return v.toDate();
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime().date();
    if (v.typeId() == QMetaType::QString) {
        QDate d = QDate::fromString(v.toString().trimmed(), QStringLiteral("dd.MM.yyyy"));
        return d.isValid() ? d : QDate::fromString(v.toString().trimmed().left(10), Qt::ISODate);
    }
    return QDate();
}

QVariant Dataset::Field::value() const
{
    return m_row < 0 ? QVariant() : m_ds->cell(m_row, m_column);
}

// ---------------------------------------------------------------------------------------------
// Dataset

Dataset::Dataset(Connection *connection, QObject *parent)
    : QAbstractTableModel(parent)
    , m_connection(connection)
{
}

Dataset::~Dataset() = default;

void Dataset::setConnection(Connection *connection)
{
    close();
    m_connection = connection;
}

void Dataset::setSql(const QString &sql)
{
    close();
    m_sql = sql;
}

void Dataset::setParam(const QString &name, const QVariant &value)
{
    m_params.insert(name.startsWith(QLatin1Char(':')) ? name.mid(1) : name, value);
}

QVariant Dataset::param(const QString &name) const
{
    return m_params.value(name.startsWith(QLatin1Char(':')) ? name.mid(1) : name);
}

void Dataset::resetData()
{
    m_columns.clear();
    m_fieldIndex.clear();
    m_rows = 0;
    m_order.clear();
    m_visible.clear();
    m_visibleIndex.clear();
    m_filterBound = false;
}

QVariant Dataset::resultValue(const PGresult *result, int row, int column)
{
    if (PQgetisnull(result, row, column))
        return QVariant();
    return textValue(PQftype(result, column), PQgetvalue(result, row, column), PQgetlength(result, row, column));
}

QVariant Dataset::textValue(unsigned type, const char *p, int len)
{
    qint64 i = 0;
    double d = 0;
    switch (type) {
    case kInt2:
    case kInt4:
        if (parseInt(p, len, i))
            return QVariant(int(i));
        break;
    case kInt8:
    case kOid:
        if (parseInt(p, len, i))
            return QVariant(i);
        break;
    case kFloat4:
    case kFloat8:
    case kNumeric:
        if (parseDouble(p, len, d))
            return QVariant(d);
        break;
    case kBool:
        return QVariant(len > 0 && p[0] == 't');
    case kDate:
        if (parseDate(p, len, i))
            return QVariant(QDate::fromJulianDay(i));
        break;
    case kTimestamp:
    case kTimestamptz:
        if (parseTimestamp(p, len, i))
            return QVariant(momentToDateTime(i));
        break;
    case kTime:
        return QVariant(QTime::fromString(QString::fromLatin1(p, len).left(12), Qt::ISODateWithMs));
    case kBytea: {
        size_t n = 0;
        unsigned char *raw = PQunescapeBytea(reinterpret_cast<const unsigned char *>(p), &n);
        QByteArray bytes(reinterpret_cast<const char *>(raw), qsizetype(n));
        PQfreemem(raw);
        return QVariant(bytes);
    }
    default:
        break;
    }
    return QVariant(QString::fromUtf8(p, len));
}

void Dataset::setupColumns(const PGresult *result)
{
    const int n = PQnfields(result);
    m_columns.assign(size_t(n), Column());
    m_fieldIndex.clear();
    for (int i = 0; i < n; ++i) {
        Column &c = m_columns[size_t(i)];
        c.name = QString::fromUtf8(PQfname(result, i));
        c.type = PQftype(result, i);
        switch (c.type) {
        case kInt2:
        case kInt4:
        case kInt8:
        case kOid:
            c.kind = Kind::Int;
            break;
        case kFloat4:
        case kFloat8:
        case kNumeric:
            c.kind = Kind::Double;
            break;
        case kBool:
            c.kind = Kind::Bool;
            break;
        case kDate:
            c.kind = Kind::Date;
            break;
        case kTimestamp:
        case kTimestamptz:
            c.kind = Kind::DateTime;
            break;
        case kTime:
        case kBytea:
            c.kind = Kind::Other;
            break;
        default:
            c.kind = Kind::Text;
            break;
        }
        // The first of several columns with one name is the one found by name.
        const QString key = c.name.toLower();
        if (!m_fieldIndex.contains(key))
            m_fieldIndex.insert(key, i);
    }
}

// Can values of this server type be read in the binary form (as the text form would read)?
// Time stamps with a zone are not: their text is in the session's zone.
bool Dataset::binaryReadable(unsigned type)
{
    switch (type) {
    case kBool:
    case kBytea:
    case kInt8:
    case kInt2:
    case kInt4:
    case kOid:
    case kFloat4:
    case kFloat8:
    case kDate:
    case kTime:
    case kTimestamp:
    case kNumeric:
    case 19:   // name
    case 25:   // text
    case 1042: // bpchar
    case 1043: // varchar
        return true;
    default:
        return false;
    }
}

// Room for `rows` more values in every column.
void Dataset::reserveRows(size_t rows)
{
    for (Column &c : m_columns) {
        const size_t need = c.nulls.size() + rows;
        auto room = [need](auto &v) {
            if (v.capacity() < need)
                v.reserve(std::max(need, v.capacity() + v.capacity() / 2));
        };
        room(c.nulls);
        switch (c.kind) {
        case Kind::Int:
        case Kind::Bool:
        case Kind::Date:
        case Kind::DateTime:
            room(c.ints);
            break;
        case Kind::Double:
            room(c.doubles);
            break;
        case Kind::Text:
            room(c.textEnd);
            break;
        case Kind::Other:
            room(c.others);
            break;
        }
    }
}

// One value appended to its column, parsed from the server's text or binary form. A value that
// does not read (infinite dates, say) is kept as empty.
void Dataset::appendCell(Column &c, const char *p, int len, bool null, bool binary, QStringDecoder &decoder)
{
    bool ok = true;
    switch (c.kind) {
    case Kind::Int: {
        qint64 v = 0;
        ok = null || (binary ? binaryInt(p, len, c.type == kOid, v) : parseInt(p, len, v));
        c.ints.push_back(v);
        break;
    }
    case Kind::Bool:
        c.ints.push_back(!null && len > 0 && (binary ? p[0] != 0 : p[0] == 't') ? 1 : 0);
        break;
    case Kind::Date: {
        qint64 v = 0;
        if (!null && binary) {
            const qint32 days = len == 4 ? qint32(be32(p)) : std::numeric_limits<qint32>::max();
            ok = days != std::numeric_limits<qint32>::max() && days != std::numeric_limits<qint32>::min();
            v = kJulianDay2000 + days;
        } else {
            ok = null || parseDate(p, len, v);
        }
        c.ints.push_back(v);
        break;
    }
    case Kind::DateTime: {
        qint64 v = 0;
        if (!null && binary) {
            const qint64 us = len == 8 ? qint64(be64(p)) : std::numeric_limits<qint64>::max();
            ok = us != std::numeric_limits<qint64>::max() && us != std::numeric_limits<qint64>::min();
            const qint64 ms = us >= 0 ? us / 1000 : -((-us + 999) / 1000);
            v = kJulianDay2000 * kMsPerDay + ms;
        } else {
            ok = null || parseTimestamp(p, len, v);
        }
        c.ints.push_back(v);
        break;
    }
    case Kind::Double: {
        double v = 0;
        if (!null && binary) {
            if (c.type == kNumeric) {
                ok = binaryNumeric(p, len, v);
            } else if (len == 8) {
                const quint64 bits = be64(p);
                std::memcpy(&v, &bits, 8);
            } else if (len == 4) {
                const quint32 bits = be32(p);
                float f = 0;
                std::memcpy(&f, &bits, 4);
                // As its text reads: the float's shortest decimal, read as a double.
                char digits[32];
                const auto written = std::to_chars(digits, digits + sizeof digits, f);
                if (!std::isfinite(f) || std::from_chars(digits, written.ptr, v).ec != std::errc())
                    v = f;
            } else {
                ok = false;
            }
        } else {
            ok = null || parseDouble(p, len, v);
        }
        c.doubles.push_back(v);
        break;
    }
    case Kind::Text:
        if (!null) {
            // UTF-16 never takes more units than the UTF-8 has bytes: decode in place, then trim.
            const size_t at = c.textData.size();
            QChar *out = reinterpret_cast<QChar *>(c.textData.extend(size_t(len)));
            QChar *end = decoder.appendToBuffer(out, QByteArrayView(p, len));
            c.textData.truncate(at + size_t(end - out));
        }
        c.textEnd.push_back(qint64(c.textData.size()));
        break;
    case Kind::Other: {
        QVariant v;
        if (!null && binary && c.type == kTime && len == 8)
            v = QTime::fromMSecsSinceStartOfDay(int(qint64(be64(p)) / 1000));
        else if (!null && binary && c.type == kBytea)
            v = QByteArray(p, len);
        else if (!null)
            v = textValue(c.type, p, len);
        c.others.push_back(v);
        break;
    }
    }
    c.nulls.push_back(null || !ok);
}

// Appends a result's rows to the column storage, row by row, each value parsed once.
void Dataset::appendRows(const PGresult *result)
{
    const int rows = PQntuples(result);
    const int n = int(m_columns.size());
    const bool binary = n > 0 && PQfformat(result, 0) == 1;
    QStringDecoder decoder(QStringDecoder::Utf8, QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    reserveRows(size_t(rows));
    for (int r = 0; r < rows; ++r)
        for (int i = 0; i < n; ++i)
            appendCell(m_columns[size_t(i)], PQgetvalue(result, r, i), PQgetlength(result, r, i), PQgetisnull(result, r, i),
                       binary, decoder);
    rowsAppended(rows);
}

void Dataset::rowsAppended(int rows)
{
    for (Column &c : m_columns) {
        c.foldedStringsReady = false;
        c.ranksReady = false;
    }
    m_rows += rows;
}

// Folded texts of the sort's text columns for the rows in so far, each distinct text with its
// collation key, in order (the rest comes with the next rows), so that when the last row is in
// little is left to do.
void Dataset::prepareSortKeys()
{
    for (const SortKey &k : parseSortText(m_sortText)) {
        const int col = fieldIndex(k.field);
        if (col >= 0 && (m_columns[size_t(col)].kind == Kind::Text || m_columns[size_t(col)].kind == Kind::Other))
            distinctTexts(col);
    }
}

// Rows that arrived since the last call become visible (in arrival order).
void Dataset::showArrivedRows()
{
    if (!m_showWhileLoading || int(m_visible.size()) >= m_rows)
        return;
    const int from = int(m_visible.size());
    beginInsertRows(QModelIndex(), from, m_rows - 1);
    m_visible.reserve(size_t(m_rows));
    for (int r = from; r < m_rows; ++r)
        m_visible.push_back(r);
    endInsertRows();
}

// Does the statement's own ORDER BY already give the client-side sort? Only number and date keys
// count (the server's text order may differ from ours); null order is checked once rows are in.
bool Dataset::serverSorted() const
{
    const std::vector<SortKey> keys = parseSortText(m_sortText);
    if (keys.empty())
        return true;
    const QStringList statements = statementParameters(m_sql).isEmpty() ? splitStatements(m_sql) : QStringList{m_sql};
    const QString sql = statements.isEmpty() ? m_sql : statements.last();
    const qsizetype at = sql.lastIndexOf(QLatin1String("order by"), -1, Qt::CaseInsensitive);
    if (at < 0)
        return false;
    QString tail = sql.mid(at + 8);
    if (tail.contains(QLatin1Char(')')) || tail.contains(QLatin1Char('\'')))
        return false;
    static const QRegularExpression end(QStringLiteral("\\b(limit|offset|for|fetch)\\b"), QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = end.match(tail);
    if (m.hasMatch())
        tail.truncate(m.capturedStart());
    const QStringList items = tail.split(QLatin1Char(','));
    if (items.size() < qsizetype(keys.size()))
        return false;
    for (size_t k = 0; k < keys.size(); ++k) {
        const QStringList words = items.at(qsizetype(k)).simplified().split(QLatin1Char(' '));
        if (words.isEmpty() || words.size() > 2)
            return false;
        const QString name = words.first().section(QLatin1Char('.'), -1);
        const bool desc = words.size() == 2 && words.at(1).compare(QLatin1String("desc"), Qt::CaseInsensitive) == 0;
        if (words.size() == 2 && !desc && words.at(1).compare(QLatin1String("asc"), Qt::CaseInsensitive) != 0)
            return false;
        const int col = fieldIndex(keys[k].field);
        if (col < 0 || name.compare(keys[k].field, Qt::CaseInsensitive) != 0 || desc != keys[k].descending)
            return false;
        const Column &c = m_columns[size_t(col)];
        if (c.kind == Kind::Text || c.kind == Kind::Other)
            return false;
        if (int(c.nulls.size()) == m_rows && std::find(c.nulls.begin(), c.nulls.end(), true) != c.nulls.end())
            return false;
    }
    return true;
}

// Rows of the query as a binary COPY, parsed row by row as they stream in (the server goes on
// producing the next rows meanwhile); false, with nothing sent but a description, when one of
// its columns has a type not read in the binary form.
bool Dataset::copyRows(Connection &c, const QString &statement, const std::function<void(bool first)> &chunkIn)
{
    QString sql = statement.trimmed();
    while (sql.endsWith(QLatin1Char(';')))
        sql.chop(1);
    const QByteArray text = sql.toUtf8();
    c.exchange(sql, [&](PGconn *pc) { return PQsendPrepare(pc, "", text.constData(), 0, nullptr) == 1; });
    PgResult described = c.exchange(sql, [](PGconn *pc) { return PQsendDescribePrepared(pc, "") == 1; });
    for (int i = 0; i < PQnfields(described.get()); ++i)
        if (!binaryReadable(PQftype(described.get(), i)))
            return false;
    beginResetModel();
    setupColumns(described.get());
    endResetModel();

    const QByteArray copy = "COPY (" + text + ") TO STDOUT (FORMAT binary)";
    c.exchange(sql, [&](PGconn *pc) { return PQsendQuery(pc, copy.constData()) == 1; }, true);
    PGconn *pc = c.handle();
    QStringDecoder decoder(QStringDecoder::Utf8, QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    const int n = int(m_columns.size());
    bool header = true, trailer = false, first = true, malformed = false;
    int chunk = m_firstChunk, inChunk = 0;
    reserveRows(size_t(chunk));
    for (;;) {
        char *buffer = nullptr;
        const int got = PQgetCopyData(pc, &buffer, 0);
        if (got < 0)
            break;
        const char *p = buffer, *end = buffer + got;
        if (header) {
            // Signature, flags, extension length and extension.
            if (got < 19 || std::memcmp(p, "PGCOPY\n\377\r\n\0", 11) != 0) {
                malformed = true;
            } else {
                p += 19 + be32(p + 15);
            }
            header = false;
        }
        while (!malformed && !trailer && end - p >= 2) {
            const int fields = qint16(be16(p));
            p += 2;
            if (fields == -1) {
                trailer = true;
                break;
            }
            if (fields != n) {
                malformed = true;
                break;
            }
            for (int i = 0; i < n; ++i) {
                const qint32 len = end - p >= 4 ? qint32(be32(p)) : -2;
                p += 4;
                if (len < -1 || (len > 0 && end - p < len)) {
                    malformed = true;
                    break;
                }
                appendCell(m_columns[size_t(i)], p, len < 0 ? 0 : len, len < 0, true, decoder);
                if (len > 0)
                    p += len;
            }
            if (++inChunk == chunk) {
                rowsAppended(inChunk);
                inChunk = 0;
                chunkIn(first);
                first = false;
                chunk = std::min(chunk * 8, 20000);
                reserveRows(size_t(chunk));
            }
        }
        PQfreemem(buffer);
    }
    if (inChunk > 0)
        rowsAppended(inChunk);
    // The COPY's own result: done, or the server's refusal.
    QString refusal;
    while (PGresult *r = PQgetResult(pc)) {
        PgResult result(r);
        if (PQresultStatus(r) != PGRES_COMMAND_OK && refusal.isEmpty())
            refusal = QString::fromUtf8(PQresultErrorMessage(r)).trimmed();
    }
    if (refusal.isEmpty() && PQstatus(pc) == CONNECTION_BAD)
        refusal = QString::fromUtf8(PQerrorMessage(pc)).trimmed();
    if (refusal.isEmpty() && (malformed || !trailer))
        refusal = QStringLiteral("Неверный ответ сервера");
    if (!refusal.isEmpty())
        throw DbError(refusal, sql);
    return true;
}

void Dataset::fetch()
{
    if (!m_connection)
        throw DbError(QStringLiteral("Нет подключения к базе данных"), m_sql);
    Connection &c = *m_connection;
    // A script (a text without parameters) runs statement by statement; the last one gives the rows.
    QStringList statements = statementParameters(m_sql).isEmpty() ? splitStatements(m_sql) : QStringList{m_sql};
    if (statements.isEmpty())
        statements << m_sql;
    const QString last = statements.last();
    const bool chunked = m_firstChunk > 0 && isCursorQuery(last);

    std::optional<Transaction> tx;
    if (statements.size() > 1 || chunked)
        tx.emplace(c);
    for (qsizetype i = 0; i + 1 < statements.size(); ++i)
        c.execute(statements.at(i));
    if (!chunked) {
        PgResult r = c.execute(last, m_params);
        beginResetModel();
        setupColumns(r.get());
        appendRows(r.get());
        endResetModel();
    } else {
        struct Loading
        {
            Dataset &ds;
            Connection &c;
            Loading(Dataset &d, Connection &conn) : ds(d), c(conn) { ds.m_loading = true; ++c.m_loading; }
            ~Loading() { ds.m_loading = false; --c.m_loading; }
        } loading(*this, c);
        std::optional<InputHold> hold;
        QElapsedTimer sinceEvents;
        // Each chunk in: the sort's keys for it; the first shown at once, later ones now and then.
        auto chunkIn = [&](bool first) {
            prepareSortKeys();
            if (first) {
                // Rows show in the order they come; a client-side sort applies once all are in.
                // A list under a filter shows nothing it would then take away.
                m_showWhileLoading = !(m_filtered && m_filter);
                hold.emplace();
                showArrivedRows();
                Q_EMIT firstChunkShown();
                QCoreApplication::processEvents();
                sinceEvents.start();
            } else if (sinceEvents.elapsed() >= 40) {
                showArrivedRows();
                QCoreApplication::processEvents();
                sinceEvents.restart();
            }
        };
        // A query without parameters streams as a COPY; otherwise (or when a column's type is
        // read only from text, or the query locks rows, which a COPY does not) it is read
        // through a cursor, chunk by chunk.
        static const QRegularExpression locking(QStringLiteral("\\bfor\\s+(update|share|no\\s+key|key\\s+share)\\b"),
                                                QRegularExpression::CaseInsensitiveOption);
        const bool copied = statementParameters(last).isEmpty() && !locking.match(last).hasMatch() && copyRows(c, last, chunkIn);
        if (!copied) {
            const QString cursor = QStringLiteral("orvane_rows_%1").arg(cursorCounter.fetchAndAddRelaxed(1));
            // The plan for the whole result, as for a plain query (a cursor favours the first rows).
            c.run(QStringLiteral("SET LOCAL cursor_tuple_fraction = 1"), {}, true);
            c.run(QStringLiteral("DECLARE ") + cursor + QStringLiteral(" NO SCROLL CURSOR FOR ") + last, m_params, true);
            bool binary = false;
            int chunk = m_firstChunk;
            for (bool first = true;; first = false) {
                const QByteArray fetchText = QStringLiteral("FETCH %1 FROM %2").arg(chunk).arg(cursor).toUtf8();
                PgResult r = c.exchange(QString::fromUtf8(fetchText), [&](PGconn *pc) {
                    return PQsendQueryParams(pc, fetchText.constData(), 0, nullptr, nullptr, nullptr, nullptr, binary ? 1 : 0) == 1;
                });
                if (first) {
                    beginResetModel();
                    setupColumns(r.get());
                    endResetModel();
                    // Later chunks in the binary form when every column reads from it.
                    binary = true;
                    for (const Column &col : m_columns)
                        binary = binary && binaryReadable(col.type);
                }
                appendRows(r.get());
                if (PQntuples(r.get()) < chunk)
                    break;
                chunkIn(first);
                chunk = std::min(chunk * 8, 20000);
            }
            c.run(QStringLiteral("CLOSE ") + cursor, {}, true);
        }
    }
    if (tx)
        tx->commit();
}

void Dataset::open()
{
    if (m_open || m_loading)
        return;
    m_closeAfterLoad = false;
    m_pendingOrder = false;
    m_showWhileLoading = false;
    beginResetModel();
    resetData();
    endResetModel();
    try {
        fetch();
        m_open = true;
        bindFilter();
    } catch (...) {
        beginResetModel();
        resetData();
        m_open = false;
        endResetModel();
        m_current = -1;
        m_eof = m_bof = true;
        applyPending();
        throw;
    }
    // Rows shown while loading are already in their final order when nothing asked otherwise.
    const bool inPlace = m_showWhileLoading && !m_pendingOrder && serverSorted();
    if (inPlace) {
        showArrivedRows();
        m_order = m_visible;
        m_visibleIndex.assign(size_t(m_rows), -1);
        for (size_t v = 0; v < m_visible.size(); ++v)
            m_visibleIndex[size_t(m_visible[v])] = int(v);
    } else {
        beginResetModel();
        rebuildOrder();
        fillVisible();
        endResetModel();
    }
    applyPending();
    m_current = -1;
    setCurrentInternal(m_visible.empty() ? -1 : 0);
    m_bof = true;
    m_eof = m_visible.empty();
    Q_EMIT opened();
    if (m_closeAfterLoad)
        close();
}

// Ends what a load put off: the wait cursor shown for a filter or sort asked meanwhile.
void Dataset::applyPending()
{
    if (m_pendingOrder && qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        QGuiApplication::restoreOverrideCursor();
    m_pendingOrder = false;
    m_showWhileLoading = false;
}

void Dataset::close()
{
    m_unfilterPending = false;
    if (m_loading) {
        m_closeAfterLoad = true;
        return;
    }
    if (!m_open)
        return;
    beginResetModel();
    resetData();
    m_recentFilters.clear();
    m_open = false;
    endResetModel();
    setCurrentInternal(-1);
    m_eof = m_bof = true;
    Q_EMIT closed();
}

void Dataset::refresh()
{
    const int saved = recNo();
    close();
    open();
    if (!isEmpty() && saved > 0)
        setRecNo(saved);
}

int Dataset::recNo() const
{
    settled();
    return m_current < 0 ? 0 : m_current + 1;
}

void Dataset::setRecNo(int recNo)
{
    settled();
    if (isEmpty())
        return;
    setCurrentInternal(std::clamp(recNo, 1, visibleCount()) - 1);
    m_eof = m_bof = false;
}

void Dataset::first()
{
    settled();
    setCurrentInternal(isEmpty() ? -1 : 0);
    m_bof = true;
    m_eof = isEmpty();
}

void Dataset::last()
{
    settled();
    setCurrentInternal(isEmpty() ? -1 : visibleCount() - 1);
    m_eof = true;
    m_bof = isEmpty();
}

void Dataset::next()
{
    settled();
    if (m_current >= 0 && m_current < visibleCount() - 1) {
        setCurrentInternal(m_current + 1);
        m_bof = m_eof = false;
    } else {
        m_eof = true;
    }
}

void Dataset::prior()
{
    settled();
    if (m_current > 0) {
        setCurrentInternal(m_current - 1);
        m_bof = m_eof = false;
    } else {
        m_bof = true;
    }
}

void Dataset::setCurrentRow(int row)
{
    settled();
    if (row < 0 || row >= visibleCount())
        return;
    setCurrentInternal(row);
    m_eof = m_bof = false;
}

void Dataset::setCurrentInternal(int row)
{
    if (row == m_current)
        return;
    m_current = row;
    Q_EMIT currentRowChanged(row);
}

QString Dataset::fieldName(int column) const
{
    if (column < 0 || column >= fieldCount())
        return QString();
    return m_columns[size_t(column)].name;
}

int Dataset::fieldIndex(const QString &name) const
{
    return m_fieldIndex.value(name.toLower(), -1);
}

Dataset::Field Dataset::field(const QString &name) const
{
    const int column = fieldIndex(name);
    if (column < 0)
        throw DbError(QStringLiteral("Поле \"%1\" не найдено").arg(name), m_sql);
    return field(column);
}

Dataset::Field Dataset::field(int column) const
{
    settled();
    if (column < 0 || column >= fieldCount())
        throw DbError(QStringLiteral("Поле номер %1 не найдено").arg(column), m_sql);
    return Field(this, column, m_current < 0 ? -1 : m_visible[size_t(m_current)]);
}

QVariant Dataset::value(int visibleRow, int column) const
{
    settled();
    if (visibleRow < 0 || visibleRow >= visibleCount() || column < 0 || column >= fieldCount())
        return QVariant();
    return cell(m_visible[size_t(visibleRow)], column);
}

QVariant Dataset::value(int visibleRow, const QString &name) const
{
    return value(visibleRow, fieldIndex(name));
}

int Dataset::physicalRow(int visibleRow) const
{
    settled();
    if (visibleRow < 0 || visibleRow >= visibleCount())
        return -1;
    return m_visible[size_t(visibleRow)];
}

bool Dataset::cellIsNull(int physicalRow, int column) const
{
    return m_columns[size_t(column)].nulls[size_t(physicalRow)];
}

QVariant Dataset::cell(int physicalRow, int column) const
{
    const Column &c = m_columns[size_t(column)];
    const size_t r = size_t(physicalRow);
    if (c.nulls[r])
        return c.kind == Kind::Other ? c.others[r] : QVariant();
    switch (c.kind) {
    case Kind::Int:
        return QVariant(c.ints[r]);
    case Kind::Bool:
        return QVariant(c.ints[r] != 0);
    case Kind::Date:
        return QVariant(QDate::fromJulianDay(c.ints[r]));
    case Kind::DateTime:
        return QVariant(momentToDateTime(c.ints[r]));
    case Kind::Double:
        return QVariant(c.doubles[r]);
    case Kind::Text:
        return QVariant(textAt(c, r).toString());
    case Kind::Other:
        return c.others[r];
    }
    return QVariant();
}

QString Dataset::displayCell(int physicalRow, int column) const
{
    const Column &c = m_columns[size_t(column)];
    const size_t r = size_t(physicalRow);
    if (c.nulls[r])
        return QString();
    switch (c.kind) {
    case Kind::Text:
        return textAt(c, r).toString();
    case Kind::Int:
        return QString::number(c.ints[r]);
    case Kind::Date:
        return dayText(c.ints[r]);
    case Kind::DateTime:
        return momentText(c.ints[r]);
    case Kind::Double:
        return russianDecimalText(c.doubles[r]);
    default:
        return displayText(cell(physicalRow, column));
    }
}

// Folded text of every value (see FilterExpression::fold), all in one buffer, made on first use.
const Dataset::Column &Dataset::foldedColumn(int column) const
{
    const Column &c = m_columns[size_t(column)];
    // Made for the rows in so far; rows that came later are folded on the next call.
    if (c.foldedEnd.size() < size_t(m_rows)) {
        c.foldedEnd.reserve(size_t(m_rows));
        for (int r = int(c.foldedEnd.size()); r < m_rows; ++r) {
            if (!c.nulls[size_t(r)]) {
                const QString f = FilterExpression::fold(c.kind == Kind::Text ? textAt(c, size_t(r)).toString()
                                                                              : displayCell(r, column));
                c.foldedData.insert(c.foldedData.end(), f.utf16(), f.utf16() + f.size());
            }
            c.foldedEnd.push_back(qint64(c.foldedData.size()));
        }
    }
    return c;
}

const std::vector<QString> &Dataset::foldedTexts(int column) const
{
    const Column &c = foldedColumn(column);
    if (!c.foldedStringsReady) {
        c.foldedStrings.clear();
        c.foldedStrings.reserve(size_t(m_rows));
        for (int r = 0; r < m_rows; ++r)
            c.foldedStrings.push_back(foldedAt(c, size_t(r)).toString());
        c.foldedStringsReady = true;
    }
    return c.foldedStrings;
}

// The root order of the Unicode collation: Russian letters in alphabet order with ё beside е,
// Latin before Cyrillic (as the server's ru_RU collation has it), digits before letters. Folded
// texts made only of blanks, hyphens, points, digits and the lower-case Latin and Russian
// letters are in that order by code point already; otherwise sort keys are made once per
// distinct text.
struct Dataset::TextDistinct
{
    // Rows by their folded text: a row stands for every row with the same text.
    struct RowHash
    {
        const Column *c;
        size_t operator()(int row) const { return qHash(foldedAt(*c, size_t(row))); }
    };
    struct RowEqual
    {
        const Column *c;
        bool operator()(int a, int b) const { return foldedAt(*c, size_t(a)) == foldedAt(*c, size_t(b)); }
    };

    explicit TextDistinct(const Column &c) : index(0, RowHash{&c}, RowEqual{&c}), collator(QLocale(QLocale::English))
    {
        collator.setCaseSensitivity(Qt::CaseInsensitive);
    }

    static bool plain(QStringView t)
    {
        for (const QChar ch : t) {
            const char16_t u = ch.unicode();
            if (!((u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9') || (u >= 0x0430 && u <= 0x044F) || u == u' '
                  || u == u'-' || u == u'.'))
                return false;
        }
        return true;
    }

    // Takes in the rows folded since the last call.
    void add(const Column &c, size_t rows)
    {
        for (size_t r = ofRow.size(); r < rows; ++r) {
            const auto [it, isNew] = index.emplace(int(r), int(firstRow.size()));
            if (isNew) {
                firstRow.push_back(int(r));
                const QStringView t = foldedAt(c, r);
                if (allPlain && !plain(t)) {
                    allPlain = false;
                    orderedCount = 0; // ordered by code point so far: again by the keys
                    ordered.clear();
                    keys.reserve(firstRow.size());
                    for (size_t i = 0; i + 1 < firstRow.size(); ++i)
                        keys.push_back(collator.sortKey(foldedAt(c, size_t(firstRow[i])).toString()));
                }
                if (!allPlain)
                    keys.push_back(collator.sortKey(t.toString()));
            }
            ofRow.push_back(it->second);
        }
    }

    // Brings `ordered` up to every text: the new ones sorted and merged with those before.
    void order(const Column &c)
    {
        if (orderedCount == firstRow.size())
            return;
        auto less = [&](int a, int b) {
            const int cmp = allPlain ? 0 : keys[size_t(a)].compare(keys[size_t(b)]);
            return cmp != 0 ? cmp < 0 : foldedAt(c, size_t(firstRow[size_t(a)])) < foldedAt(c, size_t(firstRow[size_t(b)]));
        };
        const size_t from = ordered.size();
        for (size_t i = orderedCount; i < firstRow.size(); ++i)
            ordered.push_back(int(i));
        std::sort(ordered.begin() + qsizetype(from), ordered.end(), less);
        std::inplace_merge(ordered.begin(), ordered.begin() + qsizetype(from), ordered.end(), less);
        orderedCount = firstRow.size();
    }

    std::unordered_map<int, int, RowHash, RowEqual> index; // a row of the text -> its number
    std::vector<int> ofRow;                                 // number of each row's text
    std::vector<int> firstRow;                              // the first row of each text
    bool allPlain = true;
    std::vector<QCollatorSortKey> keys;                     // of each text, unless all are plain
    QCollator collator;
    std::vector<int> ordered; // numbers of the texts taken in so far, in their order
    size_t orderedCount = 0;
};

Dataset::TextDistinct &Dataset::distinctTexts(int column) const
{
    const Column &c = foldedColumn(column);
    if (!c.distinct)
        c.distinct = std::make_shared<TextDistinct>(c);
    c.distinct->add(c, size_t(m_rows));
    c.distinct->order(c);
    return *c.distinct;
}

const std::vector<int> &Dataset::textRanks(int column) const
{
    const Column &c = m_columns[size_t(column)];
    if (!c.ranksReady) {
        // Distinct texts first, then their order (most of both made while the rows arrived):
        // lists repeat their texts a lot.
        const TextDistinct &d = distinctTexts(column);
        const std::vector<int> &order = d.ordered;
        std::vector<int> rankOf(order.size());
        for (size_t i = 0; i < order.size(); ++i)
            rankOf[size_t(order[i])] = int(i);
        c.ranks.resize(d.ofRow.size());
        for (size_t r = 0; r < d.ofRow.size(); ++r)
            c.ranks[r] = rankOf[size_t(d.ofRow[r])];
        c.ranksReady = true;
    }
    return c.ranks;
}

QString Dataset::displayText(const QVariant &value)
{
    if (value.isNull())
        return QString();
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        return russianDecimalText(value.toDouble());
    case QMetaType::QDate:
        return value.toDate().toString(QStringLiteral("dd.MM.yyyy"));
    case QMetaType::QDateTime:
        return value.toDateTime().toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"));
    case QMetaType::QTime:
        return value.toTime().toString(QStringLiteral("HH:mm:ss"));
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("Да") : QStringLiteral("Нет");
    default:
        return value.toString();
    }
}

// ---------------------------------------------------------------------------------------------
// Filter and sort

void Dataset::bindFilter()
{
    m_filterBound = false;
    if (!m_open || !m_filter || !m_filtered)
        return;
    m_filter->bind(DatasetFilterContext(*this));
    m_filterBound = true;
}

// A filter or sort asked for while rows are still coming applies to the whole set when they are
// in; the wait cursor says so meanwhile.
void Dataset::markPending()
{
    if (!m_pendingOrder && qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    m_pendingOrder = true;
}

int Dataset::currentPhysicalRow() const
{
    return m_current < 0 || m_current >= visibleCount() ? -1 : m_visible[size_t(m_current)];
}

void Dataset::setFilter(const QString &expression)
{
    if (expression.trimmed().isEmpty()) {
        m_filter.reset();
        m_filterText = expression;
        m_filterBound = false;
        if (m_loading)
            markPending();
        else if (m_open && m_filtered)
            rebuildVisible(currentPhysicalRow());
        return;
    }
    std::unique_ptr<FilterExpression> parsed = FilterExpression::parse(expression);
    const bool live = (m_open || m_loading) && m_filtered;
    if (live)
        parsed->bind(DatasetFilterContext(*this));
    m_filter = std::move(parsed);
    m_filterText = expression;
    m_filterBound = live;
    if (m_loading && m_filtered)
        markPending();
    else if (m_open && m_filtered)
        rebuildVisible(currentPhysicalRow());
}

void Dataset::setFiltered(bool on)
{
    if (on == m_filtered)
        return;
    if (on && (m_open || m_loading) && m_filter)
        m_filter->bind(DatasetFilterContext(*this)); // throws for an unknown field; the switch stays off
    m_filtered = on;
    m_filterBound = on && (m_open || m_loading) && m_filter;
    if (m_loading) {
        markPending();
    } else if (m_open && !on) {
        // Until the rows are next asked for, the views keep the filtered rows they were told of.
        if (!m_unfilterPending) {
            m_unfilterPending = true;
            QMetaObject::invokeMethod(this, [this] { settled(); }, Qt::QueuedConnection);
        }
    } else if (m_open) {
        m_unfilterPending = false;
        rebuildVisible(currentPhysicalRow());
    }
}

const Dataset &Dataset::settled() const
{
    if (m_unfilterPending) {
        m_unfilterPending = false;
        Dataset *self = const_cast<Dataset *>(this);
        if (m_open && !m_loading)
            self->rebuildVisible(currentPhysicalRow());
    }
    return *this;
}

void Dataset::setSort(const QString &sortText)
{
    settled();
    const std::vector<SortKey> keys = parseSortText(sortText);
    if (m_open || m_loading) {
        for (const SortKey &k : keys)
            if (fieldIndex(k.field) < 0)
                throw DbError(QStringLiteral("Поле \"%1\" не найдено").arg(k.field), m_sql);
    }
    m_sortText = sortText;
    if (m_loading) {
        markPending();
    } else if (m_open) {
        const int keep = currentPhysicalRow();
        rebuildOrder();
        rebuildVisible(keep);
    }
}

namespace {

// Sorts rows by their keys (bits wide) a digit at a time from the lowest, keeping rows with
// equal keys in the order they had.
void radixSortRows(std::vector<int> &rows, const std::vector<quint64> &key, int bits)
{
    struct Item
    {
        quint64 key;
        int row;
    };
    const size_t n = rows.size();
    std::vector<Item> from(n), to(n);
    for (size_t i = 0; i < n; ++i)
        from[i] = {key[size_t(rows[i])], rows[i]};
    constexpr int kDigitBits = 11;
    constexpr quint64 kMask = (quint64(1) << kDigitBits) - 1;
    std::vector<size_t> count(size_t(1) << kDigitBits);
    for (int shift = 0; shift < bits; shift += kDigitBits) {
        std::fill(count.begin(), count.end(), 0);
        for (const Item &it : from)
            ++count[(it.key >> shift) & kMask];
        if (std::find(count.begin(), count.end(), n) != count.end())
            continue; // every row has the same digit here
        size_t at = 0;
        for (size_t &c : count)
            at += std::exchange(c, at);
        for (const Item &it : from)
            to[count[(it.key >> shift) & kMask]++] = it;
        from.swap(to);
    }
    for (size_t i = 0; i < n; ++i)
        rows[i] = from[i].row;
}

} // namespace

void Dataset::rebuildOrder()
{
    m_recentFilters.clear();
    m_order.resize(size_t(m_rows));
    for (int i = 0; i < m_rows; ++i)
        m_order[size_t(i)] = i;
    const std::vector<SortKey> keys = parseSortText(m_sortText);
    if (keys.empty())
        return;

    // Each key as one integer per row, ordered as the rows sort by it: empty first, texts by
    // their ranks, doubles by their bits made to compare as integers, DESC by the complement.
    std::vector<std::vector<qint64>> resolved;
    bool narrow = true; // every key fits in 32 bits: two of them compare as one integer
    for (const SortKey &k : keys) {
        const int col = fieldIndex(k.field);
        if (col < 0)
            throw DbError(QStringLiteral("Поле \"%1\" не найдено").arg(k.field), m_sql);
        const Column &c = m_columns[size_t(col)];
        const bool textual = c.kind == Kind::Text || c.kind == Kind::Other;
        const std::vector<int> *ranks = textual ? &textRanks(col) : nullptr;
        std::vector<qint64> key(static_cast<size_t>(m_rows));
        for (size_t r = 0; r < key.size(); ++r) {
            qint64 v;
            if (c.nulls[r]) {
                v = std::numeric_limits<qint64>::min();
            } else if (ranks) {
                v = (*ranks)[r];
            } else if (c.kind == Kind::Double) {
                const double d = c.doubles[r] == 0 ? 0.0 : c.doubles[r]; // -0 is 0
                qint64 bits = 0;
                std::memcpy(&bits, &d, 8);
                v = bits < 0 ? bits ^ std::numeric_limits<qint64>::max() : bits; // negatives reversed
                narrow = false;
            } else {
                v = c.ints[r];
            }
            if (v != std::numeric_limits<qint64>::min() && (v < std::numeric_limits<qint32>::min() + 1 || v > std::numeric_limits<qint32>::max()))
                narrow = false;
            key[r] = v;
        }
        if (narrow)
            for (qint64 &v : key)
                v = v == std::numeric_limits<qint64>::min() ? std::numeric_limits<qint32>::min() : v;
        if (k.descending)
            for (qint64 &v : key)
                v = ~v;
        resolved.push_back(std::move(key));
    }
    // The keys laid side by side in one unsigned integer, each as its distance from its least
    // value in as many bits as its spread needs, sorted by their digits; only when they are too
    // wide for that together are rows compared key by key.
    std::vector<int> widths;
    std::vector<qint64> least;
    int totalBits = 0;
    for (const std::vector<qint64> &key : resolved) {
        const auto [lo, hi] = std::minmax_element(key.begin(), key.end());
        const quint64 spread = key.empty() ? 0 : quint64(*hi) - quint64(*lo);
        const int bits = spread == 0 ? 0 : 64 - std::countl_zero(spread);
        widths.push_back(bits);
        least.push_back(key.empty() ? 0 : *lo);
        totalBits += bits;
    }
    if (totalBits <= 64) {
        std::vector<quint64> packed(static_cast<size_t>(m_rows), 0);
        for (size_t k = 0; k < resolved.size(); ++k) {
            const int bits = widths[k];
            if (bits == 0)
                continue;
            const std::vector<qint64> &key = resolved[k];
            const quint64 base = quint64(least[k]);
            for (size_t r = 0; r < packed.size(); ++r)
                packed[r] = (bits == 64 ? 0 : packed[r] << bits) | (quint64(key[r]) - base);
        }
        radixSortRows(m_order, packed, totalBits);
        return;
    }
    std::stable_sort(m_order.begin(), m_order.end(), [&](int a, int b) {
        for (const std::vector<qint64> &key : resolved)
            if (key[size_t(a)] != key[size_t(b)])
                return key[size_t(a)] < key[size_t(b)];
        return false;
    });
}

// The rows in sort order that pass the filter (when it is on), and where each row shows.
void Dataset::fillVisible()
{
    if (!m_filtered || !m_filter) {
        m_visible = m_order;
    } else {
        if (!m_filterBound) {
            m_filter->bind(DatasetFilterContext(*this));
            m_filterBound = true;
        }
        if (m_recentFiltersRows != m_rows) {
            m_recentFilters.clear();
            m_recentFiltersRows = m_rows;
        }
        auto same = std::find_if(m_recentFilters.begin(), m_recentFilters.end(),
                                 [this](const FilterResult &f) { return f.text == m_filterText; });
        if (same != m_recentFilters.end()) {
            m_visible = same->rows;
            std::rotate(same, same + 1, m_recentFilters.end()); // the newest again
        } else {
            // The newest result this filter narrows, else all rows.
            const std::vector<int> *candidates = &m_order;
            for (auto f = m_recentFilters.rbegin(); f != m_recentFilters.rend(); ++f) {
                if (m_filter->narrows(*f->filter)) {
                    candidates = &f->rows;
                    break;
                }
            }
            const DatasetFilterContext ctx(*this);
            const FilterExpression::Program program = m_filter->compile(ctx);
            m_visible.clear();
            m_visible.reserve(candidates->size());
            for (int r : *candidates)
                if (program.matches(r))
                    m_visible.push_back(r);
            rememberFilterResult();
        }
    }
    m_visibleIndex.assign(size_t(m_rows), -1);
    for (size_t v = 0; v < m_visible.size(); ++v)
        m_visibleIndex[size_t(m_visible[v])] = int(v);
}

// Keeps the rows of the filter just applied, within bounds: a few results, and rows adding up
// to a few times the whole set.
void Dataset::rememberFilterResult()
{
    const size_t maxResults = 16;
    const size_t maxRows = 4 * size_t(m_rows) + 1024;
    size_t kept = m_visible.size();
    for (const FilterResult &f : m_recentFilters)
        kept += f.rows.size();
    size_t drop = 0;
    while (drop < m_recentFilters.size() && (m_recentFilters.size() - drop >= maxResults || kept > maxRows))
        kept -= m_recentFilters[drop++].rows.size();
    m_recentFilters.erase(m_recentFilters.begin(), m_recentFilters.begin() + qsizetype(drop));
    if (kept <= maxRows)
        m_recentFilters.push_back({m_filterText, m_filter, m_visible});
}

// One pass: the visible rows are rebuilt once and the views reset once; the kept row is found
// through the row-to-visible index.
void Dataset::rebuildVisible(int keepPhysicalRow)
{
    beginResetModel();
    fillVisible();
    endResetModel();
    int row = m_visible.empty() ? -1 : 0;
    if (keepPhysicalRow >= 0 && keepPhysicalRow < int(m_visibleIndex.size()) && m_visibleIndex[size_t(keepPhysicalRow)] >= 0)
        row = m_visibleIndex[size_t(keepPhysicalRow)];
    m_current = -2; // force the signal: the rows under the views were reset
    setCurrentInternal(row);
    m_bof = true;
    m_eof = m_visible.empty();
}

bool Dataset::locate(const QString &fieldName, const QVariant &value)
{
    settled();
    const int col = fieldIndex(fieldName);
    if (col < 0)
        throw DbError(QStringLiteral("Поле \"%1\" не найдено").arg(fieldName), m_sql);
    const Column &c = m_columns[size_t(col)];
    for (int v = 0; v < visibleCount(); ++v) {
        const int r = m_visible[size_t(v)];
        if (c.nulls[size_t(r)]) {
            if (value.isNull())
                return setCurrentRow(v), true;
            continue;
        }
        if (value.isNull())
            continue;
        bool equal = false;
        switch (c.kind) {
        case Kind::Int:
        case Kind::Bool:
            equal = c.ints[size_t(r)] == value.toLongLong();
            break;
        case Kind::Double:
            equal = c.doubles[size_t(r)] == value.toDouble();
            break;
        case Kind::Date:
            equal = c.ints[size_t(r)] == value.toDate().toJulianDay();
            break;
        case Kind::Text:
            equal = textAt(c, size_t(r)) == value.toString();
            break;
        default:
            equal = cell(r, col) == value;
            break;
        }
        if (equal) {
            setCurrentRow(v);
            return true;
        }
    }
    return false;
}

// ---------------------------------------------------------------------------------------------
// Model

int Dataset::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : visibleCount();
}

int Dataset::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : fieldCount();
}

QVariant Dataset::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= visibleCount() || index.column() >= fieldCount())
        return QVariant();
    const int r = m_visible[size_t(index.row())];
    switch (role) {
    case Qt::DisplayRole:
        return displayCell(r, index.column());
    case Qt::EditRole:
        return cell(r, index.column());
    case Qt::TextAlignmentRole: {
        const Kind k = m_columns[size_t(index.column())].kind;
        if (k == Kind::Int || k == Kind::Double)
            return QVariant::fromValue(Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter));
        return QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter));
    }
    default:
        return QVariant();
    }
}

QVariant Dataset::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return QVariant();
    if (orientation == Qt::Horizontal)
        return fieldName(section);
    return section + 1;
}
