#pragma once

#include "editdialog.h"

class QLineEdit;

// "Ведение контрагентов": creates (Tag 1) or changes one contractor. The texts are written as
// typed; only the full name is required.
class Form14 : public EditDialog
{
    Q_OBJECT

public:
    explicit Form14(QWidget *parent = nullptr);

    QLineEdit *Edit1 = nullptr; // "Полное ниамен."
    QLineEdit *Edit2 = nullptr; // "Наименование"
    QLineEdit *Edit3 = nullptr; // "ИНН"
    QLineEdit *Edit4 = nullptr; // "ОГРН"
};
