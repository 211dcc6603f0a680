#pragma once

#include <QString>

// The fixed account the program connects with before login, and the access code that logs
// in with it. A site may set its own in the system-wide configuration file
// (/etc/orvane/orvane.conf, or the file named by ORVANE_SITE_CONFIG):
//
//   [login]
//   fixed_user=sys
//   fixed_password=...
//   access_code=...
struct FixedAccount
{
    QString login;
    QString password;
    QString accessCode;

    static FixedAccount defaults();
    static FixedAccount load();
    static QString configPath();
};
