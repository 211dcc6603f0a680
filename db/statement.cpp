#include "statement.h"

#include "connection.h"
#include "dberror.h"
#include "sqlscript.h"
#include "transaction.h"

namespace {

bool isNameStart(QChar c)
{
    return c.isLetter() || c == QLatin1Char('_');
}

bool isNameChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}


} // namespace

namespace {

QStringList scanParameters(const QString &sql, QString *positionalSql, bool numbered)
{
    QStringList distinct;
    QStringList names;
    QString out;
    if (positionalSql)
        out.reserve(sql.size());
    const qsizetype n = sql.size();
    qsizetype i = 0;
    auto copyUntil = [&](qsizetype end) {
        if (positionalSql)
            out += QStringView(sql).mid(i, end - i);
        i = end;
    };
    while (i < n) {
        const QChar c = sql.at(i);
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            qsizetype j = i + 1;
            while (j < n) {
                if (sql.at(j) == c) {
                    if (j + 1 < n && sql.at(j + 1) == c) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            copyUntil(std::min(n, j + 1));
        } else if (c == QLatin1Char('-') && i + 1 < n && sql.at(i + 1) == QLatin1Char('-')) {
            qsizetype j = sql.indexOf(QLatin1Char('\n'), i);
            copyUntil(j < 0 ? n : j);
        } else if (c == QLatin1Char('/') && i + 1 < n && sql.at(i + 1) == QLatin1Char('*')) {
            qsizetype j = sql.indexOf(QLatin1String("*/"), i + 2);
            copyUntil(j < 0 ? n : j + 2);
        } else if (c == QLatin1Char('$')) {
            // Dollar quote: $tag$ ... $tag$
            qsizetype j = i + 1;
            while (j < n && isNameChar(sql.at(j)))
                ++j;
            if (j < n && sql.at(j) == QLatin1Char('$') && (j == i + 1 || isNameStart(sql.at(i + 1)))) {
                const QString tag = sql.mid(i, j - i + 1);
                qsizetype end = sql.indexOf(tag, j + 1);
                copyUntil(end < 0 ? n : end + tag.size());
            } else {
                copyUntil(j);
            }
        } else if (c == QLatin1Char(':')) {
            if (i + 1 < n && sql.at(i + 1) == QLatin1Char(':')) {
                copyUntil(i + 2);
            } else if (i + 1 < n && isNameStart(sql.at(i + 1))) {
                qsizetype j = i + 1;
                while (j < n && isNameChar(sql.at(j)))
                    ++j;
                const QString name = sql.mid(i + 1, j - i - 1);
                names << name;
                if (positionalSql) {
                    if (numbered) {
                        qsizetype k = 0;
                        while (k < distinct.size() && distinct.at(k).compare(name, Qt::CaseInsensitive) != 0)
                            ++k;
                        if (k == distinct.size())
                            distinct << name;
                        out += QLatin1Char('$') + QString::number(k + 1);
                    } else {
                        out += QLatin1Char('?');
                    }
                }
                i = j;
            } else {
                copyUntil(i + 1);
            }
        } else {
            copyUntil(i + 1);
        }
    }
    if (positionalSql)
        *positionalSql = out;
    return numbered ? distinct : names;
}

} // namespace

QStringList statementParameters(const QString &sql, QString *positionalSql)
{
    return scanParameters(sql, positionalSql, false);
}

QStringList numberedParameters(const QString &sql, QString *numberedSql)
{
    return scanParameters(sql, numberedSql, true);
}

PgResult runStatement(Connection &connection, const QString &sql, const QHash<QString, QVariant> &params)
{
    if (!connection.isOpen())
        throw DbError(QStringLiteral("Нет подключения к базе данных"), sql);
    if (statementParameters(sql).isEmpty()) {
        // A script runs statement by statement, as one transaction of its own when the caller
        // has none, and hands back the last statement's result.
        const QStringList statements = splitStatements(sql);
        if (statements.size() > 1) {
            Transaction tx(connection);
            for (qsizetype i = 0; i + 1 < statements.size(); ++i)
                connection.execute(statements.at(i));
            PgResult last = connection.execute(statements.last());
            tx.commit();
            return last;
        }
    }
    return connection.execute(sql, params);
}
