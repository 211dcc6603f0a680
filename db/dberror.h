#pragma once

#include <QString>
#include <stdexcept>

// An error raised by the data layer: the server's message (or the client's own, for a
// malformed filter or sort text) and the statement that caused it.
//
// A server refusal also carries its SQLSTATE, its primary message and its detail. message()
// is what the error box shows: for the common classes (text too long, duplicate, still
// referred to, not null, lost connection) a Russian sentence first, then the server's primary
// message and detail; for anything else the primary message and detail as the server sent
// them. CONTEXT lines and codes are never part of it.
class DbError : public std::runtime_error
{
public:
    explicit DbError(const QString &message, const QString &statement = QString());

    // A refusal from the server. `limit` is the length of the column the value was too long
    // for, when known (-1 otherwise).
    static DbError fromServer(const QString &sqlState, const QString &primary, const QString &detail,
                              const QString &statement, const QString &table = QString(), int limit = -1);
    // The connection was lost and the action did not happen; it may be repeated.
    static DbError connectionLost(const QString &statement = QString());

    QString message() const { return m_message; }
    QString statement() const { return m_statement; }

    // Five-character SQLSTATE; empty for the client's own errors.
    QString sqlState() const { return m_sqlState; }
    QString primaryMessage() const { return m_primary; }
    QString detail() const { return m_detail; }
    // Plain Russian for the common classes; the primary message otherwise.
    QString userMessage() const { return m_userMessage; }

    bool isConnectionLost() const { return m_sqlState.startsWith(QLatin1String("08")); }
    // Unique, foreign-key, not-null, check and too-long refusals.
    bool isConstraintViolation() const;

private:
    QString m_message;
    QString m_statement;
    QString m_sqlState;
    QString m_primary;
    QString m_detail;
    QString m_userMessage;
};
