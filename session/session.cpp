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
    return !isAcceptorLogin(UserLogin) && UserLogin != QLatin1String("econom");
}
