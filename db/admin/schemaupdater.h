#pragma once

#include "schemafiles.h"

#include <QStringList>

class Connection;

// Brings a database up to the schema files: applies, in file-name order, every file that
// public.schema_version does not record, all in one transaction, and records each one.
class SchemaUpdater
{
public:
    struct Result
    {
        QStringList applied;   // files applied now
        QStringList changed;   // files applied earlier whose text has changed since
    };

    explicit SchemaUpdater(Connection &connection) : m_connection(connection) {}

    // True when the database holds nothing of its own: no schema but public, no table in it.
    bool databaseIsEmpty();

    // Files not yet recorded as applied (an empty database has all of them pending).
    QStringList pending(const QList<SchemaFile> &files);

    // Creates everything in an empty database; refuses (AdminError) any other database.
    Result init(const QList<SchemaFile> &files);

    // Applies what is missing; a second run changes nothing. Day-first date input is set on
    // the database every time, since a copy of a database does not carry that setting.
    Result upgrade(const QList<SchemaFile> &files);

private:
    Connection &m_connection;
};
