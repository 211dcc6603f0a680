#pragma once

#include "dataset.h"
#include "itempick.h"
#include "listdialog.h"
#include "picker.h"

// "ТМЦ (3)", the reduced goods list: the material picker of the process editor (mode 3) over
// a query of its own, whose text the opener sets before showing it.
class Form303 : public ui::ListDialog, public PickSource<ItemPickReceiver>
{
    Q_OBJECT

public:
    explicit Form303(QWidget *parent = nullptr);

    // The list shown; its design text is designStatement().
    Dataset items;
    static QString designStatement();


protected:
    void activated() override;
    void closed() override;
    bool pick(int mode) override;

private:
};
