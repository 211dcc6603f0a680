#include "form47_launch.h"

#include "command.h"
#include "connection.h"
#include "transaction.h"

namespace orders {

namespace {

const QString kLockLine =
    QStringLiteral("SELECT as1.id_ral FROM mnf_app.app_spec as1 WHERE as1.id=:id_app_spec FOR UPDATE");
// Issue rows of the line still without a warehouse: its material rows, its paint rows.
const QString kMaterialWithoutStore = QStringLiteral(
    "SELECT count(*) FROM stk_stocks.spec_out so, mnf_app.app_spec as2 where as2.id=so.id_app_spec and "
    "so.id_app_spec=:id_app_spec and so.id_stock_out=0 and (as2.id_ral=0 or so.id_gds<>as2.id_ral) and so.id_stock=0");
// A painted line's paint issue rows without a warehouse; a line without any paint row counts as
// one.
const QString kPaintWithoutStore = QStringLiteral(
    "SELECT count(*) FILTER (WHERE so.id_stock=0) + (CASE WHEN count(*)=0 THEN 1 ELSE 0 END)\n"
    "FROM stk_stocks.spec_out so, mnf_app.app_spec as2 where so.id_gds = as2.id_ral and as2.id=so.id_app_spec and "
    "so.id_app_spec=:id_app_spec and so.id_stock_out=0");
// One row per operation of the product's process, only while the line is in state 1; written
// in the process's order.
const QString kInsertOperations = QStringLiteral(
    "INSERT INTO mnf_proc_tech.tp_operation(app_spec_id, tp_id, operation_id, done, cnt, orderby)\n"
    "SELECT as1.id, pt.id, o.id, 0, as1.cnt, o.orderby\n"
    "from mnf_proc_tech.proc_tech pt, mnf_app.app_spec as1, cmn_inventory_items.inventory_items ii, "
    "mnf_operation.operation o, mnf_operation.operation_type ot\n"
    "where id_ii = ii.id and as1.state=1 and pt.id_inventory_items = ii.id and o.id_proc_tech = pt.id and o.id_type "
    "=ot.id and as1.id=:id_app_spec\n"
    "order by o.orderby, o.id");
const QString kAcceptIssue =
    QStringLiteral("UPDATE stk_stocks.spec_out SET accept=true WHERE id_app_spec=:id_app_spec and id_stock_out=0");
// The material cost: material and paint, every issue row of the line.
const QString kLaunch = QStringLiteral(
    "UPDATE mnf_app.app_spec SET state=2, gds_price=(SELECT coalesce(sum(so.price*so.cnt_gds), 0) FROM "
    "stk_stocks.spec_out so where so.id_app_spec=:id_app_spec and so.id_stock_out=0) WHERE id=:id_app_spec");

} // namespace

QString launchLine(Connection &connection, int lineId)
{
    Transaction transaction(connection);
    Command command(&connection);
    command.setText(kLockLine);
    command.setParam(QStringLiteral("id_app_spec"), lineId);
    const QVariant colour = command.scalar();
    if (colour.isNull())
        return kNoOperations;

    command.setText(kMaterialWithoutStore);
    command.setParam(QStringLiteral("id_app_spec"), lineId);
    if (command.scalar().toInt() > 0)
        return kNoMaterialStore;

    if (colour.toLongLong() > 0) {
        command.setText(kPaintWithoutStore);
        command.setParam(QStringLiteral("id_app_spec"), lineId);
        if (command.scalar().toInt() > 0)
            return kNoPaintStore;
    }

    command.setText(kInsertOperations);
    command.setParam(QStringLiteral("id_app_spec"), lineId);
    if (command.exec() <= 0)
        return kNoOperations;

    command.setText(kAcceptIssue);
    command.setParam(QStringLiteral("id_app_spec"), lineId);
    command.exec();
    command.setText(kLaunch);
    command.setParam(QStringLiteral("id_app_spec"), lineId);
    command.exec();
    transaction.commit();
    return QString();
}

} // namespace orders
