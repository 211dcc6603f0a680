#pragma once

#include "dataset.h"
#include "dialog.h"
#include "form48_decision.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace ui {
class LookupBox;
}

// "Отпуск в производство (72)": how many products of an order line are started now and from
// which warehouses their blank and paint are taken. "Записать" reserves them there (splitting
// the line when only part of it is started) and writes the issue lines. Opened by the
// reservation screen, which prepares it for the line.
class Form72 : public ui::Dialog
{
    Q_OBJECT

public:
    explicit Form72(QWidget *parent = nullptr);

    QLineEdit *Edit1;          // "Количество:"
    QLabel *Label4;            // "Потребность ТМЦ:" (the blank needed)
    ui::LookupBox *cb_stock;   // "Склад расхода ТМЦ:"
    ui::LookupBox *cb_ral;     // "Склад расхода краски:"

    // Blank warehouses with free stock, and paint warehouses with free paint; parameter id_ii.
    Dataset Stock;
    Dataset ral_stock;

    QPushButton *saveButton() const { return m_save; }
    QPushButton *cancelButton() const { return m_cancel; }

    // The opener's preparation for one line: the warehouse lists read for its blank and (when
    // it is painted) its paint, nothing chosen, the quantity left to make and its blank need.
    void prepare(const reservation::Line &line);

    // "Записать".
    void Button1Click();

protected:
    void activated() override;
    void closed() override;

private:
    void showNeed();

    reservation::Line m_line;
    QPushButton *m_save;
    QPushButton *m_cancel;
};
