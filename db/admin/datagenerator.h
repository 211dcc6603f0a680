#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <utility>

class Connection;

// Fills a database that has the whole schema but no plant data yet: a believable demo plant
// with a month of work, or large data for benchmarks. Each load runs in one transaction and is
// generated deterministically: the same arguments give the same rows.
class DataGenerator
{
public:
    // Rows per table after the load, in a fixed order.
    using Summary = QList<std::pair<QString, qint64>>;

    explicit DataGenerator(Connection &connection) : m_connection(connection) {}

    // A plant with departments and warehouses of every kind, about 50 staff, 300 items with
    // processes, 50 orders in every state and the month of work ending on `lastDay`.
    Summary loadDemo(const QDate &lastDay);

    // scale N: N×1 000 items with processes, N×10 000 shift-work records over N×250 orders
    // and their lines, with the stock, receipts, movements and timesheets that go with them.
    Summary loadBench(int scale);

    // Refuses (AdminError) a database that already holds plant data.
    void requireNoPlantData();

private:
    Summary load(const QString &resource, const QList<std::pair<QString, QString>> &settings);
    Summary countRows();

    Connection &m_connection;
};
