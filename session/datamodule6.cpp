/*
 * Sets up the single data module. Each shared list gets its object name, the module's connection
 * and the statement registered under the same name; the scratch query and commands get the
 * connection only. A process-wide pointer is set so instance() can reach the module. The shift
 * lists share one base statement each, with the shift number written in. The lists are not opened
 * here, and the connection is opened only by connectFixedAccount.
 */
#include "datamodule6.h"

#include "datamodule6_sql.h"
#include "fixedaccount.h"
#include "sqltext.h"

namespace {
// Set by the constructor: with more than one module alive, instance() returns the last one
// constructed.
DataModule6 *g_instance = nullptr;

// Rewrites the first-shift condition, so shift 3 turns "smena.smena=1" into "smena.smena=3". A
// statement without that exact text comes back unchanged.
QString shiftStatement(int shift)
{
    QString sql = QString::fromUtf8(DataModuleSql::Smena1);
    sql.replace(QStringLiteral("smena.smena=1"), QStringLiteral("smena.smena=%1").arg(shift));
    return sql;
}

QString timesheetStatement(int shift)
{
    QString sql = QString::fromUtf8(DataModuleSql::H_Tabel_1);
    sql.replace(QStringLiteral("h_tabel.smena=1"), QStringLiteral("h_tabel.smena=%1").arg(shift));
    return sql;
}
} // namespace

QString DataModule6::statementOf(const QString &name)
{
    // Filled on the first call and kept for every later call. An unknown name gets an empty
    // QString from value().
    static const QHash<QString, QString> statements = {
        {QStringLiteral("workers"), QString::fromUtf8(DataModuleSql::workers)},
        {QStringLiteral("department"), QString::fromUtf8(DataModuleSql::department)},
        {QStringLiteral("staffpos"), QString::fromUtf8(DataModuleSql::staffpos)},
        {QStringLiteral("role"), QString::fromUtf8(DataModuleSql::role)},
        {QStringLiteral("jur_person"), QString::fromUtf8(DataModuleSql::jur_person)},
        {QStringLiteral("nomenclature"), QString::fromUtf8(DataModuleSql::nomenclature)},
        {QStringLiteral("inventory_items"), QString::fromUtf8(DataModuleSql::inventory_items)},
        {QStringLiteral("msm"), QStringLiteral("select * from cmn_msm.msm")},
        {QStringLiteral("user"), QString::fromUtf8(DataModuleSql::user_)},
        {QStringLiteral("ver"), QStringLiteral("select * from ver")},
        {QStringLiteral("operation_type"), QString::fromUtf8(DataModuleSql::operation_type)},
        {QStringLiteral("proc_tech"), QString::fromUtf8(DataModuleSql::proc_tech)},
        {QStringLiteral("operation"), QString::fromUtf8(DataModuleSql::operation)},
        {QStringLiteral("app_doc"), QString::fromUtf8(DataModuleSql::app_doc)},
        {QStringLiteral("app_spec"), QString::fromUtf8(DataModuleSql::app_spec)},
        {QStringLiteral("stock"), QString::fromUtf8(DataModuleSql::stock)},
        {QStringLiteral("stock_in"), QString::fromUtf8(DataModuleSql::stock_in)},
        {QStringLiteral("spec_out"), QString::fromUtf8(DataModuleSql::spec_out)},
        {QStringLiteral("Smena1"), shiftStatement(1)},
        {QStringLiteral("Smena2"), shiftStatement(2)},
        {QStringLiteral("Smena3"), shiftStatement(3)},
        {QStringLiteral("Smena4"), shiftStatement(4)},
        {QStringLiteral("H_Tabel_1"), timesheetStatement(1)},
        {QStringLiteral("H_Tabel_2"), timesheetStatement(2)},
        {QStringLiteral("H_Tabel_3"), timesheetStatement(3)},
    };
    return statements.value(name);
}

DataModule6::DataModule6(QObject *parent)
    : QObject(parent)
{
    // Each name is both the dataset's object name and its lookup in statementOf, so it must equal
    // one of that table's keys.
    const std::pair<Dataset *, const char *> lists[] = {
        {&workers, "workers"}, {&department, "department"}, {&staffpos, "staffpos"}, {&role, "role"},
        {&jur_person, "jur_person"}, {&nomenclature, "nomenclature"}, {&inventory_items, "inventory_items"},
        {&msm, "msm"}, {&user, "user"}, {&ver, "ver"}, {&operation_type, "operation_type"},
        {&proc_tech, "proc_tech"}, {&operation, "operation"}, {&app_doc, "app_doc"}, {&app_spec, "app_spec"},
        {&stock, "stock"}, {&stock_in, "stock_in"}, {&spec_out, "spec_out"}, {&Smena1, "Smena1"},
        {&Smena2, "Smena2"}, {&Smena3, "Smena3"}, {&Smena4, "Smena4"}, {&H_Tabel_1, "H_Tabel_1"},
        {&H_Tabel_2, "H_Tabel_2"}, {&H_Tabel_3, "H_Tabel_3"},
    };
    for (const auto &[ds, name] : lists) {
        ds->setObjectName(QLatin1String(name));
        ds->setConnection(&ADO_DB);
        ds->setSql(statementOf(QLatin1String(name)));
    }
    // The scratch query gets a name and the connection but no statement of its own.
    Control.setObjectName(QStringLiteral("Control"));
    Control.setConnection(&ADO_DB);
    cmd_all.setConnection(&ADO_DB);
    DelSmena.setConnection(&ADO_DB);
    H_Tabel_ins.setConnection(&ADO_DB);

    // The order lines of one item carry a filter that callers switch on when they need it.
    app_spec.setFilter(QStringLiteral("cnt_done>0"));
    // The filter text is stored but off, so app_spec shows all its rows until a caller switches
    // filtering on.
    app_spec.setFiltered(false);

    g_instance = this;
}

DataModule6::~DataModule6()
{
    // Only the registered module clears the pointer, so destroying another module leaves
    // instance() on the live one.
    if (g_instance == this)
        g_instance = nullptr;
}

DataModule6 *DataModule6::instance()
{
    return g_instance;
}

bool DataModule6::connectFixedAccount(const ConnectionTarget &target)
{
    // The login and password come from FixedAccount::load(), not from the user, and the open
    // result is passed straight back.
    const FixedAccount account = FixedAccount::load();
    return ADO_DB.open(target, account.login, account.password);
}

QString DataModule6::NormalizeDecimal(const QString &text) const
{
    // The global-scope call reaches the free function of that name, not this member, and passes
    // the module's current separator.
    return ::NormalizeDecimal(text, delim);
}
