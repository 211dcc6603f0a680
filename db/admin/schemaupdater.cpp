/*
 * Applies numbered schema scripts to a PostgreSQL database and records each one in
 * public.schema_version with its checksum. init first checks that the database holds no objects of
 * its own and then runs upgrade. upgrade creates and locks the record table, reads what is
 * recorded, runs each unrecorded file and inserts its record, and notes recorded files whose
 * checksum differs. It then sets per-database options, all before one commit. pending reads the
 * same records without a transaction or lock.
 */
#include "schemaupdater.h"

#include "adminerror.h"
#include "connection.h"
#include "dberror.h"
#include "sqlscript.h"
#include "transaction.h"

#include <QHash>
#include <QSqlQuery>
#include <QSqlError>

namespace {

const char *const createVersionTable =
    "CREATE TABLE IF NOT EXISTS public.schema_version ("
    " name text PRIMARY KEY,"
    " applied_at timestamp with time zone NOT NULL DEFAULT now(),"
    " applied_by text NOT NULL DEFAULT session_user,"
    " checksum text)";

// Doubles single quotes for an SQL string literal: O'Brien becomes 'O''Brien'.
QString quoteLiteral(const QString &text)
{
    QString quoted = text;
    quoted.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

// Recorded files and their checksums; empty when the table does not exist yet.
QHash<QString, QString> recordedFiles(Connection &connection)
{
    QHash<QString, QString> recorded;
    // to_regclass gives null for a missing table, so a database that was never upgraded reads as
    // having no records instead of failing.
    if (queryValue(connection, QStringLiteral("SELECT to_regclass('public.schema_version') IS NOT NULL")).toBool()) {
        QSqlQuery q(connection.database());
        q.setForwardOnly(true);
        // A null checksum becomes empty, which upgrade takes as nothing to compare.
        if (!q.exec(QStringLiteral("SELECT name, coalesce(checksum, '') FROM public.schema_version")))
            throw DbError(q.lastError().databaseText(), q.lastQuery());
        while (q.next())
            recorded.insert(q.value(0).toString(), q.value(1).toString());
    }
    return recorded;
}

} // namespace

bool SchemaUpdater::databaseIsEmpty()
{
    // Counts schemas other than public, information_schema and the pg_ ones, plus tables,
    // partitioned tables, views, materialized views and sequences in public; functions or types
    // alone leave the database empty.
    const QVariant ownObjects = queryValue(
        m_connection,
        QStringLiteral("SELECT (SELECT count(*) FROM pg_namespace"
                       "        WHERE nspname NOT IN ('public', 'information_schema') AND nspname NOT LIKE 'pg\\_%')"
                       "     + (SELECT count(*) FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace"
                       "        WHERE n.nspname = 'public' AND c.relkind IN ('r', 'p', 'v', 'm', 'S'))"));
    return ownObjects.toLongLong() == 0;
}

QStringList SchemaUpdater::pending(const QList<SchemaFile> &files)
{
    const QHash<QString, QString> recorded = recordedFiles(m_connection);
    QStringList names;
    for (const SchemaFile &f : files) {
        if (!recorded.contains(f.name))
            names.append(f.name);
    }
    return names;
}

SchemaUpdater::Result SchemaUpdater::init(const QList<SchemaFile> &files)
{
    // Refuses before any change, so init never writes to a database that already has content.
    if (!databaseIsEmpty())
        throw AdminError(QStringLiteral("База данных %1 не пуста; для существующей базы используйте upgrade")
                             .arg(m_connection.database().databaseName()));
    return upgrade(files);
}

SchemaUpdater::Result SchemaUpdater::upgrade(const QList<SchemaFile> &files)
{
    Result result;
    // Nothing is committed unless every step reaches tx.commit() at the end.
    Transaction tx(m_connection);
    // "already exists, skipping" notices of the idempotent files say nothing to an administrator.
    runScript(m_connection, QStringLiteral("SET LOCAL client_min_messages = warning"), QStringLiteral("SET"));
    // IF NOT EXISTS makes this a no-op on later runs; the table must exist before it can be
    // locked.
    runScript(m_connection, QString::fromLatin1(createVersionTable), QStringLiteral("schema_version"));
    // Two administrators upgrading at once: the second waits and then finds nothing to do.
    runScript(m_connection, QStringLiteral("LOCK TABLE public.schema_version IN EXCLUSIVE MODE"),
              QStringLiteral("schema_version"));
    // Records are read only once the lock is held, so a run that waited sees the records of the
    // run before it.
    const QHash<QString, QString> recorded = recordedFiles(m_connection);

    for (const SchemaFile &f : files) {
        const auto it = recorded.constFind(f.name);
        if (it != recorded.constEnd()) {
            // A changed file is reported but never run again; a record with no checksum is never
            // reported.
            if (!it.value().isEmpty() && it.value() != f.checksum)
                result.changed.append(f.name);
            continue;
        }
        try {
            runScript(m_connection, f.text, f.name);
        } catch (const DbError &e) {
            // The file name is put in front of the server's message.
            throw DbError(QStringLiteral("%1: %2").arg(f.name, e.message()), f.name);
        }
        // Inserted in the same transaction as the file's own statements, so the record and the
        // changes commit together.
        runScript(m_connection,
                  QStringLiteral("INSERT INTO public.schema_version (name, checksum) VALUES (%1, %2)")
                      .arg(quoteLiteral(f.name), quoteLiteral(f.checksum)),
                  f.name);
        result.applied.append(f.name);
    }

    runScript(m_connection,
              QStringLiteral("DO $$ BEGIN EXECUTE format('ALTER DATABASE %I SET datestyle = %L', "
                             "current_database(), 'ISO, DMY'); "
                             // The client's statements are short and many: compiling them costs
                             // more than it saves (over half a second on the goods list).
                             "EXECUTE format('ALTER DATABASE %I SET jit = off', current_database()); END $$"),
              QStringLiteral("ALTER DATABASE"));
    tx.commit();
    return result;
}
