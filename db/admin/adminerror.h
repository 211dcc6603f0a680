#pragma once

#include <QString>
#include <stdexcept>

// A failure of an administrative command that is not the server's: a missing schema folder,
// a database that is not in the state the command needs. The message is for the administrator.
class AdminError : public std::runtime_error
{
public:
    explicit AdminError(const QString &message)
        : std::runtime_error(message.toStdString()), m_message(message)
    {
    }
    QString message() const { return m_message; }

private:
    QString m_message;
};
