#pragma once

#include "editorlist.h"

// "Заявки в производство (41)": the production orders over the shared `app_doc`, newest first.
// Orders are entered and changed through Form43, changed only while they are being entered; a
// double click or the row's "..." opens the order's lines (Form42). An order is deleted with
// its lines and their shipment counters only while none of its lines has been taken on.
class Form41 : public EditorList
{
    Q_OBJECT

public:
    explicit Form41(QWidget *parent = nullptr);

    // Double click or "...": the current order's lines.
    void openLines();

protected:
    QString deleteQuestion() const override;
    bool mayDeleteRow() override;
    void changeRow() override;
    void deleteRow() override;
};
