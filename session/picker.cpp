/*
 * Turns a registered list screen into a modal picker. listScreen finds the screen by name and
 * stops the program if it is not a ListDialog. runPicker sets the picker look, may swap the list's
 * statement and runs prepare once the list is on screen. After the modal run it undoes both.
 */
#include "picker.h"

#include "dataset.h"
#include "listdialog.h"
#include "messagebox.h"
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
    Dataset *rows = list.dataset();
    // The statement is swapped only for a list that has a dataset; own keeps that dataset's
    // statement so it can be put back.
    const bool swapped = rows && !options.statement.isEmpty();
    const QString own = rows ? rows->sql() : QString();
    // The list's rows are read once it is on screen, before its own activation steps.
    bool ready = true;
    if (swapped || options.prepare) {
        list.whenOnScreen([&] {
            if (swapped) {
                rows->setSql(options.statement); // closes it
                ready = ui::runGuarded([&] {
                    rows->open();
                    if (!options.filter.isEmpty()) {
                        rows->setFilter(options.filter);
                        rows->setFiltered(true);
                    }
                });
            }
            if (ready && options.prepare)
                ready = options.prepare(list);
            return ready;
        });
    }
    // A pick counts only when the dialog was accepted and the on-screen step succeeded; a failed
    // open or a false prepare leaves ready false.
    const bool picked = list.execModal() == QDialog::Accepted && ready;
    if (options.restore)
        options.restore(list);
    // The swap is undone in reverse order: filter off, dataset closed, own statement restored.
    if (swapped) {
        if (!options.filter.isEmpty())
            ui::runGuarded([&] { rows->setFiltered(false); });
        rows->close();
        rows->setSql(own);
    }
    if (!options.keepPickerLook)
        list.restoreEditor();
    return picked;
}

} // namespace screens
