#pragma once

#include "balancelist.h"

class QPushButton;

// "Склад сырья и заготовок (36)": the balances of the raw-material (type 2) and blanks (type 1)
// warehouses, the data module's shared `stock`. "Приход" opens the receipt orders (Form37),
// "Перемещение" the movement of the selected row (Form73), "Расход" the issue lines (Form47).
// Closing it takes the empty-row filter off the shared list.
class Form36 : public BalanceList
{
    Q_OBJECT

public:
    explicit Form36(QWidget *parent = nullptr);

    QPushButton *receiptButton() const { return m_receipt; }
    QPushButton *moveButton() const { return m_move; }
    QPushButton *issueButton() const { return m_issue; }

protected:
    void closed() override;

private:
    void openIssueLines();

    QPushButton *m_receipt;
    QPushButton *m_move;
    QPushButton *m_issue;
};
