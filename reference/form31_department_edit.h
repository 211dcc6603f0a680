#pragma once

#include "editdialog.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;

namespace ui {
class LookupBox;
}

// "Ведение подразделений (31)": the editor of one department of the department list (Form30).
// A department ticked "Склад" is a warehouse of the kind chosen in `type_combo`.
class Form31 : public EditDialog
{
    Q_OBJECT

public:
    explicit Form31(QWidget *parent = nullptr);

    QLineEdit *Edit1;              // name
    QLineEdit *Edit2;              // description
    ui::LookupBox *p_department;   // parent
    QCheckBox *CheckBox1;          // "Склад"
    QComboBox *type_combo;         // warehouse kind: 0 finished goods, 1 blanks, 2 raw materials
    QLabel *typeLabel;

    // Shows a warehouse kind (0..2) or, with -1, a department that is not a warehouse:
    // the kind list, "Склад" and whether the kind list and its label are enabled.
    void showKind(int kind);

protected:
    void bindExtra(Command &command) override;
};
