#include "form8_operation_types.h"

#include "datamodule6.h"
#include "form10_operation_editor.h"
#include "form9_operation_type_editor.h"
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
    : ui::ListDialog(parent)
{
    setObjectName(QStringLiteral("Form8"));
    setWindowTitle(QStringLiteral("Операции"));
    setDataset(&types());
    ui::Grid *g = grid();
    g->addColumn(QStringLiteral("s_caption"), QStringLiteral("Операции"), 220);
    g->addColumn(QStringLiteral("s_description"), QStringLiteral("Описание"), 360);
    filterBox()->setKeyMode(ui::FilterBox::Keys::AllKeys);
    setFilterRule([](const QString &t) { return QStringLiteral("s_caption like '") + t + QStringLiteral("%'"); });
    setPickerModes({1});
}

void Form8::showEditor()
{
    setTag(0);
    if (!ui::runGuarded([] { types().open(); }))
        return;
    addButton()->show();
    deleteButton()->show();
    // A pick hides the filter box; the editor always offers it.
    filterBox()->show();
    execModal();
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

void Form8::addRow()
{
    Form9 &editor = *screens::get<Form9>();
    // The description keeps its last text.
    editor.Edit1->clear();
    editor.setTag(1);
    editor.execModal();
}

void Form8::changeRow()
{
    if (!types().isOpen() || types().isEmpty())
        return;
    rememberRow();
    Form9 &editor = *screens::get<Form9>();
    editor.setTag(2);
    editor.Edit1->setText(types().field(QStringLiteral("s_caption")).asString().trimmed());
    editor.Edit2->setText(types().field(QStringLiteral("s_description")).asString().trimmed());
    editor.TypeId = types().field(QStringLiteral("id")).asInteger();
    editor.execModal();
    if (!types().isEmpty())
        types().setRecNo(rememberedRow());
}

void Form8::deleteRow()
{
    Command &command = DataModule6::instance()->cmd_all;
    command.setText(kDeleteType);
    command.setParam(QStringLiteral("id"), types().field(QStringLiteral("id")).asInteger());
    command.exec();
}

bool Form8::pick(int)
{
    rememberRow();
    Form10 &editor = *screens::get<Form10>();
    // On an empty list the editor gets an empty name and no type.
    const bool hasRow = types().isOpen() && !types().isEmpty();
    editor.Edit2->setText(hasRow ? types().field(QStringLiteral("s_caption")).asString().trimmed() : QString());
    editor.TypeId = hasRow ? types().field(QStringLiteral("id")).asInteger() : 0;
    if (hasRow)
        types().setRecNo(rememberedRow());
    return true;
}

namespace {
const screens::Registration<Form8> registration{
    {QStringLiteral("Справочники/Операции"), [](Form8 &list) { list.showEditor(); }},
};
} // namespace
