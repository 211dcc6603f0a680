/*
 * A dialog that issues part of an order line to production and takes its blank, and its paint if
 * it has one, from chosen warehouses. prepare loads both warehouse lists for the line, clears any
 * previous choice, fills in the quantity and shows the blank that quantity needs. Button1Click
 * gathers the entries and asks the database whether the product has a process technology. It then
 * has issue::check approve the request and issue::write record it. Each database step runs under
 * ui::runGuarded, and any failure leaves the dialog open.
 */
#include "form72_issue_dialog.h"

#include "datamodule6.h"
#include "form72_issue.h"
#include "formbuilder.h"
#include "keyfilters.h"
#include "lookupbox.h"
#include "messagebox.h"
#include "screens.h"
#include "sqltext.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

// Lists departments holding the item bound to :id_ii whose free amount (count minus reserve) is
// above zero. s_full_caption joins the department, item mark, free amount to two decimals and unit
// into the text both combo boxes show.
const QString kBlankStores = QStringLiteral(
    "SELECT d.id, d.s_caption, s.count-s.reserve as cnt, s.id_ii, ii.marka as ii_s_caption, m.s_identification as "
    "msm_s_caption, format('%s - %s - свободно %s %s'::text,d.s_caption, ii.marka, (s.count-s.reserve)::numeric(10,2), "
    "m.s_identification) AS s_full_caption FROM cmn_department.department d, cmn_inventory_items.inventory_items ii, "
    "cmn_msm.msm m, stk_stocks.stock s where s.id_ii = ii.id and m.id = ii.id_msm and d.id = s.id_stock and "
    "ii.id=:id_ii and s.count-s.reserve>0");
// Paint is offered the same way: only where some of it is free.
const QString &kPaintStores = kBlankStores;
// Counts process-technology rows for the product; Button1Click treats any count above zero as
// hasProcess.
const QString kProcess =
    QStringLiteral("SELECT count(*) FROM mnf_proc_tech.proc_tech pt where pt.id_inventory_items =:id_ii");

DataModule6 &dm()
{
    return *DataModule6::instance();
}

} // namespace

Form72::Form72(QWidget *parent)
    : ui::Dialog(parent)
{
    setObjectName(QStringLiteral("Form72"));
    setWindowTitle(QStringLiteral("Отпуск в производство (72)"));
    Stock.setObjectName(QStringLiteral("Stock"));
    Stock.setConnection(&dm().ADO_DB);
    Stock.setSql(kBlankStores);
    ral_stock.setObjectName(QStringLiteral("ral_stock"));
    ral_stock.setConnection(&dm().ADO_DB);
    ral_stock.setSql(kPaintStores);

    Edit1 = ui::named<QLineEdit>(QStringLiteral("Edit1"));
    ui::decimalCommaKeys(Edit1);
    Label4 = ui::named<QLabel>(QStringLiteral("Label4"));
    cb_stock = ui::named<ui::LookupBox>(QStringLiteral("cb_stock"));
    cb_stock->setDataset(&Stock, QStringLiteral("id"), QStringLiteral("s_full_caption"));
    cb_ral = ui::named<ui::LookupBox>(QStringLiteral("cb_ral"));
    cb_ral->setDataset(&ral_stock, QStringLiteral("id"), QStringLiteral("s_full_caption"));
    m_save = ui::button(QStringLiteral("Записать"), QStringLiteral("Button1"));
    m_cancel = ui::button(QStringLiteral("Отмена"), QStringLiteral("Button2"));

    ui::FormBuilder form(this);
    form.group(QStringLiteral("Заявка на закупку №"))
        .row(QStringLiteral("Количество:"), Edit1)
        .row(QStringLiteral("Потребность ТМЦ:"), Label4)
        .row(QStringLiteral("Склад расхода ТМЦ:"), cb_stock)
        .row(QStringLiteral("Склад расхода краски:"), cb_ral);
    form.bar().stretch().add(m_save).add(m_cancel);
    form.finish();

    setDefaultButton(m_save);
    setCancelButton(m_cancel);
    resize(560, 230);

    connect(m_save, &QPushButton::clicked, this, &Form72::Button1Click);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(Edit1, &QLineEdit::editingFinished, this, &Form72::showNeed);
}

void Form72::prepare(const reservation::Line &line)
{
    m_line = line;
    Stock.close();
    Stock.setParam(QStringLiteral("id_ii"), line.blankId);
    Stock.open();
    ral_stock.close();
    // A paintId below 1 means an unpainted line, so ral_stock stays closed and cb_ral is disabled.
    // Button1Click then sends paintStore as -1.
    const bool painted = line.paintId >= 1;
    if (painted) {
        ral_stock.setParam(QStringLiteral("id_ii"), line.paintId);
        ral_stock.open();
    }
    cb_ral->setEnabled(painted);
    // Resets both boxes so a warehouse picked for an earlier line is not carried into this one.
    cb_stock->setKeyValue(-1);
    cb_ral->setKeyValue(-1);
    Edit1->setText(russianDecimalText(line.cntDone));
    showNeed();
}

void Form72::activated()
{
    // Recomputes the need on each activation, since the text may have changed while the dialog was
    // away.
    showNeed();
    Edit1->setFocus();
}

void Form72::closed()
{
    // Closing both datasets here lets prepare reopen them with the next line's parameters.
    Stock.close();
    ral_stock.close();
}

// The figure is what a screen reader reads out of the label, not its row's caption.
void Form72::showNeed()
{
    // The need comes from the raw typed text and the line's mass per piece. Because showNeed runs
    // on editingFinished, the label follows each edit of the quantity.
    const QString need = issue::needText(Edit1->text(), m_line.massaPerPiece);
    Label4->setText(need);
    Label4->setAccessibleName(need);
}

void Form72::Button1Click()
{
    issue::Request request;
    request.line = m_line;
    request.typedQuantity = Edit1->text();
    // -1 stands for "nothing chosen"; issue::check decides whether that is refused.
    request.blankStore = cb_stock->hasEntry() ? cb_stock->keyValue() : -1;
    request.paintStore = cb_ral->isEnabled() && cb_ral->hasEntry() ? cb_ral->keyValue() : -1;
    // If runGuarded reports a failure, the method returns before the check, and nothing has been
    // written.
    if (!ui::runGuarded([&] {
            Command command(&dm().ADO_DB);
            command.setText(kProcess);
            command.setParam(QStringLiteral("id_ii"), m_line.productId);
            request.hasProcess = command.scalar().toInt() > 0;
        }))
        return;
    issue::Quantities quantities;
    const QString refusal = issue::check(request, quantities);
    if (!refusal.isEmpty()) {
        ui::MessageBox::error(refusal);
        return;
    }
    // Writing happens only once issue::check has returned an empty refusal, and it reuses the
    // quantities that check filled in.
    if (!ui::runGuarded([&] { issue::write(dm().ADO_DB, request, quantities); }))
        return;
    // This result is not checked, so the dialog accepts even if the refresh fails, because the
    // issue is already written.
    ui::runGuarded([] { dm().app_spec.refresh(); });
    accept();
}

namespace {
const screens::Registration<Form72> registration;
} // namespace
