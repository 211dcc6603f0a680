#include "form8_operation_types.h"

#include "datamodule6.h"
#include "form10_operation_editor.h"
#include "picker.h"
#include "screens.h"
#include "grid.h"
#include "messagebox.h"

#include <QLineEdit>

namespace {

const QString kDeleteType = QStringLiteral("delete from mnf_operation.operation_type where id=:id");

Dataset &types()
{
    return DataModule6::instance()->operation_type;
}

} // namespace

Form8::Form8(QWidget *parent)
    : EditorList(parent)
{
    setObjectName(QStringLiteral("Form8"));
    setWindowTitle(QStringLiteral("Операции"));
    setDataset(&types());
    setEditor(QStringLiteral("Form9"), tag::New, tag::Change);
    setDeleteStatement(kDeleteType);
    ui::Grid *g = grid();
    g->addColumn(QStringLiteral("s_caption"), QStringLiteral("Операции"), 220);
    g->addColumn(QStringLiteral("s_description"), QStringLiteral("Описание"), 360);
    filterBox()->setKeyMode(ui::FilterBox::Keys::AllKeys);
    setFilterRule([](const QString &t) { return QStringLiteral("s_caption like '") + t + QStringLiteral("%'"); });
    setPickerModes({modeNumber(PickerMode::OperationType)});
}

void Form8::showEditor()
{
    setTag(tag::Menu);
    addButton()->show();
    deleteButton()->show();
    // A pick hides the filter box; the editor always offers it.
    filterBox()->show();
    screens::showLoaded(*this, [] { types().open(); });
    types().close();
}

void Form8::showPicker()
{
    // The operation editor's pick: the caption stays "Изменить"; afterwards the list keeps
    // "Добавить" and "Удалить" hidden until the main menu opens it again.
    PickerOptions options;
    options.keepCaption = true;
    options.keepPickerLook = true;
    options.prepare = [](ui::ListDialog &) { return ui::runGuarded([] { types().open(); }); };
    options.restore = [this](ui::ListDialog &) {
        setDefaultButton(addButton());
        filterBox()->hide();
        types().close();
    };
    screens::runPicker(QStringLiteral("Form8"), PickerMode::OperationType, options);
}

bool Form8::pick(int)
{
    Form10 &editor = *screens::get<Form10>();
    // On an empty list the editor gets an empty name and no type.
    const bool hasRow = types().isOpen() && !types().isEmpty();
    editor.Edit2->setText(hasRow ? types().field(QStringLiteral("s_caption")).asString().trimmed() : QString());
    editor.TypeId = hasRow ? types().field(QStringLiteral("id")).asInteger() : 0;
    return true;
}

namespace {
const screens::Registration<Form8> registration{
    {QStringLiteral("Справочники/Операции"), [](Form8 &list) { list.showEditor(); }},
};
} // namespace
