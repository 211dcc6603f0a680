#pragma once

#include "dataset.h"
#include "editdialog.h"

class QLineEdit;

namespace ui {
class LookupBox;
}

// "Ведение должностей": the editor of one staff position, opened by the list of positions
// (Form26). A new position keeps the department chosen last.
class Form27 : public EditDialog
{
    Q_OBJECT

public:
    explicit Form27(QWidget *parent = nullptr);

    QLineEdit *Edit1;              // name
    QLineEdit *Edit2;              // description
    ui::LookupBox *p_department;   // the position's department, sorted by name
};
