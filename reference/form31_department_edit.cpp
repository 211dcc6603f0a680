/*
 * Builds the department editor: name, description, a parent-department chooser and a warehouse
 * section made of a check box and a type combo. showKind keeps the section in step. A kind of 0 or
 * more ticks the box and selects that combo item. Below 0 it clears both and greys the combo and
 * its label. The type field stores the combo index, and bindExtra adds the selected type's text as
 * :s_type.
 */
#include "form31_department_edit.h"

#include "choicelists.h"
#include "command.h"
#include "datamodule6.h"
#include "formbuilder.h"
#include "lookupbox.h"
#include "screens.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>

namespace {

const QString kInsertDepartment = QStringLiteral(
    "insert into cmn_department.department(s_caption, s_description, id_parent, type, s_type)"
    "VALUES(:caption ,:description, :parent, :type,:s_type)");
const QString kUpdateDepartment = QStringLiteral(
    "UPDATE cmn_department.department SET s_caption=:caption, s_description=:description, "
    "id_parent=:parent, type=:type, s_type=:s_type where id=:id");

const screens::Registration<Form31> registration;

} // namespace

Form31::Form31(QWidget *parent)
    : EditDialog(QStringLiteral("Отмена"), parent)
{
    setObjectName(QStringLiteral("Form31"));
    setWindowTitle(QStringLiteral("Ведение подразделений (31)"));
    setRefreshedList(&DataModule6::instance()->department);
    setStatements(kInsertDepartment, kUpdateDepartment);

    beginGroup(QStringLiteral("Данные о позиции"));
    Edit1 = addText(QStringLiteral("Edit1"), QStringLiteral("Наименование"), QStringLiteral("s_caption"),
                    {.param = QStringLiteral("caption"), .required = true});
    Edit2 = addText(QStringLiteral("Edit2"), QStringLiteral("Описание"), QStringLiteral("s_description"),
                    {.param = QStringLiteral("description")});
    p_department = addChooser(QStringLiteral("p_department"), QStringLiteral("Род. подразделение"),
                              QStringLiteral("id_parent"), kDepartmentChoices, QStringLiteral("s_caption"),
                              {.param = QStringLiteral("parent"), .keptForNew = true});
    CheckBox1 = ui::named<QCheckBox>(QStringLiteral("CheckBox1"), QStringLiteral("Склад"));
    addRow(CheckBox1);
    type_combo = ui::named<QComboBox>(QStringLiteral("type_combo"));
    type_combo->addItems({QStringLiteral("Склад ГП"), QStringLiteral("Склад заготовок"), QStringLiteral("Склад сырья")});
    // The type field reads the combo index, so with no type chosen it gives -1. A stored kind of 2
    // selects "Склад сырья" and ticks the box. A negative value, and the third callback, show no
    // warehouse.
    field(
        QStringLiteral("type"), type_combo, [this] { return QVariant(type_combo->currentIndex()); },
        [this](const QVariant &kind) { showKind(kind.toInt() >= 0 ? kind.toInt() : -1); }, [this] { showKind(-1); });
    addRow(QStringLiteral("Тип склада"), type_combo);
    // The label is taken from the form layout after addRow so it can be greyed with the combo. If
    // no QLabel is found, typeLabel stays null and showKind skips it.
    typeLabel = qobject_cast<QLabel *>(group().layout()->labelForField(type_combo));
    finishForm(420, 230);

    // Ticking selects the first type (index 0, "Склад ГП"); unticking clears the type.
    connect(CheckBox1, &QCheckBox::clicked, this, [this](bool ticked) { showKind(ticked ? 0 : -1); });
}

void Form31::showKind(int kind)
{
    const bool warehouse = kind >= 0;
    // Index -1 leaves the combo with no current item, which bindExtra then treats as no type.
    type_combo->setCurrentIndex(warehouse ? kind : -1);
    CheckBox1->setChecked(warehouse);
    type_combo->setEnabled(warehouse);
    if (typeLabel)
        typeLabel->setEnabled(warehouse);
}

void Form31::bindExtra(Command &command)
{
    // With no type chosen, the null QString passes through storedText and is written as an empty
    // text, not NULL. With index 1 it writes "Склад заготовок".
    command.setParam(QStringLiteral("s_type"), storedText(type_combo->currentIndex() >= 0 ? type_combo->currentText() : QString()));
}
