/*
 * Builds the staff-position list over the shared staffpos dataset, with three grid columns, Form27
 * as its editor and a delete keyed by id. The main-menu entry shows it over that dataset.
 */
#include "form26_staff_positions.h"

#include "datamodule6.h"
#include "grid.h"
#include "screens.h"

namespace {

const QString kDeleteStaffpos = QStringLiteral("delete from hrms_staffpos.staffpos where id=:id");

const screens::Registration<Form26> registration{
    {QStringLiteral("Справочники/Должности"),
     [](Form26 &list) { screens::showOverList(DataModule6::instance()->staffpos, list); }},
};

} // namespace

Form26::Form26(QWidget *parent)
    : EditorList(parent)
{
    setObjectName(QStringLiteral("Form26"));
    setWindowTitle(QStringLiteral("Должности"));
    setDataset(&DataModule6::instance()->staffpos);
    setEditor(QStringLiteral("Form27"));
    setDeleteStatement(kDeleteStaffpos);
    ui::Grid *g = grid();
    g->addColumn(QStringLiteral("s_caption"), QStringLiteral("Наименование"), 200);
    g->addColumn(QStringLiteral("s_description"), QStringLiteral("Описание"), 200);
    g->addColumn(QStringLiteral("s_dep"), QStringLiteral("Подразделение"), 180);
    filterBox()->setKeyMode(ui::FilterBox::Keys::AllKeys);
    // Typed text becomes a prefix match on the caption: typing "Ин" gives s_caption like 'Ин%'.
    // The text goes into the expression as typed.
    setFilterRule([](const QString &t) { return QStringLiteral("s_caption like '") + t + QStringLiteral("%'"); });
}
