#pragma once

#include "editdialog.h"

class QLineEdit;

// "Ведение оераций": creates (Tag 1) or changes (otherwise) one operation type.
class Form9 : public EditDialog
{
    Q_OBJECT

public:
    explicit Form9(QWidget *parent = nullptr);

    QLineEdit *Edit1; // "Операция"
    QLineEdit *Edit2; // "Описание"
    // The type being changed (set by the list's "Изменить").
    int TypeId = 0;

protected:
    bool complete() const override;
    void write() override;
    void activated() override;
};
