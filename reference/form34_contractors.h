#pragma once

#include "contractorpick.h"
#include "editorlist.h"
#include "picker.h"

class QCheckBox;

// "Контрагенты (34)": the contractor list over the shared `jur_person`. From the main menu it
// edits contractors through Form14; other screens open it as the contractor picker
// (modes 39, 43, 60, 61, 68). "Заявки" restricts the list to suppliers with purchase requests.
class Form34 : public EditorList,
               public PickSource<ContractorPickReceiver>,
               public PickSource<PurchaseContractorReceiver>
{
    Q_OBJECT

public:
    explicit Form34(QWidget *parent = nullptr);

    QCheckBox *CheckBox1 = nullptr; // "Заявки"

    // The openers that receive a pick; an opener sets itself before showing the list.
    using PickSource<ContractorPickReceiver>::setPickReceiver;
    using PickSource<PurchaseContractorReceiver>::setPickReceiver;

    // The statements of `jur_person` with and without "Заявки".
    static QString requestsStatement();
    static QString allStatement();

protected:
    void closed() override;
    void changeRow() override;
    bool pick(int mode) override;

private:
    void CheckBox1Click(bool checked);
};
