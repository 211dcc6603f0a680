/*
 * Registers the contractor editor: four text boxes bound to the legal-person columns. They are
 * written by the insert or update statement, and the shared jur_person list is refreshed after a
 * save.
 */
#include "form14_contractor_edit.h"

#include "datamodule6.h"
#include "screens.h"

namespace {

const QString kInsertContractor = QStringLiteral(
    "INSERT INTO cmn_contractor.jur_person(s_caption, s_full_caption, s_ogrn, s_inn)VALUES(:s_caption,:s_full_caption "
    ",:s_ogrn, :s_inn)");
const QString kUpdateContractor = QStringLiteral(
    "UPDATE cmn_contractor.jur_person  SET s_caption=:s_caption, s_full_caption=:s_full_caption, s_ogrn=:s_ogrn, "
    "s_inn=:s_inn WHERE id=:id");

// Registered with no menu entry, unlike the list forms, which pass a menu path and a show action.
const screens::Registration<Form14> registration;

} // namespace

Form14::Form14(QWidget *parent) : EditDialog(QStringLiteral("Отмена"), parent)
{
    setObjectName(QStringLiteral("Form14"));
    setWindowTitle(QStringLiteral("Ведение контрагентов"));
    setRefreshedList(&DataModule6::instance()->jur_person);
    setStatements(kInsertContractor, kUpdateContractor);

    beginGroup(QStringLiteral("Данные о позиции"));
    // The helper makes each bind parameter the same as its column name. So every :s_...
    // placeholder in kInsertContractor and kUpdateContractor is filled by the box of that column.
    auto text = [this](const QString &name, const QString &label, const QString &column, bool required = false) {
        return addText(name, label, column, {.param = column, .required = required, .trimmed = false});
    };
    Edit2 = text(QStringLiteral("Edit2"), QStringLiteral("Наименование"), QStringLiteral("s_caption"));
    Edit1 = text(QStringLiteral("Edit1"), QStringLiteral("Полное ниамен."), QStringLiteral("s_full_caption"), true);
    Edit3 = text(QStringLiteral("Edit3"), QStringLiteral("ИНН"), QStringLiteral("s_inn"));
    Edit4 = text(QStringLiteral("Edit4"), QStringLiteral("ОГРН"), QStringLiteral("s_ogrn"));
    finishForm(460, 0);
}
