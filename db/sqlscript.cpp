#include "sqlscript.h"

#include "connection.h"
#include "dberror.h"

#include <QSqlError>
#include <QSqlQuery>

namespace {

QString serverMessage(const QSqlError &error)
{
    const QString text = error.databaseText().trimmed();
    return text.isEmpty() ? error.text().trimmed() : text;
}

bool isTagChar(QChar c, bool first)
{
    return c.isLetter() || c == QLatin1Char('_') || (!first && c.isDigit());
}

// Index just past the end of the quoted text, comment or dollar-quoted body that starts at i,
// or i itself when nothing of the kind starts there.
qsizetype skipQuoted(const QString &s, qsizetype i)
{
    const qsizetype n = s.size();
    const QChar c = s.at(i);
    if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
        const bool backslashEscapes = c == QLatin1Char('\'') && i > 0
                                      && (s.at(i - 1) == QLatin1Char('E') || s.at(i - 1) == QLatin1Char('e'))
                                      && (i < 2 || !isTagChar(s.at(i - 2), false));
        qsizetype j = i + 1;
        while (j < n) {
            if (backslashEscapes && s.at(j) == QLatin1Char('\\')) {
                j += 2;
                continue;
            }
            if (s.at(j) == c) {
                if (j + 1 < n && s.at(j + 1) == c) {
                    j += 2;
                    continue;
                }
                return j + 1;
            }
            ++j;
        }
        return n;
    }
    if (c == QLatin1Char('-') && i + 1 < n && s.at(i + 1) == QLatin1Char('-')) {
        const qsizetype end = s.indexOf(QLatin1Char('\n'), i);
        return end < 0 ? n : end + 1;
    }
    if (c == QLatin1Char('/') && i + 1 < n && s.at(i + 1) == QLatin1Char('*')) {
        int depth = 1;
        qsizetype j = i + 2;
        while (j < n && depth > 0) {
            if (s.at(j) == QLatin1Char('/') && j + 1 < n && s.at(j + 1) == QLatin1Char('*')) {
                ++depth;
                j += 2;
            } else if (s.at(j) == QLatin1Char('*') && j + 1 < n && s.at(j + 1) == QLatin1Char('/')) {
                --depth;
                j += 2;
            } else {
                ++j;
            }
        }
        return j;
    }
    if (c == QLatin1Char('$') && (i == 0 || !isTagChar(s.at(i - 1), false))) {
        qsizetype j = i + 1;
        while (j < n && isTagChar(s.at(j), j == i + 1))
            ++j;
        if (j < n && s.at(j) == QLatin1Char('$')) {
            const QString tag = s.mid(i, j - i + 1);
            const qsizetype end = s.indexOf(tag, j + 1);
            return end < 0 ? n : end + tag.size();
        }
    }
    return i;
}

bool onlyBlanksAndComments(const QString &statement)
{
    qsizetype i = 0;
    const qsizetype n = statement.size();
    while (i < n) {
        const QChar c = statement.at(i);
        if (c.isSpace()) {
            ++i;
            continue;
        }
        const bool comment = (c == QLatin1Char('-') || c == QLatin1Char('/')) && i + 1 < n
                             && statement.at(i + 1) == (c == QLatin1Char('-') ? QLatin1Char('-') : QLatin1Char('*'));
        if (!comment)
            return false;
        i = skipQuoted(statement, i);
    }
    return true;
}

QString firstLine(const QString &statement)
{
    for (const QString &line : statement.split(QLatin1Char('\n'))) {
        const QString t = line.trimmed();
        if (!t.isEmpty() && !t.startsWith(QLatin1String("--")))
            return t.left(120);
    }
    return QString();
}

} // namespace

QStringList splitStatements(const QString &script)
{
    QStringList statements;
    const qsizetype n = script.size();
    qsizetype start = 0;
    qsizetype i = 0;
    while (i < n) {
        const qsizetype skipped = skipQuoted(script, i);
        if (skipped != i) {
            i = skipped;
            continue;
        }
        if (script.at(i) == QLatin1Char(';')) {
            const QString piece = script.mid(start, i - start);
            if (!onlyBlanksAndComments(piece))
                statements.append(piece.trimmed());
            start = i + 1;
        }
        ++i;
    }
    const QString rest = script.mid(start);
    if (!onlyBlanksAndComments(rest))
        statements.append(rest.trimmed());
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
