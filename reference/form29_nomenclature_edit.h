#pragma once

#include "editdialog.h"

class QLineEdit;

namespace ui {
class LookupBox;
}

// "Номенклатура", the editor of one nomenclature kind: its name and the warehouse it is kept in.
// A new kind keeps the warehouse chosen last.
class Form29 : public EditDialog
{
    Q_OBJECT

public:
    explicit Form29(QWidget *parent = nullptr);

    QLineEdit *Edit1 = nullptr;              // "Наименование"
    ui::LookupBox *p_department = nullptr;  // "Склад"
};
