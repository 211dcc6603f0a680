#pragma once

#include "editorlist.h"
#include "personpick.h"
#include "picker.h"

// "Список сотрудников (5)": the personnel list over the shared `workers`. Tag 0 is the editor
// opened from the main menu (persons are created and changed through Form2); Tags 11, 43, 61
// and 68 make it the person picker of the shift-work entry and of the order, purchase request
// and shipment request headers.
class Form5 : public EditorList,
              public PickSource<ShiftWorkerReceiver>,
              public PickSource<ResponsiblePersonReceiver>
{
    Q_OBJECT

public:
    explicit Form5(QWidget *parent = nullptr);

    // Result of a pick in mode 11: 1 when a person other than the saved worker was taken.
    // Set to 0 whenever the dialog is shown.
    int Selected = 0;

    // An opener's preparation of a pick (the list's mode, "Выбрать", the filter box cleared)
    // together with the receiver of the pick. The opener then opens `workers`, shows the list
    // and closes `workers`. keepAdd leaves "Добавить" visible (the brigade's pick).
    void prepareWorkerPick(ShiftWorkerReceiver &receiver, bool keepAdd = false);
    void preparePersonPick(int mode, ResponsiblePersonReceiver &receiver);

protected:
    QString deleteQuestion() const override;
    void changeRow() override;
    bool pick(int mode) override;
    void activated() override;
    void closed() override;

private:
    ShiftWorkerReceiver *workerReceiver() const { return PickSource<ShiftWorkerReceiver>::pickReceiver(); }
    ResponsiblePersonReceiver *personReceiver() const { return PickSource<ResponsiblePersonReceiver>::pickReceiver(); }
};
