/*
 * Builds the department list over the shared department dataset, with Form31 as its editor and a
 * delete keyed by id. Its four columns include the parent's caption and the warehouse type. The
 * main-menu entry shows it over that dataset.
 */
#include "form30_departments.h"

#include "datamodule6.h"
#include "grid.h"
#include "screens.h"

namespace {

const QString kDeleteDepartment = QStringLiteral("delete from cmn_department.department where id=:id");

const screens::Registration<Form30> registration{
    {QStringLiteral("Справочники/Подразделения"),
     [](Form30 &list) { screens::showOverList(DataModule6::instance()->department, list); }},
};

} // namespace

Form30::Form30(QWidget *parent)
    : EditorList(parent)
{
    setObjectName(QStringLiteral("Form30"));
    setWindowTitle(QStringLiteral("Подразделения (30)"));
    setDataset(&DataModule6::instance()->department);
    setEditor(QStringLiteral("Form31"));
    setDeleteStatement(kDeleteDepartment);
    ui::Grid *g = grid();
    g->addColumn(QStringLiteral("s_caption"), QStringLiteral("Наименование"), 180);
    g->addColumn(QStringLiteral("s_description"), QStringLiteral("Примечание"), 160);
    g->addColumn(QStringLiteral("s_parent"), QStringLiteral("Род.  подразделение"), 140);
    g->addColumn(QStringLiteral("s_type"), QStringLiteral("Тип склада"), 110);
    filterBox()->setKeyMode(ui::FilterBox::Keys::AllKeys);
    // Prefix match on the caption: typing "Цех" filters to s_caption like 'Цех%'. The text goes
    // into the expression as typed.
    setFilterRule([](const QString &t) { return QStringLiteral("s_caption like '") + t + QStringLiteral("%'"); });
}
