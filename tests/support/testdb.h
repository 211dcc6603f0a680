#pragma once

#include "connection.h"

#include <QString>
#include <QVariant>
#include <memory>

// A database of its own for one test, on the private test server started by the "pg" fixture.
// By default a copy of the template built from the schema files; `Empty` gives a database with
// nothing in it (for tools that create the schema themselves). Dropped when the object goes.
class TestDatabase
{
public:
    enum Kind { FromTemplate, Empty };

    explicit TestDatabase(Kind kind = FromTemplate);
    ~TestDatabase();
    TestDatabase(const TestDatabase &) = delete;
    TestDatabase &operator=(const TestDatabase &) = delete;

    QString name() const { return m_name; }
    // Server mode target: the private server's socket directory, the database, the port.
    ConnectionTarget target() const;
    static QString socketDir();
    static int port();
    static QString superUser() { return QStringLiteral("postgres"); }

    // A connection opened as the superuser, made on first use.
    Connection &connection();
    // Runs a statement (or script) as the superuser; throws DbError.
    void exec(const QString &sql);
    // First column of the first row; null when no row. Throws DbError.
    QVariant scalar(const QString &sql);
    // The server's message for a statement expected to fail; empty when it succeeded.
    QString errorOf(const QString &sql);

private:
    QString m_name;
    std::unique_ptr<Connection> m_connection;
};
