#pragma once

#include <QString>

class Dataset;

// What the goods lists (Form3, Form303) hand back to the screen that opened them as a picker.
// The opener implements ItemPickReceiver, gives itself to the list before showing it, and
// fills its own boxes and members from the pick.
struct ItemPick
{
    int id = 0;
    QString marka;            // trimmed
    int idMsm = 0;
    QString sIdentification;  // unit symbol, trimmed
    int ral = 0;              // paint flag as integer
    int idGds = 0;            // material of the item's process

    // The current row of a goods list (a list without `id_gds` gives 0 for it).
    static ItemPick fromCurrentRow(const Dataset &items);
};

class ItemPickReceiver
{
public:
    virtual ~ItemPickReceiver() = default;
    // Called with the list's Tag (the opener's mode) and the chosen row.
    virtual void itemPicked(int mode, const ItemPick &pick) = 0;
};
