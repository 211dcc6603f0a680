#pragma once

#include "dataset.h"
#include "documentdialog.h"

class QLineEdit;
class QPushButton;

// "Ведение данных (42)": one production order — its header, read-only, above its lines grouped
// by product, colour, price and cost, a document on the document base. Lines are added through
// Form44 and deleted a product and colour at a time, only while every line of the group is
// still being entered. A shipped order is locked.
class Form42 : public DocumentDialog
{
    Q_OBJECT

public:
    explicit Form42(QWidget *parent = nullptr);

    // The header: "Номер:", "Дата пр-ва:", "Дата отгр.:", "Контрагент:", "Исполнитель:".
    QLineEdit *numberBox;
    QLineEdit *productionBox;
    QLineEdit *shippingBox;
    QLineEdit *customerBox;
    QLineEdit *personBox;

    // The order shown.
    int OrderId = 0;
    // The order's lines (parameter id_app_doc).
    Dataset app_spec;

    QPushButton *exitButton() const { return m_exit; }

    // The order list's double click: the order of the list's current row, its lines opened,
    // locked when the order is shipped.
    void showOrder(const Dataset &order);

protected:
    void documentOpened() override;
    void addLine() override;
    bool mayDeleteLine() override;
    void deleteLine() override;

private:
    QPushButton *m_exit;
};
