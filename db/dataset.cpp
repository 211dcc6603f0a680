#include "dataset.h"

#include "connection.h"
#include "dberror.h"
#include "filterexpression.h"
#include "sorttext.h"
#include "sqltext.h"
#include "statement.h"

#include <QSqlField>
#include <QSqlRecord>
#include <QTimeZone>
#include <algorithm>
#include <cmath>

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
            return Type::Date;
        default:
            return Type::Text;
        }
    }
    bool isNull(int column, int row) const override { return m_ds.m_columns[size_t(column)].nulls[size_t(row)]; }
    double number(int column, int row) const override
    {
        const auto &c = m_ds.m_columns[size_t(column)];
        return c.kind == Dataset::Kind::Double ? c.doubles[size_t(row)] : double(c.ints[size_t(row)]);
    }
    const QString &foldedText(int column, int row) const override { return m_ds.foldedTexts(column)[size_t(row)]; }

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
    switch (c.kind) {
    case Kind::Int:
    case Kind::Bool:
    case Kind::Date:
    case Kind::DateTime:
        return c.ints[size_t(m_row)];
    case Kind::Double:
        return qRound64(c.doubles[size_t(m_row)]);
    case Kind::Text: {
        QString t = c.texts[size_t(m_row)].trimmed();
        t.replace(QLatin1Char(','), QLatin1Char('.'));
        bool ok = false;
        const qint64 v = t.toLongLong(&ok);
        return ok ? v : qRound64(t.toDouble());
    }
    case Kind::Other:
        return c.others[size_t(m_row)].toLongLong();
    }
    return 0;
}

int Dataset::Field::asInteger() const
{
    return int(asInt64());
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
        QString t = c.texts[size_t(m_row)].trimmed();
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
        return c.texts[size_t(m_row)];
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
        const QString t = c.texts[size_t(m_row)].trimmed().toLower();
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
    m_filterBound = false;
}

void Dataset::fetch()
{
    if (!m_connection)
        throw DbError(QStringLiteral("Нет подключения к базе данных"), m_sql);
    QSqlQuery query = runStatement(*m_connection, m_sql, m_params, true);

    std::vector<Column> columns;
    QHash<QString, int> index;
    const QSqlRecord rec = query.record();
    columns.resize(size_t(rec.count()));
    for (int i = 0; i < rec.count(); ++i) {
        Column &c = columns[size_t(i)];
        c.name = rec.fieldName(i);
        switch (rec.field(i).metaType().id()) {
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
            c.kind = Kind::Int;
            break;
        case QMetaType::Double:
        case QMetaType::Float:
            c.kind = Kind::Double;
            break;
        case QMetaType::QString:
            c.kind = Kind::Text;
            break;
        case QMetaType::QDate:
            c.kind = Kind::Date;
            break;
        case QMetaType::QDateTime:
            c.kind = Kind::DateTime;
            break;
        case QMetaType::Bool:
            c.kind = Kind::Bool;
            break;
        default:
            c.kind = Kind::Other;
            break;
        }
        // The first of several columns with one name is the one found by name.
        const QString key = c.name.toLower();
        if (!index.contains(key))
            index.insert(key, i);
    }

    int rows = 0;
    const int n = int(columns.size());
    while (query.next()) {
        for (int i = 0; i < n; ++i) {
            Column &c = columns[size_t(i)];
            const QVariant v = query.value(i);
            const bool null = v.isNull();
            c.nulls.push_back(null);
            switch (c.kind) {
            case Kind::Int:
                c.ints.push_back(null ? 0 : v.toLongLong());
                break;
            case Kind::Bool:
                c.ints.push_back(null ? 0 : (v.toBool() ? 1 : 0));
                break;
            case Kind::Date:
                c.ints.push_back(null ? 0 : v.toDate().toJulianDay());
                break;
            case Kind::DateTime:
                c.ints.push_back(null ? 0 : v.toDateTime().toMSecsSinceEpoch());
                break;
            case Kind::Double:
                c.doubles.push_back(null ? 0.0 : v.toDouble());
                break;
            case Kind::Text:
                c.texts.push_back(null ? QString() : v.toString());
                break;
            case Kind::Other:
                c.others.push_back(v);
                break;
            }
        }
        ++rows;
    }
    m_columns = std::move(columns);
    m_fieldIndex = std::move(index);
    m_rows = rows;
}

