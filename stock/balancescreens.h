#pragma once

#include <QString>
#include <QtGlobal>

namespace stock {

// The modes a balance screen opens the others in: its own number.
inline constexpr int kFromRawBalances = 36;    // Form36, raw materials and blanks
inline constexpr int kFromGoodsBalances = 50;  // Form50, finished goods and blanks

// The balance row selected on a stock balance screen, as it hands it over.
struct BalanceRow
{
    qint64 id = 0;          // stk_stocks.stock.id; 0 when the list is empty
    qint64 item = 0;        // id_ii
    qint64 warehouse = 0;   // id_stock
    qint64 colour = 0;      // id_ral
    double free = 0;        // balance: count - reserve
    QString itemCaption;    // ii_caption
    QString warehouseCaption; // d_caption
};

// A screen the balance screens open by name through the registry (receipts, movement,
// shipment requests) implements this: it prepares itself for the balance screen's mode (36 or
// 50) and its selected row, opens its lists, shows itself modally and closes its lists again.
class OpenedFromBalances
{
public:
    virtual ~OpenedFromBalances() = default;
    virtual void openFromBalances(int mode, const BalanceRow &row) = 0;
};

} // namespace stock
