#pragma once

#include "modes.h"

#include <QString>
#include <QtGlobal>
#include <functional>

namespace ui {
class ListDialog;
}

// A list that hands its pick to a receiver of type R (see itempick.h, personpick.h,
// contractorpick.h). The opener's receiver is set for the time the picker is open.
template <class R>
class PickSource
{
public:
    virtual ~PickSource() = default;
    void setPickReceiver(R *receiver) { m_pickReceiver = receiver; }
    R *pickReceiver() const { return m_pickReceiver; }

private:
    R *m_pickReceiver = nullptr;
};

struct PickerOptions
{
    bool keepAdd = false;     // "Добавить" stays visible
    bool keepCaption = false; // the middle button keeps its caption "Изменить"
    bool keepPickerLook = false; // after the pick the list keeps its picker look (restore() decides)
    // The list's dataset over the opener's own statement (and filter, switched on) while the
    // picker is open; its own statement comes back afterwards, the dataset closed.
    QString statement;
    QString filter;
    // Called once the picker look is set, before the list is shown: open the list, swap its
    // statement, set a filter. Returning false cancels the pick (nothing is shown).
    std::function<bool(ui::ListDialog &)> prepare;
    // Called after the list has closed, before the editor look comes back.
    std::function<void(ui::ListDialog &)> restore;
};

namespace screens {

// The one way to use a list as a picker: the list `name` gets Tag = mode, its middle button
// becomes "Выбрать" (caption and accessible name) and the default, "Удалить" (and "Добавить"
// unless kept) are hidden, the filter box is shown and cleared; the list is shown modally;
// afterwards the editor look comes back. Returns true when the list was closed by a pick.
bool runPicker(const QString &name, PickerMode mode, const PickerOptions &options = {});

ui::ListDialog &listScreen(const QString &name);

// The same, handing the pick to `receiver`.
template <class R>
bool openPicker(const QString &name, PickerMode mode, R &receiver, const PickerOptions &options = {})
{
    auto *source = dynamic_cast<PickSource<R> *>(&listScreen(name));
    if (!source)
        qFatal("screens: %s does not hand picks to this receiver", qPrintable(name));
    source->setPickReceiver(&receiver);
    const bool picked = runPicker(name, mode, options);
    source->setPickReceiver(nullptr);
    return picked;
}

} // namespace screens