void Dataset::open()
{
    if (m_open)
        return;
    beginResetModel();
    try {
        resetData();
        fetch();
        m_open = true;
        bindFilter();
        rebuildOrder();
    } catch (...) {
        resetData();
        m_open = false;
        m_current = -1;
        m_eof = m_bof = true;
        endResetModel();
        throw;
    }
    fillVisible();
    endResetModel();
    m_current = -1;
    setCurrentInternal(m_visible.empty() ? -1 : 0);
    m_bof = true;
    m_eof = m_visible.empty();
    Q_EMIT opened();
}

void Dataset::close()
{
    if (!m_open)
        return;
    beginResetModel();
    resetData();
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
    return m_current < 0 ? 0 : m_current + 1;
}

void Dataset::setRecNo(int recNo)
{
    if (isEmpty())
        return;
    setCurrentInternal(std::clamp(recNo, 1, visibleCount()) - 1);
    m_eof = m_bof = false;
}

void Dataset::first()
{
    setCurrentInternal(isEmpty() ? -1 : 0);
    m_bof = true;
    m_eof = isEmpty();
}

void Dataset::last()
{
    setCurrentInternal(isEmpty() ? -1 : visibleCount() - 1);
    m_eof = true;
    m_bof = isEmpty();
}

void Dataset::next()
{
    if (m_current >= 0 && m_current < visibleCount() - 1) {
        setCurrentInternal(m_current + 1);
        m_bof = m_eof = false;
    } else {
        m_eof = true;
    }
}

void Dataset::prior()
{
    if (m_current > 0) {
        setCurrentInternal(m_current - 1);
        m_bof = m_eof = false;
    } else {
        m_bof = true;
    }
}

void Dataset::setCurrentRow(int row)
{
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
    if (column < 0 || column >= fieldCount())
        throw DbError(QStringLiteral("Поле номер %1 не найдено").arg(column), m_sql);
    return Field(this, column, m_current < 0 ? -1 : m_visible[size_t(m_current)]);
}

QVariant Dataset::value(int visibleRow, int column) const
{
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
        return QVariant(QDateTime::fromMSecsSinceEpoch(c.ints[r]));
    case Kind::Double:
        return QVariant(c.doubles[r]);
    case Kind::Text:
        return QVariant(c.texts[r]);
    case Kind::Other:
        return c.others[r];
    }
    return QVariant();
}

const std::vector<QString> &Dataset::foldedTexts(int column) const
{
    const Column &c = m_columns[size_t(column)];
    if (!c.foldedReady) {
        c.folded.clear();
        c.folded.reserve(size_t(m_rows));
        for (int r = 0; r < m_rows; ++r) {
            if (c.nulls[size_t(r)])
                c.folded.emplace_back();
            else if (c.kind == Kind::Text)
                c.folded.push_back(FilterExpression::fold(c.texts[size_t(r)]));
            else
                c.folded.push_back(FilterExpression::fold(displayText(cell(r, column))));
        }
        c.foldedReady = true;
    }
    return c.folded;
}

