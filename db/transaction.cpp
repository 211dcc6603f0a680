#include "transaction.h"

#include "connection.h"
#include "dberror.h"

#include <QSqlError>
#include <QSqlQuery>

namespace {
void execOrThrow(Connection &c, const QString &sql)
{
    QSqlQuery q(c.database());
    if (!q.exec(sql))
        throw DbError(q.lastError().databaseText().isEmpty() ? q.lastError().text() : q.lastError().databaseText(), sql);
}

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
    if (m_level == 0) {
        QSqlDatabase db = m_connection.database();
        if (!db.transaction())
            throw DbError(db.lastError().text(), QStringLiteral("BEGIN"));
    } else {
        execOrThrow(m_connection, QStringLiteral("SAVEPOINT ") + savepointName(m_level));
    }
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
    --m_connection.m_transactionDepth;
    if (m_level == 0) {
        QSqlDatabase db = m_connection.database();
        if (!db.commit()) {
            const QString message = db.lastError().databaseText().isEmpty() ? db.lastError().text()
                                                                           : db.lastError().databaseText();
            db.rollback();
            throw DbError(message, QStringLiteral("COMMIT"));
        }
    } else {
        execOrThrow(m_connection, QStringLiteral("RELEASE SAVEPOINT ") + savepointName(m_level));
    }
}

void Transaction::rollback()
{
    if (!m_active)
        return;
    m_active = false;
    --m_connection.m_transactionDepth;
    if (m_level == 0) {
        m_connection.database().rollback();
    } else {
        execOrThrow(m_connection, QStringLiteral("ROLLBACK TO SAVEPOINT ") + savepointName(m_level));
    }
}
