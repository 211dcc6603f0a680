/*
 * Gives each TestDatabase its own database on the private server and drops it again at the end.
 * Names are made unique from the process id and a per-process counter. Creating and dropping go
 * through a short-lived superuser connection to the maintenance database, while each object opens
 * its own connection only on first use. The server's socket folder comes from the ctest state
 * folder and the port from an environment variable.
 */
#include "testdb.h"

#include "command.h"
#include "dberror.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QFile>
#include <QtGlobal>

namespace {

// fetchAndAddRelaxed returns the old value, so databases in one process are numbered 0, 1, 2, …;
// process 4711 would get orvane_t_4711_0 first.
QAtomicInt databaseCounter;

QString readSocketDir()
{
    const QString state = qEnvironmentVariable("ORVANE_TEST_STATE");
    if (state.isEmpty())
        qFatal("ORVANE_TEST_STATE is not set: run database tests through ctest");
    QFile f(state + QStringLiteral("/pgdir"));
    if (!f.open(QIODevice::ReadOnly))
        qFatal("The private test server is not running (no %s/pgdir)", qPrintable(state));
    // The file holds the socket folder; trimming removes the line break and any other surrounding
    // whitespace.
    return QString::fromLocal8Bit(f.readAll()).trimmed();
}

// Runs one statement on the maintenance database "postgres".
void adminExec(const QString &sql)
{
    // A new connection for every call, to "postgres" rather than to the test database, because a
    // database cannot be dropped from a session connected to it.
    Connection admin;
    if (!admin.open(ConnectionTarget::fromServer(TestDatabase::socketDir(), QStringLiteral("postgres"),
                                                 TestDatabase::port()),
                    TestDatabase::superUser(), QString()))
        qFatal("Cannot connect to the private test server: %s", qPrintable(admin.lastError()));
    Command(&admin).exec(sql);
}

} // namespace

QString TestDatabase::socketDir()
{
    // A function-local static, so the state file is read once, on the first call, and the path is
    // reused afterwards.
    static const QString dir = readSocketDir();
    return dir;
}

int TestDatabase::port()
{
    const int p = qEnvironmentVariableIntValue("ORVANE_TEST_PGPORT");
    // An unset, zero or non-numeric variable reads as 0 and falls back to 55432.
    return p > 0 ? p : 55432;
}

TestDatabase::TestDatabase(Kind kind)
    : m_name(QStringLiteral("orvane_t_%1_%2").arg(QCoreApplication::applicationPid()).arg(databaseCounter.fetchAndAddRelaxed(1)))
{
    try {
        if (kind == FromTemplate)
            adminExec(QStringLiteral("CREATE DATABASE %1 TEMPLATE orvane_template").arg(m_name));
        else
            adminExec(QStringLiteral("CREATE DATABASE %1 TEMPLATE template0 ENCODING 'UTF8'").arg(m_name));
        // Settings made with ALTER DATABASE do not travel with a template copy.
        adminExec(QStringLiteral("ALTER DATABASE %1 SET datestyle = 'ISO, DMY'").arg(m_name));
        adminExec(QStringLiteral("ALTER DATABASE %1 SET jit = off").arg(m_name));
    } catch (const DbError &e) {
        qFatal("Cannot create test database %s: %s", qPrintable(m_name), qPrintable(e.message()));
    }
}

TestDatabase::~TestDatabase()
{
    // This object's own session is closed before the DROP; WITH (FORCE) then ends any other
    // sessions still on the database, such as the program's.
    m_connection.reset();
    try {
        adminExec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(m_name));
    } catch (const DbError &e) {
        qWarning("Cannot drop test database %s: %s", qPrintable(m_name), qPrintable(e.message()));
    }
}

ConnectionTarget TestDatabase::target() const
{
    return ConnectionTarget::fromServer(socketDir(), m_name, port());
}

Connection &TestDatabase::connection()
{
    // Opened lazily; a failed open ends the test run rather than returning a broken connection.
    if (!m_connection) {
        m_connection = std::make_unique<Connection>();
        if (!m_connection->open(target(), superUser(), QString()))
            qFatal("Cannot connect to test database %s: %s", qPrintable(m_name),
                   qPrintable(m_connection->lastError()));
    }
    return *m_connection;
}

void TestDatabase::exec(const QString &sql)
{
    Command(&connection()).exec(sql);
}

QVariant TestDatabase::scalar(const QString &sql)
{
    return Command(&connection()).scalar(sql);
}

QString TestDatabase::errorOf(const QString &sql)
{
    // Only DbError is caught and turned into its message; a statement that runs returns an empty
    // string.
    try {
        exec(sql);
    } catch (const DbError &e) {
        return e.message();
    }
    return QString();
}
