#include "application.h"

#include "datamodule6.h"
#include "form1_main_window.h"
#include "form23_login.h"
#include "form10_operation_editor.h"
#include "form33_process_editor.h"
#include "form4_processes.h"
#include "form8_operation_types.h"
#include "form9_operation_type_editor.h"
#include "form14_contractor_edit.h"
#include "form28_nomenclature.h"
#include "form29_nomenclature_edit.h"
#include "form303_material_list.h"
#include "form34_contractors.h"
#include "form3_goods_list.h"
#include "form7_goods_editor.h"
#include "form26_staff_positions.h"
#include "form27_staff_position_edit.h"
#include "form2_person.h"
#include "form30_departments.h"
#include "form31_department_edit.h"
#include "form32_roles.h"
#include "form35_roles_admin.h"
#include "form45_daily_journal.h"
#include "form58_role_edit.h"
#include "form5_personnel.h"
#include "forms.h"
#include "messagebox.h"
#include "menus.h"
#include "styles.h"

QString applyStoredStyle()
{
    const QString name = ui::StyleFile().read();
    ui::styles::apply(name); // an unknown name is reported and the default look stays
    return name;
}

bool startProgram(const QStringList &arguments, const QString &buildDate, const QString &buildTime)
{
    Forms &f = forms();
    f.dataModule = new DataModule6;
    // The start-up connection goes where the command line says, with the fixed account.
    if (!f.dataModule->connectFixedAccount(ConnectionTarget::fromArguments(arguments))) {
        ui::MessageBox::error(f.dataModule->ADO_DB.lastError());
        stopProgram();
        return false;
    }
    createForms(arguments, buildDate, buildTime);
    f.form23->show();
    return true;
}

void createForms(const QStringList &arguments, const QString &buildDate, const QString &buildTime)
{
    Forms &f = forms();
    f.form1 = new Form1;
    f.form1->setBuildTexts(buildDate, buildTime);
    f.form23 = new Form23;
    f.form23->setArguments(arguments);
    // The dialogs, in the program's order.
    f.form2 = new Form2;
    f.form3 = new Form3;
    f.form4 = new Form4;
    f.form5 = new Form5;
    f.form7 = new Form7;
    f.form8 = new Form8;
    f.form9 = new Form9;
    f.form10 = new Form10;
    f.form14 = new Form14;
    f.form26 = new Form26;
    f.form27 = new Form27;
    f.form28 = new Form28;
    f.form29 = new Form29;
    f.form30 = new Form30;
    f.form31 = new Form31;
    f.form32 = new Form32;
    f.form33 = new Form33;
    f.form34 = new Form34;
    f.form35 = new Form35;
    f.form45 = new Form45;
    f.form303 = new Form303;
    f.form58 = new Form58;
    wireMainMenu(*f.form1);
}

void stopProgram()
{
    Forms &f = forms();
    // The dialogs, in reverse order of creation.
    delete f.form58;
    delete f.form303;
    delete f.form45;
    delete f.form35;
    delete f.form34;
    delete f.form33;
    delete f.form32;
    delete f.form31;
    delete f.form30;
    delete f.form29;
    delete f.form28;
    delete f.form27;
    delete f.form26;
    delete f.form14;
    delete f.form10;
    delete f.form9;
    delete f.form8;
    delete f.form7;
    delete f.form5;
    delete f.form4;
    delete f.form3;
    delete f.form2;
    delete f.form23;
    delete f.form1;
    delete f.dataModule;
    f = Forms();
}
