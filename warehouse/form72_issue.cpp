/*
 * Checks and writes the issue of one order line to production. check refuses a request in a fixed
 * order before anything is written and fills Quantities. write takes the order's lock, checks the
 * line again under a row lock, splits the line when only part of it is issued, then writes the
 * issue lines and ledger reserves as one transaction. needText gives the blank need shown while
 * the quantity is typed. A DbError thrown inside write comes before the commit, so nothing of it
 * is committed.
 */
#include "form72_issue.h"

#include "command.h"
#include "connection.h"
#include "dberror.h"
#include "ledger.h"
#include "sqltext.h"
#include "transaction.h"

namespace issue {

namespace {

// The line as it is now: -1 reserved already, -2 less than q left to make, 0 exactly q left,
// 1 more than q.
const QString kLockLine = QStringLiteral(
    "SELECT CASE WHEN accept THEN -1 WHEN (cnt-done) < CAST(:q AS numeric) THEN -2 WHEN (cnt-done) = CAST(:q AS "
    "numeric) THEN 0 ELSE 1 END FROM mnf_app.app_spec WHERE id=:id FOR UPDATE");
// Creates a new line of cnt for the same order, product, paint and blank; scalar returns the new
// line's id.
const QString kSplit = QStringLiteral("select mnf_app.ins_app_spec(:id_ii, CAST(:cnt AS numeric), :id_app_doc, :id_ral, "
                                      ":id_gds, :price, :cost_price)");
// Lowers the old line's cnt by q. With cnt 10, done 4 and q 4, cnt-done on the old line drops from
// 6 to 2.
const QString kReduce = QStringLiteral("UPDATE mnf_app.app_spec SET cnt=cnt-CAST(:q AS numeric) WHERE id=:id");
// An issue line at the unit price of the chosen row (the receipts keep it equal on all rows of
// the item).
const QString kIssueLine = QStringLiteral(
    "INSERT INTO stk_stocks.spec_out(id_gds, id_stock_out, cnt_gds, price, d_datetime, accept, id_app_doc, "
    "id_app_spec,id_stock) VALUES(:id_gds, 0, CAST(:cnt_gds AS numeric), coalesce((SELECT s.price FROM stk_stocks.stock s "
    "where s.id_ii = :id_gds and s.id_stock = :id_stock and s.id_ral = 0), 0), now()::t_datetime, false, :id_app_doc, "
    ":id_app_spec, :id_stock)");
// After this update, kLockLine answers -1 for the line, which is how a second issue of the same
// line is refused.
const QString kReserved = QStringLiteral("UPDATE mnf_app.app_spec SET accept=true, state=1 WHERE id=:id");

const QString kLineGone = QStringLiteral("Строка заявки № %1 не найдена (удалена другим пользователем)");

// The quantity is passed as decimal text and cast to numeric in SQL. The price comes from the
// chosen stock row with id_ral 0, or 0 when there is no such row.
void issueLine(Connection &connection, const Request &request, int lineId, int item, int store,
               const stock::Decimal &quantity)
{
    Command command(&connection);
    command.setText(kIssueLine);
    command.setParam(QStringLiteral("id_gds"), item);
    command.setParam(QStringLiteral("cnt_gds"), quantity.text());
    command.setParam(QStringLiteral("id_app_doc"), request.line.orderId);
    command.setParam(QStringLiteral("id_app_spec"), lineId);
    command.setParam(QStringLiteral("id_stock"), store);
    command.exec();
}

} // namespace

// With quantity 3 and massa 1.235 the product is 3.705, which counts as the half and rounds to the
// even 3.70.
QString needText(const QString &typedQuantity, double massaPerPiece)
{
    const stock::Decimal q = stock::Decimal::fromText(typedQuantity);
    // Text that is not a number gives an empty text, so the need box is blank.
    if (!q.isValid())
        return QString();
    return russianDecimalText(reservation::roundHalfEven(q.toDouble() * massaPerPiece, 2));
}

QString check(const Request &request, Quantities &out)
{
    const reservation::Line &line = request.line;
    // An empty quantity or no blank warehouse is refused before the text is parsed.
    if (request.typedQuantity.trimmed().isEmpty() || request.blankStore < 0)
        return kAllFields;
    const stock::Decimal q = stock::Decimal::fromText(request.typedQuantity);
    if (!q.isValid())
        return kNotANumber;
    if (!q.isPositive())
        return kNotPositive;
    const double blankNeed = line.massaPerPiece * q.toDouble();
    const double paintNeed = line.ralConsPerPiece * q.toDouble();
    // A paint warehouse is required only for a painted line, and it is checked after the number
    // checks.
    if (line.paintId >= 1 && request.paintStore < 0)
        return kAllFields;
    if (q.toDouble() > line.cntDone)
        return kTooMany;
    // The blank shortfall is rounded to 2 places, so need 5.004 against stock 5 leaves 0.00 and
    // passes. Paint is compared unrounded.
    if (reservation::roundHalfEven(blankNeed - line.stkGds, 2) > 0)
        return kShortBlank;
    if (line.stkRal < paintNeed)
        return kShortPaint;
    if (!request.hasProcess)
        return kNoProcess;
    // Blank and paint are converted from the doubles computed above, while products keeps the
    // parsed decimal.
    out.products = q;
    out.blank = stock::Decimal::fromDouble(blankNeed);
    out.paint = stock::Decimal::fromDouble(paintNeed);
    return QString();
}

int write(Connection &connection, const Request &request, const Quantities &quantities)
{
    const reservation::Line &line = request.line;
    const bool painted = line.paintId >= 1;
    Transaction transaction(connection);
    // The order's lock is taken before the line's row lock.
    reservation::lockOrder(connection, line);
    Command command(&connection);

    // The cases compare as numeric: with cnt 10 and done 4, q 6 gives 0, q 4 gives 1 and q 7 gives
    // -2. A missing row gives null.
    command.setText(kLockLine);
    command.setParam(QStringLiteral("id"), line.id);
    command.setParam(QStringLiteral("q"), quantities.products.text());
    const QVariant lineState = command.scalar();
    if (lineState.isNull())
        throw DbError(kLineGone.arg(line.id));
    if (lineState.toInt() == -1)
        throw DbError(reservation::kInWork);
    if (lineState.toInt() == -2)
        throw DbError(kTooMany);

    // In state 0, q is all that is left, so the line itself is reserved.
    int reserved = line.id;
    // In state 1 a line of q is split off and becomes the reserved line, and the old line keeps
    // the rest.
    if (lineState.toInt() == 1) {
        command.setText(kSplit);
        command.setParam(QStringLiteral("id_ii"), line.productId);
        command.setParam(QStringLiteral("cnt"), quantities.products.text());
        command.setParam(QStringLiteral("id_app_doc"), line.orderId);
        command.setParam(QStringLiteral("id_ral"), line.paintId);
        command.setParam(QStringLiteral("id_gds"), line.blankId);
        command.setParam(QStringLiteral("price"), line.price);
        command.setParam(QStringLiteral("cost_price"), line.costPrice);
        reserved = command.scalar().toInt();
        command.setText(kReduce);
        command.setParam(QStringLiteral("q"), quantities.products.text());
        command.setParam(QStringLiteral("id"), line.id);
        command.exec();
    }

    // The balance rows in a fixed order, so that two issues never wait for each other crosswise.
    stock::Ledger ledger(connection);
    QList<qint64> items{line.blankId};
    if (painted)
        items << line.paintId;
    ledger.lockItems(items);

    // The issue line and the reserved flag go to the reserved id, which is the split-off line when
    // the line was split.
    issueLine(connection, request, reserved, line.blankId, request.blankStore, quantities.blank);
    command.setText(kReserved);
    command.setParam(QStringLiteral("id"), reserved);
    command.exec();
    // A chosen row that is short refuses with kShortBlank before commit, so the split and the
    // issue line are not committed either.
    ledger.reserve(stock::Place::at(request.blankStore, line.blankId), quantities.blank, kShortBlank);
    if (painted) {
        issueLine(connection, request, reserved, line.paintId, request.paintStore, quantities.paint);
        ledger.reserve(stock::Place::at(request.paintStore, line.paintId), quantities.paint, kShortPaint);
    }
    // The commit comes only after every reserve has been taken.
    transaction.commit();
    return reserved;
}

} // namespace issue
