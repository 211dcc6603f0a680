// The denominator of bench_startup: a minimal program that opens one database connection and
// paints one dialog, then prints the moment (CLOCK_MONOTONIC, ns) its window was first painted
// on screen. Arguments: socket directory, port, database.
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWindow>
#include <cstdio>
#include <libpq-fe.h>
#include <time.h>

namespace {

long long monotonicNs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (long long)ts.tv_sec * 1000000000LL + ts.tv_nsec;
}

// Notes the first paint of the dialog on an exposed window and ends the event loop.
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

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc < 4)
        return 2;
    const QByteArray conninfo = "host=" + QByteArray(argv[1]) + " port=" + argv[2] + " dbname=" + argv[3] + " user=postgres";
    PGconn *connection = PQconnectdb(conninfo.constData());
    if (PQstatus(connection) != CONNECTION_OK)
        return 2;
    QDialog dialog;
    dialog.setWindowTitle(QStringLiteral("Вход"));
    auto *layout = new QVBoxLayout(&dialog);
    layout->addWidget(new QLineEdit);
    layout->addWidget(new QLineEdit);
    layout->addWidget(new QPushButton(QStringLiteral("Вход")));
    PaintWatch watch(&dialog);
    dialog.show();
    app.exec();
    std::printf("%lld\n", watch.paintedAt);
    PQfinish(connection);
    return 0;
}
