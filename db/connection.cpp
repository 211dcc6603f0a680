/*
 * Keeps a named Qt SQL PostgreSQL connection and runs statements on its libpq handle directly. run
 * binds named parameters and hands a send function to exchange. exchange checks that the
 * connection is alive, retries once on a new connection when the old one died outside a
 * transaction, and reads every result, turning the first refusal into a DbError with the server's
 * diagnostic fields. The password from open is kept so reopen can reconnect, and close drops it.
 * m_transactionDepth decides whether a lost connection may be retried.
 */
#include "connection.h"

#include "dberror.h"
#include "sqltext.h"
#include "statement.h"

#include <QAtomicInt>
#include <QFile>
#include <cmath>
#include <climits>
#include <QSqlDriver>
#include <QSqlError>
#include <QTimeZone>
#include <libpq-fe.h>
#include <poll.h>
#include <time.h>
#include <vector>

void PgResultFree::operator()(PGresult *result) const
{
    PQclear(result);
}

namespace {
// Atomic so connections created on several threads still get distinct names.
QAtomicInt connectionCounter;

// With TZ unset the C library looks at /etc/localtime again for every local-time conversion;
// naming the zone once makes it read the zone file once.
void fixTimeZoneOnce()
{
    static const bool done = [] {
        // An existing TZ is left alone; otherwise the system zone id (when Qt knows it) or the
        // local zone file is named, and tzset makes the C library take it.
        if (qEnvironmentVariableIsEmpty("TZ")) {
            const QByteArray id = QTimeZone::systemTimeZoneId();
            qputenv("TZ", !id.isEmpty() && QTimeZone(id).isValid() ? id : QByteArray(":/etc/localtime"));
            tzset();
        }
        return true;
    }();
    Q_UNUSED(done);
}

// Parameter values in the server's text form; types left to the server where a quoted literal
// would be, as the statement's context decides them.
struct BoundValues
{
    std::vector<QByteArray> data;
    std::vector<Oid> types;
    std::vector<const char *> values;
    std::vector<int> lengths;
    std::vector<int> formats;
};

// Null as the Qt SQL module has it: a null QVariant, or a null text, date or byte array in one.
bool isNullValue(const QVariant &v)
{
    // isNull covers an empty variant; a null string, byte array, date, time or date-time held
    // inside one is checked by its type.
    if (v.isNull())
        return true;
    switch (v.metaType().id()) {
    case QMetaType::QString:
        return static_cast<const QString *>(v.constData())->isNull();
    case QMetaType::QByteArray:
        return static_cast<const QByteArray *>(v.constData())->isNull();
    case QMetaType::QDate:
        return static_cast<const QDate *>(v.constData())->isNull();
    case QMetaType::QTime:
        return static_cast<const QTime *>(v.constData())->isNull();
    case QMetaType::QDateTime:
        return static_cast<const QDateTime *>(v.constData())->isNull();
    default:
        return false;
    }
}

Oid typeOf(const QMetaType &type, const QVariant &value)
{
    // Type codes by Qt type; 0 leaves the type to the server, as for a quoted literal.
    switch (type.id()) {
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::UShort:
        return 23;
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong: {
        if (isNullValue(value))
            return 20;
        const qint64 v = value.toLongLong();
        // Wide integer types get the Int code when the value fits in int, else the wider code: 5
        // as qint64 goes as Int, 3000000000 as the wider type; a null one takes the wider code.
        return v >= INT_MIN && v <= INT_MAX ? 23 : 20;
    }
    case QMetaType::Double:
    case QMetaType::Float:
        return 1700;
    case QMetaType::Bool:
        return 16;
    case QMetaType::QByteArray:
        return 17;
    default:
        return 0;
    }
}

void bindValue(BoundValues &b, const QVariant &v)
{
    const QMetaType type = v.metaType();
    Oid oid = typeOf(type, v);
    QByteArray text;
    int format = 0;
    const bool null = isNullValue(v);
    if (!null) {
        switch (type.id()) {
        case QMetaType::Double:
        case QMetaType::Float: {
            const double d = v.toDouble();
            // NaN and the infinities are sent as the words NaN, Infinity and -Infinity with their
            // own type code; finite values go through decimalText.
            if (!std::isfinite(d)) {
                oid = 701;
                text = std::isnan(d) ? "NaN" : (d > 0 ? "Infinity" : "-Infinity");
            } else {
                text = decimalText(d).toLatin1();
            }
            break;
        }
        case QMetaType::Bool:
            text = v.toBool() ? "t" : "f";
            break;
        case QMetaType::QDate:
            text = v.toDate().toString(Qt::ISODate).toLatin1();
            break;
        case QMetaType::QTime:
            // Times keep milliseconds; date-times are sent as date and time with no zone or
            // offset.
            text = v.toTime().toString(QStringLiteral("HH:mm:ss.zzz")).toLatin1();
            break;
        case QMetaType::QDateTime: {
            const QDateTime dt = v.toDateTime();
            text = (dt.date().toString(Qt::ISODate) + QLatin1Char(' ') + dt.time().toString(QStringLiteral("HH:mm:ss.zzz")))
                       .toLatin1();
            break;
        }
        case QMetaType::QByteArray:
            text = v.toByteArray();
            // Only byte arrays go in binary format, as their raw bytes.
            format = 1;
            break;
        default:
            text = v.toString().toUtf8();
            text.replace('\0', QByteArray()); // the server takes no NUL in a text
            break;
        }
    }
    b.types.push_back(oid);
    b.data.push_back(text);
    b.lengths.push_back(int(text.size()));
    b.formats.push_back(format);
    // Non-null values get a non-null placeholder here, so an empty text stays an empty string
    // rather than NULL.
    b.values.push_back(null ? nullptr : "");
}

QString field(const PGresult *r, int code)
{
    return QString::fromUtf8(PQresultErrorField(r, code)).trimmed();
}

// Is the connection still there? Reads what the server sent while it was idle (a termination
// notice arrives that way) without a round trip.
bool alive(PGconn *c)
{
    if (PQstatus(c) != CONNECTION_OK)
        return false;
    // A terminated server process sends its notice and then closes: two reads at most.
    for (int i = 0; i < 4 && PQstatus(c) == CONNECTION_OK; ++i) {
        pollfd p{PQsocket(c), POLLIN, 0};
        // Stops once nothing is waiting or reading fails; a closed socket shows up as a status
        // other than CONNECTION_OK after PQconsumeInput.
        if (poll(&p, 1, 0) <= 0 || !PQconsumeInput(c))
            break;
    }
    return PQstatus(c) == CONNECTION_OK;
}

} // namespace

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
    // No arguments give the default data source, one gives that data source, and two or more give
    // server and database, with the rest ignored.
    if (arguments.isEmpty())
        return fromDataSource(QStringLiteral("orvane_dev"));
    if (arguments.size() == 1)
        return fromDataSource(arguments.at(0));
    const QString server = arguments.at(0);
    const QString database = arguments.at(1);
    if (!server.isEmpty() && !database.isEmpty())
        return fromServer(server, database);
    // An empty server or database falls back to a data source with no name, where libpq's defaults
    // decide.
    return fromDataSource(QString());
}

