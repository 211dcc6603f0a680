#pragma once

#include <QDateEdit>

namespace ui {

// A date box shown as dd.MM.yyyy with a calendar popup (weeks start on Monday). Tab leaves
// the box; the arrow keys move between day, month and year.
class DatePicker : public QDateEdit
{
    Q_OBJECT

public:
    explicit DatePicker(QWidget *parent = nullptr);

protected:
    bool focusNextPrevChild(bool next) override;
};

} // namespace ui