const std::vector<int> &Dataset::textRanks(int column) const
{
    const Column &c = m_columns[size_t(column)];
    if (!c.ranksReady) {
        const std::vector<QString> &texts = foldedTexts(column);
        // Distinct texts first, then their order: lists repeat their texts a lot.
        QHash<QString, int> distinct;
        distinct.reserve(qsizetype(texts.size()));
        std::vector<int> firstRow;
        c.ranks.assign(texts.size(), 0);
        for (size_t r = 0; r < texts.size(); ++r) {
            auto it = distinct.constFind(texts[r]);
            if (it == distinct.constEnd()) {
                it = distinct.insert(texts[r], int(firstRow.size()));
                firstRow.push_back(int(r));
            }
            c.ranks[r] = it.value();
        }
        std::vector<int> order(firstRow.size());
        for (size_t i = 0; i < order.size(); ++i)
            order[i] = int(i);
        std::sort(order.begin(), order.end(), [&](int a, int b) {
            return texts[size_t(firstRow[size_t(a)])] < texts[size_t(firstRow[size_t(b)])];
        });
        std::vector<int> rankOf(order.size());
        for (size_t i = 0; i < order.size(); ++i)
            rankOf[size_t(order[i])] = int(i);
        for (int &rank : c.ranks)
            rank = rankOf[size_t(rank)];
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

void Dataset::setFilter(const QString &expression)
{
    if (expression.trimmed().isEmpty()) {
        m_filter.reset();
        m_filterText = expression;
        if (m_open && m_filtered)
            rebuildVisible(m_current < 0 ? -1 : m_visible[size_t(m_current)]);
        return;
    }
    std::unique_ptr<FilterExpression> parsed = FilterExpression::parse(expression);
    if (m_open && m_filtered)
        parsed->bind(DatasetFilterContext(*this));
    m_filter = std::move(parsed);
    m_filterText = expression;
    m_filterBound = m_open && m_filtered;
    if (m_open && m_filtered)
        rebuildVisible(m_current < 0 ? -1 : m_visible[size_t(m_current)]);
}

void Dataset::setFiltered(bool on)
{
    if (on == m_filtered)
        return;
    if (on && m_open && m_filter)
        m_filter->bind(DatasetFilterContext(*this)); // throws for an unknown field; the switch stays off
    m_filtered = on;
    m_filterBound = on && m_open && m_filter;
    if (m_open)
        rebuildVisible(m_current < 0 ? -1 : m_visible[size_t(m_current)]);
}

void Dataset::setSort(const QString &sortText)
{
    const std::vector<SortKey> keys = parseSortText(sortText);
    if (m_open) {
        for (const SortKey &k : keys)
            if (fieldIndex(k.field) < 0)
                throw DbError(QStringLiteral("Поле \"%1\" не найдено").arg(k.field), m_sql);
    }
    m_sortText = sortText;
    if (m_open) {
        const int keep = m_current < 0 ? -1 : m_visible[size_t(m_current)];
        rebuildOrder();
        rebuildVisible(keep);
    }
}

void Dataset::rebuildOrder()
{
    m_order.resize(size_t(m_rows));
    for (int i = 0; i < m_rows; ++i)
        m_order[size_t(i)] = i;
    const std::vector<SortKey> keys = parseSortText(m_sortText);
    if (keys.empty())
        return;

    struct Key
    {
        const Column *column;
        const std::vector<int> *ranks;
        bool descending;
    };
    std::vector<Key> resolved;
    for (const SortKey &k : keys) {
        const int col = fieldIndex(k.field);
        if (col < 0)
            throw DbError(QStringLiteral("Поле \"%1\" не найдено").arg(k.field), m_sql);
        const Column &c = m_columns[size_t(col)];
        const bool textual = c.kind == Kind::Text || c.kind == Kind::Other;
        resolved.push_back({&c, textual ? &textRanks(col) : nullptr, k.descending});
    }
    auto compare = [&](int a, int b) -> bool {
        for (const Key &k : resolved) {
            const Column &c = *k.column;
            const bool na = c.nulls[size_t(a)], nb = c.nulls[size_t(b)];
            int cmp = 0;
            if (na || nb) {
                cmp = na == nb ? 0 : (na ? -1 : 1);
            } else if (k.ranks) {
                const int x = (*k.ranks)[size_t(a)], y = (*k.ranks)[size_t(b)];
                cmp = x < y ? -1 : (y < x ? 1 : 0);
            } else if (c.kind == Kind::Double) {
                const double x = c.doubles[size_t(a)], y = c.doubles[size_t(b)];
                cmp = x < y ? -1 : (y < x ? 1 : 0);
            } else {
                const qint64 x = c.ints[size_t(a)], y = c.ints[size_t(b)];
                cmp = x < y ? -1 : (y < x ? 1 : 0);
            }
            if (cmp != 0)
                return k.descending ? cmp > 0 : cmp < 0;
        }
        return false;
    };
    std::stable_sort(m_order.begin(), m_order.end(), compare);
}

// The rows in sort order that pass the filter (when it is on).
void Dataset::fillVisible()
{
    if (!m_filtered || !m_filter) {
        m_visible = m_order;
        return;
    }
    if (!m_filterBound) {
        m_filter->bind(DatasetFilterContext(*this));
        m_filterBound = true;
    }
    m_visible.clear();
    m_visible.reserve(m_order.size());
    const DatasetFilterContext ctx(*this);
    for (int r : m_order)
        if (m_filter->matches(ctx, r))
            m_visible.push_back(r);
}

void Dataset::rebuildVisible(int keepPhysicalRow)
{
    beginResetModel();
    fillVisible();
    endResetModel();
    int row = m_visible.empty() ? -1 : 0;
    if (keepPhysicalRow >= 0) {
        auto it = std::find(m_visible.begin(), m_visible.end(), keepPhysicalRow);
        if (it != m_visible.end())
            row = int(it - m_visible.begin());
    }
    m_current = -2; // force the signal: the rows under the views were reset
    setCurrentInternal(row);
    m_bof = true;
    m_eof = m_visible.empty();
}

bool Dataset::locate(const QString &fieldName, const QVariant &value)
{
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
            equal = c.texts[size_t(r)] == value.toString();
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
        return displayText(cell(r, index.column()));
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
