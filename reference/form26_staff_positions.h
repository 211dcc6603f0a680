#pragma once

#include "editorlist.h"

// "Должности": the list of staff positions over the shared `staffpos`, opened from the main
// menu; rows are created and changed through Form27.
class Form26 : public EditorList
{
    Q_OBJECT

public:
    explicit Form26(QWidget *parent = nullptr);

protected:
    // The filter box does not take the focus by itself.
    void activated() override {}
};
