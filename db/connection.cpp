#include "connection.h"

#include <QAtomicInt>
#include <QSqlError>

namespace {
QAtomicInt connectionCounter;
}

ConnectionTarget ConnectionTarget::fromDataSource(const QString &name)
{
    ConnectionTarget t;
    t.mode = Mode::DataSource;
    t.dataSource = name;
    return t;
}

ConnectionTarget ConnectionTarget::fromServer(const QString &server, const QString &database, int port)
{
    ConnectionTarget t;
    t.mode = Mode::Server;
    t.server = server;
    t.database = database;
    t.port = port;
    return t;
}

ConnectionTarget ConnectionTarget::fromArguments(const QStringList &arguments)
{
    if (arguments.isEmpty())
        return fromDataSource(QStringLiteral("orvane_dev"));
    if (arguments.size() == 1)
        return fromDataSource(arguments.at(0));
    const QString server = arguments.at(0);
    const QString database = arguments.at(1);
    if (!server.isEmpty() && !database.isEmpty())
        return fromServer(server, database);
    return fromDataSource(QString());
}

Connection::Connection()
    : m_name(QStringLiteral("orvane_connection_%1").arg(connectionCounter.fetchAndAddRelaxed(1)))
{
    QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), m_name);
}

Connection::~Connection()
{
    {
        QSqlDatabase db = QSqlDatabase::database(m_name, false);
        if (db.isOpen())
            db.close();
    }
    QSqlDatabase::removeDatabase(m_name);
}

QSqlDatabase Connection::database() const
{
    return QSqlDatabase::database(m_name, false);
}

bool Connection::open(const ConnectionTarget &target, const QString &user, const QString &password)
{
    close();
    QSqlDatabase db = database();
    m_target = target;
    m_user = user;
    db.setUserName(user);
    db.setPassword(password);
    if (target.isServer()) {
        db.setHostName(target.server);
        db.setPort(target.port);
        db.setDatabaseName(target.database);
        db.setConnectOptions(QString());
    } else {
        // libpq finds host, port and database in the service file (PGSERVICEFILE honoured).
        db.setHostName(QString());
        db.setPort(-1);
        db.setDatabaseName(QString());
        // Without a name libpq's own defaults (PGSERVICE, PGHOST, ...) decide.
        QString service = target.dataSource;
        service.replace(QLatin1Char('\\'), QLatin1String("\\\\")).replace(QLatin1Char('\''), QLatin1String("\\'"));
        db.setConnectOptions(service.isEmpty() ? QString() : QStringLiteral("service='%1'").arg(service));
    }
    if (!db.open()) {
        m_lastError = db.lastError().text();
        return false;
    }
    m_lastError.clear();
    m_transactionDepth = 0;
    return true;
}

void Connection::close()
{
    QSqlDatabase db = database();
    if (db.isOpen())
        db.close();
    m_transactionDepth = 0;
}

bool Connection::isOpen() const
{
    return database().isOpen();
}
