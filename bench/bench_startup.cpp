// Start-up from the process started to the login window painted on screen, against a minimal
// separate program (bench_bare_dialog) that opens one database connection and paints one dialog,
// and against a start-up that creates every screen at once.
// Each start is a process of its own (this program with "program" or "eager", or the bare
// one), so that every run pays for loading, fonts, style and the first window alike; each child
// reports the moment (CLOCK_MONOTONIC) its window was first painted while exposed, and the
// parent counts from just before it started the process. The kinds run in turn; medians are
// printed. Run it under xvfb-run for an X window (offscreen otherwise).
#include "application.h"
#include "benchserver.h"
#include "command.h"
#include "connection.h"
#include "datamodule6.h"
#include "dberror.h"
#include "form23_login.h"
#include "screens.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWindow>
#include <time.h>
#include <algorithm>
#include <cstdio>

namespace {

const int kPort = 55438;

long long monotonicNs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (long long)ts.tv_sec * 1000000000LL + ts.tv_nsec;
}

// Notes the first paint of a window while it is exposed and ends the event loop.
class PaintWatch : public QObject
{
public:
    explicit PaintWatch(QWidget *w) : m_widget(w) { w->installEventFilter(this); }
    long long paintedAt = 0;

protected:
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (e->type() == QEvent::Paint && !paintedAt) {
            QWindow *handle = m_widget->windowHandle();
            if (handle && (handle->isExposed() || QGuiApplication::platformName() == QLatin1String("offscreen"))) {
                const bool handled = QObject::eventFilter(o, e);
                paintedAt = monotonicNs();
                QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
                return handled;
            }
        }
        return false;
    }

private:
    QWidget *m_widget;
};

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// The child: starts the way main() does, up to the login window painted on screen.
int child(const QString &kind, const QString &socketDir)
{
    const ConnectionTarget target = ConnectionTarget::fromServer(socketDir, QStringLiteral("orvane_bench"), kPort);
    auto *dm = new DataModule6;
    if (!dm->ADO_DB.open(target, QStringLiteral("postgres"), QString()))
        return 2;
    createForms({socketDir, QStringLiteral("orvane_bench")}, QStringLiteral("Mar 18 2024"), QStringLiteral("19:32:52"));
    // "eager": every registered screen created up front, as a start-up without the registry's
    // creation on first need would do.
    if (kind == QLatin1String("eager"))
        for (const QString &name : screens::names())
            screens::get(name);
    Form23 &login = *screens::get<Form23>();
    PaintWatch watch(&login);
    login.show();
    QApplication::exec();
    std::printf("%lld\n", watch.paintedAt);
    std::fflush(stdout);
    stopProgram();
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", qEnvironmentVariableIsEmpty("DISPLAY") ? "offscreen" : "xcb");
    QApplication app(argc, argv);
    if (argc == 4)
        return child(QString::fromLocal8Bit(argv[1]), QString::fromLocal8Bit(argv[2]));

    BenchServer server(kPort, QStringLiteral(ORVANE_SCHEMA_DIR));
    if (!server.started())
        return 1;
    try {
        Connection admin;
        if (!admin.open(ConnectionTarget::fromServer(server.socketDir(), QStringLiteral("postgres"), kPort),
                        QStringLiteral("postgres"), QString()))
            throw DbError(admin.lastError());
        Command(&admin).exec(QStringLiteral("create database orvane_bench template orvane_template"));
    } catch (const DbError &e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 1;
    }
    const int runs = argc > 1 ? QByteArray(argv[1]).toInt() : 11;
    std::vector<double> program, eager, bare;
    for (int i = 0; i < runs; ++i) {
        for (const char *kind : {"program", "eager", "bare"}) {
            QProcess p;
            const bool bareKind = kind[0] == 'b';
            const long long started = monotonicNs();
            if (bareKind)
                p.start(QStringLiteral(BENCH_BARE_DIALOG), {server.socketDir(), QString::number(kPort), QStringLiteral("orvane_bench")});
            else
                p.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(kind), server.socketDir(), QStringLiteral("x")});
            if (!p.waitForFinished(60000) || p.exitCode() != 0) {
                std::fprintf(stderr, "%s run failed: %s\n", kind, p.readAllStandardError().constData());
                return 1;
            }
            const long long painted = QString::fromLocal8Bit(p.readAllStandardOutput()).trimmed().toLongLong();
            const double t = painted > started ? (painted - started) / 1e6 : -1;
            (kind[0] == 'p' ? program : kind[0] == 'e' ? eager : bare).push_back(t);
        }
    }
    const double p = median(program), e = median(eager), b = median(bare);
    std::printf("platform %s; medians of %d runs each, process started to window painted on screen\n",
                qPrintable(QGuiApplication::platformName()), runs);
    std::printf("start to the login window painted: %.1f ms (%.2f x the bare program)\n", p, b > 0 ? p / b : 0);
    std::printf("the same, every screen created up front: %.1f ms (%.2f x the bare program)\n", e, b > 0 ? e / b : 0);
    std::printf("bare program, one connection and one dialog painted: %.1f ms\n", b);
    return 0;
}
