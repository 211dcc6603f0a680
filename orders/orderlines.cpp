#include "orderlines.h"

#include "command.h"
#include "connection.h"
#include "dberror.h"
#include "orderstatements.h"
#include "sqltext.h"
#include "transaction.h"

#include <QRegularExpression>

namespace orders {

namespace {

const QString kOrderGone = QStringLiteral("Заявка в производство № %1 не найдена (удалена другим пользователем)");

QString text(const char *statement)
{
    return QString::fromUtf8(statement);
}

void lockOrder(Connection &connection, int orderId)
{
    Command command(&connection);
    command.setText(text(sql::lockOrder));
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

int insertOrder(Connection &connection, const OrderHeader &header)
{
    Transaction transaction(connection);
    Command command(&connection);
    command.setText(text(sql::insertOrder));
    command.setParam(QStringLiteral("id_jur_person"), header.customerId);
    command.setParam(QStringLiteral("id_person"), header.personId);
    command.setParam(QStringLiteral("d_mnf"), header.production);
    command.setParam(QStringLiteral("d_out"), header.shipping);
    const int id = command.scalar().toInt();
    transaction.commit();
    return id;
}

void updateOrder(Connection &connection, int orderId, const OrderHeader &header)
{
    Transaction transaction(connection);
    Command command(&connection);
    command.setText(text(sql::updateOrder));
    command.setParam(QStringLiteral("id_jur_person"), header.customerId);
    command.setParam(QStringLiteral("id_person"), header.personId);
    command.setParam(QStringLiteral("d_mnf"), header.production);
    command.setParam(QStringLiteral("d_out"), header.shipping);
    command.setParam(QStringLiteral("id"), orderId);
    command.exec();
    transaction.commit();
}

int acceptedLineCount(Connection &connection, int orderId)
{
    Command command(&connection);
    command.setText(text(sql::cnt_order_in));
    command.setParam(QStringLiteral("id_app_doc"), orderId);
    return command.scalar().toInt();
}

int groupState(Connection &connection, int orderId, int productId, int colourId)
{
    Command command(&connection);
    command.setText(text(sql::in_work));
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
    command.setText(text(sql::deleteOrder));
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
    command.setText(text(sql::deleteLineGroup));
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
    command.setText(text(sql::cnt_ii));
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
    command.setText(text(sql::insertLine));
    command.setParam(QStringLiteral("id_ii"), line.productId);
    command.setParam(QStringLiteral("cnt"), line.quantity);
    command.setParam(QStringLiteral("id_app_doc"), line.orderId);
    command.setParam(QStringLiteral("id_ral"), line.colourId);
    command.setParam(QStringLiteral("id_gds"), line.materialId);
    command.setParam(QStringLiteral("price"), line.price);
    command.setParam(QStringLiteral("cost_price"), line.costPrice);
    command.exec();

    command.setText(text(sql::insertShipCounter));
    command.setParam(QStringLiteral("id_ii"), line.productId);
    command.setParam(QStringLiteral("id_app_doc"), line.orderId);
    command.setParam(QStringLiteral("id_ral"), line.colourId);
    command.setParam(QStringLiteral("cnt"), line.quantity);
    command.exec();

    transaction.commit();
    return LineResult::Written;
}

} // namespace orders
