/*
 * Splits scripts into statements with the shared lexer and runs them one at a time, turning driver
 * failures into DbError. splitStatements cuts only at ";" tokens the lexer reports as Other, so
 * semicolons inside texts, comments and bodies stay put.
 */
#include "sqlscript.h"

#include "connection.h"
#include "dberror.h"
#include "sqllexer.h"

#include <QSqlError>
#include <QSqlQuery>

namespace {

QString serverMessage(const QSqlError &error)
{
    const QString text = error.databaseText().trimmed();
    // The server's own text is preferred; Qt's combined text is the fallback when the driver gave
    // none.
    return text.isEmpty() ? error.text().trimmed() : text;
}

bool onlyBlanksAndComments(QStringView statement)
{
    qsizetype end = 0;
    for (qsizetype i = 0; i < statement.size(); i = end) {
        const SqlToken t = sqlToken(statement, i, end);
        if (t != SqlToken::Blank && t != SqlToken::Comment)
            return false;
    }
    return true;
}

QString firstLine(const QString &statement)
{
    for (const QString &line : statement.split(QLatin1Char('\n'))) {
        const QString t = line.trimmed();
        // Errors name the statement by its first line that is neither blank nor a "--" comment,
        // cut to 120 characters.
        if (!t.isEmpty() && !t.startsWith(QLatin1String("--")))
            return t.left(120);
    }
    return QString();
}

} // namespace

QStringList splitStatements(const QString &script)
{
    QStringList statements;
    auto add = [&](qsizetype from, qsizetype to) {
        const QStringView piece = QStringView(script).mid(from, to - from);
        if (!onlyBlanksAndComments(piece))
            statements.append(piece.trimmed().toString());
    };
    qsizetype start = 0;
    qsizetype end = 0;
    for (qsizetype i = 0; i < script.size(); i = end) {
        // Only a top-level ";" ends a statement; start moves past it, so the semicolon belongs to
        // neither piece.
        if (sqlToken(script, i, end) == SqlToken::Other && script.at(i) == QLatin1Char(';')) {
            add(start, i);
            start = end;
        }
    }
    // The text after the last semicolon is a statement too, so a script need not end with one.
    add(start, script.size());
    return statements;
}

void runScript(Connection &connection, const QString &sql, const QString &what)
{
    for (const QString &statement : splitStatements(sql)) {
        QSqlQuery q(connection.database());
        q.setForwardOnly(true);
        if (!q.exec(statement))
            throw DbError(QStringLiteral("%1 (%2)").arg(serverMessage(q.lastError()), firstLine(statement)), what);
    }
}

QVariant queryValue(Connection &connection, const QString &sql)
{
    QSqlQuery q(connection.database());
    q.setForwardOnly(true);
    if (!q.exec(sql))
        throw DbError(serverMessage(q.lastError()), sql);
    if (q.next())
        return q.value(0);
    return QVariant();
}
