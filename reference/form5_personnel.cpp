#include "form5_personnel.h"

#include "datamodule6.h"
#include "form2_person.h"
#include "modes.h"
#include "screens.h"
#include "grid.h"
#include "lookupbox.h"
#include "messagebox.h"
#include "personpick.h"

#include <QLineEdit>

namespace {

const QString kDeletePerson = QStringLiteral("delete from cmn_contractor.person where id =:id");

Dataset &workers()
{
    return DataModule6::instance()->workers;
}

} // namespace

Form5::Form5(QWidget *parent)
    : ui::ListDialog(parent)
{
    setObjectName(QStringLiteral("Form5"));
    setWindowTitle(QStringLiteral("Список сотрудников (5)"));
    setDataset(&workers());
    ui::Grid *g = grid();
    g->addColumn(QStringLiteral("s_caption"), QStringLiteral("ФИО"), 200);
    g->addColumn(QStringLiteral("s_staffpos"), QStringLiteral("Должность"), 140);
    g->addColumn(QStringLiteral("s_department"), QStringLiteral("Подразделение"), 140);
    g->addColumn(QStringLiteral("s_role"), QStringLiteral("Роль"), 100);
    g->setBoldTitles(true);
    g->setTitleAlignment(Qt::AlignCenter);
    filterBox()->setKeyMode(ui::FilterBox::Keys::AllKeys);
    setFilterRule([](const QString &t) {
        return QStringLiteral("s_caption like '") + t + QStringLiteral("%' or s_staffpos like '") + t
            + QStringLiteral("%'");
    });
    setPickerModes({11, 43, 61, 68});
}

void Form5::prepareWorkerPick(ShiftWorkerReceiver &receiver, bool keepAdd)
{
    preparePicker(11, keepAdd);
    PickSource<ShiftWorkerReceiver>::setPickReceiver(&receiver);
    PickSource<ResponsiblePersonReceiver>::setPickReceiver(nullptr);
}

void Form5::preparePersonPick(int mode, ResponsiblePersonReceiver &receiver)
{
    preparePicker(mode, false);
    PickSource<ResponsiblePersonReceiver>::setPickReceiver(&receiver);
    PickSource<ShiftWorkerReceiver>::setPickReceiver(nullptr);
}

QString Form5::deleteQuestion() const
{
    return QStringLiteral("Удалить работника?");
}

void Form5::addRow()
{
    Form2 &editor = *screens::get<Form2>();
    editor.Edit1->clear();
    editor.Edit2->clear();
    editor.Edit3->clear();
    editor.setWindowTitle(QStringLiteral("Заведение данных нового работника"));
    editor.setTag(1);
    if (!ui::runGuarded([&] {
            editor.openLists();
            editor.staffpos.first();
            editor.department.first();
            editor.roles.first();
        }))
        return;
    editor.execModal();
    ui::runGuarded([] {
        workers().close();
        workers().open();
    });
}

void Form5::changeRow()
{
    // Only the editor changes rows; any other mode that is not a pick does nothing.
    if (tag() != 0 || workers().isEmpty())
        return;
    rememberRow();
    Form2 &editor = *screens::get<Form2>();
    editor.setWindowTitle(QStringLiteral("Изменение данных работника"));
    editor.setTag(2);
    if (!ui::runGuarded([&] {
            editor.closeLists();
            editor.openLists();
        }))
        return;
    const Dataset &row = workers();
    editor.Edit1->setText(row.field(QStringLiteral("s_second_name")).asString().trimmed());
    editor.Edit2->setText(row.field(QStringLiteral("s_first_name")).asString().trimmed());
    editor.Edit3->setText(row.field(QStringLiteral("s_third_name")).asString().trimmed());
    editor.LCB_roles->setKeyValue(row.field(QStringLiteral("role_id")).asInteger());
    editor.LCB_department->setKeyValue(row.field(QStringLiteral("dep_id")).asInteger());
    editor.LCB_staffpos->setKeyValue(row.field(QStringLiteral("staff_id")).asInteger());
    editor.PersonId = row.field(QStringLiteral("id")).asInteger();
    editor.execModal();
    ui::runGuarded([this] { refreshAndReturn(); });
}

void Form5::deleteRow()
{
    Command &command = screens::get<Form2>()->cmd_person;
    command.setText(kDeletePerson);
    command.setParam(QStringLiteral("id"), workers().field(QStringLiteral("id")).asInteger());
    command.exec();
}

bool Form5::pick(int mode)
{
    const Dataset &row = workers();
    const bool hasRow = row.isOpen() && !row.isEmpty();
    if (mode == 11) {
        Selected = 0;
        if (hasRow && workerReceiver()) {
            ShiftWorkerReceiver &entry = *workerReceiver();
            const int id = row.field(QStringLiteral("id")).asInteger();
            if (entry.savedWorkerId() == 0)
                entry.workerBox()->setText(row.field(QStringLiteral("s_caption")).asString().trimmed());
            if (id != entry.savedWorkerId()) {
                entry.setWorkerId(id);
                entry.setBrigadeCandidateId(id);
                Selected = 1;
            }
        }
        return true;
    }
    if (hasRow && personReceiver()) {
        ResponsiblePersonReceiver &header = *personReceiver();
        const int id = row.field(QStringLiteral("id")).asInteger();
        if (id != header.responsiblePersonId())
            header.setResponsiblePersonId(id);
        if (header.responsiblePersonId() != 0)
            header.personBox()->setText(row.field(QStringLiteral("s_caption")).asString().trimmed());
    }
    return true;
}

void Form5::activated()
{
    Selected = 0;
    ui::ListDialog::activated();
}

void Form5::closed()
{
    // A receiver is good for the one pick it was prepared for.
    PickSource<ShiftWorkerReceiver>::setPickReceiver(nullptr);
    PickSource<ResponsiblePersonReceiver>::setPickReceiver(nullptr);
}

namespace {
const screens::Registration<Form5> registration{
    {QStringLiteral("Справочники/Персонал"),
     [](Form5 &list) {
         list.setTag(tag::Menu);
         list.restoreEditor(); // after a pick: "Изменить" again, "Добавить" and "Удалить" shown
         screens::showOverList(DataModule6::instance()->workers, list);
     }},
};
} // namespace
