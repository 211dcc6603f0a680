#pragma once

#include "command.h"
#include "dataset.h"
#include "editdialog.h"

class QLineEdit;

namespace ui {
class LookupBox;
}

// "Работники": the editor of one person of the staff, opened by the personnel list (Form5).
// Tag 1 creates a person, any other value changes the person `PersonId`.
class Form2 : public EditDialog
{
    Q_OBJECT

public:
    explicit Form2(QWidget *parent = nullptr);

    // The person being changed.
    int PersonId = 0;

    QLineEdit *Edit1;            // surname
    QLineEdit *Edit2;            // first name
    QLineEdit *Edit3;            // patronymic
    ui::LookupBox *LCB_staffpos;
    ui::LookupBox *LCB_department;
    ui::LookupBox *LCB_roles;

    // The choosers' lists (whole tables, sorted by caption) and the command every personnel
    // statement runs through.
    Dataset staffpos;
    Dataset department;
    Dataset roles;
    Command cmd_person;

    void openLists();
    void closeLists();

protected:
    bool complete() const override;
    void write() override;
    void activated() override;
    void closed() override;
};
