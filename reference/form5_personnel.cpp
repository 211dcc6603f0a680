/*
 * Builds the personnel list over the shared workers dataset. From the menu it edits persons
 * through Form2; as a picker it hands a person either to a shift-work entry or to a
 * responsible-person header. An opener calls prepareWorkerPick or preparePersonPick, each of which
 * sets one receiver and clears the other, so pick serves only that receiver, and closing clears
 * both. In the shift-worker mode the outcome is also reported through Selected.
 */
#include "form5_personnel.h"

#include "datamodule6.h"
#include "modes.h"
#include "screens.h"
#include "grid.h"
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
    : EditorList(parent)
{
    setObjectName(QStringLiteral("Form5"));
    setWindowTitle(QStringLiteral("Список сотрудников (5)"));
    setDataset(&workers());
    setEditor(QStringLiteral("Form2"), tag::New, tag::Change);
    setDeleteStatement(kDeletePerson);
    ui::Grid *g = grid();
    g->addColumn(QStringLiteral("s_caption"), QStringLiteral("ФИО"), 200);
    g->addColumn(QStringLiteral("s_staffpos"), QStringLiteral("Должность"), 140);
    g->addColumn(QStringLiteral("s_department"), QStringLiteral("Подразделение"), 140);
    g->addColumn(QStringLiteral("s_role"), QStringLiteral("Роль"), 100);
    g->setBoldTitles(true);
    g->setTitleAlignment(Qt::AlignCenter);
    filterBox()->setKeyMode(ui::FilterBox::Keys::AllKeys);
    // The filter matches names or positions that begin with the text, e.g. Ив gives s_caption like
    // 'Ив%' or s_staffpos like 'Ив%'.
    setFilterRule([](const QString &t) {
        return QStringLiteral("s_caption like '") + t + QStringLiteral("%' or s_staffpos like '") + t
            + QStringLiteral("%'");
    });
    setPickerModes({modeNumber(PickerMode::ShiftWorker), modeNumber(PickerMode::OrderHeader),
                    modeNumber(PickerMode::PurchaseRequestHeader), modeNumber(PickerMode::ShipmentRequestHeader)});
}

void Form5::prepareWorkerPick(ShiftWorkerReceiver &receiver, bool keepAdd)
{
    preparePicker(modeNumber(PickerMode::ShiftWorker), keepAdd);
    PickSource<ShiftWorkerReceiver>::setPickReceiver(&receiver);
    // Clearing the other receiver keeps one left over from an earlier pick from being served by
    // this one.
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

void Form5::changeRow()
{
    // Only the editor changes rows; any other mode that is not a pick does nothing.
    if (tag() == tag::Menu)
        EditorList::changeRow();
}

bool Form5::pick(int mode)
{
    const Dataset &row = workers();
    // A closed or empty list gives no row; the pick still returns true, and only Selected staying
    // 0 tells the shift entry that nothing new was taken.
    const bool hasRow = row.isOpen() && !row.isEmpty();
    if (mode == modeNumber(PickerMode::ShiftWorker)) {
        Selected = 0;
        if (hasRow && workerReceiver()) {
            ShiftWorkerReceiver &entry = *workerReceiver();
            const int id = row.field(QStringLiteral("id")).asInteger();
            // The name is written into the box only while no worker is saved yet; e.g. with saved
            // id 0 and picked id 7 the name is shown, 7 becomes both the worker and the brigade
            // candidate, and Selected becomes 1. Picking the saved worker again leaves Selected at
            // 0.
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
        // The id is set only when it changes, while the name is written whenever the header then
        // holds a non-zero id.
        if (id != header.responsiblePersonId())
            header.setResponsiblePersonId(id);
        if (header.responsiblePersonId() != 0)
            header.personBox()->setText(row.field(QStringLiteral("s_caption")).asString().trimmed());
    }
    return true;
}

void Form5::activated()
{
    // Reset on every showing, so a Selected of 1 always refers to the latest pick.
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
