#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// One numbered schema file, read whole.
struct SchemaFile
{
    QString name;       // file name, e.g. "010_reference.sql"
    QString text;
    QString checksum;   // SHA-256 of the file's bytes, hex
};

// The schema folder: `explicitDir` when given; otherwise the installed copy when it holds
// schema files; otherwise the source tree's db/schema. Throws AdminError when none is usable.
QString findSchemaDir(const QString &explicitDir);

// The *.sql files of a folder in file-name order. Throws AdminError when the folder has none.
QList<SchemaFile> loadSchemaFiles(const QString &dir);
