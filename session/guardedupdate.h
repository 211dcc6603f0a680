#pragma once

#include <QHash>
#include <QString>
#include <QVariant>
#include <functional>

class Command;

// "update schema.table set a=:x, b = :y where id=:id": the table, the column written through
// each parameter of the SET list, and the column of the key parameter.
struct UpdateShape
{
    QString table;
    QHash<QString, QString> columnOfParam;
    QString keyColumn;
};
UpdateShape updateShape(const QString &sql, const QString &keyParam);

// What an update of a row shown to the user found.
enum class RowConflict { None, Changed, Deleted };

// Runs the update of one row only while the row still holds the values the user was shown,
// checked in the same statement: for every parameter of `shownByParam` that the SET list
// writes, "and <column> is not distinct from :shown_<param>" is added. `bind` sets the
// statement's own parameters; the key parameter gets `key`. When no row was written because
// another user changed or deleted it meanwhile, nothing is written and the result says which.
// Throws DbError.
RowConflict runGuardedUpdate(Command &command, const QString &updateSql, const QString &keyParam, const QVariant &key,
                             const QHash<QString, QVariant> &shownByParam, const std::function<void(Command &)> &bind);

// The user's message for a conflict: "Запись изменена другим пользователем…" or "…удалена…".
QString rowConflictMessage(RowConflict conflict);
