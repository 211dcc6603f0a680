/*
 * Carries out each ledger change as one or a few SQL statements on the caller's connection. Every
 * public method first checks that a transaction is open and, for quantities, that the number is
 * valid and positive. Single-row changes go through changeOneRow, which locks the row and applies
 * the change only when a condition on its locked values holds. Receipts and moves first resolve a
 * row id to warehouse, item and colour, take the item's advisory lock, and then lock and update
 * the affected rows. A false condition or a missing row becomes a Refusal carrying the screen's
 * text.
 */
#include "ledger.h"

#include "connection.h"

#include <QStringList>
#include <libpq-fe.h>

namespace stock {

namespace {

// Rows of one item (and colour) change one at a time while a change may create a row: a
// receipt or a movement holds this transaction lock on the item, so two of them never both
// find "no row yet" and average over a different set of rows.
constexpr qint64 kItemLockBase = qint64(0x5354) << 40;

// The rows a place names, as a condition over stk_stocks.stock and its parameters.
QString placeCondition(const Place &place)
{
    // A positive row id takes precedence over the other fields: Place::ofRow(12) selects "id =
    // :row", while Place::at(3, 40) selects warehouse 3, item 40, colour 0. bindPlace binds
    // exactly the parameters the chosen condition names.
    return place.row > 0 ? QStringLiteral("id = :row")
                         : QStringLiteral("id_stock = :warehouse AND id_ii = :item AND id_ral = :colour");
}

void bindPlace(QHash<QString, QVariant> &params, const Place &place)
{
    if (place.row > 0) {
        params.insert(QStringLiteral("row"), place.row);
    } else {
        params.insert(QStringLiteral("warehouse"), place.warehouse);
        params.insert(QStringLiteral("item"), place.item);
        params.insert(QStringLiteral("colour"), place.colour);
    }
}

QString text(const PgResult &r, int row, int column)
{
    return QString::fromUtf8(PQgetvalue(r.get(), row, column));
}

// PQgetvalue gives an empty string for a null, and that converts to 0 here.
qint64 integer(const PgResult &r, int row, int column)
{
    return QByteArray(PQgetvalue(r.get(), row, column)).toLongLong();
}

// A null numeric reads as a zero Decimal rather than an invalid one.
Decimal decimal(const PgResult &r, int row, int column)
{
    return PQgetisnull(r.get(), row, column) ? Decimal() : Decimal::fromText(text(r, row, column));
}

// One row changed under its lock in one statement: the row is locked first (FOR UPDATE gives
// its newest values), then changed only when `allowed` holds for those values. Returns
// whether it was changed; false also when there is no such row.
bool changeOneRow(Connection &connection, const Place &place, const QString &set, const QString &allowed,
                  const Decimal &quantity)
{
    // The lock and the change share one statement, so `allowed` is checked against the values as
    // locked. When r finds no row, or `allowed` is false for it, u updates nothing and the count
    // is 0.
    const QString sql =
        QStringLiteral("WITH r AS (SELECT id, \"count\", reserve FROM stk_stocks.stock WHERE %1 ORDER BY id FOR UPDATE),"
                       " u AS (UPDATE stk_stocks.stock s SET %2 FROM r WHERE s.id = r.id AND %3 RETURNING s.id)"
                       " SELECT count(*) FROM u")
            .arg(placeCondition(place), set, allowed);
    QHash<QString, QVariant> params;
    bindPlace(params, place);
    params.insert(QStringLiteral("q"), quantity.text());
    const PgResult r = connection.execute(sql, params);
    return integer(r, 0, 0) > 0;
}

} // namespace

void Ledger::requireTransaction() const
{
    // Depth 0 means no Transaction is open on this connection, and every public method checks this
    // before touching a row.
    if (m_connection.transactionDepth() == 0)
        throw Refusal(QString::fromUtf8(kOutsideTransaction));
}

void Ledger::requireQuantity(const Decimal &quantity) const
{
    requireTransaction();
    // The order matters for the message: an invalid Decimal is never positive, so validity must be
    // tested first to name the bad text instead of reporting a non-positive quantity.
    if (!quantity.isValid())
        throw Refusal(QString::fromUtf8(kNotANumber).arg(quantity.text()));
    if (!quantity.isPositive())
        throw Refusal(QString::fromUtf8(kNotPositive));
}

Balance Ledger::balance(const Place &place)
{
    requireTransaction();
    QHash<QString, QVariant> params;
    bindPlace(params, place);
    const PgResult r = m_connection.execute(
        QStringLiteral("SELECT id, id_stock, id_ii, id_ral, \"count\", reserve, \"count\" - reserve"
                       " FROM stk_stocks.stock WHERE %1 ORDER BY id FOR UPDATE")
            .arg(placeCondition(place)),
        params);
    Balance b;
    // With no row, the place's own fields come back as given. A place given by a nonexistent row
    // id therefore returns with all ids 0 and zero figures.
    if (PQntuples(r.get()) == 0) {
        b.warehouse = place.warehouse;
        b.item = place.item;
        b.colour = place.colour;
        return b;
    }
    // At most one row can match: either by id, or by the unique warehouse, item and colour key
    // that ensureRow's ON CONFLICT also relies on.
    b.row = integer(r, 0, 0);
    b.warehouse = integer(r, 0, 1);
    b.item = integer(r, 0, 2);
    b.colour = integer(r, 0, 3);
    b.count = decimal(r, 0, 4);
    b.reserve = decimal(r, 0, 5);
    b.free = decimal(r, 0, 6);
    return b;
}

void Ledger::lockItems(const QList<qint64> &items)
{
    requireTransaction();
    if (items.isEmpty())
        return;
    QStringList ids;
    for (qint64 id : items)
        ids.append(QString::number(id));
    // The ids are sent as one array literal such as "{7,9}" cast to numeric[]. The rows are only
    // locked; nothing is read back.
    m_connection.execute(QStringLiteral("SELECT id FROM stk_stocks.stock WHERE id_ii = ANY (CAST(:items AS numeric[]))"
                                        " ORDER BY id FOR UPDATE"),
                         {{QStringLiteral("items"), QStringLiteral("{%1}").arg(ids.join(QLatin1Char(',')))}});
}

void Ledger::reserve(const Place &place, const Decimal &quantity, const QString &shortText)
{
    requireQuantity(quantity);
    // Example: with count 10, reserve 7 and quantity 4, the free balance is 3, which is below 4.
    // The row stays unchanged and the screen's text is thrown.
    if (!changeOneRow(m_connection, place, QStringLiteral("reserve = s.reserve + CAST(:q AS numeric)"),
                      QStringLiteral("r.\"count\" - r.reserve >= CAST(:q AS numeric)"), quantity))
        throw Refusal(shortText);
}

QList<Portion> Ledger::reserveAcross(qint64 item, qint64 colour, const Decimal &quantity, const QString &shortText)
{
    requireQuantity(quantity);
    // Each row takes what is left of the quantity after the rows before it, at most its own
    // free balance; nothing is taken unless all rows together have enough.
    const PgResult r = m_connection.execute(
        QStringLiteral(
            "WITH r AS (SELECT id, id_stock, \"count\" - reserve AS free FROM stk_stocks.stock"
            "           WHERE id_ii = :item AND id_ral = :colour ORDER BY id FOR UPDATE),"
            " f AS (SELECT id, id_stock, greatest(free, 0) AS free,"
            "              sum(greatest(free, 0)) OVER (ORDER BY id) AS upto FROM r),"
            " total AS (SELECT coalesce(sum(free), 0) AS free FROM f),"
            " t AS (SELECT f.id, least(f.free, CAST(:q AS numeric) - (f.upto - f.free)) AS take FROM f, total"
            "       WHERE total.free >= CAST(:q AS numeric) AND f.free > 0 AND f.upto - f.free < CAST(:q AS numeric)),"
            " u AS (UPDATE stk_stocks.stock s SET reserve = s.reserve + t.take FROM t WHERE s.id = t.id"
            "       RETURNING s.id, s.id_stock, t.take)"
            " SELECT id, id_stock, take FROM u ORDER BY id"),
        {{QStringLiteral("item"), item}, {QStringLiteral("colour"), colour}, {QStringLiteral("q"), quantity.text()}});
    // Trace: rows with free balances 5, -2 and 4 in id order and a quantity of 7 give clamped
    // frees 5, 0, 4 and running totals 5, 5, 9. The total 9 covers 7, so the first row takes 5,
    // the second is skipped and the third takes least(4, 7 - 5) = 2. No returned rows means the
    // total fell short or the item has no rows.
    const int n = PQntuples(r.get());
    if (n == 0)
        throw Refusal(shortText);
    QList<Portion> portions;
    for (int i = 0; i < n; ++i)
        portions.append(Portion{integer(r, i, 0), integer(r, i, 1), decimal(r, i, 2)});
    return portions;
}

void Ledger::release(const Place &place, const Decimal &quantity, const QString &shortText)
{
    requireQuantity(quantity);
    // Only the reserve is checked and changed; the count is untouched, so the row's free balance
    // grows by the quantity.
    if (!changeOneRow(m_connection, place, QStringLiteral("reserve = s.reserve - CAST(:q AS numeric)"),
                      QStringLiteral("r.reserve >= CAST(:q AS numeric)"), quantity))
        throw Refusal(shortText);
}

void Ledger::writeOff(const Place &place, const Decimal &quantity, const QString &shortText)
{
    requireQuantity(quantity);
    // Both figures drop by the same amount, so count - reserve stays as it was. Either figure
    // below the quantity refuses the whole change.
    if (!changeOneRow(m_connection, place,
                      QStringLiteral("\"count\" = s.\"count\" - CAST(:q AS numeric), reserve = s.reserve - CAST(:q AS numeric)"),
                      QStringLiteral("r.reserve >= CAST(:q AS numeric) AND r.\"count\" >= CAST(:q AS numeric)"), quantity))
        throw Refusal(shortText);
}

void Ledger::giveBack(const Place &place, const Decimal &quantity, const QString &missingText)
{
    requireQuantity(quantity);
    // The condition is always true, so only a missing row leads to a refusal.
    if (!changeOneRow(m_connection, place,
                      QStringLiteral("\"count\" = s.\"count\" + CAST(:q AS numeric), reserve = s.reserve + CAST(:q AS numeric)"),
                      QStringLiteral("true"), quantity))
        throw Refusal(missingText);
}

namespace {

// The warehouse, item and colour of a place given by its row.
Place resolved(Connection &connection, const Place &place, const QString &missingText)
{
    // A place already given by warehouse, item and colour is used as it is. A row id is looked up
    // without a lock; the locks are taken afterwards by the caller.
    if (place.row <= 0)
        return place;
    const PgResult r = connection.execute(
        QStringLiteral("SELECT id_stock, id_ii, id_ral FROM stk_stocks.stock WHERE id = :row"),
        {{QStringLiteral("row"), place.row}});
    if (PQntuples(r.get()) == 0)
        throw Refusal(missingText);
    return Place::at(integer(r, 0, 0), integer(r, 0, 1), integer(r, 0, 2));
}

void lockItem(Connection &connection, qint64 item)
{
    // Takes a transaction-level advisory lock, released at commit or rollback. Each item gets its
    // own key above kItemLockBase, so different items never wait for each other on this lock.
    connection.execute(QStringLiteral("SELECT pg_advisory_xact_lock(CAST(:key AS bigint))"),
                       {{QStringLiteral("key"), kItemLockBase + item}});
}

// The receiving row, with nothing on it yet when it is new (the count arrives with the
// averages, so the log sees one change).
void ensureRow(Connection &connection, const Place &place)
{
    // ON CONFLICT leaves an existing row exactly as it is, figures included.
    connection.execute(QStringLiteral("INSERT INTO stk_stocks.stock (id_stock, id_ii, id_ral, \"count\", reserve, price,"
                                      " gds_price, job_price, ral_price)"
                                      " VALUES (:warehouse, :item, :colour, 0, 0, 0, 0, 0, 0)"
                                      " ON CONFLICT (id_stock, id_ii, id_ral) DO NOTHING"),
                       {{QStringLiteral("warehouse"), place.warehouse},
                        {QStringLiteral("item"), place.item},
                        {QStringLiteral("colour"), place.colour}});
}

void requireAmount(const Decimal &amount)
{
    if (!amount.isValid())
        throw Refusal(QString::fromUtf8(kNotANumber).arg(amount.text()));
}

} // namespace

Decimal Ledger::receiveMaterial(const Place &place, const Decimal &quantity, const Decimal &unitPrice)
{
    requireQuantity(quantity);
    requireAmount(unitPrice);
    // The item lock is taken before the row is created and before the average is read. Another
    // receipt or move of the same item therefore runs wholly before or wholly after this one.
    const Place at = resolved(m_connection, place, QString::fromUtf8(kNoRow));
    lockItem(m_connection, at.item);
    ensureRow(m_connection, at);
    // The average covers every row of the item, across all warehouses and colours, and each gets
    // the new price; the quantity is added only at the receiving warehouse and colour. Example:
    // existing rows 10 at 2 and a new row at 0, receiving 5 at 3.4, give (20 + 17) / 15 = 2.4666…,
    // rounded to 2.4667. ensureRow keeps r from being empty.
    const PgResult r = m_connection.execute(
        QStringLiteral(
            "WITH r AS (SELECT id, \"count\", coalesce(price, 0) AS price FROM stk_stocks.stock"
            "           WHERE id_ii = :item ORDER BY id FOR UPDATE),"
            " a AS (SELECT round((sum(r.\"count\" * r.price) + CAST(:q AS numeric) * CAST(:price AS numeric))"
            "                    / (sum(r.\"count\") + CAST(:q AS numeric)), 4) AS price FROM r),"
            " u AS (UPDATE stk_stocks.stock s SET price = a.price,"
            "         \"count\" = s.\"count\" + CASE WHEN s.id_stock = :warehouse AND s.id_ral = :colour"
            "                                   THEN CAST(:q AS numeric) ELSE 0 END"
            "       FROM r, a WHERE s.id = r.id RETURNING s.id)"
            " SELECT a.price, (SELECT count(*) FROM u) FROM a"),
        {{QStringLiteral("item"), at.item},
         {QStringLiteral("warehouse"), at.warehouse},
         {QStringLiteral("colour"), at.colour},
         {QStringLiteral("q"), quantity.text()},
         {QStringLiteral("price"), unitPrice.text()}});
    // Only the price is read; the second column, the number of updated rows, is not used.
    return decimal(r, 0, 0);
}

FinishedCosts Ledger::receiveFinished(const Place &place, const Decimal &quantity, const Decimal &cost,
                                      const Decimal &labour, const Decimal &material)
{
    requireQuantity(quantity);
    // Amounts only need to be valid numbers; zero and negative amounts pass.
    requireAmount(cost);
    requireAmount(labour);
    requireAmount(material);
    const Place at = resolved(m_connection, place, QString::fromUtf8(kNoRow));
    lockItem(m_connection, at.item);
    ensureRow(m_connection, at);
    // Here r holds only rows of the item's colour, so the count CASE checks just the warehouse.
    // The amounts are line totals: rows with count 4 at price 10 and a receipt of 2 costing 32
    // give (40 + 32) / 6 = 12. GROUP BY q.total lets the one-row total sit beside the sums.
    const PgResult r = m_connection.execute(
        QStringLiteral(
            "WITH r AS (SELECT id, \"count\", coalesce(price, 0) AS price, coalesce(job_price, 0) AS job_price,"
            "                  coalesce(gds_price, 0) AS gds_price FROM stk_stocks.stock"
            "           WHERE id_ii = :item AND id_ral = :colour ORDER BY id FOR UPDATE),"
            " q AS (SELECT sum(r.\"count\") + CAST(:q AS numeric) AS total FROM r),"
            " a AS (SELECT round((sum(r.\"count\" * r.price) + CAST(:cost AS numeric)) / q.total, 4) AS price,"
            "              round((sum(r.\"count\" * r.job_price) + CAST(:labour AS numeric)) / q.total, 4) AS job_price,"
            "              round((sum(r.\"count\" * r.gds_price) + CAST(:material AS numeric)) / q.total, 4) AS gds_price"
            "       FROM r, q GROUP BY q.total),"
            " u AS (UPDATE stk_stocks.stock s SET price = a.price, job_price = a.job_price, gds_price = a.gds_price,"
            "         \"count\" = s.\"count\" + CASE WHEN s.id_stock = :warehouse THEN CAST(:q AS numeric) ELSE 0 END"
            "       FROM r, a WHERE s.id = r.id RETURNING s.id)"
            " SELECT a.price, a.job_price, a.gds_price, (SELECT count(*) FROM u) FROM a"),
        {{QStringLiteral("item"), at.item},
         {QStringLiteral("warehouse"), at.warehouse},
         {QStringLiteral("colour"), at.colour},
         {QStringLiteral("q"), quantity.text()},
         {QStringLiteral("cost"), cost.text()},
         {QStringLiteral("labour"), labour.text()},
         {QStringLiteral("material"), material.text()}});
    return FinishedCosts{decimal(r, 0, 0), decimal(r, 0, 1), decimal(r, 0, 2)};
}

qint64 Ledger::move(qint64 sourceRow, qint64 targetWarehouse, const Decimal &quantity, const QString &shortText)
{
    requireQuantity(quantity);
    // A missing source row is refused with the screen's own text, not with kNoRow.
    const Place source = resolved(m_connection, Place::ofRow(sourceRow), shortText);
    // The same-warehouse refusal comes before any lock is taken.
    if (source.warehouse == targetWarehouse)
        throw Refusal(QString::fromUtf8(kSameWarehouse));
    // The item lock orders this move against receipts and moves of the same item. The row locks
    // below then follow in id order.
    lockItem(m_connection, source.item);
    const QHash<QString, QVariant> params{{QStringLiteral("source"), sourceRow},
                                          {QStringLiteral("target"), targetWarehouse},
                                          {QStringLiteral("item"), source.item},
                                          {QStringLiteral("colour"), source.colour},
                                          {QStringLiteral("q"), quantity.text()}};
    // Both rows under their locks, in the order of their ids.
    const PgResult rows = m_connection.execute(
        QStringLiteral("SELECT id, id = :source, \"count\" - reserve >= CAST(:q AS numeric) FROM stk_stocks.stock"
                       " WHERE id = :source OR (id_stock = :target AND id_ii = :item AND id_ral = :colour)"
                       " ORDER BY id FOR UPDATE"),
        params);
    bool enough = false;
    qint64 target = 0;
    // Column 1 is the server's boolean printed as "t" or "f" and marks the source row; the other
    // row found is the target. If the source row is not among the results, enough stays false.
    for (int i = 0; i < PQntuples(rows.get()); ++i) {
        if (text(rows, i, 1) == QLatin1String("t"))
            enough = text(rows, i, 2) == QLatin1String("t");
        else
            target = integer(rows, i, 0);
    }
    if (!enough)
        throw Refusal(shortText);
    // With no target row yet, one is created already holding the quantity, with the source's
    // colour and prices and nothing reserved, so no separate increment follows.
    if (target == 0) {
        const PgResult created = m_connection.execute(
            QStringLiteral("INSERT INTO stk_stocks.stock (id_stock, id_ii, id_ral, \"count\", reserve, price, gds_price,"
                           " job_price, ral_price)"
                           " SELECT :target, id_ii, id_ral, CAST(:q AS numeric), 0, price, gds_price, job_price, ral_price"
                           " FROM stk_stocks.stock WHERE id = :source RETURNING id"),
            params);
        target = integer(created, 0, 0);
    } else {
        m_connection.execute(QStringLiteral("UPDATE stk_stocks.stock SET \"count\" = \"count\" + CAST(:q AS numeric)"
                                            " WHERE id = :target_row"),
                             {{QStringLiteral("target_row"), target}, {QStringLiteral("q"), quantity.text()}});
    }
    // Only the count drops, and the free check above keeps it at or above the reserve. For
    // example, count 10, reserve 6 and quantity 4 leave count 6 and reserve 6.
    m_connection.execute(QStringLiteral("UPDATE stk_stocks.stock SET \"count\" = \"count\" - CAST(:q AS numeric)"
                                        " WHERE id = :source"),
                         {{QStringLiteral("source"), sourceRow}, {QStringLiteral("q"), quantity.text()}});
    return target;
}

} // namespace stock
