#pragma once

#include <QHash>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>

typedef struct pg_conn PGconn;
typedef struct pg_result PGresult;

// A server result, freed when it goes.
struct PgResultFree
{
    void operator()(PGresult *result) const;
};
using PgResult = std::unique_ptr<PGresult, PgResultFree>;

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

    // The libpq connection under the Qt one; null when closed.
    PGconn *handle() const;

    // Runs one statement through libpq in one round trip: ":name" parameters become protocol
    // parameters ($1, ...; a name used twice is one parameter), sent as an unnamed statement.
    // Returns the result (rows or a command status); throws DbError on a refusal.
    //
    // A connection found lost before the statement is sent is opened again with the same
    // target, user and password, and the statement then runs; when it was lost with the
    // statement sent, or inside a transaction, it is opened again and DbError::connectionLost()
    // is thrown: the action did not happen and may be repeated.
    PgResult execute(const QString &sql, const QHash<QString, QVariant> &params = {});

    // Counts reopenings after a lost connection; a Transaction begun on an older one is gone.
    int generation() const { return m_generation; }

    // While a dataset loads rows in chunks (and lets the event loop run between them), other
    // statements on this connection are refused with a plain message; the loader's own pass.
    bool isLoading() const { return m_loading > 0; }

private:
    friend class Transaction;
    friend class Dataset;

    PgResult run(const QString &sql, const QHash<QString, QVariant> &params, bool loaderPass);
    // The loader's own exchanges: `send` puts one request on the wire (retried once on a new
    // connection when nothing reached the server outside a transaction), and every result is
    // read as run() reads them; a COPY's rows are left to the caller (its result is returned).
    PgResult exchange(const QString &sql, const std::function<bool(PGconn *)> &send, bool copyOut = false);
    bool reopen();

    QString m_name;
    QString m_lastError;
    ConnectionTarget m_target;
    QString m_user;
    QString m_password;
    int m_transactionDepth = 0;
    int m_generation = 0;
    int m_loading = 0;
};
