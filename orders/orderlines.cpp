#include "orderlines.h"

#include "command.h"
#include "connection.h"
#include "dberror.h"
#include "sqltext.h"
#include "transaction.h"

#include <QRegularExpression>

namespace orders {

namespace {

// Lines of an order that have left state 0; an order with any cannot be deleted.
const QString kAcceptedLines = QStringLiteral("select count(as2.id) as cnt\n"
                                              "from mnf_app.app_spec as2 \n"
                                              "where as2.id_app_doc  = :id_app_doc and as2.state !=0 ");
// Its lines and their shipment counters go with the header (cascade).
const QString kDeleteOrder = QStringLiteral("delete from mnf_app.app_doc where id=:id");
// The order row, held for the whole of an action that checks the order's lines and then writes
// or deletes them: a second client doing the same waits until the first has finished.
const QString kLockOrder = QStringLiteral("SELECT id FROM mnf_app.app_doc WHERE id=:id FOR UPDATE");
// The largest state of the lines of one product and colour of an order.
const QString kGroupState = QStringLiteral("select max(as1.state) as state from mnf_app.app_spec as1 where as1.id_ii = "
                                           ":id_ii and as1.id_ral=:id_ral and as1.id_app_doc=:id_app_doc");
// The shipment counter of the product and colour goes with its last line (trigger).
const QString kDeleteGroup =
    QStringLiteral("delete from  mnf_app.app_spec where id_ii=:id_ii and id_ral=:id_ral and id_app_doc=:id_app_doc");
const QString kCountLines = QStringLiteral("SELECT count(*) as cnt FROM mnf_app.app_spec as1 where id_ii =:id_ii and "
                                           "as1.id_app_doc = :id_app_doc and as1.id_ral = :id_ral");
const QString kInsertLine = QStringLiteral(
    "INSERT INTO mnf_app.app_spec(id_ii, cnt, id_app_doc, id_ral, id_gds, price, cost_price, master_id)VALUES(:id_ii, "
    ":cnt, :id_app_doc, :id_ral,:id_gds, :price, :cost_price,0)");
const QString kInsertCounter = QStringLiteral(
    "INSERT INTO mnf_app.app_spec_ship(id_ii, id_app_doc, id_ral, cnt)VALUES(:id_ii, :id_app_doc, :id_ral, :cnt)");

const QString kOrderGone = QStringLiteral("Заявка в производство № %1 не найдена (удалена другим пользователем)");

void lockOrder(Connection &connection, int orderId)
{
    Command command(&connection);
    command.setText(kLockOrder);
    command.setParam(QStringLiteral("id"), orderId);
    if (command.scalar().isNull())
        throw DbError(kOrderGone.arg(orderId), command.text());
}

} // namespace

std::optional<QString> decimalValue(const QString &typed)
{
    static const QRegularExpression number(QStringLiteral("^(\\d+\\.?\\d*|\\.\\d+)$"));
    if (typed.trimmed().isEmpty())
        return std::nullopt;
    const QString value = NormalizeDecimal(typed.trimmed(), QStringLiteral("."));
    if (!number.match(value).hasMatch())
        return std::nullopt;
    return value;
}

int storedColour(bool needsPaint, int chosenColour)
{
    return needsPaint ? chosenColour : 0;
}

int acceptedLineCount(Connection &connection, int orderId)
{
    Command command(&connection);
    command.setText(kAcceptedLines);
    command.setParam(QStringLiteral("id_app_doc"), orderId);
    return command.scalar().toInt();
}

int groupState(Connection &connection, int orderId, int productId, int colourId)
{
    Command command(&connection);
    command.setText(kGroupState);
    command.setParam(QStringLiteral("id_ii"), productId);
    command.setParam(QStringLiteral("id_ral"), colourId);
    command.setParam(QStringLiteral("id_app_doc"), orderId);
    const QVariant state = command.scalar();
    return state.isNull() ? -1 : state.toInt();
}

DeleteResult deleteOrder(Connection &connection, int orderId)
{
    Transaction transaction(connection);
    lockOrder(connection, orderId);
    // A planner may have taken a line on since the user was asked.
    if (acceptedLineCount(connection, orderId) > 0)
        return DeleteResult::Refused;
    Command command(&connection);
    command.setText(kDeleteOrder);
    command.setParam(QStringLiteral("id"), orderId);
    command.exec();
    transaction.commit();
    return DeleteResult::Deleted;
}

DeleteResult deleteLineGroup(Connection &connection, int orderId, int productId, int colourId)
{
    Transaction transaction(connection);
    lockOrder(connection, orderId);
    if (groupState(connection, orderId, productId, colourId) > 0)
        return DeleteResult::Refused;
    Command command(&connection);
    command.setText(kDeleteGroup);
    command.setParam(QStringLiteral("id_ii"), productId);
    command.setParam(QStringLiteral("id_ral"), colourId);
    command.setParam(QStringLiteral("id_app_doc"), orderId);
    command.exec();
    transaction.commit();
    return DeleteResult::Deleted;
}

int countLines(Connection &connection, int orderId, int productId, int colourId)
{
    Command command(&connection);
    command.setText(kCountLines);
    command.setParam(QStringLiteral("id_ii"), productId);
    command.setParam(QStringLiteral("id_app_doc"), orderId);
    command.setParam(QStringLiteral("id_ral"), colourId);
    return command.scalar().toInt();
}

LineResult addOrderLine(Connection &connection, const NewOrderLine &line)
{
    Transaction transaction(connection);
    lockOrder(connection, line.orderId);
    if (countLines(connection, line.orderId, line.productId, line.colourId) > 0)
        return LineResult::Duplicate;

    Command command(&connection);
    command.setText(kInsertLine);
    command.setParam(QStringLiteral("id_ii"), line.productId);
    command.setParam(QStringLiteral("cnt"), line.quantity);
    command.setParam(QStringLiteral("id_app_doc"), line.orderId);
    command.setParam(QStringLiteral("id_ral"), line.colourId);
    command.setParam(QStringLiteral("id_gds"), line.materialId);
    command.setParam(QStringLiteral("price"), line.price);
    command.setParam(QStringLiteral("cost_price"), line.costPrice);
    command.exec();

    command.setText(kInsertCounter);
    command.setParam(QStringLiteral("id_ii"), line.productId);
    command.setParam(QStringLiteral("id_app_doc"), line.orderId);
    command.setParam(QStringLiteral("id_ral"), line.colourId);
    command.setParam(QStringLiteral("cnt"), line.quantity);
    command.exec();

    transaction.commit();
    return LineResult::Written;
}

} // namespace orders
