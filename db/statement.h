#pragma once

#include <QHash>
#include <QSqlQuery>
#include <QString>
#include <QVariant>

class Connection;

// Runs one statement text on a connection. ":name" parameters are bound from `params`
// (a name may occur several times); a text without parameters is sent as it stands, so a
// script of several statements runs in one call. Throws DbError on failure.
QSqlQuery runStatement(Connection &connection, const QString &sql, const QHash<QString, QVariant> &params,
                       bool forwardOnly);

// Names of the ":name" parameters in a statement text, in order of appearance (repeats kept).
// Quoted texts, quoted identifiers, comments, dollar-quoted bodies and "::" casts are skipped.
QStringList statementParameters(const QString &sql, QString *positionalSql = nullptr);