// Each connection registers its own QSqlDatabase under a numbered name, so several can be open at
// once.
Connection::Connection()
    : m_name(QStringLiteral("orvane_connection_%1").arg(connectionCounter.fetchAndAddRelaxed(1)))
{
    QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), m_name);
}

Connection::~Connection()
{
    {
        // The scope ends the local QSqlDatabase copy before removeDatabase, which would otherwise
        // find the connection still in use.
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
    // Closing first resets the transaction depth and forgets the old password.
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
        // Backslashes and single quotes are escaped for the quoted service value in libpq's
        // connection string.
        service.replace(QLatin1Char('\\'), QLatin1String("\\\\")).replace(QLatin1Char('\''), QLatin1String("\\'"));
        db.setConnectOptions(service.isEmpty() ? QString() : QStringLiteral("service='%1'").arg(service));
    }
    fixTimeZoneOnce();
    // Stored even when opening fails, so reopen tries again with the same password.
    m_password = password;
    if (!db.open()) {
        m_lastError = db.lastError().text();
        return false;
    }
    m_lastError.clear();
    m_transactionDepth = 0;
    return true;
}

bool Connection::reopen()
{
    QSqlDatabase db = database();
    if (db.isOpen())
        db.close();
    ++m_generation;
    // The other settings stay on the QSqlDatabase from open; only the password has to be given
    // again.
    db.setPassword(m_password);
    if (!db.open()) {
        m_lastError = db.lastError().text();
        return false;
    }
    return true;
}

PGconn *Connection::handle() const
{
    QSqlDatabase db = database();
    if (!db.isOpen() || !db.driver())
        return nullptr;
    const QVariant h = db.driver()->handle();
    // The driver's handle is accepted under either pointer type name; anything else gives null
    // with a warning.
    if (!h.isValid() || (qstrcmp(h.typeName(), "PGconn*") != 0 && qstrcmp(h.typeName(), "pg_conn*") != 0)) {
        qWarning("Unexpected connection handle type %s", h.typeName());
        return nullptr;
    }
    return *static_cast<PGconn *const *>(h.constData());
}

PgResult Connection::execute(const QString &sql, const QHash<QString, QVariant> &params)
{
    return run(sql, params, false);
}

