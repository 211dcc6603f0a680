#pragma once

#include "columnbuffer.h"

#include <QAbstractTableModel>
#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>
#include <vector>

class Connection;
class FilterExpression;
class QStringDecoder;
typedef struct pg_result PGresult;

// A static client-side cursor over the result of one statement, and the model a grid shows.
//
// Statement text with ":name" parameters (always bound, never spliced); rows are fetched once
// into compact column storage. A client-side filter (with an on/off switch) and a client-side
// sort decide which rows are visible and in what order; record numbers, navigation and the
// model's rows all refer to the visible rows. Errors are thrown as DbError.
//
// Loading: a query is read in chunks, inside the statement's own transaction (or the caller's):
// without parameters as a binary COPY whose rows are parsed as they stream in (the server goes
// on producing while the client parses), otherwise through a server cursor (the first chunk as
// text, the rest in the binary form when every column's type reads from it). The sort's text
// keys are folded chunk by chunk. After the first chunk the rows are shown in the order they
// arrive (appended to the model chunk by chunk; not under an active filter) and the event loop
// runs between chunks, so a grid paints and scrolls with the wheel while the rest arrives;
// open() still returns only when every row is in, and the client-side sort and filter then
// apply to the whole set (the sort is skipped when the statement's ORDER BY already gave it).
// While it loads: keys, clicks and window closing are held back and delivered, in order, when
// the load ends; other statements on the same connection are refused with a plain DbError; a
// filter or sort set meanwhile (from a timer, say) takes effect when all rows are in, with a
// wait cursor until then; close() is carried out when the load ends.
class Dataset : public QAbstractTableModel
{
    Q_OBJECT

public:
    // Read access to one field of the current record.
    class Field
    {
    public:
        bool isNull() const;
        // Whole numbers: a fraction is rounded to the nearest; not-a-number, the infinities and
        // what does not fit the result are refused with DbError (a null reads as 0, a text
        // that is no number as 0). asBoolean() of a number is asInt64() != 0.
        int asInteger() const;
        qint64 asInt64() const;
        double asFloat() const;
        QString asString() const; // dates as dd.MM.yyyy, numbers with a decimal comma
        bool asBoolean() const;
        QDate asDate() const;
        QVariant value() const;

    private:
        friend class Dataset;
        Field(const Dataset *ds, int column, int row) : m_ds(ds), m_column(column), m_row(row) {}
        const Dataset *m_ds;
        int m_column;
        int m_row; // physical row, -1 when there is no current record
    };

    explicit Dataset(Connection *connection = nullptr, QObject *parent = nullptr);
    ~Dataset() override;

    void setConnection(Connection *connection);
    Connection *connection() const { return m_connection; }

    // Statement text. Changing it closes the dataset.
    void setSql(const QString &sql);
    QString sql() const { return m_sql; }
    void setParam(const QString &name, const QVariant &value);
    QVariant param(const QString &name) const;

    void open();
    void close();
    // Close and open again, keeping the filter, the sort and (when not empty) the record number.
    void refresh();
    bool isOpen() const { return m_open; }

    // Visible rows.
    bool isEmpty() const { return settled().visibleCount() == 0; }
    int recordCount() const { return settled().visibleCount(); }
    // 1-based number of the current record; 0 when empty or closed.
    int recNo() const;
    // Sets the current record; does nothing on an empty dataset; out-of-range values are clamped.
    void setRecNo(int recNo);
    void first();
    void last();
    void next();
    void prior();
    bool eof() const { return settled().m_eof; }
    bool bof() const { return settled().m_bof; }

    // Fields of the current record.
    int fieldCount() const { return int(m_columns.size()); }
    QString fieldName(int column) const;
    int fieldIndex(const QString &name) const; // -1 when there is no such field
    Field field(const QString &name) const;     // throws DbError for an unknown field
    Field field(int column) const;
    // A field of any visible row (0-based), for grids and reports.
    QVariant value(int visibleRow, int column) const;
    QVariant value(int visibleRow, const QString &name) const;

    // Client-side filter. setFilter() parses at once and throws DbError when the text is
    // malformed or names an unknown field (the previous filter then stays).
    // Switching the filter off puts the rebuild of the rows off until they are next asked for
    // (or the event loop next runs), so that "off, new filter, on" rebuilds them once.
    void setFilter(const QString &expression);
    QString filter() const { return m_filterText; }
    void setFiltered(bool on);
    bool filtered() const { return m_filtered; }

    // Client-side sort, e.g. "d_date DESC, s_person_caption ASC"; empty = statement order.
    void setSort(const QString &sortText);
    QString sort() const { return m_sortText; }

    // Moves to the first visible row whose field equals value; false (and no move) if none.
    bool locate(const QString &fieldName, const QVariant &value);

    // Physical index of a visible row, for callers keeping their own per-row data.
    int physicalRow(int visibleRow) const;

    // True while open() is still reading rows (only seen from code the event loop runs then).
    bool isLoading() const { return m_loading; }
    // Rows in the first chunk read from the server; 0 = read the whole result at once.
    void setFirstChunk(int rows) { m_firstChunk = rows; }

    // One value of a libpq result in the form Field::value() gives.
    static QVariant resultValue(const PGresult *result, int row, int column);

