#pragma once

#include "connection.h"

#include <QHash>
#include <QString>
#include <QVariant>

// Runs one statement text on a connection. ":name" parameters are bound from `params`
// (a name may occur several times). A text without parameters may hold several statements:
// they run one by one in one transaction, and the last one's result is returned. Throws
// DbError on failure.
PgResult runStatement(Connection &connection, const QString &sql, const QHash<QString, QVariant> &params);

// Names of the ":name" parameters in a statement text, in order of appearance (repeats kept).
// Quoted texts, quoted identifiers, comments, dollar-quoted bodies and "::" casts are skipped.
QStringList statementParameters(const QString &sql, QString *positionalSql = nullptr);

// The distinct parameter names (letter case ignored), in order of first appearance, and the
// text with each ":name" replaced by "$n", n being the name's place in that list.
QStringList numberedParameters(const QString &sql, QString *numberedSql);
