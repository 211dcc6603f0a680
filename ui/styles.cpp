/*
 * Builds the list of selectable looks from Qt's "Windows" and "Fusion" styles (only those
 * QStyleFactory offers on this platform) and a fixed table of colour schemes, then applies one by
 * name. A scheme installs Fusion with a palette built from its colours, while a Qt style installs
 * its own standard palette. Every lookup goes through canonical(), which trims and matches
 * case-insensitively, so apply(), exists() and current() all deal in the spelling from the list.
 * The last applied name is kept in one function-local string, which current() prefers over asking
 * the application. StyleFile keeps a chosen name as the first line of a text file, and rewrites
 * the file with the default when that line is missing.
 */
#include "styles.h"

#include "messagebox.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QPalette>
#include <QSaveFile>
#include <QStandardPaths>
#include <QStyle>
#include <QStyleFactory>
#include <QTextStream>
#include <map>

namespace ui {

namespace {

// One colour for each palette role a scheme sets directly; paletteOf() derives the bevel shades
// from button and reuses base, text and disabledText for tooltips and placeholders.
struct Scheme
{
    QColor window, windowText, base, alternateBase, text, button, buttonText, highlight, highlightedText,
        link, disabledText;
};

// Our colour schemes; each runs on Fusion.
const std::map<QString, Scheme> &schemes()
{
    // Built once, on the first call. Each initializer lists its eleven colours in the field order
    // of Scheme. std::map keeps the names in string order, which is the order they follow the Qt
    // styles in allNames().
    static const std::map<QString, Scheme> all = {
        {QStringLiteral("Carbon"),
         {QColor(45, 45, 48), QColor(230, 230, 230), QColor(30, 30, 32), QColor(52, 52, 56), QColor(230, 230, 230),
          QColor(60, 60, 64), QColor(230, 230, 230), QColor(0, 122, 204), Qt::white, QColor(86, 156, 214),
          QColor(128, 128, 128)}},
        {QStringLiteral("Graphite"),
         {QColor(88, 92, 98), QColor(240, 240, 240), QColor(66, 70, 75), QColor(76, 80, 86), QColor(240, 240, 240),
          QColor(100, 105, 112), QColor(240, 240, 240), QColor(150, 170, 190), QColor(20, 20, 20), QColor(170, 200, 235),
          QColor(150, 150, 150)}},
        {QStringLiteral("Olive"),
         {QColor(226, 229, 210), QColor(40, 44, 20), Qt::white, QColor(240, 242, 230), QColor(30, 32, 20),
          QColor(210, 215, 188), QColor(40, 44, 20), QColor(110, 122, 52), Qt::white, QColor(80, 100, 20),
          QColor(140, 140, 120)}},
        {QStringLiteral("Sand"),
         {QColor(240, 230, 210), QColor(60, 45, 25), QColor(255, 252, 244), QColor(246, 238, 222), QColor(50, 38, 20),
          QColor(228, 214, 188), QColor(60, 45, 25), QColor(190, 140, 70), Qt::white, QColor(150, 90, 20),
          QColor(160, 150, 130)}},
        {QStringLiteral("Sky"),
         {QColor(222, 234, 247), QColor(20, 40, 70), Qt::white, QColor(236, 243, 251), QColor(15, 30, 55),
          QColor(200, 220, 242), QColor(20, 40, 70), QColor(51, 122, 204), Qt::white, QColor(20, 90, 180),
          QColor(130, 145, 165)}},
    };
    return all;
}

// Starts from a default-constructed QPalette, so any role not set here keeps that palette's value.
QPalette paletteOf(const Scheme &s)
{
    QPalette p;
    p.setColor(QPalette::Window, s.window);
    p.setColor(QPalette::WindowText, s.windowText);
    p.setColor(QPalette::Base, s.base);
    p.setColor(QPalette::AlternateBase, s.alternateBase);
    p.setColor(QPalette::ToolTipBase, s.base);
    p.setColor(QPalette::ToolTipText, s.text);
    p.setColor(QPalette::PlaceholderText, s.disabledText);
    p.setColor(QPalette::Text, s.text);
    p.setColor(QPalette::Button, s.button);
    p.setColor(QPalette::ButtonText, s.buttonText);
    p.setColor(QPalette::BrightText, Qt::red);
    p.setColor(QPalette::Highlight, s.highlight);
    p.setColor(QPalette::HighlightedText, s.highlightedText);
    p.setColor(QPalette::Link, s.link);
    // The 3D shades follow the button colour: lighter(150) is half as bright again, darker(130)
    // and darker(250) give progressively deeper shadows.
    p.setColor(QPalette::Light, s.button.lighter(150));
    p.setColor(QPalette::Midlight, s.button.lighter(125));
    p.setColor(QPalette::Mid, s.button.darker(130));
    p.setColor(QPalette::Dark, s.button.darker(160));
    p.setColor(QPalette::Shadow, s.button.darker(250));
    // setColor(role, colour) above wrote every colour group; only the Disabled group is then
    // overridden with the greyed text, so active and inactive widgets keep the normal colours.
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, s.disabledText);
    return p;
}

// Qt's own styles we offer, by the names users see.
const QStringList &qtStyles()
{
    // The spellings shown to users; the factory's own keys may differ in case.
    static const QStringList names = {QStringLiteral("Windows"), QStringLiteral("Fusion")};
    return names;
}

// The name of the last successful apply(), empty until then, so current() can tell whether
// anything was applied.
QString &currentName()
{
    static QString name;
    return name;
}

QStringList allNames()
{
    QStringList result;
    // A Qt style missing from the factory is left out rather than offered; the case-insensitive
    // check accepts the factory's spelling of the key.
    const QStringList available = QStyleFactory::keys();
    for (const QString &n : qtStyles())
        if (available.contains(n, Qt::CaseInsensitive))
            result << n;
    // Schemes are listed without consulting the factory, even though each needs Fusion at apply
    // time.
    for (const auto &s : schemes())
        result << s.first;
    return result;
}

// Maps user input to the listed spelling, or to an empty string when nothing matches; for example
// " fusion " is trimmed to "fusion" and returns "Fusion" when the platform offers it.
QString canonical(const QString &name)
{
    const QString wanted = name.trimmed();
    for (const QString &n : allNames())
        if (n.compare(wanted, Qt::CaseInsensitive) == 0)
            return n;
    return QString();
}

} // namespace

