#include "menus.h"

#include "datamodule6.h"
#include "form1_main_window.h"
#include "forms.h"

// Each entry: what the opener prepares, the dialog shown modally, what it closes afterwards.
void wireMainMenu(Form1 &main)
{
    Forms &f = forms();
    DataModule6 &dm = *f.dataModule;
    Q_UNUSED(dm);
    Q_UNUSED(main);
}
