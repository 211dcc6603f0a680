#pragma once

#include "editdialog.h"

class QLineEdit;

// "Ведение оераций": creates (Tag 1) or changes (Tag 2) one operation type. A new type keeps
// the description typed last.
class Form9 : public EditDialog
{
    Q_OBJECT

public:
    explicit Form9(QWidget *parent = nullptr);

    QLineEdit *Edit1; // "Операция"
    QLineEdit *Edit2; // "Описание"

protected:
    void activated() override;
};
