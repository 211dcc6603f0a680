/*
 * Builds the contractor list over the shared jur_person dataset. From the menu it edits
 * contractors through the Form14 editor; as a picker it hands the chosen contractor to a waiting
 * opener. The Заявки box swaps the dataset's statement between all contractors and those found on
 * some purchase document. Closing restores the full statement and unticks the box without running
 * it. pick routes the current row by mode: the purchase-request contractor mode writes the
 * contractor onto the receiver's current request in a transaction, and the other modes hand the id
 * and caption to the contractor receiver.
 */
#include "form34_contractors.h"

#include "datamodule6.h"
#include "formbuilder.h"
#include "modes.h"
#include "screens.h"
#include "grid.h"
#include "messagebox.h"
#include "transaction.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>

namespace {

// DISTINCT removes the repeats the join gives when one contractor appears on several purchase
// documents.
const char *kRequestsStatement =
    "SELECT distinct  jp.* FROM cmn_contractor.jur_person jp, stk_purchase.purchase_doc pd where pd.id_jur_person = "
    "jp.id  order by jp.id";
const char *kAllStatement = "select jp.* from cmn_contractor.jur_person jp order by jp.s_caption";
const QString kDeleteContractor = QStringLiteral("delete from cmn_contractor.jur_person where id=:id");
const char *kAssignToRequest = "UPDATE stk_purchase.purchase_doc SET id_jur_person=:id_jur_person where id=:id";

DataModule6 &dm()
{
    return *DataModule6::instance();
}

} // namespace

QString Form34::requestsStatement()
{
    return QString::fromUtf8(kRequestsStatement);
}

QString Form34::allStatement()
{
    return QString::fromUtf8(kAllStatement);
}

Form34::Form34(QWidget *parent) : EditorList(parent)
{
    setObjectName(QStringLiteral("Form34"));
    setWindowTitle(QStringLiteral("Контрагенты (34)"));
    setDataset(&dm().jur_person);
    setEditor(QStringLiteral("Form14"));
    setDeleteStatement(kDeleteContractor);
    grid()->addColumn(QStringLiteral("s_full_caption"), QStringLiteral("Наименование"), 360);
    grid()->addColumn(QStringLiteral("s_ogrn"), QStringLiteral("ОГРН"), 130);
    grid()->addColumn(QStringLiteral("s_inn"), QStringLiteral("ИНН"), 110);
    grid()->columnsChanged();

    CheckBox1 = ui::named<QCheckBox>(QStringLiteral("CheckBox1"), QStringLiteral("Заявки"));
    // Inserted at the exit button's index, so the box sits just before that button in the bottom
    // bar.
    bottomBar()->insertWidget(bottomBar()->indexOf(exitButton()), CheckBox1);
    connect(CheckBox1, &QCheckBox::toggled, this, &Form34::CheckBox1Click);

    setFilterRule([](const QString &t) { return QStringLiteral("s_caption like '%") + t + QStringLiteral("%'"); });
    setPickerModes({modeNumber(PickerMode::ReceiptSupplier), modeNumber(PickerMode::OrderHeader),
                    modeNumber(PickerMode::PurchaseRequestContractor), modeNumber(PickerMode::PurchaseRequestHeader),
                    modeNumber(PickerMode::ShipmentRequestHeader)});
    resize(720, 460);
}

void Form34::CheckBox1Click(bool checked)
{
    Dataset &list = dm().jur_person;
    ui::runGuarded([&] {
        // The dataset is reopened so the swapped statement runs at once; runGuarded catches a
        // failure of either step.
        list.setSql(checked ? requestsStatement() : allStatement());
        list.open();
    });
}

void Form34::closed()
{
    // The list goes back to every contractor, left closed, and the box agrees with it.
    dm().jur_person.setSql(allStatement());
    // The blocker keeps the untick from firing CheckBox1Click, which would otherwise reopen the
    // list that is meant to stay closed.
    const QSignalBlocker quiet(CheckBox1);
    CheckBox1->setChecked(false);
}

// Rows are changed only by the list opened from the main menu; a pick mode that is not a
// picker's does nothing.
void Form34::changeRow()
{
    if (tag() == tag::Menu)
        EditorList::changeRow();
}

bool Form34::pick(int mode)
{
    Dataset &list = dm().jur_person;
    // An empty list has no row to hand over, yet the pick still reports success.
    if (list.isEmpty())
        return true;
    const int id = list.field(QStringLiteral("id")).asInteger();
    if (mode == modeNumber(PickerMode::PurchaseRequestContractor)) {
        // Without a registered purchase receiver there is no request to write to, so the pick is
        // treated as done.
        if (!PickSource<PurchaseContractorReceiver>::pickReceiver())
            return true;
        // The update and its commit run together inside runGuarded; if either fails, false is
        // returned and the receiver is not told of any change.
        const bool assigned = ui::runGuarded([&] {
            Transaction transaction(dm().ADO_DB);
            Command &cmd = dm().cmd_all;
            cmd.setText(QString::fromUtf8(kAssignToRequest));
            cmd.setParam(QStringLiteral("id_jur_person"), id);
            cmd.setParam(QStringLiteral("id"), PickSource<PurchaseContractorReceiver>::pickReceiver()->currentPurchaseRequestId());
            cmd.exec();
            transaction.commit();
        });
        if (!assigned)
            return false;
        // Only after a successful commit is the receiver told that its purchase requests changed.
        PickSource<PurchaseContractorReceiver>::pickReceiver()->purchaseRequestsChanged();
        return true;
    }
    if (PickSource<ContractorPickReceiver>::pickReceiver()) {
        // The id is set only when it differs; the caption is shown whenever the receiver then
        // holds a non-zero id, including when the same contractor is picked again.
        if (id != PickSource<ContractorPickReceiver>::pickReceiver()->contractorId(mode))
            PickSource<ContractorPickReceiver>::pickReceiver()->setContractorId(mode, id);
        if (PickSource<ContractorPickReceiver>::pickReceiver()->contractorId(mode) != 0)
            PickSource<ContractorPickReceiver>::pickReceiver()->showContractor(mode, list.field(QStringLiteral("s_full_caption")).asString().trimmed());
    }
    return true;
}

namespace {
const screens::Registration<Form34> registration{
    {QStringLiteral("Справочники/Контрагенты"),
     [](Form34 &list) {
         DataModule6 &dm = *DataModule6::instance();
         // The menu tag is what lets changeRow reach the editor.
         list.setTag(tag::Menu);
         list.restoreEditor();
         // The box is hidden while the menu's list is shown and shown again afterwards, so only
         // the picker uses of the list offer Заявки.
         list.CheckBox1->hide();
         screens::showLoaded(list, [&] { dm.jur_person.open(); });
         // The shared dataset is closed once showLoaded returns.
         dm.jur_person.close();
         list.CheckBox1->show();
     }},
};
} // namespace
