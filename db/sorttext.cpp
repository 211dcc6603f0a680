/*
 * Parses a sort text into keys. It splits the text at commas, then splits each item at runs of
 * white space. Each item must hold a field name made of letters, digits, "_" and ".", with at most
 * one direction word after it. Any malformed item throws DbError quoting the whole text.
 */
#include "sorttext.h"

#include "dberror.h"

#include <QRegularExpression>

std::vector<SortKey> parseSortText(const QString &text)
{
    std::vector<SortKey> keys;
    if (text.trimmed().isEmpty())
        return keys;
    static const QRegularExpression spaces(QStringLiteral("\\s+"));
    const QStringList items = text.split(QLatin1Char(','));
    for (const QString &item : items) {
        // An empty item throws, as in "a, , b" or a trailing comma; a text of blanks only has
        // already returned no keys.
        const QStringList words = item.trimmed().split(spaces, Qt::SkipEmptyParts);
        if (words.isEmpty())
            throw DbError(QStringLiteral("Ошибка в порядке сортировки \"%1\": пропущено имя поля").arg(text));
        if (words.size() > 2)
            throw DbError(QStringLiteral("Ошибка в порядке сортировки \"%1\": лишнее слово \"%2\"").arg(text, words.at(2)));
        SortKey key;
        key.field = words.at(0);
        for (QChar c : key.field) {
            if (!c.isLetterOrNumber() && c != QLatin1Char('_') && c != QLatin1Char('.'))
                throw DbError(QStringLiteral("Ошибка в порядке сортировки \"%1\": неверное имя поля \"%2\"").arg(text, key.field));
        }
        if (words.size() == 2) {
            // Upper-casing lets "desc" or "Desc" count; a key stays ascending unless DESC is
            // given.
            const QString dir = words.at(1).toUpper();
            if (dir == QLatin1String("DESC"))
                key.descending = true;
            else if (dir != QLatin1String("ASC"))
                throw DbError(QStringLiteral("Ошибка в порядке сортировки \"%1\": ожидалось ASC или DESC вместо \"%2\"").arg(text, words.at(1)));
        }
        keys.push_back(key);
    }
    return keys;
}
