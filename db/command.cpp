#include "command.h"

#include "connection.h"
#include "dberror.h"
#include "statement.h"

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
    QSqlQuery q = runStatement(need(m_connection, m_text), m_text, m_params, true);
    return q.numRowsAffected();
}

int Command::exec(const QString &sql)
{
    m_text = sql;
    m_params.clear();
    return exec();
}

QVariant Command::scalar()
{
    QSqlQuery q = runStatement(need(m_connection, m_text), m_text, m_params, true);
    if (q.isSelect() && q.next())
        return q.value(0);
    return QVariant();
}

QVariant Command::scalar(const QString &sql)
{
    m_text = sql;
    m_params.clear();
    return scalar();
}
