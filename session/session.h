#pragma once

#include "connection.h"

#include <QString>

// Who is logged in, and the shift the shop-floor screens work in. Set by the login; read by
// every screen that writes who did what.
struct Session
{
    QString UserLogin;
    QString UserPassword;
    int UserId = 0;
    int UserPersonId = 0;
    // 1, 2, 3 for the shifts, 4 for overtime.
    int CurrentShift = 1;

    // The acceptor logins, which may not add or delete on the shop floor.
    static bool isAcceptorLogin(const QString &login);
    // Logins that may open the reference lists: everyone but the acceptors and "econom".
    bool mayEditReferences() const;
};

// The program's one session.
Session &session();

// "Подключение к БД отсутсвует (…)" naming the target as the user chose it: the server and
// the database, or the data source (whose name may be empty).
QString noConnectionText(const ConnectionTarget &target);
