#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class Connection;

// The rules the plant's data keeps between the warehouse, order and shop-floor flows.
// Each violated rule is reported with the number of offending rows and a few of them.
class ConsistencyCheck
{
public:
    struct Violation
    {
        QString rule;          // what must hold
        qint64 count = 0;      // how many rows break it
        QStringList examples;  // the first few, "column=value, ..."
    };

    explicit ConsistencyCheck(Connection &connection) : m_connection(connection) {}

    // Runs every rule; an empty list means the data is consistent. Throws DbError.
    QList<Violation> run(int examplesPerRule = 10);

    // The rules' texts, in the order they are checked.
    static QStringList rules();

private:
    Connection &m_connection;
};
