#pragma once

#include <QHash>
#include <QString>
#include <QVariant>

class Connection;

// A statement executed without reading a result set (or reading one value back, e.g. from
// "... RETURNING id"). Values go in as bound ":name" parameters. Throws DbError.
class Command
{
public:
    explicit Command(Connection *connection = nullptr) : m_connection(connection) {}

    void setConnection(Connection *connection) { m_connection = connection; }
    Connection *connection() const { return m_connection; }

    // A new text drops the parameters set for the old one.
    void setText(const QString &sql) { m_text = sql; m_params.clear(); }
    QString text() const { return m_text; }
    // The name as written in the text, with or without its colon.
    void setParam(const QString &name, const QVariant &value)
    {
        m_params.insert(name.startsWith(QLatin1Char(':')) ? name.mid(1) : name, value);
    }
    void clearParams() { m_params.clear(); }

    // Runs the statement; returns the number of rows it changed (-1 when unknown).
    int exec();
    // Sets the text (parameters cleared) and runs it.
    int exec(const QString &sql);
    // Runs the statement and returns the first column of its first row (null when none).
    QVariant scalar();
    QVariant scalar(const QString &sql);

private:
    Connection *m_connection;
    QString m_text;
    QHash<QString, QVariant> m_params;
};
