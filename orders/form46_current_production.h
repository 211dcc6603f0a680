#pragma once

#include "dataset.h"
#include "dialog.h"

class QLineEdit;
class QPushButton;

namespace ui {
class Grid;
}

// "Текущее производство (46)": per state, product and colour, the ordered quantities that still
// wait for material — lines entered, or being provided with a sub-order or a purchase pending
// and nothing reserved. A double click opens the reservation of the row's product (the screen
// "Form48") over the data module's order lines of that product.
class Form46 : public ui::Dialog
{
    Q_OBJECT

public:
    explicit Form46(QWidget *parent = nullptr);

    // The list; the main menu opens it before showing the screen and closes it afterwards.
    Dataset app_spec;

    ui::Grid *grid() const { return m_grid; }
    QPushButton *exitButton() const { return m_exit; }

    // Double click on the current row.
    void DBGridEh1DblClick();

private:
    ui::Grid *m_grid;
    QLineEdit *m_box;
    QPushButton *m_exit;
};
