#pragma once

#include <QString>
#include <stdexcept>

// An error raised by the data layer: the server's message (or the client's own, for a
// malformed filter or sort text) and the statement that caused it.
class DbError : public std::runtime_error
{
public:
    explicit DbError(const QString &message, const QString &statement = QString());

    QString message() const { return m_message; }
    QString statement() const { return m_statement; }

private:
    QString m_message;
    QString m_statement;
};
