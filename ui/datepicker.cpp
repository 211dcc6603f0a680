/*
 * Date edit that starts at today, uses dd.MM.yyyy and the Russian locale, and pops up a gridded
 * calendar whose weeks start on Monday.
 */
#include "datepicker.h"

#include <QCalendarWidget>

namespace ui {

DatePicker::DatePicker(QWidget *parent) : QDateEdit(QDate::currentDate(), parent)
{
    setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    setCalendarPopup(true);
    const QLocale russian(QLocale::Russian, QLocale::Russia);
    setLocale(russian);
    auto *calendar = new QCalendarWidget(this);
    calendar->setLocale(russian);
    calendar->setFirstDayOfWeek(Qt::Monday);
    calendar->setGridVisible(true);
    setCalendarWidget(calendar);
}

bool DatePicker::focusNextPrevChild(bool next)
{
    // Calls QWidget's version instead of QDateEdit's, so Tab and Backtab move focus out of the box
    // instead of between its sections.
    return QWidget::focusNextPrevChild(next);
}

} // namespace ui
