#pragma once

#include <QFile>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

// A private PostgreSQL server for one benchmark run, started with the test harness's script
// (its own data directory and socket; a template database built from `schemaDir`) and stopped
// when the object goes.
class BenchServer
{
public:
    BenchServer(int port, const QString &schemaDir) : m_port(port)
    {
        m_started = run({QStringLiteral("start"), m_state.path(), schemaDir, QString::number(port)});
        QFile dirFile(m_state.filePath(QStringLiteral("pgdir")));
        if (m_started && dirFile.open(QIODevice::ReadOnly))
            m_socketDir = QString::fromLocal8Bit(dirFile.readAll()).trimmed();
    }
    ~BenchServer() { run({QStringLiteral("stop"), m_state.path()}); }
    BenchServer(const BenchServer &) = delete;
    BenchServer &operator=(const BenchServer &) = delete;

    bool started() const { return m_started && !m_socketDir.isEmpty(); }
    QString socketDir() const { return m_socketDir; }
    int port() const { return m_port; }

private:
    static bool run(const QStringList &args)
    {
        QProcess p;
        p.setProcessChannelMode(QProcess::ForwardedChannels);
        p.start(QStringLiteral(ORVANE_PGHARNESS), args);
        return p.waitForFinished(300000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    }

    QTemporaryDir m_state;
    int m_port;
    bool m_started = false;
    QString m_socketDir;
};
