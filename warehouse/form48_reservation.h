#pragma once

#include "dialog.h"

class QLineEdit;
class QPushButton;

namespace ui {
class Grid;
}

// "Резерв ТМЦ (48)": the open lines of one product's production orders (the data module's
// `app_spec`, prepared by the current-production screen) with what each needs and what the
// warehouses hold free. "Резерв" (or a double click) decides for the current line: enough
// stock opens the issue dialog; a shortfall is covered, as the user agrees, by a blanks
// sub-order or a purchase-request line.
class Form48 : public ui::Dialog
{
    Q_OBJECT

public:
    explicit Form48(QWidget *parent = nullptr);

    QLineEdit *Edit1; // the product
    QLineEdit *Edit2; // its blank

    ui::Grid *grid() const { return m_grid; }
    QPushButton *reserveButton() const { return m_reserve; }
    QPushButton *exitButton() const { return m_exit; }

    // "Резерв" on the current line.
    void Button1Click();

protected:
    void activated() override;

private:
    void showNames();

    ui::Grid *m_grid;
    QPushButton *m_reserve;
    QPushButton *m_exit;
};
