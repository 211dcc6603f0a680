#pragma once

#include "contractorpick.h"
#include "editdialog.h"
#include "personpick.h"

class QLineEdit;
class QPushButton;

namespace ui {
class DatePicker;
}

// "Ведение данных (43)": the header of a production order — responsible employee and customer,
// both picked from their lists, and the production and shipping dates — the editor of the
// order list. Tag 1 enters a new order, 0 changes the list's current one while it is still
// being entered.
class Form43 : public EditDialog, public ResponsiblePersonReceiver, public ContractorPickReceiver
{
    Q_OBJECT

public:
    explicit Form43(QWidget *parent = nullptr);

    QLineEdit *Edit2;                // "Исполнитель:" (read-only, filled by the person picker)
    QLineEdit *Edit1;                // "Контрагент:" (read-only, filled by the contractor picker)
    ui::DatePicker *DateTimePicker1; // "Дата пр-ва:"
    ui::DatePicker *DateTimePicker2; // "Дата отгрузки:"

    // The chosen responsible person and customer (0: none).
    int PersonId = 0;
    int CustomerId = 0;

    QPushButton *personButton() const { return m_personPick; }
    QPushButton *customerButton() const { return m_customerPick; }

    // "..." of the two boxes (a click into a box does the same).
    void pickPerson();
    void pickCustomer();

    // ResponsiblePersonReceiver
    int responsiblePersonId() const override { return PersonId; }
    void setResponsiblePersonId(int id) override { PersonId = id; }
    QLineEdit *personBox() const override { return Edit2; }
    // ContractorPickReceiver
    int contractorId(int) const override { return CustomerId; }
    void setContractorId(int, int id) override { CustomerId = id; }
    void showContractor(int, const QString &fullCaption) override;

protected:
    bool complete() const override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPushButton *m_personPick;
    QPushButton *m_customerPick;
};
