#pragma once

#include "testdb.h"
#include "testkit.h"

#include <QString>
#include <functional>

class DataModule6;

// The whole program over a fresh test database, as after a login, without any window shown:
// the data module connected as the superuser (with the decimal separator a version check
// would have read) and every dialog created and wired to the main menu. Screen tests
// drive the dialogs through the message and modal-dialog seams.
class ProgramFixture
{
public:
    ProgramFixture();
    ~ProgramFixture();
    ProgramFixture(const ProgramFixture &) = delete;
    ProgramFixture &operator=(const ProgramFixture &) = delete;

    TestDatabase &db() { return m_db; }
    DataModule6 &dm();

private:
    TestDatabase m_db;
};

// Chooses a main-menu entry, e.g. "Справочники/Персонал".
void triggerMenu(const QString &path);

// Opens the screen D from a main-menu entry and acts inside it; the screen's "Выход" closes
// it afterwards.
template <class D>
void openFromMenu(ui::testing::DialogScript &script, const QString &path, std::function<void(D &)> inside)
{
    script.onNextOpen<D>([inside = std::move(inside)](D &d) {
        inside(d);
        d.exitButton()->click();
    });
    triggerMenu(path);
}
