#include "dberror.h"

#include <QRegularExpression>

namespace {

// The last double-quoted name of a server text (the table a foreign-key detail ends with).
QString lastQuotedName(const QString &text)
{
    const qsizetype b = text.lastIndexOf(QLatin1Char('"'));
    if (b <= 0)
        return QString();
    const qsizetype a = text.lastIndexOf(QLatin1Char('"'), b - 1);
    return a < 0 ? QString() : text.mid(a + 1, b - a - 1);
}

// A key value as the message shows it: a very long one by its beginning.
QString shownValue(const QString &value)
{
    constexpr qsizetype kLongest = 100;
    return value.size() > kLongest ? value.left(kLongest) + QChar(0x2026) : value;
}

// The columns and the values of a key detail: "Key (a, b)=(1, x) already exists." (or its
// translation). The column list is read as SQL — a quoted name or a literal of an expression
// index may hold parentheses — and the values run to the last closing parenthesis, whatever
// they hold (")=(", line breaks). False when the detail has no such key.
bool keyOf(const QString &detail, QString &columns, QString &values)
{
    const qsizetype open = detail.indexOf(QLatin1Char('('));
    if (open < 0)
        return false;
    int depth = 0;
    qsizetype i = open;
    const qsizetype n = detail.size();
    for (; i < n; ++i) {
        const QChar c = detail.at(i);
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            // A quoted name or literal, its quote doubled inside: the loop goes on after it.
            qsizetype j = i + 1;
            while (j < n) {
                if (detail.at(j) == c) {
                    if (j + 1 < n && detail.at(j + 1) == c) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            i = j;
        } else if (c == QLatin1Char('(')) {
            ++depth;
        } else if (c == QLatin1Char(')') && --depth == 0) {
            break;
        }
    }
    if (i >= n || QStringView(detail).mid(i, 3) != QLatin1String(")=("))
        return false;
    const qsizetype close = detail.lastIndexOf(QLatin1Char(')'));
    if (close < i + 2)
        return false;
    columns = detail.mid(open + 1, i - open - 1);
    values = detail.mid(i + 3, close - i - 3);
    return true;
}

// Which way a foreign key was broken, from the server's detail (or, without one, its primary
// message), in English or in Russian.
enum class Reference { StillReferred, Missing, Unknown };

Reference referenceOf(const QString &primary, const QString &detail)
{
    if (detail.contains(QLatin1String("is still referenced from")) || detail.contains(QStringLiteral("всё ещё есть ссылки")))
        return Reference::StillReferred;
    if (detail.contains(QLatin1String("is not present in")) || detail.contains(QStringLiteral("отсутствует в таблице")))
        return Reference::Missing;
    if (primary.startsWith(QLatin1String("update or delete"), Qt::CaseInsensitive))
        return Reference::StillReferred;
    if (primary.startsWith(QLatin1String("insert or update"), Qt::CaseInsensitive))
        return Reference::Missing;
    return Reference::Unknown;
}

// The Russian sentence for a refusal the server made by its own check; empty for any other
// (a routine's RAISE names no constraint, table or column: its text is shown as it is).
QString russianText(const DbError::ServerReport &r)
{
    const QString &state = r.sqlState;
    if (state == QLatin1String("22001")) {
        // "value too long for type character varying(254)": the type's length is the limit.
        static const QRegularExpression re(QStringLiteral("\\((\\d+)\\)"));
        const QRegularExpressionMatch m = re.match(r.primary);
        const int limit = m.hasMatch() ? m.captured(1).toInt() : -1;
        return limit > 0 ? QStringLiteral("Текст слишком длинный: в этом поле помещается не больше %1 символов.").arg(limit)
                         : QStringLiteral("Текст слишком длинный для этого поля.");
    }
    if (!state.startsWith(QLatin1String("23")))
        return QString();
    if (state == QLatin1String("23502")) {
        if (r.column.isEmpty() && r.dataType.isEmpty())
            return QString();
        return r.column.isEmpty() ? QStringLiteral("Не заполнено обязательное поле.")
                                  : QStringLiteral("Не заполнено обязательное поле «%1».").arg(r.column);
    }
    if (r.constraint.isEmpty())
        return QString();
    if (state == QLatin1String("23505")) {
        QString columns, values;
        if (!keyOf(r.detail, columns, values))
            return QStringLiteral("Такая запись уже есть: значение должно быть уникальным.");
        return QStringLiteral("Такая запись уже есть: значение %1 = %2 повторяется.").arg(columns, shownValue(values));
    }
    if (state == QLatin1String("23503")) {
        switch (referenceOf(r.primary, r.detail)) {
        case Reference::StillReferred: {
            // The server reports the referring table as the error's table.
            const QString by = r.table.isEmpty() ? lastQuotedName(r.detail) : r.table;
            return by.isEmpty() ? QStringLiteral("Запись нельзя удалить или изменить: на неё ссылаются другие записи.")
                                : QStringLiteral("Запись нельзя удалить или изменить: на неё ссылаются записи таблицы «%1».").arg(by);
        }
        case Reference::Missing: {
            const QString missing = lastQuotedName(r.detail);
            return missing.isEmpty() ? QStringLiteral("Запись ссылается на строку, которой нет.")
                                     : QStringLiteral("Запись ссылается на строку, которой нет в таблице «%1».").arg(missing);
        }
        case Reference::Unknown:
            return QStringLiteral("Действие нарушает связь между записями («%1»).").arg(r.constraint);
        }
    }
    if (state == QLatin1String("23514")) {
        return r.table.isEmpty() ? QStringLiteral("Значение не проходит проверку «%1».").arg(r.constraint)
                                 : QStringLiteral("Значение не проходит проверку «%1» таблицы «%2».").arg(r.constraint, r.table);
    }
    return QString();
}

QString joinLines(const QString &a, const QString &b)
{
    if (a.isEmpty())
        return b;
    if (b.isEmpty())
        return a;
    return a + QLatin1Char('\n') + b;
}

} // namespace

DbError::DbError(const QString &message, const QString &statement)
    : std::runtime_error(message.toStdString())
    , m_message(message)
    , m_statement(statement)
    , m_userMessage(message)
{
    m_report.primary = message;
}

DbError DbError::fromServer(const ServerReport &report, const QString &statement)
{
    const QString russian = russianText(report);
    // The server's own wording goes only with refusals no sentence of ours covers (our
    // routines' texts are Russian already).
    DbError e(russian.isEmpty() ? joinLines(report.primary, report.detail) : russian, statement);
    e.m_report = report;
    e.m_userMessage = russian.isEmpty() ? report.primary : russian;
    return e;
}

DbError DbError::connectionLost(const QString &statement)
{
    const QString text = QStringLiteral("Связь с сервером прервана. Действие не выполнено; повторите его.");
    DbError e(text, statement);
    e.m_report.sqlState = QStringLiteral("08006");
    return e;
}

bool DbError::isConstraintViolation() const
{
    return m_report.sqlState.startsWith(QLatin1String("23")) || m_report.sqlState == QLatin1String("22001");
}
