#pragma once

#include "dataset.h"
#include "editdialog.h"
#include "itempick.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace ui {
class LookupBox;
}

// "Ведение данных (44)": a new line of a production order — a product that has a process
// (picked from the goods list), its quantity, its colour when it needs paint, and the price,
// checked against the product's cost with tax. Quantity and price are rounded to the stored
// decimals before they are checked. The line and its shipment counter are written together,
// once per product and colour of an order that is still being entered.
class Form44 : public EditDialog, public ItemPickReceiver
{
    Q_OBJECT

public:
    explicit Form44(QWidget *parent = nullptr);

    QLineEdit *Edit2;         // "Изделие:" (read-only, filled by the goods picker)
    QLineEdit *quantityBox;   // "Количество:"
    QLabel *Label2;           // the product's unit
    ui::LookupBox *colourBox; // "RAL:"
    QLabel *costLabel;        // "Себестоимость (с НДС):"
    QLineEdit *priceBox;      // "Цена:"

    int OrderId = 0;
    int ProductId = 0;
    int Ral = 0;        // the product needs paint (1) or not (0)
    int MaterialId = 0; // material of the product's process

    // Colours offered: items of type 3 but the placeholder.
    Dataset ral;
    // The product's cost with tax (cost_price) and without (cost_price_20); parameter id_ii.
    Dataset cost_price;

    QGroupBox *group() const { return m_group; }
    QPushButton *productButton() const { return m_productPick; }

    // The order lines' "Добавить": an empty line of the order, refreshing `lines` once written.
    void prepareNew(int orderId, Dataset *lines);

    // "..." next to the product (a click into its box does the same).
    void pickProduct();

    void itemPicked(int mode, const ItemPick &pick) override;

protected:
    void openLists() override;
    bool mayWrite() override;
    void write() override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closed() override;

private:
    void showCost();
    bool readCost();

    QGroupBox *m_group;
    QPushButton *m_productPick;
    // What mayWrite() checked, for write().
    int m_colour = 0;
    QString m_quantity;
    QString m_price;
};
