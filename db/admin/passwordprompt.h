#pragma once

#include "connection.h"

#include <QString>

// The password of orvane-db's connection, never needed on its command line: libpq takes it
// from PGPASSWORD or ~/.pgpass (or the server asks for none); only when the server wants one
// that libpq has nowhere to take from, and standard input is a terminal, it is asked for there
// without echo.

// Whether the server asks the user for a password that libpq cannot find (`password` empty:
// none given). Opens and closes one connection attempt.
bool serverWantsPassword(const ConnectionTarget &target, const QString &user, const QString &password);

// Whether standard input is a terminal (a person can be asked).
bool inputIsTerminal();

// Writes `prompt` to standard error and reads one line from standard input with the
// terminal's echo off; the echo comes back afterwards. Null when nothing could be read.
QString readPasswordFromTerminal(const QString &prompt);
