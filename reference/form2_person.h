#pragma once

#include "dataset.h"
#include "editdialog.h"

class QLineEdit;

namespace ui {
class LookupBox;
}

// "Работники": the editor of one person of the staff, opened by the personnel list (Form5).
// Tag 1 creates a person, Tag 2 changes the list's current person. A new person keeps the
// position, department and role chosen last.
class Form2 : public EditDialog
{
    Q_OBJECT

public:
    explicit Form2(QWidget *parent = nullptr);

    QLineEdit *Edit1;            // surname
    QLineEdit *Edit2;            // first name
    QLineEdit *Edit3;            // patronymic
    ui::LookupBox *LCB_staffpos;
    ui::LookupBox *LCB_department;
    ui::LookupBox *LCB_roles;

    // The choosers' lists (whole tables, sorted by caption).
    Dataset staffpos;
    Dataset department;
    Dataset roles;

protected:
    void openLists() override;
    bool mayWrite() override;
    void bindExtra(Command &command) override;
    void shown() override;
    void activated() override;
    void closed() override;

private:
    // "surname name patronymic", as it is stored.
    QString fullName() const;
};
