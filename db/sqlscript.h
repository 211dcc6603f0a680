#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

class Connection;

// The statements of a script, split at the semicolons that end them. Semicolons inside quoted
// texts and identifiers, comments and dollar-quoted bodies do not split; pieces holding only
// blanks and comments are dropped.
QStringList splitStatements(const QString &script);

// Runs a script statement by statement (the Qt driver reports only the first statement's
// failure when it is given several at once). Throws DbError with the server's message for the
// first statement that fails, naming `what` and the statement's first line.
void runScript(Connection &connection, const QString &sql, const QString &what);

// First column of the first row of a query; null when there is no row. Throws DbError.
QVariant queryValue(Connection &connection, const QString &sql);
