#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <memory>
#include <vector>

// What a filter expression reads from the rows it tests.
class FilterSource
{
public:
    enum class Type { Number, Text, Date };

    // Direct access to a column's storage, for the compiled evaluator; a source that gives
    // none (nulls == nullptr) is read through the calls below.
    struct ColumnData
    {
        const std::vector<bool> *nulls = nullptr;
        const qint64 *ints = nullptr;     // number() = ints[row] / intScale, or
        const double *doubles = nullptr;  // number() = doubles[row]
        double intScale = 1;
        // Folded texts (made on request), all in one buffer: row r is
        // [foldedEnd[r - 1], foldedEnd[r]) (from 0 for the first row).
        const char16_t *foldedData = nullptr;
        const qint64 *foldedEnd = nullptr;
    };

    virtual ~FilterSource() = default;
    virtual ColumnData columnData(int column, bool folded) const
    {
        Q_UNUSED(column);
        Q_UNUSED(folded);
        return {};
    }
    // Column index of a field name (letter case ignored), -1 when there is none.
    virtual int column(const QString &name) const = 0;
    virtual Type type(int column) const = 0;
    virtual bool isNull(int column, int row) const = 0;
    // Number columns: the value; Date columns: the moment as the Julian day with the time of
    // day as its fraction (milliseconds / 86 400 000).
    virtual double number(int column, int row) const = 0;
    // Every column: the value as text, folded for comparison (see FilterExpression::fold).
    virtual const QString &foldedText(int column, int row) const = 0;
};

// A client-side filter expression: fields, literals ('text' with '' for a quote, numbers),
// = <> != < > <= >= like / not like (% or * any run, _ one character), is [not] null,
// and / or / not, parentheses. "and" binds tighter than "or". Text comparisons ignore letter
// case (Cyrillic too). Any comparison with a null field is false.
class FilterExpression
{
public:
    struct Node;

    ~FilterExpression();

    // Parses the text; throws DbError with a readable message when it is malformed.
    static std::unique_ptr<FilterExpression> parse(const QString &text);

    // Field names the expression refers to.
    QStringList fields() const;

    // True when every row this expression passes is sure to pass `wider` too, e.g.
    // "marka like '%ab%'" against "marka like '%a%'": the same expression but for like
    // patterns made longer at the end, or shorter under a "not". False when unsure.
    bool narrows(const FilterExpression &wider) const;

    // Binds field names to the source's columns; throws DbError for an unknown field.
    void bind(const FilterSource &source);
    // Tests one row; bind() must have been called with the same source.
    bool matches(const FilterSource &source, int row) const;

    // The expression flattened for one source: a list of steps over the source's columns read
    // directly (pre-folded texts, numbers), evaluated with one accumulator and jumps for
    // and/or. Valid while the source and its storage do not change.
    class Program
    {
    public:
        bool matches(int row) const;

        // One step of the evaluator (internal).
        struct Step
        {
            enum class Op : quint8 { JumpIfFalse, JumpIfTrue, Not, IsNull, Like, TextCompare, NumberCompare, Constant, Generic };
            Op op = Op::Constant;
            quint8 compare = 0; // comparisons: Eq, Ne, Lt, Gt, Le, Ge; like: 0 any pattern,
                                // 1 prefix, 2 part, 3 suffix, 4 whole text (in `text`)
            bool negate = false;
            int target = 0;
            const std::vector<bool> *nulls = nullptr;
            const char16_t *foldedData = nullptr;
            const qint64 *foldedEnd = nullptr;
            const qint64 *ints = nullptr;
            const double *doubles = nullptr;
            double scale = 1;
            double number = 0;
            QString text;
            const Node *node = nullptr;
        };
    private:
        friend class FilterExpression;
        std::vector<Step> m_steps;
        const FilterSource *m_source = nullptr;
    };
    // bind() must have been called with the same source.
    Program compile(const FilterSource &source) const;

    // The folding used for comparison: lower case, and "ё" compared as "е".
    static QString fold(const QString &text);

private:
    FilterExpression() = default;
    std::unique_ptr<Node> m_root;
    QStringList m_fields;
};
