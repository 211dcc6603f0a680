#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

// Where a connection goes: a libpq service name (data-source mode) or a server and a
// database (server mode). A server may also be a Unix-socket directory.
struct ConnectionTarget
{
    enum class Mode { DataSource, Server };

    Mode mode = Mode::DataSource;
    QString dataSource;
    QString server;
    QString database;
    int port = 5432;

    static ConnectionTarget fromDataSource(const QString &name);
    static ConnectionTarget fromServer(const QString &server, const QString &database, int port = 5432);

    // Command-line rule: no argument -> data source "orvane_dev"; one -> that data source;
    // two or more -> server and database when both are non-empty, otherwise data-source mode
    // with an empty name. `arguments` excludes the program name.
    static ConnectionTarget fromArguments(const QStringList &arguments);

    bool isServer() const { return mode == Mode::Server; }
};

// One database connection. Errors are reported as DbError by the classes that run statements;
// open() reports through its result and lastError().
class Connection
{
public:
    Connection();
    ~Connection();
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    bool open(const ConnectionTarget &target, const QString &user, const QString &password);
    void close();
    bool isOpen() const;

    QString lastError() const { return m_lastError; }
    ConnectionTarget target() const { return m_target; }
    QString user() const { return m_user; }

    // The Qt connection; valid for the Connection's whole life.
    QSqlDatabase database() const;
    QString connectionName() const { return m_name; }

    // Transaction nesting: the outermost Transaction begins and ends the server transaction,
    // inner ones join it.
    int transactionDepth() const { return m_transactionDepth; }

private:
    friend class Transaction;

    QString m_name;
    QString m_lastError;
    ConnectionTarget m_target;
    QString m_user;
    int m_transactionDepth = 0;
};
