#pragma once

#include "dataset.h"
#include "itempick.h"
#include "editorlist.h"
#include "picker.h"

#include <QString>
#include <functional>

// "ТМЦ (3)": the goods and materials list over the shared `inventory_items`. Opened from the
// main menu it edits items through Form7; other screens open it as the item picker
// (modes 3, 4, 33, 44, 63) and receive the pick through ItemPickReceiver.
class Form3 : public EditorList, public PickSource<ItemPickReceiver>
{
    Q_OBJECT

public:
    explicit Form3(QWidget *parent = nullptr);

    // The nomenclature kind a new item gets (-1: none). Set by the kinds list before it opens
    // the goods of one kind; back to -1 when the dialog closes.
    int presetKind = -1;

    // Number of processes of an item (parameter id_ii), asked before a pick in mode 44.
    Dataset processCount;
    // The processes of an item (parameter id_ii).
    Dataset itemProcesses;

    // Column numbers of the grid (0-based).
    enum Column { ColMarka = 0, ColNom = 1, ColProcesses = 12 };

protected:
    void activated() override;
    void closed() override;
    void changeRow() override;
    void editorPrepared(EditDialog &editor) override;
    bool pick(int mode) override;

private:
    void Edit1Change(const QString &text);
    void DBGridEh1TitleClick(const QString &field);
    void DBGridEh1Columns12EditButtonClick();

};

// Sort of a goods list on a click on the title of `field`: "marka" and "s_nom" alternate
// between descending and ascending, other fields leave the sort alone.
void goodsTitleSort(Dataset &list, const QString &field);
