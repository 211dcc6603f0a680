/*
 * Supplies the account used before login and the access code that logs in with it: built-in
 * defaults, overridden by a site configuration file when one exists.
 */
#include "fixedaccount.h"

#include <QFileInfo>
#include <QSettings>

FixedAccount FixedAccount::defaults()
{
    return {QStringLiteral("sys"), QStringLiteral("wqzrtvm"), QStringLiteral("8374")};
}

QString FixedAccount::configPath()
{
    // An unset or empty environment variable falls back to the fixed system path.
    const QString path = qEnvironmentVariable("ORVANE_SITE_CONFIG");
    return path.isEmpty() ? QStringLiteral("/etc/orvane/orvane.conf") : path;
}

FixedAccount FixedAccount::load()
{
    FixedAccount account = defaults();
    const QString path = configPath();
    if (!QFileInfo::exists(path))
        return account;
    QSettings settings(path, QSettings::IniFormat);
    settings.beginGroup(QStringLiteral("login"));
    // Each key missing from the login group keeps its default on its own, so a file may override
    // only one of the values.
    account.login = settings.value(QStringLiteral("fixed_user"), account.login).toString();
    account.password = settings.value(QStringLiteral("fixed_password"), account.password).toString();
    account.accessCode = settings.value(QStringLiteral("access_code"), account.accessCode).toString();
    return account;
}
