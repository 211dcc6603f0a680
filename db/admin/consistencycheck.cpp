/*
 * Checks the plant data against a fixed list of rules, each paired with a SQL query whose result
 * rows are exactly the rows that break the rule. run executes the queries in list order on the
 * caller's Connection. For each rule it counts every returned row and renders the first few as
 * "column=value" text. rules() yields the same texts in the same order, so a caller can report how
 * many rules were checked. A query that fails stops the whole run with DbError, and the violations
 * gathered so far are not returned.
 */
#include "consistencycheck.h"

#include "connection.h"
#include "dberror.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace {

// One rule pairs its text for the administrator with a query whose every result row is one
// offender. An empty result means the rule holds.
struct Rule
{
    // UTF-8 text of the rule, reported as Violation::rule and listed by rules().
    const char *text;
    const char *offenders;   // a query listing the rows that break the rule
};

// Counters and quantities are compared as the flows write them: balances move only through
// stock.count (each change logged), shipment counters follow the shipment lines of their
// order, product and colour, and a launched line's done counter is the done counter of its
// current (first open) operation.
const Rule ruleList[] = {
    {"Остаток на складе не бывает отрицательным (stock.count >= 0)",
     "SELECT s.id, s.id_stock, s.id_ii, s.id_ral, s.\"count\" FROM stk_stocks.stock s"
     " WHERE s.\"count\" < 0 ORDER BY s.id"},
    {"Резерв не бывает отрицательным (stock.reserve >= 0)",
     "SELECT s.id, s.id_stock, s.id_ii, s.id_ral, s.reserve FROM stk_stocks.stock s"
     " WHERE s.reserve < 0 ORDER BY s.id"},
    {"Сумма журнала движения по строке склада равна её остатку",
     "SELECT s.id, s.id_stock, s.id_ii, s.id_ral, s.\"count\", coalesce(m.total, 0) AS journal"
     " FROM stk_stocks.stock s"
     " LEFT JOIN (SELECT id_stock_row, sum(cnt) AS total FROM stk_stocks.stk_move GROUP BY id_stock_row) m"
     "   ON m.id_stock_row = s.id"
     " WHERE s.\"count\" <> coalesce(m.total, 0) ORDER BY s.id"},
    {"У каждого изделия и цвета заявки в производство есть ровно один счётчик отгрузки",
     "SELECT DISTINCT a.id_app_doc, a.id_ii, a.id_ral FROM mnf_app.app_spec a"
     " JOIN mnf_app.app_doc d ON d.id = a.id_app_doc AND d.id_app_doc = 0"
     " WHERE NOT EXISTS (SELECT 1 FROM mnf_app.app_spec_ship c"
     "   WHERE c.id_app_doc = a.id_app_doc AND c.id_ii = a.id_ii AND c.id_ral = a.id_ral)"
     " ORDER BY 1, 2, 3"},
    {"Счётчик отгрузки есть только у изделия и цвета, для которых в заявке есть строки",
     "SELECT c.id_app_doc, c.id_ii, c.id_ral FROM mnf_app.app_spec_ship c"
     " WHERE NOT EXISTS (SELECT 1 FROM mnf_app.app_spec a"
     "   WHERE a.id_app_doc = c.id_app_doc AND a.id_ii = c.id_ii AND a.id_ral = c.id_ral)"
     " ORDER BY 1, 2, 3"},
    {"Отгружено по счётчику столько, сколько стоит в строках заявок на отгрузку",
     "SELECT c.id_app_doc, c.id_ii, c.id_ral, c.shipped, coalesce(o.total, 0) AS on_requests"
     " FROM mnf_app.app_spec_ship c"
     " LEFT JOIN (SELECT id_app_doc, id_gds, id_ral, sum(cnt_gds) AS total FROM stk_stocks.spec_out"
     "            WHERE id_stock_out <> 0 GROUP BY id_app_doc, id_gds, id_ral) o"
     "   ON o.id_app_doc = c.id_app_doc AND o.id_gds = c.id_ii AND o.id_ral = c.id_ral"
     " WHERE c.shipped <> coalesce(o.total, 0) ORDER BY 1, 2, 3"},
    {"У строки заявки, не запущенной в производство (состояние 0, 1), нет строк операций",
     "SELECT a.id, a.state FROM mnf_app.app_spec a"
     " WHERE a.state IN (0, 1) AND EXISTS (SELECT 1 FROM mnf_proc_tech.tp_operation t WHERE t.app_spec_id = a.id)"
     " ORDER BY a.id"},
    {"У запущенной строки заявки (состояние 2 и дальше) есть строки операций",
     "SELECT a.id, a.state FROM mnf_app.app_spec a"
     " WHERE a.state >= 2 AND NOT EXISTS (SELECT 1 FROM mnf_proc_tech.tp_operation t WHERE t.app_spec_id = a.id)"
     " ORDER BY a.id"},
    {"У строки в производстве (состояние 2) есть незавершённая операция",
     "SELECT a.id FROM mnf_app.app_spec a"
     " WHERE a.state = 2 AND EXISTS (SELECT 1 FROM mnf_proc_tech.tp_operation t WHERE t.app_spec_id = a.id)"
     " AND NOT EXISTS (SELECT 1 FROM mnf_proc_tech.tp_operation t WHERE t.app_spec_id = a.id AND t.cnt > t.done)"
     " ORDER BY a.id"},
    {"У готовой строки (состояние 3 и дальше) все операции завершены",
     "SELECT a.id, a.state, t.operation_id, t.cnt, t.done FROM mnf_app.app_spec a"
     " JOIN mnf_proc_tech.tp_operation t ON t.app_spec_id = a.id"
     " WHERE a.state >= 3 AND t.cnt > t.done ORDER BY a.id, t.orderby"},
    {"Счётчик выполненного строки в производстве равен счётчику её текущей операции",
     "SELECT a.id, a.done, cur.operation_id, cur.done AS operation_done FROM mnf_app.app_spec a"
     " JOIN LATERAL (SELECT t.operation_id, t.done FROM mnf_proc_tech.tp_operation t"
     "               WHERE t.app_spec_id = a.id AND t.cnt > t.done ORDER BY t.orderby, t.id LIMIT 1) cur ON true"
     " WHERE a.state = 2 AND a.done <> cur.done ORDER BY a.id"},
    {"Счётчики выполненного не бывают отрицательными",
     "SELECT 'app_spec' AS tbl, a.id, a.done FROM mnf_app.app_spec a WHERE a.done < 0"
     " UNION ALL SELECT 'tp_operation', t.id, t.done FROM mnf_proc_tech.tp_operation t WHERE t.done < 0"
     " ORDER BY 1, 2"},
};

