#pragma once

#include <QString>
#include <stdexcept>

// An error raised by the data layer: the server's message (or the client's own, for a
// malformed filter or sort text) and the statement that caused it.
//
// A server refusal also carries its SQLSTATE, its primary message, its detail and the names
// the server reports with it (table, column, constraint). message() is what the error box
// shows: for the common classes the server checks itself (text too long, duplicate, still
// referred to, referring to a missing row, not null, check) one Russian sentence built from
// those names, and nothing of the server's own wording; for anything else — our routines'
// refusals, which speak Russian already, among them — the primary message and detail as the
// server sent them. CONTEXT lines and codes are never part of it.
class DbError : public std::runtime_error
{
public:
    explicit DbError(const QString &message, const QString &statement = QString());

    // The fields of a server's error report that the messages are built from.
    struct ServerReport
    {
        QString sqlState;
        QString primary;
        QString detail;
        QString schema;
        QString table;
        QString column;
        QString dataType;
        QString constraint;
    };

    // A refusal from the server.
    static DbError fromServer(const ServerReport &report, const QString &statement);
    // The connection was lost and the action did not happen; it may be repeated.
    static DbError connectionLost(const QString &statement = QString());

    QString message() const { return m_message; }
    QString statement() const { return m_statement; }

    // Five-character SQLSTATE; empty for the client's own errors.
    QString sqlState() const { return m_report.sqlState; }
    QString primaryMessage() const { return m_report.primary; }
    QString detail() const { return m_report.detail; }
    // The table, column and constraint the server named (empty when it named none).
    QString tableName() const { return m_report.table; }
    QString columnName() const { return m_report.column; }
    QString constraintName() const { return m_report.constraint; }
    // Plain Russian for the common classes; the primary message otherwise.
    QString userMessage() const { return m_userMessage; }

    bool isConnectionLost() const { return m_report.sqlState.startsWith(QLatin1String("08")); }
    // Unique, foreign-key, not-null, check and too-long refusals.
    bool isConstraintViolation() const;

private:
    QString m_message;
    QString m_statement;
    ServerReport m_report;
    QString m_userMessage;
};
