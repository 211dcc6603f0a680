#pragma once

#include "testdb.h"

#include <QString>

// Two real logins of the test server for one test database: a plain plant user (a member of
// orvane_users) and an administrator (a member of orvane_admins). Roles belong to the whole
// server, so their names carry the database's; they are dropped when the object goes.
struct PlantLogins
{
    QString plain;
    QString admin;

    explicit PlantLogins(TestDatabase &db)
        : plain(QStringLiteral("plain_") + db.name()), admin(QStringLiteral("admin_") + db.name()), m_db(db)
    {
        db.exec(QStringLiteral("CREATE ROLE \"%1\" LOGIN IN ROLE orvane_users").arg(plain));
        db.exec(QStringLiteral("CREATE ROLE \"%1\" LOGIN IN ROLE orvane_admins").arg(admin));
    }
    ~PlantLogins()
    {
        for (const QString &role : {plain, admin}) {
            const QString error = m_db.errorOf(QStringLiteral("DROP ROLE IF EXISTS \"%1\"").arg(role));
            if (!error.isEmpty())
                qWarning("Cannot drop test login %s: %s", qPrintable(role), qPrintable(error));
        }
    }
    PlantLogins(const PlantLogins &) = delete;
    PlantLogins &operator=(const PlantLogins &) = delete;

private:
    TestDatabase &m_db;
};
