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
    department.setConnection(&DataModule6::instance()->ADO_DB);
    department.setSql(kDepartmentChoices);
    department.setSort(QStringLiteral("s_caption"));
    setRefreshedList(&DataModule6::instance()->department);

    Edit1 = ui::named<QLineEdit>(QStringLiteral("Edit1"));
    Edit2 = ui::named<QLineEdit>(QStringLiteral("Edit2"));
    p_department = ui::named<ui::LookupBox>(QStringLiteral("p_department"));
    p_department->setDataset(&department);
    CheckBox1 = ui::named<QCheckBox>(QStringLiteral("CheckBox1"), QStringLiteral("Склад"));
    type_combo = ui::named<QComboBox>(QStringLiteral("type_combo"));
    type_combo->addItems({QStringLiteral("Склад ГП"), QStringLiteral("Склад заготовок"), QStringLiteral("Склад сырья")});

    setStatements(kInsertDepartment, kUpdateDepartment);
    field(QStringLiteral("s_caption"), Edit1).param(QStringLiteral("caption")).required();
    field(QStringLiteral("s_description"), Edit2).param(QStringLiteral("description"));
    field(QStringLiteral("id_parent"), p_department).param(QStringLiteral("parent")).keptForNew();
    field(
        QStringLiteral("type"), type_combo, [this] { return QVariant(type_combo->currentIndex()); },
        [this](const QVariant &kind) { showKind(kind.toInt() >= 0 ? kind.toInt() : -1); }, [this] { showKind(-1); });

    ui::FormBuilder form(this);
    ui::FieldGroup group = form.group(QStringLiteral("Данные о позиции"));
    group.row(QStringLiteral("Наименование"), Edit1)
        .row(QStringLiteral("Описание"), Edit2)
        .row(QStringLiteral("Род. подразделение"), p_department)
        .row(CheckBox1)
        .row(QStringLiteral("Тип склада"), type_combo);
    typeLabel = qobject_cast<QLabel *>(group.layout()->labelForField(type_combo));
    form.bar().stretch().add(saveButton()).add(closeButton());
    form.finish();
    resize(420, 230);

    connect(CheckBox1, &QCheckBox::clicked, this, [this](bool ticked) { showKind(ticked ? 0 : -1); });
}

void Form31::showKind(int kind)
{
    const bool warehouse = kind >= 0;
    type_combo->setCurrentIndex(warehouse ? kind : -1);
    CheckBox1->setChecked(warehouse);
    type_combo->setEnabled(warehouse);
    if (typeLabel)
        typeLabel->setEnabled(warehouse);
}

void Form31::openLists()
{
    department.open();
    department.first();
}

void Form31::bindExtra(Command &command)
{
    command.setParam(QStringLiteral("s_type"), storedText(type_combo->currentIndex() >= 0 ? type_combo->currentText() : QString()));
}

void Form31::closed()
{
    department.close();
}
