#include "versionguard.h"

#include "datamodule6.h"
#include "dberror.h"
#include "transaction.h"

#include <QList>
#include <QTimer>

VersionVerdict checkVersion(DataModule6 &dm, const BuildStamp &build)
{
    Dataset &ver = dm.ver;
    ver.close();
    ver.open();
    ver.first();
    dm.delim = ver.field(QStringLiteral("delim")).asString();
    const bool empty = ver.isEmpty();
    const BuildStamp seen{ver.field(QStringLiteral("d")).asInteger(), ver.field(QStringLiteral("t")).asInteger()};
    if (empty || seen < build) {
        // The stamp is raised by the server's routine only: it creates the row on an empty
        // table and only ever moves it forward, so two clients starting at once never lower it.
        // A build later than the server's clock is refused there; such a client works on
        // without raising the stamp (the clocks disagree, which is no reason to stop work).
        try {
            Transaction tx(dm.ADO_DB);
            dm.cmd_all.setText(QStringLiteral("SELECT public.raise_ver_stamp(:d, :t)"));
            dm.cmd_all.setParam(QStringLiteral("d"), build.date);
            dm.cmd_all.setParam(QStringLiteral("t"), build.time);
            dm.cmd_all.exec();
            tx.commit();
        } catch (const DbError &e) {
            if (e.sqlState() != QLatin1String("22023"))
                throw;
            qWarning("Version stamp not raised: %s", qPrintable(e.primaryMessage()));
        }
    }
    ver.close();
    ver.open();
    ver.first();
    if (empty) // the row's own separator once it exists; the column's default until then
        dm.delim = ver.isEmpty() ? QStringLiteral(".") : ver.field(QStringLiteral("delim")).asString();
    const BuildStamp now{ver.field(QStringLiteral("d")).asInteger(), ver.field(QStringLiteral("t")).asInteger()};
    ver.close();
    return build < now ? VersionVerdict::Refused : VersionVerdict::Accepted;
}

namespace {

GuardClock *g_clock = nullptr;

QList<GuardTimer *> &liveTimers()
{
    static QList<GuardTimer *> timers;
    return timers;
}

} // namespace

GuardTimer::GuardTimer(int interval, bool singleShot, QObject *parent)
    : QObject(parent), m_interval(interval), m_singleShot(singleShot)
{
    m_real = new QTimer(this);
    m_real->setSingleShot(true);
    m_real->setTimerType(Qt::PreciseTimer); // a coarse timer may fire 5 % early
    connect(m_real, &QTimer::timeout, this, &GuardTimer::fire);
    liveTimers().append(this);
}

GuardTimer::~GuardTimer()
{
    liveTimers().removeOne(this);
    if (m_active && g_clock)
        g_clock->disarm(*this);
}

void GuardTimer::start()
{
    m_active = true;
    arm();
}

void GuardTimer::stop()
{
    m_active = false;
    disarm();
}

void GuardTimer::fire()
{
    if (!m_active)
        return;
    if (m_singleShot)
        stop();
    else
        arm();
    Q_EMIT timeout();
}

void GuardTimer::arm()
{
    if (g_clock) {
        m_real->stop();
        g_clock->arm(*this, m_interval);
    } else {
        m_real->start(m_interval);
    }
}

void GuardTimer::disarm()
{
    m_real->stop();
    if (g_clock)
        g_clock->disarm(*this);
}

GuardClock *GuardClock::install(GuardClock *clock)
{
    GuardClock *previous = g_clock;
    if (previous == clock)
        return previous;
    for (GuardTimer *t : liveTimers())
        if (t->isActive())
            t->disarm();
    g_clock = clock;
    for (GuardTimer *t : liveTimers())
        if (t->isActive())
            t->arm();
    return previous;
}

GuardClock *GuardClock::installed()
{
    return g_clock;
}