namespace styles {

QStringList names()
{
    QStringList result = allNames();
    // The listing order is Qt styles then schemes; the sort merges them alphabetically regardless
    // of case.
    result.sort(Qt::CaseInsensitive);
    return result;
}

bool exists(const QString &name)
{
    return !canonical(name).isEmpty();
}

bool apply(const QString &name)
{
    // Unknown names are reported to the user here and leave the current style and palette
    // untouched.
    const QString found = canonical(name);
    if (found.isEmpty()) {
        MessageBox::error(QStringLiteral("Стиль \"%1\" не найден").arg(name));
        return false;
    }
    const auto scheme = schemes().find(found);
    // A scheme always runs on Fusion; any other canonical name is itself a Qt style key.
    const QString qtName = scheme == schemes().end() ? found : QStringLiteral("Fusion");
    // create() returns null when the factory cannot make the style, for example a scheme on a
    // platform without Fusion, because canonical() accepts scheme names without that check.
    QStyle *style = QStyleFactory::create(qtName);
    if (!style) {
        MessageBox::error(QStringLiteral("Стиль \"%1\" не найден").arg(name));
        return false;
    }
    // QApplication takes ownership of the new style object.
    QApplication::setStyle(style);
    // A Qt style gets its own standardPalette(), so the colours of a scheme applied earlier do not
    // linger under it.
    QApplication::setPalette(scheme == schemes().end() ? style->standardPalette() : paletteOf(scheme->second));
    // Recorded only after both the style and the palette are in place.
    currentName() = found;
    return true;
}

QString current()
{
    // Before any apply(), the running style's name is matched against the list; a platform style
    // not offered here is returned under its raw name.
    if (!currentName().isEmpty())
        return currentName();
    if (QStyle *style = QApplication::style()) {
        const QString found = canonical(style->name());
        return found.isEmpty() ? style->name() : found;
    }
    return QString();
}

} // namespace styles

StyleFile::StyleFile()
    : StyleFile(QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation))
{
}

// The file is always called t_style.txt inside the given folder; the folder itself is created only
// by write().
StyleFile::StyleFile(const QString &folder) : m_path(QDir(folder).filePath(QStringLiteral("t_style.txt"))) {}

QString StyleFile::read() const
{
    QFile file(m_path);
    // A file that cannot be opened is treated as absent: the default is written back, with
    // write()'s result ignored, and returned either way.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        write(defaultStyle());
        return defaultStyle();
    }
    QTextStream in(&file);
    QString first;
    // Only the first line is read and it is not trimmed, so " Sky" comes back as " Sky" and relies
    // on apply() trimming it. readLineInto() returns false on an empty file, which then takes the
    // same path as a blank first line.
    const bool hasLine = in.readLineInto(&first);
    file.close();
    if (!hasLine || first.isEmpty()) {
        write(defaultStyle());
        return defaultStyle();
    }
    return first;
}

bool StyleFile::write(const QString &name) const
{
    // Creates the configuration folder first, since on a first run it may not exist yet and the
    // file could not be opened there.
    QDir().mkpath(QFileInfo(m_path).absolutePath());
    // QSaveFile writes to a temporary file and replaces the target only on commit(), so a failed
    // write leaves the old contents in place.
    QSaveFile file(m_path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text))
        return false;
    QTextStream out(&file);
    out << name << '\n';
    // The stream buffers its output; flushing before commit() makes sure the name reaches the
    // file.
    out.flush();
    return file.commit();
}

} // namespace ui
