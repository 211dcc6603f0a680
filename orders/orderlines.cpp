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
// The same, read from all the order's lines locked for the rest of the delete (counted in the
// aggregate: a condition outside would be pushed into the locking scan, which then skips the
// lines it sees in state 0 without waiting for a client that is changing them).
const QString kAcceptedLinesLocked = QStringLiteral(
    "select count(*) filter (where as2.state != 0) as cnt from (select as2.state from mnf_app.app_spec as2 "
    "where as2.id_app_doc = :id_app_doc for update) as2");
// Its lines and their shipment counters go with the header (cascade).
const QString kDeleteOrder = QStringLiteral("delete from mnf_app.app_doc where id=:id");
// The order row, held for the whole of an action that checks the order's lines and then writes
// or deletes them: a second client doing the same waits until the first has finished. Its
// state says whether the order still takes lines.
const QString kLockOrder = QStringLiteral("SELECT state FROM mnf_app.app_doc WHERE id=:id FOR UPDATE");
const QString kOrderState = QStringLiteral("SELECT state FROM mnf_app.app_doc WHERE id=:id");
// The largest state of the lines of one product and colour of an order.
const QString kGroupState = QStringLiteral("select max(as1.state) as state from mnf_app.app_spec as1 where as1.id_ii = "
                                           ":id_ii and as1.id_ral=:id_ral and as1.id_app_doc=:id_app_doc");
// The same, read from the group's lines locked for the rest of the delete.
const QString kGroupStateLocked = QStringLiteral(
    "select max(as1.state) as state from (select state from mnf_app.app_spec where id_ii = :id_ii and "
    "id_ral=:id_ral and id_app_doc=:id_app_doc for update) as1");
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

// The order's state, read with its row locked (`lock`) or not.
int orderState(Connection &connection, int orderId, bool lock)
{
    Command command(&connection);
    command.setText(lock ? kLockOrder : kOrderState);
    command.setParam(QStringLiteral("id"), orderId);
    const QVariant state = command.scalar();
    if (state.isNull())
        throw DbError(kOrderGone.arg(orderId), command.text());
    return state.toInt();
}

void lockOrder(Connection &connection, int orderId)
{
    orderState(connection, orderId, true);
}

// "123.456789" → "123.4568": the digits as one whole number of 10^-places, rounded on the first
// digit dropped, carried by hand so that no binary fraction decides a tie.
QString roundedDecimal(const QString &whole, const QString &fraction, int places)
{
    QString digits = whole + fraction.left(places).leftJustified(places, QLatin1Char('0'));
    if (fraction.size() > places && fraction.at(places) >= QLatin1Char('5')) {
        int i = digits.size() - 1;
        while (i >= 0 && digits.at(i) == QLatin1Char('9'))
            digits[i--] = QLatin1Char('0');
        if (i >= 0)
            digits[i] = QChar(digits.at(i).unicode() + 1);
        else
            digits.prepend(QLatin1Char('1'));
    }
    QString intPart = digits.left(digits.size() - places);
    QString fracPart = digits.right(places);
    while (intPart.size() > 1 && intPart.startsWith(QLatin1Char('0')))
        intPart.remove(0, 1);
    if (intPart.isEmpty())
        intPart = QStringLiteral("0");
    while (fracPart.endsWith(QLatin1Char('0')))
        fracPart.chop(1);
    return fracPart.isEmpty() ? intPart : intPart + QLatin1Char('.') + fracPart;
}

} // namespace

std::optional<QString> decimalValue(const QString &typed)
{
    static const QRegularExpression number(QStringLiteral("^(\\d*)\\.?(\\d*)$"));
    const QString text = typed.trimmed();
    if (text.isEmpty())
        return std::nullopt;
    const QRegularExpressionMatch parts = number.match(NormalizeDecimal(text, QStringLiteral(".")));
    if (!parts.hasMatch() || (parts.capturedLength(1) == 0 && parts.capturedLength(2) == 0))
        return std::nullopt;
    return roundedDecimal(parts.captured(1), parts.captured(2), kStoredDecimals);
}

bool fitsStoredColumns(const QString &value)
{
    const qsizetype point = value.indexOf(QLatin1Char('.'));
    return (point < 0 ? value.size() : point) <= kStoredWholeDigits;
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
    Command check(&connection);
    check.setText(kAcceptedLinesLocked);
    check.setParam(QStringLiteral("id_app_doc"), orderId);
    if (check.scalar().toInt() > 0)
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
    Command command(&connection);
    command.setText(kGroupStateLocked);
    command.setParam(QStringLiteral("id_ii"), productId);
    command.setParam(QStringLiteral("id_ral"), colourId);
    command.setParam(QStringLiteral("id_app_doc"), orderId);
    if (command.scalar().toInt() > 0)
        return DeleteResult::Refused;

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

bool takesLines(Connection &connection, int orderId)
{
    return orderState(connection, orderId, false) == 0;
}

QString orderShippedMessage(int orderId)
{
    return QStringLiteral("Заявка в производство № %1 отгружена.\nДобавление строк невозможно.").arg(orderId);
}

LineResult addOrderLine(Connection &connection, const NewOrderLine &line)
{
    Transaction transaction(connection);
    if (orderState(connection, line.orderId, true) != 0)
        return LineResult::OrderShipped;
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
