#include "dberror.h"

#include <QRegularExpression>

namespace {

// The first double-quoted name in a server message, or the one after `after`.
QString quotedName(const QString &text, qsizetype from = 0)
{
    const qsizetype a = text.indexOf(QLatin1Char('"'), from);
    if (a < 0)
        return QString();
    const qsizetype b = text.indexOf(QLatin1Char('"'), a + 1);
    return b < 0 ? QString() : text.mid(a + 1, b - a - 1);
}

QString lastQuotedName(const QString &text)
{
    const qsizetype b = text.lastIndexOf(QLatin1Char('"'));
    if (b <= 0)
        return QString();
    const qsizetype a = text.lastIndexOf(QLatin1Char('"'), b - 1);
    return a < 0 ? QString() : text.mid(a + 1, b - a - 1);
}

// "(col)=(value)" from a key detail such as "Key (id)=(1) already exists.".
QString keyOf(const QString &detail)
{
    static const QRegularExpression re(QStringLiteral("\\((.*)\\)=\\((.*)\\)"));
    const QRegularExpressionMatch m = re.match(detail);
    if (!m.hasMatch())
        return QString();
    return QStringLiteral("%1 = %2").arg(m.captured(1), m.captured(2));
}

QString russianText(const QString &state, const QString &primary, const QString &detail, const QString &table,
                    int limit)
{
    if (state == QLatin1String("22001")) {
        if (limit < 0) {
            static const QRegularExpression re(QStringLiteral("\\((\\d+)\\)"));
            const QRegularExpressionMatch m = re.match(primary);
            if (m.hasMatch())
                limit = m.captured(1).toInt();
        }
        return limit > 0 ? QStringLiteral("Текст слишком длинный: в этом поле помещается не больше %1 символов.").arg(limit)
                         : QStringLiteral("Текст слишком длинный для этого поля.");
    }
    if (state == QLatin1String("23505")) {
        const QString key = keyOf(detail);
        return key.isEmpty() ? QStringLiteral("Такая запись уже есть: значение должно быть уникальным.")
                             : QStringLiteral("Такая запись уже есть: значение %1 повторяется.").arg(key);
    }
    if (state == QLatin1String("23503")) {
        const bool referred = primary.startsWith(QLatin1String("update or delete"))
                              || detail.contains(QLatin1String("still referenced"));
        if (referred) {
            QString by = table.isEmpty() ? lastQuotedName(primary) : table;
            return by.isEmpty() ? QStringLiteral("Запись нельзя удалить или изменить: на неё ссылаются другие записи.")
                                : QStringLiteral("Запись нельзя удалить или изменить: на неё ссылаются записи таблицы «%1».").arg(by);
        }
        const QString missing = lastQuotedName(detail);
        return missing.isEmpty() ? QStringLiteral("Запись ссылается на строку, которой нет.")
                                 : QStringLiteral("Запись ссылается на строку, которой нет в таблице «%1».").arg(missing);
    }
    if (state == QLatin1String("23502")) {
        const QString column = quotedName(primary);
        return column.isEmpty() ? QStringLiteral("Не заполнено обязательное поле.")
                                : QStringLiteral("Не заполнено обязательное поле «%1».").arg(column);
    }
    if (state == QLatin1String("23514"))
        return QStringLiteral("Значение не проходит проверку «%1».").arg(quotedName(primary, primary.indexOf(QLatin1String("constraint"))));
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
    , m_primary(message)
    , m_userMessage(message)
{
}

DbError DbError::fromServer(const QString &sqlState, const QString &primary, const QString &detail,
                            const QString &statement, const QString &table, int limit)
{
    const QString russian = russianText(sqlState, primary, detail, table, limit);
    // Our own triggers speak Russian already: their text goes through as it is.
    const QString server = joinLines(primary, detail);
    DbError e(russian.isEmpty() ? server : joinLines(russian, server), statement);
    e.m_sqlState = sqlState;
    e.m_primary = primary;
    e.m_detail = detail;
    e.m_userMessage = russian.isEmpty() ? primary : russian;
    return e;
}

DbError DbError::connectionLost(const QString &statement)
{
    const QString text = QStringLiteral("Связь с сервером прервана. Действие не выполнено; повторите его.");
    DbError e(text, statement);
    e.m_sqlState = QStringLiteral("08006");
    return e;
}

bool DbError::isConstraintViolation() const
{
    return m_sqlState.startsWith(QLatin1String("23")) || m_sqlState == QLatin1String("22001");
}
