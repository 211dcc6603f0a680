#pragma once

#include <QString>
#include <QStringList>

namespace ui {

// Visual styles, applied by name: Qt's "Windows" and "Fusion" and our own colour schemes
// on Fusion.
namespace styles {

// All names, sorted.
QStringList names();
bool exists(const QString &name);
// Applies the style. An unknown name is reported in an error box and the current look
// stays; the result tells whether the style was applied.
bool apply(const QString &name);
// The name of the style in use.
QString current();

} // namespace styles

// The one-line style file t_style.txt in the user's configuration folder.
class StyleFile
{
public:
    // In the application's configuration folder (QStandardPaths::AppConfigLocation).
    StyleFile();
    // In the given folder.
    explicit StyleFile(const QString &folder);

    QString path() const { return m_path; }

    // The style name from the file's first line. A missing file, or one whose first line is
    // empty, is written anew with the single line "Windows", and "Windows" is returned.
    QString read() const;
    // Writes the name as the file's only line; false when the file cannot be written.
    bool write(const QString &name) const;

    static QString defaultStyle() { return QStringLiteral("Windows"); }

private:
    QString m_path;
};

} // namespace ui
