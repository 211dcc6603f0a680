/*
 * Turns the build's date and time texts into a BuildStamp; a text that does not split into three
 * parts leaves its field at 0.
 */
#include "buildstamp.h"

#include <QStringList>

BuildStamp BuildStamp::fromTexts(const QString &dateText, const QString &timeText)
{
    static const QStringList months = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                       "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    BuildStamp s;
    const QStringList d = dateText.simplified().split(QLatin1Char(' '));
    if (d.size() == 3) {
        // simplified() lets a padded "Mar  8 2024" split into three parts. "Mar 18 2024" gives
        // month 3 and the text "20240318", read as 20240318. A month name not in the list gives
        // month 0.
        const int month = int(months.indexOf(d.at(0))) + 1;
        // The year, then month and day as two digits each, read as one number.
        s.date = QStringLiteral("%1%2%3")
                     .arg(d.at(2))
                     .arg(month, 2, 10, QLatin1Char('0'))
                     .arg(d.at(1).toInt(), 2, 10, QLatin1Char('0'))
                     .toInt();
    }
    const QStringList t = timeText.split(QLatin1Char(':'));
    if (t.size() == 3)
        s.time = t.at(0).toInt() * 3600 + t.at(1).toInt() * 60 + t.at(2).toInt();
    return s;
}
