/*
 * Decides whether a password has to be asked for and reads it from the terminal. A throwaway libpq
 * connection attempt tells whether the server wants a password that libpq could not find. Only
 * then, and only when standard input is a terminal, is one read with echo off.
 */
#include "passwordprompt.h"

#include <QByteArrayList>
#include <libpq-fe.h>
#include <cstdio>
#include <string>
#include <termios.h>
#include <unistd.h>
#include <vector>

bool serverWantsPassword(const ConnectionTarget &target, const QString &user, const QString &password)
{
    // The same parameters the client's connection gives libpq.
    QByteArrayList keys, values;
    // Empty values are left out, so libpq falls back to its own defaults (environment, service and
    // password files) for them.
    auto add = [&](const char *key, const QString &value) {
        if (!value.isEmpty()) {
            keys << key;
            values << value.toUtf8();
        }
    };
    if (target.isServer()) {
        add("host", target.server);
        add("port", QString::number(target.port));
        add("dbname", target.database);
    } else {
        add("service", target.dataSource);
    }
    add("user", user);
    add("password", password);
    std::vector<const char *> k, v;
    for (qsizetype i = 0; i < keys.size(); ++i) {
        k.push_back(keys[i].constData());
        v.push_back(values[i].constData());
    }
    k.push_back(nullptr);
    v.push_back(nullptr);
    PGconn *c = PQconnectdbParams(k.data(), v.data(), 0);
    // True only for a failed attempt that libpq says needed a password; a refused or unreachable
    // server gives false.
    const bool wants = c && PQstatus(c) != CONNECTION_OK && PQconnectionNeedsPassword(c);
    PQfinish(c);
    return wants;
}

bool inputIsTerminal()
{
    return isatty(STDIN_FILENO) == 1;
}

QString readPasswordFromTerminal(const QString &prompt)
{
    const QByteArray text = prompt.toUtf8();
    std::fwrite(text.constData(), 1, size_t(text.size()), stderr);
    std::fflush(stderr);

    // When standard input is not a terminal, tcgetattr fails and the echo settings are left
    // untouched.
    termios saved{};
    const bool terminal = tcgetattr(STDIN_FILENO, &saved) == 0;
    if (terminal) {
        termios quiet = saved;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        // ECHONL still shows the closing newline, so the cursor moves past the prompt.
        quiet.c_lflag |= ECHONL;
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    }
    std::string line;
    bool read = false;
    for (int ch; (ch = std::fgetc(stdin)) != EOF;) {
        read = true;
        if (ch == '\n')
            break;
        line.push_back(char(ch));
    }
    // Without a terminal nothing echoed the Enter, so a newline is written to standard error
    // instead.
    if (terminal)
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
    else
        std::fputc('\n', stderr);
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    // EOF before any character gives a null string; a bare Enter gives an empty, non-null one.
    return read ? QString::fromStdString(line) : QString();
}
