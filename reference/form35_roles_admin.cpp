/*
 * Sets up the role administration list over the shared role dataset, with rows edited through
 * Form58 and columns for start and end dates and activity. The dataset is opened each time the
 * dialog is activated and closed when the dialog closes. The menu entry tags the list for editing
 * and shows it over role.
 */
#include "form35_roles_admin.h"

#include "datamodule6.h"
#include "modes.h"
#include "screens.h"
#include "grid.h"
#include "messagebox.h"

#include <QPushButton>

namespace {

Dataset &roles()
{
    return DataModule6::instance()->role;
}

} // namespace

Form35::Form35(QWidget *parent)
    : EditorList(parent)
{
    setObjectName(QStringLiteral("Form35"));
    setWindowTitle(QStringLiteral("Роли"));
    setDataset(&roles());
    setEditor(QStringLiteral("Form58"));
    ui::Grid *g = grid();
    g->addColumn(QStringLiteral("s_caption"), QStringLiteral("Наименование"), 220);
    g->addColumn(QStringLiteral("s_name"), QStringLiteral("Системное имя"), 150);
    g->addColumn(QStringLiteral("d_begin"), QStringLiteral("Дата начала"), 90).dates(QStringLiteral("dd.MM.yyyy"));
    g->addColumn(QStringLiteral("d_end"), QStringLiteral("Дата оконч."), 90).dates(QStringLiteral("dd.MM.yyyy"));
    g->addColumn(QStringLiteral("yesno"), QStringLiteral("Активна"), 60).centred();
    g->columnsChanged();
    // Deleting roles is not offered; the text box beside the buttons filters nothing.
    disconnect(deleteButton(), &QPushButton::clicked, this, nullptr);
}

void Form35::activated()
{
    // Opened before the base activation so the grid has rows when ListDialog::activated runs; a
    // failed open is caught by runGuarded, and activation still goes on.
    ui::runGuarded([] { roles().open(); });
    ui::ListDialog::activated();
}

void Form35::closed()
{
    roles().close();
}

namespace {
const screens::Registration<Form35> registration{
    {QStringLiteral("Справочники/Администрарование"),
     [](Form35 &list) {
         list.setTag(tag::Menu);
         list.restoreEditor();
         screens::showOverList(DataModule6::instance()->role, list);
     }},
};
} // namespace