// Renders the current row of q as "name=value" pairs joined by ", ", in the query's column order.
// For example, a row of rule one might read "id=7, id_stock=2, id_ii=15, id_ral=0, count=-3".
QString describeRow(const QSqlQuery &q)
{
    const QSqlRecord rec = q.record();
    QStringList parts;
    for (int i = 0; i < rec.count(); ++i) {
        // SQL NULL is written as the word NULL, so it is not shown as an empty value.
        const QVariant v = q.value(i);
        parts.append(rec.fieldName(i) + QLatin1Char('=')
                     + (v.isNull() ? QStringLiteral("NULL") : v.toString()));
    }
    return parts.join(QStringLiteral(", "));
}

} // namespace

// Walks the same ruleList as run, so index i here names the i-th rule checked there.
QStringList ConsistencyCheck::rules()
{
    QStringList texts;
    for (const Rule &r : ruleList)
        texts.append(QString::fromUtf8(r.text));
    return texts;
}

// Every rule is run even after earlier ones fail. Only rules with at least one offending row are
// returned, in rule order.
QList<ConsistencyCheck::Violation> ConsistencyCheck::run(int examplesPerRule)
{
    QList<Violation> violations;
    for (const Rule &r : ruleList) {
        const QString sql = QString::fromUtf8(r.offenders);
        // A fresh query per rule on the same connection, so a previous rule's result set is not
        // carried over.
        QSqlQuery q(m_connection.database());
        // The rows are read once, front to back, so the driver need not keep them for scrolling
        // back.
        q.setForwardOnly(true);
        // A failing rule query aborts the check. Reporting the rule as holding would be wrong, so
        // the server's text and the SQL go into DbError.
        if (!q.exec(sql))
            throw DbError(q.lastError().databaseText(), sql);
        Violation v;
        v.rule = QString::fromUtf8(r.text);
        // All offending rows are counted, but only the first examplesPerRule are kept. With 10 and
        // 25 offenders, count is 25 and examples holds 10. With 0, rows are counted and none are
        // kept.
        while (q.next()) {
            if (v.count < examplesPerRule)
                v.examples.append(describeRow(q));
            ++v.count;
        }
        // A rule that holds adds nothing, so an empty result list means every rule held.
        if (v.count > 0)
            violations.append(v);
    }
    return violations;
}
