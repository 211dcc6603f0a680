/*
 * Loads a generated data set, taken from a script embedded in the program's resources, into a
 * database that has the schema. loadDemo and loadBench differ only in the script and the one
 * setting each passes in. load reads the script, opens a transaction and refuses a database that
 * holds plant data. It then sets each setting for that transaction, runs a shared prelude and then
 * the data script, counts rows in a fixed list of tables and commits. Commit is the last step, so
 * a throw from any earlier step leaves the method before it.
 */
#include "datagenerator.h"

#include "adminerror.h"
#include "connection.h"
#include "sqlscript.h"
#include "transaction.h"

#include <QFile>

namespace {

// The tables reported after a load, in this order. The Summary keeps the same order.
const char *const countedTables[] = {
    "cmn_department.department", "cmn_contractor.person", "cmn_contractor.jur_person",
    "cmn_inventory_items.inventory_items", "mnf_proc_tech.proc_tech", "mnf_operation.operation",
    "mnf_app.app_doc", "mnf_app.app_spec", "mnf_proc_tech.tp_operation", "stk_purchase.purchase_doc",
    "stk_purchase.purchase_spec", "stk_stocks.stock", "stk_stocks.stock_in", "stk_stocks.spec_in",
    "stk_stocks.stock_out", "stk_stocks.spec_out", "stk_stocks.stk_move", "accounts_dep.smena",
    "accounts_dep.h_tabel", "accounts_dep.fatigue",
};

// Reads a resource file as UTF-8. A resource that cannot be opened becomes an AdminError naming
// its path.
QString readResource(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw AdminError(QStringLiteral("Не найден встроенный сценарий %1").arg(path));
    return QString::fromUtf8(f.readAll());
}

// Makes a SQL string literal by doubling each single quote and wrapping the result in quotes, so
// O'Neil becomes 'O''Neil'.
QString quoteLiteral(const QString &text)
{
    QString quoted = text;
    quoted.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

} // namespace

// Adds up the row counts of six plant tables in one query. Any total above zero refuses the load.
void DataGenerator::requireNoPlantData()
{
    const QVariant rows = queryValue(
        m_connection,
        QStringLiteral("SELECT (SELECT count(*) FROM cmn_contractor.person)"
                       " + (SELECT count(*) FROM cmn_contractor.jur_person)"
                       " + (SELECT count(*) FROM cmn_inventory_items.inventory_items WHERE id <> 0)"
                       " + (SELECT count(*) FROM mnf_app.app_doc)"
                       " + (SELECT count(*) FROM stk_stocks.stock)"
                       " + (SELECT count(*) FROM accounts_dep.smena)"));
    if (rows.toLongLong() > 0)
        throw AdminError(QStringLiteral("В базе уже есть данные завода; демонстрационные и тестовые данные "
                                        "загружаются только в базу без них"));
}

DataGenerator::Summary DataGenerator::loadDemo(const QDate &lastDay)
{
    // The date is passed as text in ISO form (YYYY-MM-DD) under the setting name
    // orvane.demo_last_day.
    return load(QStringLiteral(":/orvane-db/demo.sql"),
                {{QStringLiteral("orvane.demo_last_day"), lastDay.toString(Qt::ISODate)}});
}

DataGenerator::Summary DataGenerator::loadBench(int scale)
{
    // The scale is passed as decimal text, for example "5" for scale 5.
    return load(QStringLiteral(":/orvane-db/bench.sql"),
                {{QStringLiteral("orvane.bench_scale"), QString::number(scale)}});
}

DataGenerator::Summary DataGenerator::load(const QString &resource,
                                           const QList<std::pair<QString, QString>> &settings)
{
    // The script is read before the transaction opens, so a missing resource fails before any
    // database work.
    const QString script = readResource(resource);
    Transaction tx(m_connection);
    // The emptiness check runs inside the same transaction as the load.
    requireNoPlantData();
    // set_config with true makes each setting local to the current transaction, so it must run
    // after the transaction opens. The settings are set before the prelude and the data script
    // run.
    for (const auto &[name, value] : settings)
        runScript(m_connection,
                  QStringLiteral("SELECT set_config(%1, %2, true)").arg(quoteLiteral(name), quoteLiteral(value)),
                  name);
    runScript(m_connection, readResource(QStringLiteral(":/orvane-db/load_prelude.sql")),
              QStringLiteral("load_prelude.sql"));
    runScript(m_connection, script, resource);
    // Rows are counted before commit, inside the transaction, so the summary reports the rows this
    // load produced.
    Summary summary = countRows();
    tx.commit();
    return summary;
}

DataGenerator::Summary DataGenerator::countRows()
{
    Summary summary;
    for (const char *table : countedTables) {
        const QString name = QString::fromLatin1(table);
        summary.append({name, queryValue(m_connection, QStringLiteral("SELECT count(*) FROM ") + name).toLongLong()});
    }
    return summary;
}
