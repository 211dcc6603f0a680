/*
 * Shows the open production work from v_app_spec, summed per state, product, colour and material.
 * Rows whose material need exceeds the stock are highlighted. A double click loads the data
 * module's shared app_spec for the row's product, filtered to open lines, and runs Form48 over it
 * when that screen is registered. Afterwards the shared list is unfiltered and closed, and this
 * list is refreshed.
 */
#include "form46_current_production.h"

#include "datamodule6.h"
#include "formbuilder.h"
#include "grid.h"
#include "messagebox.h"
#include "screens.h"

#include <QColor>
#include <QLineEdit>
#include <QPushButton>

namespace {

// State is a grouping key, so one product and colour can appear once per state. Only rows still to
// be made (cnt_done above 0) at state 0, or at state 1 and not accepted, are counted.
const QString kCurrentProduction = QStringLiteral(
    "select sum(sum_all )as sum_all, state, \n"
    "case \n"
    "when state=0 then 'Оформление' \n"
    "when state=1 then 'Склад' \n"
    "when state=2 then 'Пр-во' \n"
    "when state=3 then 'Готово' \n"
    "when state=4 then 'Отгрузка' \n"
    "when state=5 then 'Отгружено' \n"
    "else '' end as s_state, \n"
    "sum(cnt_done) as cnt_done, sum(done) as done, id_ii, ii_s_caption, msm_s_caption, \n"
    "gds_s_caption, ral_s_caption, sum(gds_need) as gds_need, stk_gds, vas.id_ral\n"
    " from mnf_app.v_app_spec vas where cnt_done >0 and (state=0 or (state=1 and accept=false))\n"
    " group by state, id_ii, ii_s_caption, msm_s_caption, gds_s_caption, ral_s_caption, stk_gds, vas.id_ral \n"
    "order by ii_s_caption ");
// The filter is applied to the shared lines, not to this screen's list.
const QString kOpenLines = QStringLiteral("cnt_done>0");
const QString kReservation = QStringLiteral("Form48");

// A row whose material need the free stock does not cover waits for material.
const QColor kShortage(255, 238, 238);

} // namespace

Form46::Form46(QWidget *parent)
    : ui::Dialog(parent)
{
    setObjectName(QStringLiteral("Form46"));
    setWindowTitle(QStringLiteral("Текущее производство (46)"));
    app_spec.setConnection(&DataModule6::instance()->ADO_DB);
    app_spec.setSql(kCurrentProduction);

    m_grid = ui::named<ui::Grid>(QStringLiteral("DBGridEh1"));
    m_box = ui::named<QLineEdit>(QStringLiteral("Edit1"));
    m_exit = ui::button(QStringLiteral("Выход"), QStringLiteral("Button1"));

    m_grid->setDataset(&app_spec);
    m_grid->addColumn(QStringLiteral("ii_s_caption"), QStringLiteral("Продукция"), 220).align(Qt::AlignLeft | Qt::AlignVCenter);
    m_grid->addColumn(QStringLiteral("ral_s_caption"), QStringLiteral("Цвет"), 170);
    m_grid->addColumn(QStringLiteral("gds_s_caption"), QStringLiteral("ТМЦ"), 160);
    m_grid->addColumn(QStringLiteral("sum_all"), QStringLiteral("Всего"), 56);
    m_grid->addColumn(QStringLiteral("done"), QStringLiteral("Готово"), 56);
    m_grid->addColumn(QStringLiteral("cnt_done"), QStringLiteral("Сделать"), 66);
    m_grid->addColumn(QStringLiteral("msm_s_caption"), QStringLiteral("Ед. изм."), 60).centred();
    m_grid->addColumn(QStringLiteral("s_state"), QStringLiteral("Состояние"), 90);
    m_grid->addColumn(QStringLiteral("gds_need"), QStringLiteral("Потребность"), 96);
    m_grid->addColumn(QStringLiteral("stk_gds"), QStringLiteral("Склад"), 80);
    m_grid->setBoldTitles(true);
    m_grid->setRowColor([](const Dataset &ds, int row) {
        // For example, a need of 12 against a stock of 10 is tinted; equal values keep the default
        // colour.
        return ds.value(row, QStringLiteral("gds_need")).toDouble() > ds.value(row, QStringLiteral("stk_gds")).toDouble()
                   ? kShortage
                   : QColor();
    });

    ui::FormBuilder form(this);
    form.grid(m_grid);
    form.bar().fill(m_box).add(m_exit);
    form.finish();

    setCancelButton(m_exit);
    resize(1120, 480);

    connect(m_exit, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_grid, &ui::Grid::rowDoubleClicked, this, [this] { DBGridEh1DblClick(); });
}

// The reservation works on the data module's order lines of the row's product, open ones only.
void Form46::DBGridEh1DblClick()
{
    // A closed or empty list does nothing.
    if (!app_spec.isOpen() || app_spec.isEmpty())
        return;
    Dataset &lines = DataModule6::instance()->app_spec;
    const int product = app_spec.field(QStringLiteral("id_ii")).asInteger();
    const bool opened = ui::runGuarded([&] {
        lines.close();
        // The same product goes into both parameters of the shared query.
        lines.setParam(QStringLiteral("ii_id1"), product);
        lines.setParam(QStringLiteral("ii_id2"), product);
        lines.setFilter(kOpenLines);
        lines.setFiltered(true);
        lines.open();
    });
    // The reservation screen is looked up by name and runs only when registered and the lines
    // opened.
    if (opened && screens::isRegistered(kReservation))
        screens::get(kReservation).execModal();
    // The filter is turned off and the list closed on every path, so the shared dataset is not
    // left filtered for other screens.
    lines.setFiltered(false);
    lines.close();
    // The reservation may have provided lines or covered shortfalls: the list shows it.
    if (opened)
        ui::runGuarded([this] { app_spec.refresh(); });
}

namespace {
const screens::Registration<Form46> registration{
    {QStringLiteral("Производство/Номенклатура"),
     [](Form46 &screen) { screens::showOverList(screen.app_spec, screen); }},
};
} // namespace
