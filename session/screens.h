#pragma once

#include <QString>
#include <QStringList>
#include <QVariantList>
#include <functional>
#include <initializer_list>
#include <utility>

class Dataset;

namespace ui {
class Dialog;
}

// The screen registry. Every screen registers itself from its own file: its name (the class
// name), how to create it, and the main-menu entries it answers. Screens are created when first
// needed and live until the program ends; other screens reach them by name through here, never
// by including a screen of another subsystem.
namespace screens {

using Factory = std::function<ui::Dialog *()>;

// Registers a screen; returns true, so that a file can register from a static initialiser.
bool add(const QString &name, Factory factory);
bool isRegistered(const QString &name);
// Every registered screen's name, sorted.
QStringList names();

// The screen of that name, created on first need. An unknown name is a programming error
// (qFatal).
ui::Dialog &get(const QString &name);
// The screen when it has been created already, null otherwise.
ui::Dialog *existing(const QString &name);

template <class T>
T *get()
{
    return static_cast<T *>(&get(QString::fromLatin1(T::staticMetaObject.className())));
}

// Main-menu entries ("Справочники/Персонал") and what they open.
bool addMenu(const QString &path, std::function<void()> handler);
std::function<void()> menuHandler(const QString &path);
QStringList menuPaths();

// Named calls between subsystems that do not see each other's screens (the goods list asks
// the technology screens to show an item's processes).
using Hook = std::function<void(const QVariantList &)>;
bool addHook(const QString &name, Hook hook);
// Replaces a hook; returns the one it replaced.
Hook setHook(const QString &name, Hook hook);
// Runs the hook; false when none is registered under that name.
bool call(const QString &name, const QVariantList &arguments = {});

// Shows the screen modally over a shared list, which it opens once the screen is on screen
// (before the screen's activated()), and closes the list afterwards. A list that cannot be
// opened is reported and the screen closes again.
void showOverList(Dataset &list, ui::Dialog &screen);
// The same for any reading: shows the screen modally and runs `load` (opening its lists,
// setting their filters) once it is on screen, before its activated(). A load that fails is
// reported and the screen closes again (rejected). Returns the dialog's result.
int showLoaded(ui::Dialog &screen, std::function<void()> load);

// The hooks the subsystems answer.
// The processes of one item (arguments: the item's id, its `marka`), asked by the goods list
// while the shared process list is open and filtered to that item.
inline const char *const kItemProcessesHook = "itemProcesses";

// Destroys every screen created so far, the last created first. Registrations stay.
void destroyAll();

// A screen's registration with its menu entries, for a static object in the screen's file:
//     const screens::Registration<Form30> registration{
//         {"Справочники/Подразделения", [](Form30 &list) { ... }}};
template <class T>
struct Registration
{
    using MenuEntry = std::pair<QString, std::function<void(T &)>>;

    explicit Registration(std::initializer_list<MenuEntry> menus = {})
    {
        const QString name = QString::fromLatin1(T::staticMetaObject.className());
        add(name, [] { return new T; });
        for (const MenuEntry &entry : menus) {
            auto open = entry.second;
            addMenu(entry.first, [open] { open(*get<T>()); });
        }
    }
};

} // namespace screens
