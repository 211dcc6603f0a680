/*
 * Command runs its text with its parameters through runStatement on its connection and reads back
 * either a changed-row count or one value.
 */
#include "command.h"

#include "connection.h"
#include "dataset.h"
#include "dberror.h"
#include "statement.h"

#include <libpq-fe.h>

namespace {
Connection &need(Connection *c, const QString &sql)
{
    if (!c)
        throw DbError(QStringLiteral("Нет подключения к базе данных"), sql);
    return *c;
}
} // namespace

int Command::exec()
{
    PgResult r = runStatement(need(m_connection, m_text), m_text, m_params);
    const char *n = PQcmdTuples(r.get());
    // PQcmdTuples gives an empty string for statements that report no count; a SELECT then falls
    // back to its row count, anything else to -1.
    if (n && *n)
        return QByteArray(n).toInt();
    return PQresultStatus(r.get()) == PGRES_TUPLES_OK ? PQntuples(r.get()) : -1;
}

int Command::exec(const QString &sql)
{
    m_text = sql;
    m_params.clear();
    return exec();
}

QVariant Command::scalar()
{
    PgResult r = runStatement(need(m_connection, m_text), m_text, m_params);
    // A failed status, no rows or no columns all give a null QVariant.
    if (PQresultStatus(r.get()) != PGRES_TUPLES_OK || PQntuples(r.get()) == 0 || PQnfields(r.get()) == 0)
        return QVariant();
    return Dataset::resultValue(r.get(), 0, 0);
}

QVariant Command::scalar(const QString &sql)
{
    m_text = sql;
    m_params.clear();
    return scalar();
}
