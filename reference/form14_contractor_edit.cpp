#include "form14_contractor_edit.h"

#include "screens.h"
#include "datamodule6.h"
#include "formbuilder.h"

#include <QLineEdit>

namespace {

const char *kInsertContractor =
    "INSERT INTO cmn_contractor.jur_person(s_caption, s_full_caption, s_ogrn, s_inn)VALUES(:s_caption,:s_full_caption "
    ",:s_ogrn, :s_inn)";
const char *kUpdateContractor =
    "UPDATE cmn_contractor.jur_person  SET s_caption=:s_caption, s_full_caption=:s_full_caption, s_ogrn=:s_ogrn, "
    "s_inn=:s_inn WHERE id=:id";

} // namespace

Form14::Form14(QWidget *parent) : EditDialog(QStringLiteral("Отмена"), parent)
{
    setObjectName(QStringLiteral("Form14"));
    setWindowTitle(QStringLiteral("Ведение контрагентов"));
    Edit2 = ui::named<QLineEdit>(QStringLiteral("Edit2"));
    Edit1 = ui::named<QLineEdit>(QStringLiteral("Edit1"));
    Edit3 = ui::named<QLineEdit>(QStringLiteral("Edit3"));
    Edit4 = ui::named<QLineEdit>(QStringLiteral("Edit4"));

    ui::FormBuilder form(this);
    form.group(QStringLiteral("Данные о позиции"))
        .row(QStringLiteral("Наименование"), Edit2)
        .row(QStringLiteral("Полное ниамен."), Edit1)
        .row(QStringLiteral("ИНН"), Edit3)
        .row(QStringLiteral("ОГРН"), Edit4);
    form.bar().stretch().add(saveButton()).add(closeButton());
    form.finish();
    setRefreshedList(&DataModule6::instance()->jur_person);
    resize(460, 0);
}

void Form14::clearBoxes()
{
    for (QLineEdit *e : {Edit1, Edit2, Edit3, Edit4})
        e->clear();
}

bool Form14::complete() const
{
    return !Edit1->text().trimmed().isEmpty();
}

// The texts go in as typed, blanks included.
void Form14::write()
{
    Command &cmd = DataModule6::instance()->cmd_all;
    cmd.setText(QString::fromUtf8(tag() == 1 ? kInsertContractor : kUpdateContractor));
    cmd.setParam(QStringLiteral("s_caption"), Edit2->text());
    cmd.setParam(QStringLiteral("s_full_caption"), Edit1->text());
    cmd.setParam(QStringLiteral("s_ogrn"), Edit4->text());
    cmd.setParam(QStringLiteral("s_inn"), Edit3->text());
    if (tag() != 1)
        cmd.setParam(QStringLiteral("id"), contractorId);
    cmd.exec();
}

namespace {
const screens::Registration<Form14> registration;
} // namespace
