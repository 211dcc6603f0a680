#pragma once

#include <QDir>
#include <QString>
#include <QWidget>
#include <QtGlobal>

// Pictures of screens for a look at them, saved only when ORVANE_SCREENSHOT_DIR names a
// folder (as NAME.png there).
inline bool picturesWanted()
{
    return !qEnvironmentVariableIsEmpty("ORVANE_SCREENSHOT_DIR");
}

// True when the picture was saved or none is wanted.
inline bool savePicture(QWidget &widget, const QString &name)
{
    if (!picturesWanted())
        return true;
    const QDir dir(qEnvironmentVariable("ORVANE_SCREENSHOT_DIR"));
    return widget.grab().save(dir.filePath(name + QStringLiteral(".png")));
}
