#include "statement.h"

#include "connection.h"
#include "dberror.h"
#include "sqlscript.h"
#include "transaction.h"

#include <QSqlError>

namespace {

bool isNameStart(QChar c)
{
    return c.isLetter() || c == QLatin1Char('_');
}

bool isNameChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}

QString errorText(const QSqlError &error)
{
    QString text = error.databaseText().trimmed();
    if (text.isEmpty())
        text = error.text().trimmed();
    if (text.isEmpty())
        text = QStringLiteral("Неизвестная ошибка базы данных");
    return text;
}

} // namespace

QStringList statementParameters(const QString &sql, QString *positionalSql)
{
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
                names << sql.mid(i + 1, j - i - 1);
                if (positionalSql)
                    out += QLatin1Char('?');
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
    return names;
}

QSqlQuery runStatement(Connection &connection, const QString &sql, const QHash<QString, QVariant> &params,
                       bool forwardOnly)
{
    QSqlDatabase db = connection.database();
    if (!db.isOpen())
        throw DbError(QStringLiteral("Нет подключения к базе данных"), sql);
    QSqlQuery query(db);
    query.setForwardOnly(forwardOnly);
    QString positional;
    const QStringList names = statementParameters(sql, &positional);
    bool ok;
    if (names.isEmpty()) {
        // The driver reports only the first statement's failure when given several at once:
        // a script runs statement by statement, as one transaction of its own when the caller
        // has none, and hands back the last statement's result.
        const QStringList statements = splitStatements(sql);
        if (statements.size() > 1) {
            Transaction tx(connection);
            for (qsizetype i = 0; i + 1 < statements.size(); ++i) {
                QSqlQuery step(db);
                step.setForwardOnly(true);
                if (!step.exec(statements.at(i)))
                    throw DbError(errorText(step.lastError()), statements.at(i));
            }
            query.setForwardOnly(false); // the whole result is read before the commit
            if (!query.exec(statements.last()))
                throw DbError(errorText(query.lastError()), statements.last());
            tx.commit();
            return query;
        }
        ok = query.exec(sql);
    } else {
        if (!query.prepare(positional))
            throw DbError(errorText(query.lastError()), sql);
        for (const QString &name : names) {
            auto it = params.constFind(name);
            if (it == params.constEnd()) {
                // Parameter names are matched without regard to case.
                bool found = false;
                for (auto p = params.constBegin(); p != params.constEnd(); ++p) {
                    if (p.key().compare(name, Qt::CaseInsensitive) == 0) {
                        query.addBindValue(p.value());
                        found = true;
                        break;
                    }
                }
                if (!found)
                    throw DbError(QStringLiteral("Не задано значение параметра \"%1\"").arg(name), sql);
            } else {
                query.addBindValue(it.value());
            }
        }
        ok = query.exec();
    }
    if (!ok)
        throw DbError(errorText(query.lastError()), sql);
    return query;
}
