// orvane-db: the administrator's tool for a plant database.
//
//   orvane-db init     create everything in an empty database
//   orvane-db upgrade  apply the schema files the database does not have yet
//   orvane-db demo     fill an empty plant with a month of believable work
//   orvane-db bench    fill an empty plant with large data for benchmarks (--scale N)
//   orvane-db check    verify the rules between stock, orders and shop floor
//
// Exit status: 0 done, 1 failure, 2 wrong command line, 3 check found inconsistencies.

#include "adminerror.h"
#include "connection.h"
#include "consistencycheck.h"
#include "datagenerator.h"
#include "dberror.h"
#include "passwordprompt.h"
#include "schemafiles.h"
#include "schemaupdater.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QTextStream>

namespace {

// The process exit status. main and runCommand return these values.
enum ExitCode { Done = 0, Failed = 1, BadUsage = 2, Inconsistent = 3 };

// A single stdout stream, created on first use. main sets it to UTF-8 before any output is
// written.
QTextStream &out()
{
    static QTextStream s(stdout);
    return s;
}

QTextStream &err()
{
    static QTextStream s(stderr);
    return s;
}

// Everything parseOptions extracts. runCommand reads it and never changes it.
struct Options
{
    QString command;
    ConnectionTarget target;
    QString user;
    QString password;
    QString schemaDir;
    // Defaults to 1. It is validated to lie in 1..1000 whatever the command.
    int scale = 1;
    // The last day of the demo month. It is set to today unless --date gives a valid date.
    QDate demoDate;
};

// The only accepted positional words. The list also feeds the error message.
const QStringList commands = {QStringLiteral("init"), QStringLiteral("upgrade"), QStringLiteral("demo"),
                              QStringLiteral("bench"), QStringLiteral("check")};

// Reads the command line; returns false (after printing why) when it is not usable.
bool parseOptions(const QStringList &arguments, Options &o)
{
    QCommandLineParser p;
    p.setApplicationDescription(QStringLiteral(
        "Администрирование базы данных ORVANE.\n\n"
        "Команды:\n"
        "  init     создать схему в пустой базе данных\n"
        "  upgrade  применить недостающие файлы схемы (повторный запуск ничего не меняет)\n"
        "  demo     заполнить пустую базу демонстрационными данными завода\n"
        "  bench    заполнить пустую базу большим объёмом данных (--scale N)\n"
        "  check    проверить согласованность данных"));
    p.addHelpOption();
    p.addPositionalArgument(QStringLiteral("command"), QStringLiteral("init | upgrade | demo | bench | check"));
    const QCommandLineOption service(QStringLiteral("service"), QStringLiteral("Имя службы libpq (pg_service.conf)."),
                                     QStringLiteral("name"));
    const QCommandLineOption host(QStringLiteral("host"), QStringLiteral("Сервер (или папка сокета)."),
                                  QStringLiteral("host"));
    const QCommandLineOption port(QStringLiteral("port"), QStringLiteral("Порт сервера (по умолчанию 5432)."),
                                  QStringLiteral("port"));
    const QCommandLineOption database(QStringLiteral("database"), QStringLiteral("База данных."),
                                      QStringLiteral("name"));
    const QCommandLineOption user(QStringLiteral("user"), QStringLiteral("Пользователь базы данных."),
                                  QStringLiteral("name"));
    const QCommandLineOption password(QStringLiteral("password"),
                                      QStringLiteral("Пароль, для сценариев (лучше PGPASSWORD или ~/.pgpass; без них"
                                                     " пароль спрашивается в терминале)."),
                                      QStringLiteral("password"));
    const QCommandLineOption schema(QStringLiteral("schema"), QStringLiteral("Папка с файлами схемы."),
                                    QStringLiteral("dir"));
    // The default "1" means value() always returns text, and that text is still validated below.
    const QCommandLineOption scale(QStringLiteral("scale"),
                                   QStringLiteral("Масштаб для bench: N тысяч ТМЦ и N×10 тысяч записей смен."),
                                   QStringLiteral("N"), QStringLiteral("1"));
    const QCommandLineOption date(QStringLiteral("date"),
                                  QStringLiteral("Для demo: последний день демонстрационного месяца (ГГГГ-ММ-ДД), по умолчанию сегодня."),
                                  QStringLiteral("date"));
    p.addOptions({service, host, port, database, user, password, schema, scale, date});
    // process handles --help itself and ends the program on options it cannot parse, before the
    // checks below.
    p.process(arguments);

    const QStringList positional = p.positionalArguments();
    // Exactly one positional argument, and it must be one of the commands. "init demo" or no
    // command at all is refused.
    if (positional.size() != 1 || !commands.contains(positional.first())) {
        err() << "Укажите одну команду: " << commands.join(QStringLiteral(", ")) << " (--help — справка)\n";
        return false;
    }
    o.command = positional.first();

    // A service name already names the database, so combining it with --host or --database is
    // refused.
    if (p.isSet(service) && (p.isSet(host) || p.isSet(database))) {
        err() << "Укажите либо --service, либо --host и --database\n";
        return false;
    }
    if (p.isSet(service)) {
        o.target = ConnectionTarget::fromDataSource(p.value(service));
    } else if (p.isSet(database)) {
        // Used only when --port is absent. A given port must parse as an integer in 1..65535.
        int portNumber = 5432;
        if (p.isSet(port)) {
            bool ok = false;
            portNumber = p.value(port).toInt(&ok);
            if (!ok || portNumber <= 0 || portNumber > 65535) {
                err() << "Неверный номер порта: " << p.value(port) << "\n";
                return false;
            }
        }
        // The host may be empty. describeTarget then reports the server as the default.
        o.target = ConnectionTarget::fromServer(p.value(host), p.value(database), portNumber);
    } else {
        err() << "Не указана база данных: --service ИМЯ или --host СЕРВЕР --database БАЗА\n";
        return false;
    }
    o.user = p.value(user);
    o.password = p.value(password);
    o.schemaDir = p.value(schema);

    bool ok = false;
    o.scale = p.value(scale).toInt(&ok);
    // Refused outside 1..1000 or when the text is not an integer, for example "--scale 0" or
    // "--scale 2k".
    if (!ok || o.scale < 1 || o.scale > 1000) {
        err() << "Масштаб --scale должен быть целым числом от 1 до 1000\n";
        return false;
    }
    o.demoDate = QDate::currentDate();
    if (p.isSet(date)) {
        // Only the strict ISO form is accepted. Text such as 31.05 gives an invalid date and is
        // refused.
        o.demoDate = QDate::fromString(p.value(date), Qt::ISODate);
        if (!o.demoDate.isValid()) {
            err() << "Неверная дата --date (нужно ГГГГ-ММ-ДД): " << p.value(date) << "\n";
            return false;
        }
    }
    return true;
}

// A short description of the target for the connection failure message: server and database, or
// service name.
QString describeTarget(const ConnectionTarget &t)
{
    if (t.isServer())
        return QStringLiteral("сервер %1, БД %2").arg(t.server.isEmpty() ? QStringLiteral("(по умолчанию)") : t.server,
                                                        t.database);
    return QStringLiteral("служба %1").arg(t.dataSource);
}

void reportSchema(const SchemaUpdater::Result &r)
{
    // An empty applied list prints one "up to date" line instead of nothing.
    if (r.applied.isEmpty())
        out() << "Схема в актуальном состоянии, применять нечего.\n";
    for (const QString &name : r.applied)
        out() << "Применён " << name << "\n";
    // Files that changed after they were applied are only warned about on stderr. Their new
    // content is not run.
    for (const QString &name : r.changed)
        err() << "Внимание: файл " << name << " изменён после применения; изменения файла не применяются\n";
}

// The data generators need the whole schema; a database that lacks some of it is refused.
void requireCurrentSchema(Connection &connection, const Options &o)
{
    // Compares the schema files on disk with what the database reports as applied. Any pending
    // name blocks data generation.
    const QList<SchemaFile> files = loadSchemaFiles(findSchemaDir(o.schemaDir));
    const QStringList missing = SchemaUpdater(connection).pending(files);
    if (!missing.isEmpty())
        throw AdminError(QStringLiteral("В базе нет части схемы (%1); сначала выполните init или upgrade")
                             .arg(missing.join(QStringLiteral(", "))));
}

// Opens the connection, then dispatches. init and upgrade return Done, check returns Done or
// Inconsistent, and demo or bench fall through to the generator. Errors from the steps leave as
// AdminError or DbError for main to catch.
int runCommand(const Options &o)
{
    Connection connection;
    bool open = connection.open(o.target, o.user, o.password);
    // No password on the command line and none that libpq found (PGPASSWORD, ~/.pgpass), but
    // the server wants one: a person at a terminal is asked for it.
    if (!open && o.password.isEmpty() && inputIsTerminal() && serverWantsPassword(o.target, o.user, QString())) {
        const QString password = readPasswordFromTerminal(
            o.user.isEmpty() ? QStringLiteral("Пароль: ") : QStringLiteral("Пароль пользователя %1: ").arg(o.user));
        // A null result means no password was read, so no second attempt is made. An empty but
        // non-null password is still tried.
        if (!password.isNull())
            open = connection.open(o.target, o.user, password);
    }
    if (!open) {
        err() << "Нет подключения к базе данных (" << describeTarget(o.target) << "): " << connection.lastError()
              << "\n";
        return Failed;
    }

    if (o.command == QLatin1String("init") || o.command == QLatin1String("upgrade")) {
        const QString dir = findSchemaDir(o.schemaDir);
        const QList<SchemaFile> files = loadSchemaFiles(dir);
        out() << "Файлы схемы: " << dir << "\n";
        SchemaUpdater updater(connection);
        // init and upgrade share the loading of the files and the report, and differ only in the
        // updater call.
        reportSchema(o.command == QLatin1String("init") ? updater.init(files) : updater.upgrade(files));
        return Done;
    }

    if (o.command == QLatin1String("check")) {
        // Uses the default of 10 example rows per violated rule.
        const QList<ConsistencyCheck::Violation> violations = ConsistencyCheck(connection).run();
        if (violations.isEmpty()) {
            out() << "Нарушений не найдено (" << ConsistencyCheck::rules().size() << " правил проверено).\n";
            return Done;
        }
        for (const ConsistencyCheck::Violation &v : violations) {
            out() << "НАРУШЕНО: " << v.rule << " — строк: " << v.count << "\n";
            for (const QString &e : v.examples)
                out() << "    " << e << "\n";
            // An ellipsis marks a rule with more offending rows than were printed.
            if (v.count > v.examples.size())
                out() << "    …\n";
        }
        return Inconsistent;
    }

    // Runs before the generator, so demo and bench fail early on a database with only part of the
    // schema.
    requireCurrentSchema(connection, o);
    DataGenerator generator(connection);
    QElapsedTimer timer;
    timer.start();
    // Any command that reaches here is demo or bench, since parseOptions allows only the five
    // commands.
    const DataGenerator::Summary summary =
        o.command == QLatin1String("demo") ? generator.loadDemo(o.demoDate) : generator.loadBench(o.scale);
    // Milliseconds become seconds with one decimal, so 12345 ms prints as 12.3.
    out() << "Загружено за " << QString::number(timer.elapsed() / 1000.0, 'f', 1) << " с:\n";
    for (const auto &[table, rows] : summary)
        out() << "    " << table << ": " << rows << "\n";
    return Done;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("orvane-db"));
    // The messages are Cyrillic, so both streams are set to UTF-8 before anything is printed.
    out().setEncoding(QStringConverter::Utf8);
    err().setEncoding(QStringConverter::Utf8);

    Options options;
    // A command line that cannot be used ends with BadUsage without connecting.
    if (!parseOptions(QCoreApplication::arguments(), options))
        return BadUsage;
    // Only AdminError and DbError are caught and printed. Both lead to the Failed status below.
    try {
        return runCommand(options);
    } catch (const AdminError &e) {
        err() << e.message() << "\n";
    } catch (const DbError &e) {
        err() << "Ошибка базы данных: " << e.message() << "\n";
    }
    return Failed;
}
