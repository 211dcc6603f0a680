#pragma once

#include <QString>

// The program's build stamp: BuildDate = YYYYMMDD and BuildTime = seconds since midnight,
// from the build's date and time texts ("Mar 18 2024", "19:32:52").
struct BuildStamp
{
    int date = 0;
    int time = 0;

    static BuildStamp fromTexts(const QString &dateText, const QString &timeText);

    friend bool operator<(const BuildStamp &a, const BuildStamp &b)
    {
        return a.date < b.date || (a.date == b.date && a.time < b.time);
    }
    friend bool operator==(const BuildStamp &a, const BuildStamp &b) { return a.date == b.date && a.time == b.time; }
};

// The texts of this build, made when the program is linked.
QString buildDateText();
QString buildTimeText();
