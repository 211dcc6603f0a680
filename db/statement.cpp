#include "statement.h"

#include "connection.h"
#include "dberror.h"
#include "sqllexer.h"
#include "sqlscript.h"
#include "transaction.h"

namespace {

// The ":name" parameters of a text, read as the server reads it (quoted texts and names,
// comments, dollar-quoted bodies and "::" casts hold none). A name is what a psql variable's
// is: letters, digits and "_", no "$".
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
        qsizetype end = 0;
        const SqlToken token = sqlToken(sql, i, end);
        if (token != SqlToken::Other || sql.at(i) != QLatin1Char(':')) {
            copyUntil(end);
        } else if (i + 1 < n && sql.at(i + 1) == QLatin1Char(':')) {
            copyUntil(i + 2);
        } else if (i + 1 < n && isSqlNameStart(sql.at(i + 1))) {
            qsizetype j = i + 1;
            while (j < n && isSqlNameChar(sql.at(j)))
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
            copyUntil(end);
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
