/*
 * Sets up a read-only roles list over the shared role dataset and registers it under the reference
 * menu, where it is shown over that dataset's rows.
 */
#include "form32_roles.h"

#include "screens.h"
#include "datamodule6.h"
#include "grid.h"

#include <QPushButton>

Form32::Form32(QWidget *parent)
    : ui::ListDialog(parent)
{
    setObjectName(QStringLiteral("Form32"));
    setWindowTitle(QStringLiteral("Роли"));
    setDataset(&DataModule6::instance()->role);
    grid()->addColumn(QStringLiteral("s_caption"), QStringLiteral("Наименование"), 250);
    grid()->addColumn(QStringLiteral("s_name"), QStringLiteral("Системное имя"), 180);
    filterBox()->setKeyMode(ui::FilterBox::Keys::AllKeys);
    // The filter matches captions that begin with the typed text, e.g. typing Ме gives s_caption
    // like 'Ме%'.
    setFilterRule([](const QString &t) { return QStringLiteral("s_caption like '") + t + QStringLiteral("%'"); });
    // A list to look at: the delete button asks nothing and deletes nothing.
    disconnect(deleteButton(), &QPushButton::clicked, this, nullptr);
}

namespace {
const screens::Registration<Form32> registration{
    {QStringLiteral("Справочники/Роли"),
     [](Form32 &list) { screens::showOverList(DataModule6::instance()->role, list); }},
};
} // namespace
