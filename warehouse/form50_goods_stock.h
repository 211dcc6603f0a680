#pragma once

#include "balancelist.h"
#include "dataset.h"

class QPushButton;

// "Склад ГП (50)": the balances of the finished-goods (type 0) and blanks (type 1) warehouses,
// over a list of its own. "Приход" opens the finished-goods receipts (Form51), "Перемещение"
// the movement of the selected row (Form73), "Отгрузка" the shipment requests (Form67).
class Form50 : public BalanceList
{
    Q_OBJECT

public:
    explicit Form50(QWidget *parent = nullptr);

    // The screen's balance list.
    Dataset stock;

    QPushButton *receiptButton() const { return m_receipt; }
    QPushButton *moveButton() const { return m_move; }
    QPushButton *shipmentButton() const { return m_shipment; }

private:
    QPushButton *m_receipt;
    QPushButton *m_move;
    QPushButton *m_shipment;
};
