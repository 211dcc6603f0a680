// Where orvane-db takes its password from: the command line (for scripts), PGPASSWORD,
// ~/.pgpass, or, at a terminal and only there, a prompt that does not echo. The server is a
// small stand-in that asks every client for a password in clear text, records it and refuses.

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <arpa/inet.h>
#include <atomic>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

// A loopback server on its own thread that takes one client at a time. It answers the start-up
// with a request for a clear-text password, records what arrives and sends back an error, and the
// test reads passwords() and connections() afterwards.
class PasswordAskingServer
{
public:
    PasswordAskingServer()
    {
        m_listen = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // Port 0 lets the kernel choose a free port, which getsockname then reads back so the tool
        // and the password file can name it.
        a.sin_port = 0;
        if (bind(m_listen, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 || listen(m_listen, 8) != 0)
            qFatal("password test: cannot listen");
        socklen_t len = sizeof a;
        getsockname(m_listen, reinterpret_cast<sockaddr *>(&a), &len);
        m_port = ntohs(a.sin_port);
        // The thread starts only after m_listen and m_port are set, because serve() polls the
        // listening socket at once.
        m_thread = std::thread([this] { serve(); });
    }
    ~PasswordAskingServer()
    {
        // serve() checks m_stop at least every 50 ms between clients, so join returns once any
        // conversation in progress ends; only then is the listening socket closed.
        m_stop = true;
        m_thread.join();
        close(m_listen);
    }

    int port() const { return m_port; }
    // One entry per connection that sent a password.
    QStringList passwords() const
    {
        std::lock_guard lock(m_mutex);
        return m_passwords;
    }
    int connections() const { return m_connections; }

private:
    // recv may return fewer bytes than asked, hence the loop. A closed peer (0) or an error or
    // timeout (negative) gives false, and talk() then drops the client.
    static bool readAll(int fd, char *to, size_t n)
    {
        while (n > 0) {
            const ssize_t r = recv(fd, to, n, 0);
            if (r <= 0)
                return false;
            to += r;
            n -= size_t(r);
        }
        return true;
    }
    // Each byte goes through quint8 first so that a byte such as 0xFF does not sign-extend over
    // the higher bits.
    static quint32 be32(const char *p)
    {
        return (quint32(quint8(p[0])) << 24) | (quint32(quint8(p[1])) << 16) | (quint32(quint8(p[2])) << 8) | quint8(p[3]);
    }
    static QByteArray message(char type, const QByteArray &body)
    {
        QByteArray m(1, type);
        const quint32 len = quint32(body.size() + 4);
        m.append(char(len >> 24)).append(char(len >> 16)).append(char(len >> 8)).append(char(len));
        return m + body;
    }

    void serve()
    {
        while (!m_stop) {
            pollfd p{m_listen, POLLIN, 0};
            // Polling with a timeout instead of blocking in accept lets the loop notice m_stop.
            if (poll(&p, 1, 50) <= 0)
                continue;
            const int fd = accept(m_listen, nullptr, nullptr);
            if (fd < 0)
                continue;
            // Counted before anything is read, so a client that connects but never sends a
            // password still counts, which the rows expecting no password rely on.
            ++m_connections;
            // With a 5-second receive timeout, a silent client makes readAll fail instead of
            // holding the only serving thread.
            timeval t{5, 0};
            setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &t, sizeof t);
            talk(fd);
            close(fd);
        }
    }

    void talk(int fd)
    {
        // Encryption requests are declined; then the start-up packet.
        for (;;) {
            // Each start-up-phase packet opens with 8 bytes: a length that includes them, then a
            // code.
            char head[8];
            if (!readAll(fd, head, 8))
                return;
            const quint32 len = be32(head), code = be32(head + 4);
            // Bounding the length keeps len - 8 from wrapping and the buffer small.
            if (len < 8 || len > 10000)
                return;
            QByteArray rest(int(len - 8), '\0');
            if (!readAll(fd, rest.data(), size_t(rest.size())))
                return;
            // These two codes get the single byte 'N', and the loop reads the next packet on the
            // same connection. Any code other than these and 196608 ends the conversation
            // unanswered.
            if (code == 80877103 || code == 80877104) {
                send(fd, "N", 1, MSG_NOSIGNAL);
                continue;
            }
            if (code != 196608)
                return;
            break;
        }
        const QByteArray ask = message('R', QByteArray("\0\0\0\3", 4)); // clear-text password, please
        send(fd, ask.constData(), size_t(ask.size()), MSG_NOSIGNAL);
        char type;
        char len[4];
        // Only a 'p' reply is read, so a client answering with any other type records no password.
        if (!readAll(fd, &type, 1) || type != 'p' || !readAll(fd, len, 4))
            return;
        QByteArray body(int(be32(len) - 4), '\0');
        if (!readAll(fd, body.data(), size_t(body.size())))
            return;
        {
            std::lock_guard lock(m_mutex);
            // fromUtf8 on a bare pointer stops at the first NUL, so the terminator the client
            // sends after the password is left out.
            m_passwords << QString::fromUtf8(body.constData());
        }
        static const char fields[] = "SFATAL\0VFATAL\0C28P01\0Mpassword authentication failed\0";
        const QByteArray refusal = message('E', QByteArray(fields, sizeof fields)); // the last NUL ends the fields
        send(fd, refusal.constData(), size_t(refusal.size()), MSG_NOSIGNAL);
    }

    int m_listen = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    // Atomic because serve() increments it on its own thread while the test thread reads it.
    std::atomic<int> m_connections{0};
    mutable std::mutex m_mutex;
    QStringList m_passwords;
    std::thread m_thread;
};

