#pragma once

#include "listdialog.h"

#include <QString>

// "Техпроцессы (4)": the technological processes over the shared `proc_tech`, each with its
// price (the sum of its operations' rates). Tag 0 lists every process (main menu); Tag 2
// lists the processes of one item (the goods list's "..."), and a new process gets that item
// as its product. Processes are created and changed in Form33.
class Form4 : public ui::ListDialog
{
    Q_OBJECT

public:
    explicit Form4(QWidget *parent = nullptr);

    // The item of mode 2, given by the goods list.
    int ItemId = 0;
    QString ItemName;

    // The main menu's opening: Tag 0, "Добавить" and "Удалить" shown, `proc_tech` open while
    // the dialog is shown.
    void showEditor();
    // The goods list's opening for one item, while it holds `proc_tech` open and filtered to
    // the item: Tag 2 while the dialog is shown, 0 afterwards.
    void showForItem(int itemId, const QString &itemName);

protected:
    QString deleteQuestion() const override;
    void addRow() override;
    void changeRow() override;
    void activated() override;

private:
    void DBGridEh1TitleClick(const QString &field);
};
