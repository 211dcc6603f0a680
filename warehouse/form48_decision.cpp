/*
 * Decides how an order line's shortfall of blanks and paint is covered, then writes that decision.
 * Line::fromList copies the list's current row, and Existing::read queries which sub-orders,
 * processes and purchase lines already exist. decide() touches no database; it only asks and
 * refuses through callbacks and returns a Plan. apply() writes that Plan in one transaction: it
 * locks the order row, then rechecks acceptance and each existing sub-order or purchase line,
 * because another user may have acted since Existing was read. Any conflict throws DbError before
 * commit(), so none of the plan's writes are committed.
 */
#include "form48_decision.h"

#include "command.h"
#include "connection.h"
#include "dataset.h"
#include "dberror.h"
#include "transaction.h"

#include <cmath>

namespace reservation {

namespace {

// The order row, held while the line's requests are written: the order-line writers and
// deleters take the same lock.
const QString kLockOrder = QStringLiteral("SELECT id FROM mnf_app.app_doc WHERE id=:id FOR UPDATE");
// Locking the line's row keeps its accept flag from changing between the check and the writes.
const QString kLineAccepted = QStringLiteral("SELECT accept FROM mnf_app.app_spec WHERE id=:id FOR UPDATE");
// A blanks sub-order made for the line.
const QString kBlanksOrder = QStringLiteral("select count(*) from mnf_app.app_doc ad where ad.id_app_spec =:id_app_spec");
// The first process row's id_gds, by row id. It serves both as the test that the blank has a
// process and as the material of the sub-order line.
const QString kProcess =
    QStringLiteral("select pt.id_gds from mnf_proc_tech.proc_tech pt where pt.id_inventory_items = :id_ii order by pt.id");
// A purchase line of one item made for the line.
const QString kPurchaseLine = QStringLiteral(
    "select count(*) from stk_purchase.purchase_spec ps where ps.id_app_spec =:id_app_spec and ps.id_gds = :id_gds");
const QString kCostPrice = QStringLiteral("select ii.cost_price from cmn_inventory_items.inventory_items ii where ii.id=:id_ii");
// RETURNING id lets scalar() hand back the new sub-order's id.
const QString kInsertOrder = QStringLiteral(
    "INSERT INTO mnf_app.app_doc(id_jur_person, id_person, d_mnf, d_out, id_app_doc, id_app_spec)VALUES(:id_jur_person, "
    ":id_person, :d_mnf, :d_out, :id_app_doc, :id_app_spec) RETURNING id");
// The sub-order line is written with id_ral 0, that is, unpainted.
const QString kInsertBlanksLine = QStringLiteral(
    "INSERT INTO mnf_app.app_spec(id_ii, cnt, id_app_doc, id_ral, id_gds, price, cost_price, master_id)VALUES(:id_ii, "
    ":cnt, :id_app_doc, 0, :id_gds, :price, :cost_price, -1)");
const QString kLineInSupply = QStringLiteral("UPDATE mnf_app.app_spec SET state=1 WHERE id=:id");
// An automatic draft request that already lists the item, held so that it stays a draft.
const QString kOpenRequest = QStringLiteral(
    "select pd.id from stk_purchase.purchase_doc pd, stk_purchase.purchase_spec ps where ps.id_gds = :id_ii and "
    "ps.id_purchase_doc =pd.id and pd.state=0 and is_ai=1 order by pd.id limit 1 for update of pd");
// The stored function creates a request and returns its id, which scalar() reads.
const QString kNewRequest = QStringLiteral("select stk_purchase.ins_purch_doc(:id_person, :d_in)");
// The quantity is written both as the ordered count and as the needed count.
const QString kInsertPurchaseLine = QStringLiteral(
    "INSERT INTO stk_purchase.purchase_spec(id_gds, cnt, id_purchase_doc, cnt_need, id_app_spec)VALUES(:id_gds, :cnt, "
    ":id_purchase_doc, :cnt, :id_app_spec)");

const QString kOrderGone = QStringLiteral("Заявка в производство № %1 не найдена (удалена другим пользователем)");

// A null scalar converts to 0 through toInt(), so an empty result counts as nothing found.
int count(Connection &connection, const QString &sql, const QHash<QString, QVariant> &params)
{
    Command command(&connection);
    command.setText(sql);
    for (auto it = params.begin(); it != params.end(); ++it)
        command.setParam(it.key(), it.value());
    return command.scalar().toInt();
}

bool hasPurchaseLine(Connection &connection, int lineId, int itemId)
{
    return count(connection, kPurchaseLine, {{QStringLiteral("id_app_spec"), lineId}, {QStringLiteral("id_gds"), itemId}})
           > 0;
}

// What covers the blank shortfall: a sub-order for an in-house blank, a purchase line for a
// bought one; a refusal when one exists already or the blank has no process. `orderExists`
// tells the caller that a blanks sub-order was there already.
void coverBlanks(const Line &line, const Existing &existing, const Refuse &refuse, Plan &plan, bool &orderExists)
{
    // Cleared first, so the caller never sees a value left from before.
    orderExists = false;
    const double missing = shortfall(line.gdsNeed, line.stkGds);
    // No shortfall (for example a need of 10 with 12.5 in stock gives -2.5) leaves the plan
    // untouched.
    if (missing <= 0)
        return;
    // Any blankType other than 0 takes the sub-order path; 0 takes the purchase path.
    if (line.blankType != 0) {
        if (existing.blanksOrder) {
            refuse(kBlanksOrderExists);
            orderExists = true;
            return;
        }
        if (!existing.blankHasProcess) {
            refuse(kNoBlankProcess);
            return;
        }
        plan.blanks = Plan::Blanks::Order;
    } else {
        if (existing.blankPurchase) {
            refuse(kBlankPurchaseExists);
            return;
        }
        plan.blanks = Plan::Blanks::Purchase;
    }
    // The shortfall is stored only once a cover has been chosen.
    plan.blankShortfall = missing;
}

// A purchase line for the paint shortfall, unless one exists already for the paint.
void coverPaint(const Line &line, const Existing &existing, const Refuse &refuse, Plan &plan)
{
    const double missing = shortfall(line.ralNeed, line.stkRal);
    // A need covered by stock leaves the paint part of the plan unset.
    if (missing <= 0)
        return;
    if (existing.paintPurchase) {
        refuse(kPaintPurchaseExists);
        return;
    }
    plan.paint = true;
    plan.paintShortfall = missing;
}

// The request R a purchase line of the item goes to: an automatic draft already listing the
// item, or a new one for the order's person and production date.
int requestFor(Connection &connection, const Line &line, int itemId)
{
    Command command(&connection);
    command.setText(kOpenRequest);
    command.setParam(QStringLiteral("id_ii"), itemId);
    // A FOR UPDATE select, so the draft found stays locked until the transaction ends.
    const QVariant open = command.scalar();
    if (!open.isNull())
        return open.toInt();
    // The same command is reused for the new request once no draft was found.
    command.setText(kNewRequest);
    command.setParam(QStringLiteral("id_person"), line.personId);
    command.setParam(QStringLiteral("d_in"), line.dMnf);
    return command.scalar().toInt();
}

void addPurchaseLine(Connection &connection, const Line &line, int itemId, double quantity)
{
    const int request = requestFor(connection, line, itemId);
    Command command(&connection);
    command.setText(kInsertPurchaseLine);
    command.setParam(QStringLiteral("id_gds"), itemId);
    command.setParam(QStringLiteral("cnt"), quantity);
    command.setParam(QStringLiteral("id_purchase_doc"), request);
    command.setParam(QStringLiteral("id_app_spec"), line.id);
    command.exec();
}

// A blanks sub-order for the line: its header, linked to the line's order and to the line, and
// one line making the missing blanks from the blank's own material, unpainted.
void addBlanksOrder(Connection &connection, const Line &line, double quantity)
{
    Command command(&connection);
    command.setText(kProcess);
    command.setParam(QStringLiteral("id_ii"), line.blankId);
    const QVariant material = command.scalar();
    // The process is looked up again, since it may have gone since Existing::read; without it the
    // whole apply() fails.
    if (material.isNull())
        throw DbError(kNoBlankProcess);
    command.setText(kCostPrice);
    command.setParam(QStringLiteral("id_ii"), line.blankId);
    // A missing cost price is later written as 0.
    const QVariant cost = command.scalar();

    command.setText(kInsertOrder);
    command.setParam(QStringLiteral("id_jur_person"), line.customerId);
    command.setParam(QStringLiteral("id_person"), line.personId);
    command.setParam(QStringLiteral("d_mnf"), line.dMnf);
    command.setParam(QStringLiteral("d_out"), line.dOut);
    command.setParam(QStringLiteral("id_app_doc"), line.orderId);
    command.setParam(QStringLiteral("id_app_spec"), line.id);
    // The new sub-order's id, returned by the insert; the line below goes under it.
    const int subOrder = command.scalar().toInt();

    command.setText(kInsertBlanksLine);
    command.setParam(QStringLiteral("id_ii"), line.blankId);
    command.setParam(QStringLiteral("cnt"), quantity);
    command.setParam(QStringLiteral("id_app_doc"), subOrder);
    command.setParam(QStringLiteral("id_gds"), material);
    command.setParam(QStringLiteral("price"), line.price);
    command.setParam(QStringLiteral("cost_price"), cost.isNull() ? QVariant(0) : cost);
    command.exec();
}

void lineInSupply(Connection &connection, int lineId)
{
    Command command(&connection);
    command.setText(kLineInSupply);
    command.setParam(QStringLiteral("id"), lineId);
    command.exec();
}

} // namespace

double roundHalfEven(double value, int places)
{
    // Rounds half to even at the given number of decimals: 2.5 gives 2 and 3.5 gives 4 at 0
    // places, and 0.12345 gives 0.1234 at 4 places, because 1234.5 has an even floor.
    const double scale = std::pow(10.0, places);
    const double scaled = value * scale;
    const double below = std::floor(scaled);
    const double fraction = scaled - below;
    double rounded;
    // A fraction within 1e-6 of one half counts as a tie, so a tie that binary floating point
    // stores slightly off is still rounded to even.
    if (std::abs(fraction - 0.5) < 1e-6)
        rounded = std::fmod(below, 2.0) == 0 ? below : below + 1;
    else
        rounded = std::round(scaled);
    // For example -0.00001 at 4 places rounds to -0.0, and adding 0.0 turns that into +0.0.
    return rounded / scale + 0.0; // no negative zero
}

double shortfall(double need, double stock)
{
    // Rounding to 4 places makes tiny remainders count as none: a need of 10 against 9.99999 in
    // stock leaves 0.00001, which rounds to 0.
    return roundHalfEven(need - stock, 4);
}

Line Line::fromList(const Dataset &list)
{
    // Quantities are read as floats and ids as integers, all from the list's current row.
    auto number = [&list](const char *name) { return list.field(QLatin1String(name)).asFloat(); };
    auto key = [&list](const char *name) { return list.field(QLatin1String(name)).asInteger(); };
    Line line;
    line.id = key("id");
    line.orderId = key("id_app_doc");
    line.productId = key("id_ii");
    line.accepted = list.field(QStringLiteral("accept")).asBoolean();
    line.cntDone = number("cnt_done");
    line.gdsNeed = number("gds_need");
    line.stkGds = number("stk_gds");
    line.massaPerPiece = number("massa_1gds");
    line.ralNeed = number("ral_need");
    line.stkRal = number("stk_ral");
    line.ralConsPerPiece = number("ral_cons");
    line.blankId = key("id_gds");
    line.blankType = key("id_type_gds");
    line.paintId = key("id_ral");
    line.price = number("price");
    line.costPrice = number("cost_price");
    line.customerId = key("id_jur_person");
    line.personId = key("id_person");
    line.dMnf = list.field(QStringLiteral("d_mnf")).asDate();
    line.dOut = list.field(QStringLiteral("d_out")).asDate();
    return line;
}

Existing Existing::read(Connection &connection, const Line &line)
{
    Existing e;
    // The lookups are made outside any transaction; apply() repeats the ones it relies on.
    e.blanksOrder = count(connection, kBlanksOrder, {{QStringLiteral("id_app_spec"), line.id}}) > 0;
    Command command(&connection);
    command.setText(kProcess);
    command.setParam(QStringLiteral("id_ii"), line.blankId);
    e.blankHasProcess = !command.scalar().isNull();
    e.blankPurchase = hasPurchaseLine(connection, line.id, line.blankId);
    // Without paint (paintId 0) the purchase lookup is skipped and the flag stays false.
    e.paintPurchase = line.paintId != 0 && hasPurchaseLine(connection, line.id, line.paintId);
    return e;
}

// An accepted line is refused outright. With blanks in stock, zero needs are refused first; the
// user is then asked about blanks, then paint, and only when neither is short or neither is taken
// up does the plan open the issue lines instead. With no blanks in stock, coverBlanks runs without
// asking; for example gdsNeed 5 with an existing sub-order is refused, and if the user then wants
// another one and the blank has a process, the plan carries another order for 5.
Plan decide(const Line &line, const Existing &existing, const Ask &ask, const Refuse &refuse)
{
    Plan plan;
    if (line.accepted) {
        refuse(kInWork);
        return plan;
    }
    bool orderExists = false;
    if (line.stkGds > 0) {
        if (line.gdsNeed == 0) {
            refuse(kZeroBlankNeed);
            return plan;
        }
        if (line.ralNeed == 0 && line.paintId != 0) {
            refuse(kZeroPaintNeed);
            return plan;
        }
        const bool blanksShort = shortfall(line.gdsNeed, line.stkGds) > 0;
        const bool paintShort = shortfall(line.ralNeed, line.stkRal) > 0;
        // The && means a question is only asked for a real shortfall, and the paint question only
        // follows an accepted blanks question.
        if (blanksShort && ask(kAskBlanks)) {
            coverBlanks(line, existing, refuse, plan, orderExists);
            if (paintShort && ask(kAskPaint))
                coverPaint(line, existing, refuse, plan);
            return plan;
        }
        if (paintShort && ask(kAskPaint)) {
            coverPaint(line, existing, refuse, plan);
            return plan;
        }
        plan.openIssue = true;
        return plan;
    }
    coverBlanks(line, existing, refuse, plan, orderExists);
    // The user is asked only when a sub-order already exists; the process check comes after the
    // answer.
    if (orderExists && ask(kAskAnother) && existing.blankHasProcess) {
        plan.anotherOrder = true;
        plan.blankShortfall = shortfall(line.gdsNeed, line.stkGds);
    }
    if (line.gdsNeed - line.stkGds > 0)
        coverPaint(line, existing, refuse, plan);
    return plan;
}

void lockOrder(Connection &connection, const Line &line)
{
    Command command(&connection);
    command.setText(kLockOrder);
    command.setParam(QStringLiteral("id"), line.orderId);
    // FOR UPDATE holds the order row until the transaction ends; no row means the order was
    // deleted, reported with its id.
    if (command.scalar().isNull())
        throw DbError(kOrderGone.arg(line.orderId));
}

QStringList apply(Connection &connection, const Line &line, const Plan &plan)
{
    QStringList notices;
    // A plan with nothing to write returns no notices without opening a transaction.
    if (!plan.writes())
        return notices;
    // The transaction is started before the lock, so the locks last until commit().
    Transaction transaction(connection);
    lockOrder(connection, line);
    Command command(&connection);
    command.setText(kLineAccepted);
    command.setParam(QStringLiteral("id"), line.id);
    const QVariant accepted = command.scalar();
    // A null flag means the line is gone, and true means it was accepted since it was read; both
    // are refused as kInWork.
    if (accepted.isNull() || accepted.toBool())
        throw DbError(kInWork);

    if (plan.blanks == Plan::Blanks::Order) {
        // Checked again because another user may have made a sub-order since Existing::read. The
        // anotherOrder branch below skips this check, since adding another sub-order is its
        // purpose.
        if (count(connection, kBlanksOrder, {{QStringLiteral("id_app_spec"), line.id}}) > 0)
            throw DbError(kBlanksOrderExists);
        addBlanksOrder(connection, line, plan.blankShortfall);
        lineInSupply(connection, line.id);
        notices << kBlanksOrderMade;
    } else if (plan.blanks == Plan::Blanks::Purchase) {
        if (hasPurchaseLine(connection, line.id, line.blankId))
            throw DbError(kBlankPurchaseExists);
        addPurchaseLine(connection, line, line.blankId, plan.blankShortfall);
        lineInSupply(connection, line.id);
        notices << kBlankPurchaseMade;
    }
    if (plan.anotherOrder) {
        addBlanksOrder(connection, line, plan.blankShortfall);
        lineInSupply(connection, line.id);
        notices << kBlanksOrderMade;
    }
    if (plan.paint) {
        if (hasPurchaseLine(connection, line.id, line.paintId))
            throw DbError(kPaintPurchaseExists);
        addPurchaseLine(connection, line, line.paintId, plan.paintShortfall);
        notices << kPaintPurchaseMade;
    }
    // Committed only after every write has succeeded; the notices come back in the order of the
    // writes.
    transaction.commit();
    return notices;
}

} // namespace reservation
