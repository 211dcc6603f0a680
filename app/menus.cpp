/*
 * Gives each menu path the registry knows its screen's handler.
 */
#include "menus.h"

#include "form1_main_window.h"
#include "screens.h"

void wireMainMenu(Form1 &main)
{
    for (const QString &path : screens::menuPaths())
        main.setMenuHandler(path, screens::menuHandler(path));
}
