/*
 * Runs an update only against the row as the editor showed it. The update statement is parsed for
 * its table, the set column of each parameter and its key column, and one null-safe comparison is
 * appended for each shown value. When no row is affected, a count by key tells a changed row from
 * a deleted one. rowConflictMessage turns the result into the message the user sees.
 */
#include "guardedupdate.h"

#include "command.h"

#include <QRegularExpression>

namespace {

const QString kChanged = QStringLiteral(
    "Запись изменена другим пользователем. Ваши изменения не записаны; в окне показаны новые данные.");
const QString kDeleted = QStringLiteral("Запись удалена другим пользователем. Ваши изменения не записаны.");

// A value as the row showed it, bound for comparison with the stored one. Doubles go as their
// shortest text, so that a numeric column compares equal to what it gave.
QVariant comparable(const QVariant &value)
{
    if (value.isNull())
        return value;
    if (value.typeId() == QMetaType::Double)
        return QString::number(value.toDouble(), 'g', 15);
    return value;
}

} // namespace

UpdateShape updateShape(const QString &sql, const QString &keyParam)
{
    UpdateShape shape;
    static const QRegularExpression head(QStringLiteral("^\\s*update\\s+([\\w.]+)\\s+set\\s+(.*?)\\s+where\\s+(.*)$"),
                                         QRegularExpression::CaseInsensitiveOption
                                             | QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch m = head.match(sql);
    if (!m.hasMatch())
        return shape;
    shape.table = m.captured(1);
    // Only plain column = :param pairs are recognised. In the set part they map each parameter to
    // its column; in the where part only the key parameter's column is kept.
    static const QRegularExpression pair(QStringLiteral("(\\w+)\\s*=\\s*:(\\w+)"));
    for (auto it = pair.globalMatch(m.captured(2)); it.hasNext();) {
        const QRegularExpressionMatch p = it.next();
        shape.columnOfParam.insert(p.captured(2), p.captured(1));
    }
    for (auto it = pair.globalMatch(m.captured(3)); it.hasNext();) {
        const QRegularExpressionMatch p = it.next();
        if (p.captured(2) == keyParam)
            shape.keyColumn = p.captured(1);
    }
    return shape;
}

RowConflict runGuardedUpdate(Command &command, const QString &updateSql, const QString &keyParam, const QVariant &key,
                             const QHash<QString, QVariant> &shownByParam, const std::function<void(Command &)> &bind)
{
    const UpdateShape shape = updateShape(updateSql, keyParam);
    QString sql = updateSql;
    QHash<QString, QVariant> shown;
    if (!shape.table.isEmpty()) {
        for (auto it = shownByParam.cbegin(); it != shownByParam.cend(); ++it) {
            const QString column = shape.columnOfParam.value(it.key());
            if (column.isEmpty())
                continue;
            // Each comparison gets its own shown_ parameter, so it cannot clash with the new
            // value's parameter. For set name = :name ... where id = :id and a shown name 'A', the
            // statement gains and name is not distinct from :shown_name, bound to 'A'.
            const QString param = QStringLiteral("shown_") + it.key();
            sql += QStringLiteral(" and %1 is not distinct from :%2").arg(column, param);
            shown.insert(param, comparable(it.value()));
        }
    }
    command.setText(sql);
    if (bind)
        bind(command);
    if (!key.isNull())
        command.setParam(keyParam, key);
    for (auto it = shown.cbegin(); it != shown.cend(); ++it)
        command.setParam(it.key(), it.value());
    const int rows = command.exec();
    // Zero affected rows count as a conflict only when comparisons were added and the key column
    // is known; otherwise None is returned.
    if (rows != 0 || shown.isEmpty() || shape.keyColumn.isEmpty())
        return RowConflict::None;
    Command exists(command.connection());
    exists.setText(QStringLiteral("select count(*) from %1 where %2 = :key").arg(shape.table, shape.keyColumn));
    exists.setParam(QStringLiteral("key"), key);
    return exists.scalar().toInt() > 0 ? RowConflict::Changed : RowConflict::Deleted;
}

QString rowConflictMessage(RowConflict conflict)
{
    return conflict == RowConflict::Deleted ? kDeleted : kChanged;
}
