#pragma once

#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

// What a filter expression reads from the rows it tests.
class FilterSource
{
public:
    enum class Type { Number, Text, Date };

    virtual ~FilterSource() = default;
    // Column index of a field name (letter case ignored), -1 when there is none.
    virtual int column(const QString &name) const = 0;
    virtual Type type(int column) const = 0;
    virtual bool isNull(int column, int row) const = 0;
    // Number columns: the value; Date columns: the Julian day.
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

    // Binds field names to the source's columns; throws DbError for an unknown field.
    void bind(const FilterSource &source);
    // Tests one row; bind() must have been called with the same source.
    bool matches(const FilterSource &source, int row) const;

    // The folding used for comparison: lower case, and "ё" compared as "е".
    static QString fold(const QString &text);

private:
    FilterExpression() = default;
    std::unique_ptr<Node> m_root;
    QStringList m_fields;
};
