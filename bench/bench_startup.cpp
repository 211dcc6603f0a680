// Start-up to the login window, against a bare Qt dialog with one database connection, and
// against a start-up that creates every screen at once.
// Each start is a process of its own (this program with "program" or "bare"), so that every run
// pays for fonts, style and the first window alike; each child reports the time from the start
// of main() to its window being shown. The two kinds run alternately; medians are printed.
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
#include <algorithm>
#include <cstdio>

namespace {

const int kPort = 55438;

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// The child: starts the way main() does, up to the first window on screen.
int child(const QString &kind, const QString &socketDir, QElapsedTimer &clock)
{
    const ConnectionTarget target = ConnectionTarget::fromServer(socketDir, QStringLiteral("orvane_bench"), kPort);
    if (kind == QLatin1String("bare")) {
        Connection connection;
        if (!connection.open(target, QStringLiteral("postgres"), QString()))
            return 2;
        QDialog dialog;
        auto *layout = new QVBoxLayout(&dialog);
        layout->addWidget(new QLineEdit);
        layout->addWidget(new QPushButton(QStringLiteral("Вход")));
        dialog.show();
        QApplication::processEvents();
        std::printf("%.2f\n", clock.nsecsElapsed() / 1e6);
        return 0;
    }
    auto *dm = new DataModule6;
    if (!dm->ADO_DB.open(target, QStringLiteral("postgres"), QString()))
        return 2;
    createForms({socketDir, QStringLiteral("orvane_bench")}, QStringLiteral("Mar 18 2024"), QStringLiteral("19:32:52"));
    // "eager": every registered screen created up front, as a start-up without the registry's
    // creation on first need would do.
    if (kind == QLatin1String("eager"))
        for (const QString &name : screens::names())
            screens::get(name);
    screens::get<Form23>()->show();
    QApplication::processEvents();
    std::printf("%.2f\n", clock.nsecsElapsed() / 1e6);
    std::fflush(stdout);
    stopProgram();
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QElapsedTimer clock;
    clock.start();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc == 4)
        return child(QString::fromLocal8Bit(argv[1]), QString::fromLocal8Bit(argv[2]), clock);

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
            p.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(kind), server.socketDir(), QStringLiteral("x")});
            if (!p.waitForFinished(60000) || p.exitCode() != 0) {
                std::fprintf(stderr, "%s run failed: %s\n", kind, p.readAllStandardError().constData());
                return 1;
            }
            const double t = QString::fromLocal8Bit(p.readAllStandardOutput()).trimmed().toDouble();
            (kind[0] == 'p' ? program : kind[0] == 'e' ? eager : bare).push_back(t);
        }
    }
    const double p = median(program), e = median(eager), b = median(bare);
    std::printf("medians of %d runs each\n", runs);
    std::printf("start to the login window: %.1f ms (%.2f x bare)\n", p, b > 0 ? p / b : 0);
    std::printf("the same, every screen created up front: %.1f ms (%.2f x bare)\n", e, b > 0 ? e / b : 0);
    std::printf("bare dialog with one connection: %.1f ms\n", b);
    return 0;
}
