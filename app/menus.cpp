#include "menus.h"

#include "datamodule6.h"
#include "form1_main_window.h"
#include "form26_staff_positions.h"
#include "form28_nomenclature.h"
#include "form30_departments.h"
#include "form32_roles.h"
#include "form34_contractors.h"
#include "form35_roles_admin.h"
#include "form3_goods_list.h"
#include "form4_processes.h"
#include "form5_personnel.h"
#include "form8_operation_types.h"
#include "forms.h"
#include "messagebox.h"

#include <QCheckBox>

namespace {

// Opens a shared list, shows the dialog over it and closes the list afterwards.
void showOverList(Dataset &list, ui::Dialog &dialog)
{
    if (!ui::runGuarded([&] { list.open(); }))
        return;
    dialog.execModal();
    list.close();
}

} // namespace

// Each entry: what the opener prepares, the dialog shown modally, what it closes afterwards.
void wireMainMenu(Form1 &main)
{
    Forms &f = forms();
    DataModule6 &dm = *f.dataModule;

    // Reference data: departments, personnel, positions, roles.
    main.setMenuHandler(QStringLiteral("Справочники/Подразделения"), [&f, &dm] { showOverList(dm.department, *f.form30); });
    main.setMenuHandler(QStringLiteral("Справочники/Персонал"), [&f, &dm] {
        f.form5->setTag(0);
        f.form5->restoreEditor(); // after a pick: "Изменить" again, "Добавить" and "Удалить" shown
        showOverList(dm.workers, *f.form5);
    });
    main.setMenuHandler(QStringLiteral("Справочники/Должности"), [&f, &dm] { showOverList(dm.staffpos, *f.form26); });
    main.setMenuHandler(QStringLiteral("Справочники/Роли"), [&f, &dm] { showOverList(dm.role, *f.form32); });
    main.setMenuHandler(QStringLiteral("Справочники/Администрарование"), [&f, &dm] {
        f.form35->setTag(0);
        f.form35->restoreEditor();
        showOverList(dm.role, *f.form35);
    });

    // Reference data: contractors, nomenclature kinds, goods and materials.
    main.setMenuHandler(QStringLiteral("Справочники/Контрагенты"), [&f, &dm] {
        f.form34->setTag(0);
        if (!ui::runGuarded([&] { dm.jur_person.open(); }))
            return;
        f.form34->restoreEditor();
        f.form34->CheckBox1->hide();
        f.form34->execModal();
        dm.jur_person.close();
        f.form34->CheckBox1->show();
    });
    main.setMenuHandler(QStringLiteral("Справочники/Вид номенклатуры"),
                        [&f, &dm] { showOverList(dm.nomenclature, *f.form28); });
    main.setMenuHandler(QStringLiteral("Справочники/ТМЦ"), [&f, &dm] {
        f.form3->setTag(0);
        f.form3->restoreEditor(); // the goods list opens its list itself
        f.form3->execModal();
        dm.inventory_items.close();
    });

    // Technology: operation types, processes, and the processes of one item from the goods list.
    main.setMenuHandler(QStringLiteral("Справочники/Операции"), [&f] { f.form8->showEditor(); });
    main.setMenuHandler(QStringLiteral("Справочники/Техпроцессы"), [&f] { f.form4->showEditor(); });
    f.form3->openProcesses = [&f](int itemId, const QString &marka) { f.form4->showForItem(itemId, marka); };
}
