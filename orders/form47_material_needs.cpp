/*
 * Lists the data module's shared `spec_out` issue lines in a grid and launches the current row's
 * order line into production, from the button or a double click. The screen holds no data of its
 * own: the grid, Button1Click and closed() all work on the dataset that issueLines() returns.
 * Button1Click hands the row's order line to orders::launchLine on the data module's connection,
 * shows any refusal text and, after a launch, rereads the rows. Closing clears the dataset's
 * filter and then closes it.
 */
#include "form47_material_needs.h"

#include "datamodule6.h"
#include "form47_launch.h"
#include "formbuilder.h"
#include "grid.h"
#include "messagebox.h"
#include "screens.h"

#include <QLineEdit>
#include <QPushButton>

namespace {

// Items of this nomenclature kind are not launched from their issue row.
constexpr int kLeftAloneKind = 7;

// Every member reaches the dataset through here, so they all act on the same shared object.
Dataset &issueLines()
{
    return DataModule6::instance()->spec_out;
}

} // namespace

Form47::Form47(QWidget *parent)
    : ui::Dialog(parent)
{
    setObjectName(QStringLiteral("Form47"));
    setWindowTitle(QStringLiteral("Потребность ТМЦ (47)"));

    m_grid = ui::named<ui::Grid>(QStringLiteral("DBGridEh1"));
    m_issue = ui::button(QStringLiteral("Отгрузить"), QStringLiteral("Button1"));
    m_box = ui::named<QLineEdit>(QStringLiteral("Edit1"));
    m_exit = ui::button(QStringLiteral("Выход"), QStringLiteral("Button2"));

    m_grid->setDataset(&issueLines());
    m_grid->addColumn(QStringLiteral("marka"), QStringLiteral("Марка"), 200).align(Qt::AlignLeft | Qt::AlignVCenter);
    m_grid->addColumn(QStringLiteral("s_caption"), QStringLiteral("Склад отгрузки"), 180).withEllipsis();
    m_grid->addColumn(QStringLiteral("cnt_gds"), QStringLiteral("Количество"), 90);
    m_grid->addColumn(QStringLiteral("msm_caption"), QStringLiteral("Ед. изм."), 60).centred();
    m_grid->addColumn(QStringLiteral("d_datetime"), QStringLiteral("Дата"), 120).dates(QStringLiteral("dd.MM.yyyy hh:mm"));
    m_grid->addColumn(QStringLiteral("id_app_doc"), QStringLiteral("Заявка"), 70);
    m_grid->addColumn(QStringLiteral("id_app_spec"), QStringLiteral("Стр. спец."), 80);
    m_grid->addColumn(QStringLiteral("yesno"), QStringLiteral("Отпущено"), 80).centred();
    m_grid->setBoldTitles(true);

    ui::FormBuilder form(this);
    form.grid(m_grid);
    form.bar().add(m_issue).fill(m_box).add(m_exit);
    form.finish();

    setDefaultButton(m_issue);
    setCancelButton(m_exit);
    resize(960, 460);

    connect(m_issue, &QPushButton::clicked, this, &Form47::Button1Click);
    // A double click takes the same path as the button, skips included.
    connect(m_grid, &ui::Grid::rowDoubleClicked, this, [this] { Button1Click(); });
    connect(m_exit, &QPushButton::clicked, this, &QDialog::reject);
}

// The current row's order line is launched; rows of the kind left alone, and rows issued
// already, do nothing.
void Form47::Button1Click()
{
    Dataset &lines = issueLines();
    // A closed or empty dataset has no current row whose fields could be read.
    if (!lines.isOpen() || lines.isEmpty())
        return;
    if (lines.field(QStringLiteral("id_nom")).asInteger() == kLeftAloneKind || lines.field(QStringLiteral("accept")).asBoolean())
        return;
    const int line = lines.field(QStringLiteral("id_app_spec")).asInteger();
    QString refusal;
    // When the guarded launch fails, the method stops here and the rows are not reread.
    if (!ui::runGuarded([&] { refusal = orders::launchLine(DataModule6::instance()->ADO_DB, line); }))
        return;
    // A non-empty refusal means launchLine wrote nothing, so the message is shown and nothing is
    // refreshed.
    if (!refusal.isEmpty()) {
        ui::MessageBox::error(refusal);
        return;
    }
    // Rereading shows the launched line's issue rows as accepted, so a second click on them is
    // skipped by the check above.
    ui::runGuarded([&] { lines.refresh(); });
}

void Form47::closed()
{
    // The filter is cleared before closing so the shared dataset is not left filtered for the next
    // screen that opens it.
    issueLines().setFiltered(false);
    issueLines().close();
}

namespace {
const screens::Registration<Form47> registration;
} // namespace
