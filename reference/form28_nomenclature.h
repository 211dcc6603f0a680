#pragma once

#include "editorlist.h"

// "Номенклатура": the nomenclature kinds over the shared `nomenclature`, edited through
// Form29. The "..." of a row opens the goods list for the items of that kind.
class Form28 : public EditorList
{
    Q_OBJECT

public:
    explicit Form28(QWidget *parent = nullptr);

    enum Column { ColGoods = 2 };

    // The "..." of the current row.
    void DBGridEh1Columns2EditButtonClick();
};
