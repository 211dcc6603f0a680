#pragma once

#include "editdialog.h"

class QCheckBox;
class QLineEdit;

// "Ведение ролей (58)": the editor of one role, opened by the roles editor list (Form35).
// A new role is active unless unticked. Activating a role starts it today; deactivating it
// ends it today.
class Form58 : public EditDialog
{
    Q_OBJECT

public:
    explicit Form58(QWidget *parent = nullptr);

    QLineEdit *Edit2;        // name
    QLineEdit *Edit1;        // system name
    QCheckBox *CheckBox1;    // "Активна"

protected:
    void write() override;
    void shown() override;
};
