#pragma once

#include <QString>
#include <vector>

// One key of a client-side sort text such as "d_date DESC, s_person_caption ASC".
struct SortKey
{
    QString field;
    bool descending = false;
};

// Parses a sort text: comma-separated field names, each optionally followed by ASC or DESC
// (any letter case). An empty text gives no keys. Throws DbError when malformed.
std::vector<SortKey> parseSortText(const QString &text);
