#pragma once

#include "editorlist.h"

// "Подразделения (30)": the list of departments over the shared `department`, opened from the
// main menu; rows are created and changed through Form31.
class Form30 : public EditorList
{
    Q_OBJECT

public:
    explicit Form30(QWidget *parent = nullptr);
};
