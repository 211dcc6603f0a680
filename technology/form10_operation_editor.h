#pragma once

#include "dataset.h"
#include "editdialog.h"

class QLineEdit;
class QPushButton;

namespace ui {
class LookupBox;
}

// "Операция (10)": one operation of the process open in Form33 — its position, type, result
// and piece rate. Tag 1 adds an operation to the process, otherwise the current row of
// `operation` is changed.
class Form10 : public EditDialog
{
    Q_OBJECT

public:
    explicit Form10(QWidget *parent = nullptr);

    QLineEdit *Edit1;             // "№ по порядку"
    QLineEdit *Edit2;             // "Операция" (read-only; filled by the type picker)
    ui::LookupBox *cb_state;      // "Вид": the operation's result
    QLineEdit *Edit3;             // "Цена"
    QPushButton *typeButton;      // "..." of "Операция"

    // The operation type; kept from the last pick or change.
    int TypeId = 0;

    // The next free position of a process and the results an operation may have.
    Dataset nextOrder;
    Dataset states;

    // "Добавить" of the process editor: the next position, empty type, price and result.
    void prepareNew(int processId);
    // "Изменить" of the process editor: the values of the current row of `operation`.
    void prepareChange(Dataset &operation);

protected:
    void openLists() override;
    void shown() override;
    void bindExtra(Command &command) override;
    void activated() override;

private:
    void pickType();

    int m_processId = 0;
};
