/*
 * Builds the reservation screen over the data module's app_spec list and turns a "Резерв" press on
 * its current row into a reservation::Line, a read of what already exists for that line, a
 * decision and then either the issue dialog or the plan's writes. The decision's questions and
 * refusals reach the user through message boxes passed in as callbacks, so reservation::decide
 * itself shows nothing. Each database step runs under ui::runGuarded, and a step whose guard
 * returns false ends the press before the next step.
 */
#include "form48_reservation.h"

#include "datamodule6.h"
#include "form48_decision.h"
#include "form72_issue_dialog.h"
#include "formbuilder.h"
#include "grid.h"
#include "messagebox.h"
#include "screens.h"

#include <QLineEdit>
#include <QPalette>
#include <QPushButton>

namespace {

const QColor kCream(255, 251, 240);

DataModule6 &dm()
{
    return *DataModule6::instance();
}

// Finds the named line edit and makes it read-only with a cream base; the palette is copied,
// changed and set back because QWidget::palette returns a copy.
QLineEdit *nameBox(const QString &objectName)
{
    auto *box = ui::named<QLineEdit>(objectName);
    box->setReadOnly(true);
    QPalette palette = box->palette();
    palette.setColor(QPalette::Base, kCream);
    box->setPalette(palette);
    return box;
}

} // namespace

Form48::Form48(QWidget *parent)
    : ui::Dialog(parent)
{
    setObjectName(QStringLiteral("Form48"));
    setWindowTitle(QStringLiteral("Резерв ТМЦ (48)"));

    Edit1 = nameBox(QStringLiteral("Edit1"));
    Edit2 = nameBox(QStringLiteral("Edit2"));
    m_grid = ui::named<ui::Grid>(QStringLiteral("DBGridEh1"));
    m_reserve = ui::button(QStringLiteral("Резерв"), QStringLiteral("Button1"));
    m_exit = ui::button(QStringLiteral("Выход"), QStringLiteral("Button2"));

    // The grid shows dm().app_spec itself, so the grid's current row is the row Button1Click
    // reads; id_ad and id_ps are loaded as columns but hidden.
    m_grid->setDataset(&dm().app_spec);
    m_grid->addColumn(QStringLiteral("id_app_doc"), QStringLiteral("Заявка"), 64);
    m_grid->addColumn(QStringLiteral("done"), QStringLiteral("Готово"), 60);
    m_grid->addColumn(QStringLiteral("cnt_done"), QStringLiteral("Сделать"), 64);
    m_grid->addColumn(QStringLiteral("msm_s_caption"), QStringLiteral("Ед. изм."), 60).centred();
    m_grid->addColumn(QStringLiteral("yesno"), QStringLiteral("Резерв"), 60).centred();
    m_grid->addColumn(QStringLiteral("ral_s_caption"), QStringLiteral("Краска"), 130);
    m_grid->addColumn(QStringLiteral("ral_need"), QStringLiteral("Потреб. краски"), 110);
    m_grid->addColumn(QStringLiteral("stk_ral"), QStringLiteral("Склад краска"), 100);
    m_grid->addColumn(QStringLiteral("gds_need"), QStringLiteral("Потреб. ТМЦ"), 100);
    m_grid->addColumn(QStringLiteral("stk_gds"), QStringLiteral("Склад ТМЦ"), 100);
    m_grid->addColumn(QStringLiteral("ad_id_app_doc"), QStringLiteral("Основание"), 80);
    m_grid->addColumn(QStringLiteral("id_ad"), QStringLiteral("Заготовки"), 80).hidden();
    m_grid->addColumn(QStringLiteral("id_ps"), QStringLiteral("Материалы"), 80).hidden();
    m_grid->setBoldTitles(true);

    ui::FormBuilder form(this);
    form.fields().row(QStringLiteral("Изделие:"), Edit1).row(QStringLiteral("ТМЦ:"), Edit2);
    form.grid(m_grid);
    form.bar().stretch().add(m_reserve).add(m_exit);
    form.finish();

    setDefaultButton(m_reserve);
    setCancelButton(m_exit);
    resize(1040, 440);

    connect(m_reserve, &QPushButton::clicked, this, &Form48::Button1Click);
    // A double click on a row runs the same reservation as the button.
    connect(m_grid, &ui::Grid::rowDoubleClicked, this, [this] { Button1Click(); });
    connect(m_exit, &QPushButton::clicked, this, &QDialog::reject);
}

void Form48::activated()
{
    showNames();
}

void Form48::showNames()
{
    const Dataset &lines = dm().app_spec;
    // An unopened or empty list clears both boxes instead of reading fields of a row that is not
    // there.
    const bool any = lines.isOpen() && !lines.isEmpty();
    Edit1->setText(any ? lines.field(QStringLiteral("ii_s_caption")).asString() : QString());
    Edit2->setText(any ? lines.field(QStringLiteral("gds_s_caption")).asString() : QString());
}

void Form48::Button1Click()
{
    Dataset &lines = dm().app_spec;
    // With no current row, the press does nothing.
    if (!lines.isOpen() || lines.isEmpty())
        return;
    const reservation::Line line = reservation::Line::fromList(lines);
    reservation::Existing existing;
    // An accepted line skips the read, and existing keeps its defaults: no sub-order, no
    // purchases, a process present. A failed read ends the press before any question is asked.
    if (!line.accepted && !ui::runGuarded([&] { existing = reservation::Existing::read(dm().ADO_DB, line); }))
        return;
    const reservation::Plan plan = reservation::decide(
        line, existing, [](const QString &question) { return ui::MessageBox::question(question, QStringLiteral("Запрос")); },
        [](const QString &message) { ui::MessageBox::error(message); });

    // Enough stock goes to the issue dialog, prepared for this line. The dialog is shown only if
    // prepare succeeded, and the list is not refreshed on this path.
    if (plan.openIssue) {
        Form72 &issue = *screens::get<Form72>();
        if (ui::runGuarded([&] { issue.prepare(line); }))
            issue.execModal();
        return;
    }
    // A plan with nothing to write opens no transaction.
    if (!plan.writes())
        return;
    QStringList notices;
    // If apply fails, the list is not refreshed and no notices are shown.
    if (!ui::runGuarded([&] { notices = reservation::apply(dm().ADO_DB, line, plan); }))
        return;
    // The refresh runs after the commit so that the grid shows the new state. Its guard result is
    // ignored, so the notices still appear if the refresh fails.
    ui::runGuarded([&] { lines.refresh(); });
    for (const QString &notice : notices)
        ui::MessageBox::information(notice);
}

namespace {
// Registers the screen with the screens registry during static initialisation.
const screens::Registration<Form48> registration;
} // namespace
