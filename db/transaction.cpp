#include "transaction.h"

#include "connection.h"
#include "dberror.h"

#include <libpq-fe.h>

namespace {
QString savepointName(int level)
{
    return QStringLiteral("orvane_sp_%1").arg(level);
}
} // namespace

Transaction::Transaction(Connection &connection)
    : m_connection(connection)
    , m_level(connection.m_transactionDepth)
{
    if (!m_connection.isOpen())
        throw DbError(QStringLiteral("Нет подключения к базе данных"));
    m_connection.execute(m_level == 0 ? QStringLiteral("BEGIN") : QStringLiteral("SAVEPOINT ") + savepointName(m_level));
    m_generation = m_connection.generation();
    ++m_connection.m_transactionDepth;
}

Transaction::~Transaction()
{
    if (m_active) {
        try {
            rollback();
        } catch (...) {
            // The rollback's own failure leaves the connection's transaction to the server,
            // which discards it when the connection ends; nothing can be reported from here.
        }
    }
}

void Transaction::commit()
{
    if (!m_active)
        return;
    m_active = false;
    // The statement goes while the transaction still counts, so that a connection found lost
    // is reported as a lost action rather than opened again for a lone COMMIT.
    struct Leave
    {
        int &depth;
        ~Leave() { --depth; }
    } leave{m_connection.m_transactionDepth};
    // The connection was lost and opened again meanwhile: the server discarded the work.
    if (m_generation != m_connection.generation())
        throw DbError::connectionLost(QStringLiteral("COMMIT"));
    if (m_level == 0) {
        PgResult r = m_connection.execute(QStringLiteral("COMMIT"));
        // A transaction that a refusal aborted ends in a rollback, not a commit.
        if (qstrcmp(PQcmdStatus(r.get()), "ROLLBACK") == 0)
            throw DbError(QStringLiteral("Действие не выполнено: транзакция была прервана ошибкой."), QStringLiteral("COMMIT"));
    } else {
        m_connection.execute(QStringLiteral("RELEASE SAVEPOINT ") + savepointName(m_level));
    }
}

void Transaction::rollback()
{
    if (!m_active)
        return;
    m_active = false;
    struct Leave
    {
        int &depth;
        ~Leave() { --depth; }
    } leave{m_connection.m_transactionDepth};
    if (m_generation != m_connection.generation() || !m_connection.isOpen())
        return;
    try {
        m_connection.execute(m_level == 0 ? QStringLiteral("ROLLBACK")
                                          : QStringLiteral("ROLLBACK TO SAVEPOINT ") + savepointName(m_level));
    } catch (const DbError &e) {
        // A lost connection took the transaction with it: there is nothing left to undo.
        if (!e.isConnectionLost())
            throw;
    }
}
