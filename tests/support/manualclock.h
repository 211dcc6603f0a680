#pragma once

#include "versionguard.h"

#include <QtGlobal>
#include <algorithm>
#include <map>

// A clock for the version guard's timers that moves only when the test says so. Installed
// while it lives; timers running when it is installed start their intervals on it.
//
//     ManualClock clock;
//     clock.advance(29999);   // nothing yet
//     clock.advance(1);       // the 30 s check runs now, inside this call
class ManualClock : public GuardClock
{
public:
    ManualClock() { m_previous = GuardClock::install(this); }
    ~ManualClock() override { GuardClock::install(m_previous); }
    ManualClock(const ManualClock &) = delete;
    ManualClock &operator=(const ManualClock &) = delete;

    qint64 now() const { return m_now; }

    // Moves the clock forward by ms, firing every timer that falls due on the way, earliest
    // first, each at its own time (a timer may start others, which count from there).
    void advance(qint64 ms)
    {
        const qint64 until = m_now + ms;
        for (;;) {
            auto next = std::min_element(m_due.begin(), m_due.end(),
                                         [](const auto &a, const auto &b) { return a.second < b.second; });
            if (next == m_due.end() || next->second > until)
                break;
            GuardTimer *timer = next->first;
            m_now = std::max(m_now, next->second);
            m_due.erase(next);
            timer->fire();
        }
        m_now = std::max(m_now, until);
    }

    // Time left until the timer fires; -1 when it is not running on this clock.
    qint64 remaining(const GuardTimer *timer) const
    {
        const auto it = m_due.find(const_cast<GuardTimer *>(timer));
        return it == m_due.end() ? -1 : it->second - m_now;
    }

    void arm(GuardTimer &timer, int ms) override { m_due[&timer] = m_now + ms; }
    void disarm(GuardTimer &timer) override { m_due.erase(&timer); }

private:
    GuardClock *m_previous = nullptr;
    qint64 m_now = 0;
    std::map<GuardTimer *, qint64> m_due;
};
