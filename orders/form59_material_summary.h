#pragma once

#include "dataset.h"
#include "dialog.h"

#include <QColor>

class QLineEdit;
class QPushButton;

namespace ui {
class Grid;
}

// "Потребность ТМЦ (59)": per purchased material, what the order lines not yet provided need
// of it, what the warehouses hold free (count less reserve, over every warehouse) and the
// difference, the quantity to buy. Read only.
class Form59 : public ui::Dialog
{
    Q_OBJECT

public:
    explicit Form59(QWidget *parent = nullptr);

    // The summary; the main menu opens it before showing the screen and closes it afterwards.
    Dataset gds_needed;

    ui::Grid *grid() const { return m_grid; }
    QPushButton *exitButton() const { return m_exit; }

    // The colours of a row with this quantity to buy: a shortage dark red on light red, a
    // surplus green on light green, nothing otherwise (invalid colours).
    static QColor background(double toBuy);
    static QColor textColour(double toBuy);

private:
    ui::Grid *m_grid;
    QLineEdit *m_box;
    QPushButton *m_exit;
};
