#pragma once

#include "dataset.h"
#include "editdialog.h"

class QLineEdit;

namespace ui {
class LookupBox;
}

// "Ведение должностей": the editor of one staff position, opened by the list of positions
// (Form26). Tag 1 creates a position, any other value changes the current row of `staffpos`.
class Form27 : public EditDialog
{
    Q_OBJECT

public:
    explicit Form27(QWidget *parent = nullptr);

    QLineEdit *Edit1;              // name
    QLineEdit *Edit2;              // description
    ui::LookupBox *p_department;

    // The chooser's list: every department, sorted by name.
    Dataset department;

protected:
    bool complete() const override;
    void write() override;
    void closed() override;
};
