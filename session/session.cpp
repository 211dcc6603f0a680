/*
 * Provides the program's single, lazily created Session, the login rules that read it, and the
 * no-connection message naming either the server and database or the data source.
 */
#include "session.h"

#include <QStringList>

Session &session()
{
    static Session instance;
    return instance;
}

bool Session::isAcceptorLogin(const QString &login)
{
    static const QStringList acceptors = {QStringLiteral("brennik"), QStringLiteral("solvara"), QStringLiteral("taddem")};
    return acceptors.contains(login);
}

bool Session::mayEditReferences() const
{
    // For example, "econom" and "taddem" both give false; any other login gives true.
    return !isAcceptorLogin(UserLogin) && UserLogin != QLatin1String("econom");
}

QString noConnectionText(const ConnectionTarget &target)
{
    const QString where = target.isServer() ? QStringLiteral("сервер: %1, БД: %2").arg(target.server, target.database)
                                            : QStringLiteral("Data Source: %1").arg(target.dataSource);
    return QStringLiteral("Подключение к БД отсутсвует (%1)").arg(where);
}
