#pragma once

#include "buildstamp.h"

#include <QObject>

class QTimer;

class DataModule6;

// The data side of the version check: reads `ver` (and the decimal separator), raises the
// stamp when this build is newer (the first client creates the row), and tells whether the
// database has seen a newer build. Database errors are thrown as DbError.
enum class VersionVerdict { Accepted, Refused };

VersionVerdict checkVersion(DataModule6 &dm, const BuildStamp &build);

// The version guard's timers: the main window's periodic check and the login dialog's delay
// before the program ends. They run on the installed GuardClock, or on real time (a Qt
// timer) when none is installed.
class GuardTimer : public QObject
{
    Q_OBJECT

public:
    GuardTimer(int interval, bool singleShot, QObject *parent = nullptr);
    ~GuardTimer() override;

    void start();
    void stop();
    bool isActive() const { return m_active; }
    int interval() const { return m_interval; }
    // Used from the next start (a periodic timer restarts itself with it).
    void setInterval(int ms) { m_interval = ms; }
    bool isSingleShot() const { return m_singleShot; }

    // The clock's call when the timer is due: a single-shot timer stops, a periodic one
    // starts its next interval; then timeout() is sent.
    void fire();

Q_SIGNALS:
    void timeout();

private:
    friend class GuardClock;
    void arm();
    void disarm();

    QTimer *m_real = nullptr;
    int m_interval = 0;
    bool m_singleShot = false;
    bool m_active = false;
};

// A time source for the guard's timers other than real time. The installed clock is told
// when each timer is to fire and calls GuardTimer::fire() when it is due.
class GuardClock
{
public:
    virtual ~GuardClock() = default;
    // The timer is due `ms` milliseconds from the clock's now (replaces an earlier arming).
    virtual void arm(GuardTimer &timer, int ms) = 0;
    virtual void disarm(GuardTimer &timer) = 0;

    // Installs the clock for every guard timer (nullptr: real time) and returns the previous
    // one. Running timers move to the new clock, each with its whole interval.
    static GuardClock *install(GuardClock *clock);
    static GuardClock *installed();
};
