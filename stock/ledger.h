#pragma once

#include "dberror.h"
#include "decimal.h"

#include <QList>
#include <QString>

class Connection;

// The stock ledger: every change of a warehouse balance (stk_stocks.stock) goes through here;
// no screen writes balance rows itself.
//
// Each change
// - runs inside the caller's Transaction on the caller's Connection (outside one it is
//   refused): the document and its stock changes commit or roll back together;
// - takes the balance rows it changes with SELECT ... FOR UPDATE, several rows in the order of
//   their ids, so two clients changing the same rows wait for each other instead of
//   deadlocking, and one client's check of a free balance holds until its transaction ends;
// - refuses what would make a count, a reserve or a free balance negative with the text the
//   calling screen gives (a stock::Refusal, shown like any DbError by ui::runGuarded; the
//   caller's transaction then rolls back, and the ledger has written nothing for that call);
// - binds quantities and prices as exact decimal text and leaves the arithmetic to the server
//   (numeric); averages are rounded to the money scale, 4 places, halves away from zero.
// The server's trigger on stk_stocks.stock writes the movement log (stk_move) for every
// change of a count.
//
// Several changes in one transaction: make them in a fixed order (by item id), or call
// lockItems() first with every item the action touches, so that two actions never wait for
// each other's rows crosswise.
namespace stock {

// A refusal of the ledger: the text is the calling screen's message, shown as it is.
class Refusal : public DbError
{
public:
    explicit Refusal(const QString &text) : DbError(text) {}
};

// One balance row: by its id, or by warehouse, item and colour (0 for material rows).
struct Place
{
    qint64 row = 0;        // stk_stocks.stock.id; when set, the other fields are not used
    qint64 warehouse = 0;  // id_stock
    qint64 item = 0;       // id_ii
    qint64 colour = 0;     // id_ral

    static Place ofRow(qint64 id) { return Place{id, 0, 0, 0}; }
    static Place at(qint64 warehouse, qint64 item, qint64 colour = 0) { return Place{0, warehouse, item, colour}; }
};

// A balance row as read under its lock.
struct Balance
{
    qint64 row = 0;         // 0: the warehouse holds no row of the item (all figures 0)
    qint64 warehouse = 0;
    qint64 item = 0;
    qint64 colour = 0;
    Decimal count;
    Decimal reserve;
    Decimal free;           // count - reserve
};

// What one row took of a quantity spread over an item's rows.
struct Portion
{
    qint64 row = 0;
    qint64 warehouse = 0;
    Decimal quantity;
};

// The new unit costs after a finished-goods receipt.
struct FinishedCosts
{
    Decimal price;      // whole unit cost
    Decimal labour;     // job_price
    Decimal material;   // gds_price
};

class Ledger
{
public:
    explicit Ledger(Connection &connection) : m_connection(connection) {}

    // The row at `place` under its lock (row 0 and zeros when there is none).
    Balance balance(const Place &place);

    // Locks every balance row of these items, in the order of their ids.
    void lockItems(const QList<qint64> &items);

    // Reserves `quantity` at one row: reserve += quantity. Refused with `shortText` when the
    // row's free balance is less than the quantity, or when there is no such row.
    void reserve(const Place &place, const Decimal &quantity, const QString &shortText);

    // Reserves `quantity` of an item (and colour) over all its rows, in the order of their
    // ids, each row taking at most its free balance, so that the item's free stock drops by
    // exactly the quantity and no row's free balance goes below zero. Refused with `shortText`
    // when the item's free stock over all rows is less. Returns what each row took.
    QList<Portion> reserveAcross(qint64 item, qint64 colour, const Decimal &quantity, const QString &shortText);

    // Withdraws a claim at one row: reserve -= quantity. Refused with `shortText` when the
    // row's reserve is less, or when there is no such row.
    void release(const Place &place, const Decimal &quantity, const QString &shortText);

    // Issues or writes off reserved goods at one row (consumed by production, shipped):
    // count -= quantity and reserve -= quantity together. Refused with `shortText` when the
    // row's reserve or count is less, or when there is no such row.
    void writeOff(const Place &place, const Decimal &quantity, const QString &shortText);

    // Undoes a write-off at one row: count += quantity and reserve += quantity. Refused with
    // `missingText` when there is no such row.
    void giveBack(const Place &place, const Decimal &quantity, const QString &missingText);

    // Receives bought material into a warehouse: count += quantity at the row of `place`
    // (created when missing), and every row of the item gets the new average unit price
    //   (sum over the item's rows of count * price + quantity * unitPrice) / (sum of count + quantity).
    // Returns that price (the caller also writes it as the item's cost).
    Decimal receiveMaterial(const Place &place, const Decimal &quantity, const Decimal &unitPrice);

    // Receives finished goods of one item and colour: count += quantity at the row of `place`
    // (created when missing), and every row of that item and colour gets the new averages of
    // the unit cost and its labour and material parts, each
    //   (sum of count * part + the line's whole amount of it) / (sum of count + quantity).
    // `cost`, `labour` and `material` are the received line's whole amounts, not unit ones.
    FinishedCosts receiveFinished(const Place &place, const Decimal &quantity, const Decimal &cost,
                                  const Decimal &labour, const Decimal &material);

    // Moves `quantity` from one row to another warehouse: the source row's count goes down
    // (its reserve stays), the target row of the same item and colour goes up, or is created
    // with the source's prices and nothing reserved. Refused with `shortText` when the
    // source's free balance is less or the source row does not exist; a target equal to the
    // source's warehouse is refused. Returns the target row's id.
    qint64 move(qint64 sourceRow, qint64 targetWarehouse, const Decimal &quantity, const QString &shortText);

private:
    void requireTransaction() const;
    void requireQuantity(const Decimal &quantity) const;

    Connection &m_connection;
};

// Texts of the ledger's own refusals (the screens' texts are passed in).
inline const char *const kOutsideTransaction = "Остатки на складе меняются только внутри транзакции действия.";
inline const char *const kNotPositive = "Количество должно быть больше нуля!";
inline const char *const kNotANumber = "Неверное число: «%1».";
inline const char *const kSameWarehouse = "Склад прихода совпадает со складом расхода!";
inline const char *const kNoRow = "Строки остатка на складе нет.";

} // namespace stock