PgResult Connection::run(const QString &sql, const QHash<QString, QVariant> &params, bool loaderPass)
{
    // While a load runs, only calls with loaderPass get through.
    if (m_loading > 0 && !loaderPass)
        throw DbError(QStringLiteral("Список ещё загружается; повторите действие, когда загрузка закончится."), sql);
    if (!handle())
        throw DbError(QStringLiteral("Нет подключения к базе данных"), sql);

    QString numbered;
    // The i-th name returned supplies the i-th bound value, and their count is the parameter count
    // sent.
    const QStringList names = numberedParameters(sql, &numbered);
    BoundValues bound;
    for (const QString &name : names) {
        auto it = params.constFind(name);
        // An exact name is tried first, then a search that ignores case: a value set as "Id"
        // serves :id.
        if (it == params.constEnd()) {
            // Parameter names are matched without regard to case.
            for (it = params.constBegin(); it != params.constEnd(); ++it)
                if (it.key().compare(name, Qt::CaseInsensitive) == 0)
                    break;
            if (it == params.constEnd())
                throw DbError(QStringLiteral("Не задано значение параметра \"%1\"").arg(name), sql);
        }
        bindValue(bound, it.value());
    }
    // Real pointers are taken only after every value is stored, because data may reallocate while
    // it grows.
    for (size_t i = 0; i < bound.values.size(); ++i)
        if (bound.values[i])
            bound.values[i] = bound.data[i].constData();
    // Without parameters the text goes unchanged through PQsendQuery, which also allows several
    // statements in one text.
    const QByteArray text = (names.isEmpty() ? sql : numbered).toUtf8();

    auto send = [&](PGconn *c) {
        if (names.isEmpty())
            return PQsendQuery(c, text.constData()) == 1;
        return PQsendQueryParams(c, text.constData(), int(names.size()), bound.types.data(), bound.values.data(),
                                 bound.lengths.data(), bound.formats.data(), 0) == 1;
    };
    return exchange(sql, send);
}

PgResult Connection::exchange(const QString &sql, const std::function<bool(PGconn *)> &send, bool copyOut)
{
    // Reopens before reporting a lost connection, so the next statement can find a live one.
    auto lost = [&]() -> DbError {
        reopen();
        return DbError::connectionLost(sql);
    };

    PGconn *c = handle();
    if (!c)
        throw DbError(QStringLiteral("Нет подключения к базе данных"), sql);
    bool sent = false;
    // A second try comes only after the first found a broken connection outside a transaction and
    // reopen succeeded.
    for (int attempt = 0; attempt < 2 && !sent; ++attempt) {
        if (alive(c) && send(c)) {
            sent = true;
            break;
        }
        // Nothing of the statement reached the server. Outside a transaction it runs on a new
        // connection; inside one, the transaction is gone with the old connection.
        if (PQstatus(c) != CONNECTION_BAD || attempt > 0)
            break;
        const bool inTransaction = m_transactionDepth > 0;
        // The depth is read before reopen; a failed reopen or an open transaction throws without a
        // second try.
        if (!reopen() || inTransaction)
            throw DbError::connectionLost(sql);
        c = handle();
    }
    if (!sent) {
        // A send refused on a live connection reports libpq's message; a broken one is reported as
        // lost, after a reopen.
        if (PQstatus(c) == CONNECTION_BAD)
            throw lost();
        throw DbError(QString::fromUtf8(PQerrorMessage(c)).trimmed(), sql);
    }

    // Every result of the text is read; the first refusal, or else the last result, is kept.
    PgResult kept;
    bool refused = false;
    // All results are drained, so the connection is ready for the next statement even after an
    // error.
    while (PGresult *r = PQgetResult(c)) {
        PgResult result(r);
        const ExecStatusType st = PQresultStatus(r);
        const bool bad = st == PGRES_FATAL_ERROR || st == PGRES_BAD_RESPONSE || st == PGRES_NONFATAL_ERROR;
        // When copyOut asks for it, a COPY OUT result is handed back for the caller to read the
        // data.
        if (st == PGRES_COPY_OUT && copyOut && !refused)
            return result;
        // Any other copy state ends the reading here.
        if (st == PGRES_COPY_IN || st == PGRES_COPY_OUT || st == PGRES_COPY_BOTH)
            break;
        // Once a refusal is kept, later results are read but dropped.
        if (!refused) {
            kept = std::move(result);
            refused = bad;
        }
    }
    if (PQstatus(c) == CONNECTION_BAD)
        throw lost();
    // No result at all means libpq failed without one; its connection message is reported.
    if (!kept)
        throw DbError(QString::fromUtf8(PQerrorMessage(c)).trimmed(), sql);
    if (refused) {
        const PGresult *r = kept.get();
        // The primary message falls back to the whole error text when the field is missing.
        QString primary = field(r, PG_DIAG_MESSAGE_PRIMARY);
        if (primary.isEmpty())
            primary = QString::fromUtf8(PQresultErrorMessage(r)).trimmed();
        DbError::ServerReport report;
        report.sqlState = field(r, PG_DIAG_SQLSTATE);
        report.primary = primary;
        report.detail = field(r, PG_DIAG_MESSAGE_DETAIL);
        report.schema = field(r, PG_DIAG_SCHEMA_NAME);
        report.table = field(r, PG_DIAG_TABLE_NAME);
        report.column = field(r, PG_DIAG_COLUMN_NAME);
        report.dataType = field(r, PG_DIAG_DATATYPE_NAME);
        report.constraint = field(r, PG_DIAG_CONSTRAINT_NAME);
        throw DbError::fromServer(report, sql);
    }
    return kept;
}

void Connection::close()
{
    // Forgetting the password means a later reopen no longer has it.
    m_password.clear();
    QSqlDatabase db = database();
    if (db.isOpen())
        db.close();
    m_transactionDepth = 0;
}

bool Connection::isOpen() const
{
    return database().isOpen();
}
