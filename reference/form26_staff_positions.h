#pragma once

#include "listdialog.h"

// "Должности": the list of staff positions over the shared `staffpos`, opened from the main
// menu; rows are created and changed through Form27.
class Form26 : public ui::ListDialog
{
    Q_OBJECT

public:
    explicit Form26(QWidget *parent = nullptr);

protected:
    void addRow() override;
    void changeRow() override;
    void deleteRow() override;
    // The filter box does not take the focus by itself.
    void activated() override {}
};
