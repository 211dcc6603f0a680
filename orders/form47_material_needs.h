#pragma once

#include "dialog.h"

class QLineEdit;
class QPushButton;

namespace ui {
class Grid;
}

// "Потребность ТМЦ (47)": the issue lines that providing order lines wrote (the data module's
// `spec_out`), unissued first. "Отгрузить" (or a double click) on a line confirms the issue of
// its order line's material and paint and launches the order line into production.
//
// The raw-material stock screen opens it: Tag 0, the data module's `spec_out` opened,
// "Отгрузить" shown (screens::showOverList does the opening and closing).
class Form47 : public ui::Dialog
{
    Q_OBJECT

public:
    explicit Form47(QWidget *parent = nullptr);

    ui::Grid *grid() const { return m_grid; }
    QPushButton *issueButton() const { return m_issue; }
    QPushButton *exitButton() const { return m_exit; }

    // "Отгрузить" on the current line.
    void Button1Click();

protected:
    void closed() override;

private:
    ui::Grid *m_grid;
    QPushButton *m_issue;
    QLineEdit *m_box;
    QPushButton *m_exit;
};