    // QAbstractTableModel
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // Text of a value as the client shows it (decimal comma, dd.MM.yyyy dates).
    static QString displayText(const QVariant &value);

Q_SIGNALS:
    // The current record moved; row is the visible row (0-based) or -1.
    void currentRowChanged(int row);
    void opened();
    void closed();
    // The first chunk of rows is shown (open() goes on reading the rest).
    void firstChunkShown();

public:
    // Current visible row, 0-based, -1 when none.
    int currentRow() const { return settled().m_current; }
    void setCurrentRow(int row);

private:
    enum class Kind : quint8 { Int, Double, Text, Date, DateTime, Bool, Other };
    struct TextDistinct;

    struct Column
    {
        QString name;
        Kind kind = Kind::Other;
        unsigned type = 0; // server type
        // Values are kept in ColumnBuffers: appending a chunk never copies the rows already in.
        // Int, Bool, Date (julian day), DateTime (julian day * 86 400 000 + ms of the day: the
        // wall-clock date and time as the server sent them)
        ColumnBuffer<qint64> ints;
        ColumnBuffer<double> doubles;   // Double
        // Text: every value's UTF-16 in one buffer; value r is [textEnd[r-1], textEnd[r]).
        ColumnBuffer<char16_t> textData;
        ColumnBuffer<qint64> textEnd;
        std::vector<QVariant> others;  // Other
        std::vector<bool> nulls;
        // Folded text of every value, for filtering and sorting, made on first use.
        mutable ColumnBuffer<char16_t> foldedData; // laid out as textData
        mutable ColumnBuffer<qint64> foldedEnd; // as many as the rows folded so far
        // The same as separate strings, only for comparisons the compiled filter leaves to calls.
        mutable std::vector<QString> foldedStrings;
        mutable bool foldedStringsReady = false;
        // Order of each row's folded text among all of them (equal texts, equal ranks), so that
        // sorting compares integers; made on first use.
        mutable std::vector<int> ranks;
        mutable bool ranksReady = false;
        // Each distinct folded text once, with its collation key when texts need them, for the
        // rows seen so far: grown chunk by chunk while a sort key's rows arrive.
        mutable std::shared_ptr<TextDistinct> distinct;
    };

    friend class Field;
    friend class DatasetFilterContext;

    static QStringView textAt(const Column &c, size_t row)
    {
        const qint64 begin = row == 0 ? 0 : c.textEnd[row - 1];
        return QStringView(c.textData.data() + begin, qsizetype(c.textEnd[row] - begin));
    }

    int visibleCount() const { return int(m_visible.size()); }
    QVariant cell(int physicalRow, int column) const;
    bool cellIsNull(int physicalRow, int column) const;
    const Column &foldedColumn(int column) const;
    const std::vector<QString> &foldedTexts(int column) const;
    static QStringView foldedAt(const Column &c, size_t row)
    {
        const qint64 begin = row == 0 ? 0 : c.foldedEnd[row - 1];
        return QStringView(c.foldedData.data() + begin, qsizetype(c.foldedEnd[row] - begin));
    }
    const std::vector<int> &textRanks(int column) const;
    TextDistinct &distinctTexts(int column) const;
    void rebuildOrder();
    void rebuildVisible(int keepPhysicalRow);
    void fillVisible();
    void rememberFilterResult();
    void bindFilter();
    void resetData();
    void setCurrentInternal(int row);
    void fetch();
    void setupColumns(const PGresult *result);
    void appendRows(const PGresult *result);
    void reserveRows(size_t rows);
    static void appendCell(Column &c, const char *p, int len, bool null, bool binary, QStringDecoder &decoder);
    void rowsAppended(int rows);
    void prepareSortKeys();
    bool copyRows(Connection &c, const QString &statement, const std::function<void(bool first)> &chunkIn);
    static bool binaryReadable(unsigned type);
    static QVariant textValue(unsigned type, const char *p, int len);
    void showArrivedRows();
    bool serverSorted() const;
    void applyPending();
    void markPending();
    int currentPhysicalRow() const;
    // Carries out a rebuild put off by switching the filter off.
    const Dataset &settled() const;
    QString displayCell(int physicalRow, int column) const;

    Connection *m_connection = nullptr;
    QString m_sql;
    QHash<QString, QVariant> m_params;
    bool m_open = false;
    int m_rows = 0;
    std::vector<Column> m_columns;
    QHash<QString, int> m_fieldIndex; // lower-case name -> column

    QString m_filterText;
    std::shared_ptr<FilterExpression> m_filter;
    bool m_filterBound = false;
    bool m_filtered = false;
    mutable bool m_unfilterPending = false;
    QString m_sortText;
    std::vector<int> m_order;   // physical rows in sort order
    std::vector<int> m_visible; // physical rows shown, in order
    // Recent results of the filter over m_order, newest last: a filter text met again takes its
    // rows back, and a filter that narrows one of them (typing on in a search box) tests only
    // that one's rows. Dropped when the order or the rows change.
    struct FilterResult
    {
        QString text;
        std::shared_ptr<const FilterExpression> filter;
        std::vector<int> rows;
    };
    std::vector<FilterResult> m_recentFilters;
    int m_recentFiltersRows = 0; // m_rows they were made for
    int m_current = -1;
    bool m_eof = true;
    bool m_bof = true;

    // Loading state.
    bool m_loading = false;
    bool m_showWhileLoading = false;
    bool m_pendingOrder = false;
    bool m_closeAfterLoad = false;
    int m_firstChunk = 200;
    // Visible row of each physical row (-1 when filtered out), for keeping the current row.
    std::vector<int> m_visibleIndex;
};
