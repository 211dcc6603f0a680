#include "picker.h"

#include "listdialog.h"
#include "screens.h"

namespace screens {

ui::ListDialog &listScreen(const QString &name)
{
    auto *list = qobject_cast<ui::ListDialog *>(&get(name));
    if (!list)
        qFatal("screens: %s is not a list", qPrintable(name));
    return *list;
}

bool runPicker(const QString &name, PickerMode mode, const PickerOptions &options)
{
    ui::ListDialog &list = listScreen(name);
    list.preparePicker(modeNumber(mode), options.keepAdd, options.keepCaption);
    bool picked = false;
    if (!options.prepare || options.prepare(list))
        picked = list.execModal() == QDialog::Accepted;
    if (options.restore)
        options.restore(list);
    if (!options.keepPickerLook)
        list.restoreEditor();
    return picked;
}

} // namespace screens