// Wraps the string in single quotes for a shell and turns each quote into '\'' (close, escaped
// quote, reopen): it's becomes 'it'\''s'.
QString shellQuoted(const QString &s)
{
    return QLatin1Char('\'') + QString(s).replace(QLatin1Char('\''), QLatin1String("'\\''")) + QLatin1Char('\'');
}

} // namespace

class TestOrvaneDbPassword : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each row pairs a terminal or none with at most one password source; sent is what every
    // recorded password must equal.
    void passwordSources_data()
    {
        QTest::addColumn<bool>("terminal");
        QTest::addColumn<QString>("pgpassword");   // the variable, or "" for unset
        QTest::addColumn<QString>("pgpass");       // a line of the password file for this server, or ""
        QTest::addColumn<QString>("option");       // --password, or ""
        QTest::addColumn<QString>("typed");        // what the person types at the prompt, or "" for no prompt
        QTest::addColumn<QString>("sent");         // the password the server got ("" none)

        QTest::newRow("terminal, from nowhere else: asked") << true << "" << "" << "" << "typed secret" << "typed secret";
        QTest::newRow("no terminal, from nowhere: not asked") << false << "" << "" << "" << "" << "";
        QTest::newRow("PGPASSWORD") << false << "from env" << "" << "" << "" << "from env";
        QTest::newRow("PGPASSWORD at a terminal: not asked") << true << "from env" << "" << "" << "" << "from env";
        QTest::newRow("password file") << false << "" << "from file" << "" << "" << "from file";
        QTest::newRow("password file at a terminal: not asked") << true << "" << "from file" << "" << "" << "from file";
        QTest::newRow("--password for scripts") << false << "" << "" << "from option" << "" << "from option";
    }
    void passwordSources()
    {
        QFETCH(bool, terminal);
        QFETCH(QString, pgpassword);
        QFETCH(QString, pgpass);
        QFETCH(QString, option);
        QFETCH(QString, typed);
        QFETCH(QString, sent);

        PasswordAskingServer server;
        QTemporaryDir dir;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Clearing these and pointing PGPASSFILE into the empty temporary folder leaves the row's
        // own settings as the only password sources.
        env.remove(QStringLiteral("PGPASSWORD"));
        env.remove(QStringLiteral("PGSERVICEFILE"));
        env.insert(QStringLiteral("PGPASSFILE"), dir.filePath(QStringLiteral("pgpass")));
        env.insert(QStringLiteral("PGCONNECT_TIMEOUT"), QStringLiteral("10"));
        if (!pgpassword.isEmpty())
            env.insert(QStringLiteral("PGPASSWORD"), pgpassword);
        if (!pgpass.isEmpty()) {
            QFile f(dir.filePath(QStringLiteral("pgpass")));
            QVERIFY(f.open(QIODevice::WriteOnly));
            // The line matches any database and user on this server's address and port.
            f.write(QStringLiteral("127.0.0.1:%1:*:*:%2\n").arg(server.port()).arg(pgpass).toUtf8());
            // libpq ignores a password file that group or others can read, so access is limited to
            // the owner.
            f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        }
        QStringList args = {QStringLiteral(ORVANE_DB_TOOL), QStringLiteral("check"), QStringLiteral("--host"),
                            QStringLiteral("127.0.0.1"), QStringLiteral("--port"), QString::number(server.port()),
                            QStringLiteral("--database"), QStringLiteral("plant"), QStringLiteral("--user"),
                            QStringLiteral("keeper")};
        if (!option.isEmpty())
            args << QStringLiteral("--password") << option;

        QProcess p;
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(QProcess::MergedChannels);
        if (terminal) {
            // The tool on a terminal of its own; what is written to the process goes in as typed.
            QStringList quoted;
            for (const QString &a : args)
                quoted << shellQuoted(a);
            p.start(QStringLiteral("script"), {QStringLiteral("-qec"), quoted.join(QLatin1Char(' ')), QStringLiteral("/dev/null")});
        } else {
            p.start(args.takeFirst(), args);
            // Closing stdin at once means a tool that reads it gets end of file instead of
            // waiting.
            p.closeWriteChannel();
        }
        QVERIFY(p.waitForStarted());
        QByteArray output;
        if (!typed.isEmpty()) {
            // Output accumulates across retries because readAll drains it. The answer is written
            // only after the prompt has appeared, waiting up to 20 s.
            QTRY_VERIFY_WITH_TIMEOUT((output += p.readAll()).contains(QStringLiteral("Пароль пользователя keeper: ").toUtf8()),
                                     20000);
            p.write(typed.toUtf8() + "\n");
        }
        QVERIFY(p.waitForFinished(60000));
        output += p.readAll();
        const QString shown = QString::fromUtf8(output);

        QCOMPARE(p.exitCode(), 1); // the stand-in refuses every password
        QVERIFY2(shown.contains(QStringLiteral("Нет подключения к базе данных")), qPrintable(shown));
        // The prompt word must appear exactly when typing was expected, so a prompt shown while
        // another source was set fails the row.
        QCOMPARE(shown.contains(QStringLiteral("Пароль")), !typed.isEmpty());
        if (!typed.isEmpty())
            QVERIFY2(!shown.contains(typed), qPrintable(shown)); // not echoed
        const QStringList got = server.passwords();
        if (sent.isEmpty()) {
            QVERIFY2(got.isEmpty(), qPrintable(got.join(" | ")));
            // A connection must still have been made, so an empty list cannot come from a tool
            // that never reached the server.
            QVERIFY(server.connections() > 0);
        } else {
            QVERIFY(!got.isEmpty());
            // The tool may connect more than once, and every recorded password must match.
            for (const QString &g : got)
                QCOMPARE(g, sent);
        }
    }
};

QTEST_GUILESS_MAIN(TestOrvaneDbPassword)
#include "test_orvane_db_password.moc"
