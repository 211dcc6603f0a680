/*
 * Declares the daily journal screen; its accessors give access to its buttons, shift choices,
 * day-off box, grid and date picker.
 */
#pragma once

#include "dialog.h"

#include <QString>

class QCheckBox;
class QPushButton;
class QRadioButton;

namespace ui {
class DatePicker;
class Grid;
}

// The shop floor's daily production journal, "Производство (45)".
class Form45 : public ui::Dialog
{
    Q_OBJECT

public:
    explicit Form45(QWidget *parent = nullptr);

    // What the login allows: the acceptor logins may not add or delete; "econom" only sees.
    void applyLoginRestrictions(const QString &login);

    QPushButton *addButton() const { return m_add; }
    QPushButton *deleteButton() const { return m_delete; }
    QPushButton *refreshButton() const { return m_refresh; }
    // Takes the shift number 1 to 4, not a zero-based index: 1 gives RB_shift1.
    QRadioButton *shiftChoice(int shift) const { return m_shift[shift - 1]; }
    QCheckBox *dayOffBox() const { return m_dayOff; }
    ui::Grid *grid() const { return m_grid; }
    ui::DatePicker *datePicker() const { return m_date; }

private:
    // Indexes 0 to 3 hold shifts 1, 2 and 3 and overtime, the same order in which CurrentShift
    // numbers them.
    QRadioButton *m_shift[4] = {};
    ui::DatePicker *m_date = nullptr;
    QCheckBox *m_dayOff = nullptr;
    ui::Grid *m_grid = nullptr;
    QPushButton *m_add = nullptr;
    QPushButton *m_delete = nullptr;
    QPushButton *m_orders = nullptr;
    QPushButton *m_refresh = nullptr;
    QPushButton *m_timeWork = nullptr;
    QPushButton *m_exit = nullptr;
};
