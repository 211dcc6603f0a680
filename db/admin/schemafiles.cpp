/*
 * Locates the folder of schema scripts and reads its *.sql files, each with its text and a SHA-256
 * checksum that the updater compares with what it recorded.
 */
#include "schemafiles.h"

#include "adminerror.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>

namespace {
bool hasSchemaFiles(const QString &dir)
{
    // A folder counts only when it holds at least one *.sql file; an empty path never does.
    return !dir.isEmpty() && !QDir(dir).entryList({QStringLiteral("*.sql")}, QDir::Files).isEmpty();
}
} // namespace

QString findSchemaDir(const QString &explicitDir)
{
    // An explicit folder is only checked to exist; loadSchemaFiles throws later if it holds no
    // scripts.
    if (!explicitDir.isEmpty()) {
        if (!QDir(explicitDir).exists())
            throw AdminError(QStringLiteral("Папка схемы не найдена: %1").arg(explicitDir));
        return explicitDir;
    }
    // Installed beside the program (bin/../share/orvane/schema), wherever the package put it;
    // then the source tree of a build; then the install folder the build was configured for.
    if (QCoreApplication::instance()) {
        // Tried only when an application object exists, since the program's folder comes from it.
        const QString beside = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../share/orvane/schema"));
        if (hasSchemaFiles(beside))
            return QDir::cleanPath(beside);
    }
    const QString source = QStringLiteral(ORVANE_SCHEMA_SOURCE_DIR);
    if (hasSchemaFiles(source))
        return source;
    const QString installed = QStringLiteral(ORVANE_SCHEMA_INSTALL_DIR);
    if (hasSchemaFiles(installed))
        return installed;
    throw AdminError(QStringLiteral("Не найдены файлы схемы (искал в %1 и %2); укажите папку ключом --schema")
                         .arg(installed, source));
}

QList<SchemaFile> loadSchemaFiles(const QString &dir)
{
    QDir d(dir);
    // Sorted by file name, so numeric prefixes set the order: 010_reference.sql comes before
    // 020_x.sql.
    const QStringList names = d.entryList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name);
    if (names.isEmpty())
        throw AdminError(QStringLiteral("В папке %1 нет файлов схемы (*.sql)").arg(dir));
    QList<SchemaFile> files;
    for (const QString &name : names) {
        QFile f(d.filePath(name));
        if (!f.open(QIODevice::ReadOnly))
            throw AdminError(QStringLiteral("Не удалось прочитать %1: %2").arg(f.fileName(), f.errorString()));
        const QByteArray bytes = f.readAll();
        // The checksum is taken over the raw bytes, before UTF-8 decoding.
        files.append({name, QString::fromUtf8(bytes),
                      QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex())});
    }
    return files;
}
