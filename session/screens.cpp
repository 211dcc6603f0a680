/*
 * Keeps the process-wide screen registry: factories by name, screens created lazily by get() and
 * remembered with their creation order, menu handlers in registration order, and named hooks. A
 * second screen or menu registration under the same name is fatal, while hooks may be replaced.
 * destroyAll() deletes the created screens, newest first.
 */
#include "screens.h"

#include "dataset.h"
#include "dialog.h"
#include "messagebox.h"

#include <QHash>
#include <QPointer>
#include <QtGlobal>
#include <vector>

namespace screens {
namespace {

// Held in a function-local static, so registrations made from static initialisers in other files
// find it constructed whatever the initialisation order.
struct Registry
{
    QHash<QString, Factory> factories;
    // A QPointer becomes null once its screen is deleted elsewhere, so get() then treats the name
    // as uncreated and builds a new screen.
    QHash<QString, QPointer<ui::Dialog>> created;
    std::vector<QString> creationOrder;
    QHash<QString, std::function<void()>> menus;
    QStringList menuOrder;
    QHash<QString, std::function<void(const QVariantList &)>> hooks;
};

Registry &registry()
{
    static Registry instance;
    return instance;
}

} // namespace

bool add(const QString &name, Factory factory)
{
    Registry &r = registry();
    if (r.factories.contains(name))
        qFatal("screens: %s is registered twice", qPrintable(name));
    r.factories.insert(name, std::move(factory));
    return true;
}

bool isRegistered(const QString &name)
{
    return registry().factories.contains(name);
}

QStringList names()
{
    QStringList all = registry().factories.keys();
    all.sort();
    return all;
}

ui::Dialog *existing(const QString &name)
{
    return registry().created.value(name);
}

ui::Dialog &get(const QString &name)
{
    Registry &r = registry();
    if (ui::Dialog *screen = r.created.value(name))
        return *screen;
    const auto factory = r.factories.constFind(name);
    if (factory == r.factories.cend())
        qFatal("screens: no screen %s is registered", qPrintable(name));
    ui::Dialog *screen = (*factory)();
    r.created.insert(name, screen);
    r.creationOrder.push_back(name);
    return *screen;
}

bool addMenu(const QString &path, std::function<void()> handler)
{
    Registry &r = registry();
    if (r.menus.contains(path))
        qFatal("screens: the menu entry %s is answered twice", qPrintable(path));
    r.menus.insert(path, std::move(handler));
    r.menuOrder.append(path);
    return true;
}

std::function<void()> menuHandler(const QString &path)
{
    return registry().menus.value(path);
}

QStringList menuPaths()
{
    return registry().menuOrder;
}

// Unlike add() and addMenu(), a second hook under the same name replaces the first without
// complaint.
bool addHook(const QString &name, Hook hook)
{
    registry().hooks.insert(name, std::move(hook));
    return true;
}

Hook setHook(const QString &name, Hook hook)
{
    Hook previous = registry().hooks.value(name);
    registry().hooks.insert(name, std::move(hook));
    return previous;
}

bool call(const QString &name, const QVariantList &arguments)
{
    const auto hook = registry().hooks.value(name);
    if (!hook)
        return false;
    hook(arguments);
    return true;
}

// The load runs through ui::runGuarded after the screen is shown, and whenOnScreen receives
// runGuarded's result.
int showLoaded(ui::Dialog &screen, std::function<void()> load)
{
    // The screen is on screen before the rows are read: the first ones show as they come.
    screen.whenOnScreen([load = std::move(load)] { return ui::runGuarded(load); });
    return screen.execModal();
}

void showOverList(Dataset &list, ui::Dialog &screen)
{
    showLoaded(screen, [&list] { list.open(); });
    // The list is closed once the modal run ends, whether or not the load succeeded.
    list.close();
}

void destroyAll()
{
    Registry &r = registry();
    // Pops from the back so screens are deleted newest first; take() removes each entry, so a
    // later get() would create the screen again.
    while (!r.creationOrder.empty()) {
        const QString name = r.creationOrder.back();
        r.creationOrder.pop_back();
        delete r.created.take(name).data();
    }
    r.created.clear();
}

} // namespace screens
