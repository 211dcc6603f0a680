/*
 * Edits one technological process: its header lives in a row of the shared `proc_tech`, its lines
 * are the rows of the shared `operation` that point at it, and a separate `fullPrice` query shows
 * the sum of those lines. Form4 calls prepareNew or prepareChange. The document base then fills or
 * clears the header through the headerField getters, setters and clearers, and calls
 * documentOpened, which reopens the total for the process id. "Сохранить" runs maySaveHeader and
 * then headerSaved. Lines are added and changed through Form10, and each change refreshes the
 * total. The "..." buttons open goods pickers whose answer comes back through itemPicked.
 */
#include "form33_process_editor.h"

#include "datamodule6.h"
#include "form10_operation_editor.h"
#include "listdialog.h"
#include "picker.h"
#include "formbuilder.h"
#include "screens.h"
#include "grid.h"
#include "messagebox.h"
#include "sqltext.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

// SQL sum over no rows is null, so a process without operations returns one row with a null
// full_price, which showTotal shows as "0".
const QString kFullPrice = QStringLiteral(
    "select sum(o.price) as full_price from mnf_operation.operation o  \nwhere o.id_proc_tech = :id_pt");
// The new row's id comes back from the insert itself: another client's insert may move the
// sequence on at any moment.
const QString kInsertProcess = QStringLiteral(
    "insert into mnf_proc_tech.proc_tech(s_caption, id_inventory_items, id_gds)VALUES(:s_caption ,:id_inventory_items "
    ",:id_gds) RETURNING id");
// The parameter names match the ones registered with headerField in the constructor, so renaming
// either side breaks the binding of that column.
const QString kUpdateProcess = QStringLiteral(
    "UPDATE mnf_proc_tech.proc_tech SET s_caption=:s_caption, id_inventory_items=:id_inventory_items, "
    "id_gds=:id_gds where id=:id");
// Passed to setLineDelete together with kDeleteQuestion; it removes one operation row by its id.
const QString kDeleteOperation = QStringLiteral("delete from mnf_operation.operation where id=:id");

// The goods offered by the product and material pickers; the opener appends its condition.
const QString kGoodsPick = QStringLiteral(
    "select ii.*, (CASE ii.ral WHEN true THEN 'Да' END) as s_ral, it.s_caption as s_type, n.s_caption as s_nom, "
    "s_identification,(select count(pt.id) from  mnf_proc_tech.proc_tech pt where pt.id_inventory_items = ii.id) as "
    "tp_cnt, pt2.id_gds, ii2.marka as s_caption_gds  from cmn_inventory_items.inventory_items ii left join "
    "cmn_inventory_items.ii_type it on ii.id_type = it.id left join cmn_inventory_items.nomenclature n on ii.id_nom = "
    "n.id left join  cmn_msm.msm m on m.id = ii.id_msm left join mnf_proc_tech.proc_tech pt2 on "
    "ii.id=pt2.id_inventory_items left join cmn_inventory_items.inventory_items ii2 on ii2.id=pt2.id_gds ");
// Each condition is appended to kGoodsPick, whose text ends in a space, so the result reads
// "...ii2.id=pt2.id_gds where ii.id_type <> 0". Because of the left join to proc_tech, an item
// with several processes appears once per process.
const QString kProducts = QStringLiteral("where ii.id_type <> 0");
const QString kMaterials = QStringLiteral("where ii.id_type <> -1");
const QString kItemMaterials = QStringLiteral("where ii.id_type <> 1 and ii.id_type <> 3");

// The trailing space is part of the text that is passed to setHeaderTitle together with the group
// box.
const QString kHeader = QStringLiteral("Техпроцесс № ");
// The same question text as Form4::deleteQuestion.
const QString kDeleteQuestion = QStringLiteral("Удалить строку (будет удалена вся спецификация ТП)?");

// A shortcut to the DataModule6 singleton, which holds `proc_tech`, `operation` and the
// connection.
DataModule6 &dm()
{
    return *DataModule6::instance();
}

} // namespace

// The total query gets its connection and SQL once here. Later only its id_pt parameter changes,
// in documentOpened and headerSaved.
Form33::Form33(QWidget *parent)
    : DocumentDialog(parent)
{
    setObjectName(QStringLiteral("Form33"));
    setWindowTitle(QStringLiteral("Список операций (33)"));
    fullPrice.setConnection(&dm().ADO_DB);
    fullPrice.setSql(kFullPrice);

    Edit3 = ui::named<QLineEdit>(QStringLiteral("Edit3"));
    Edit2 = ui::named<QLineEdit>(QStringLiteral("Edit2"));
    // Read-only, so the product text changes only together with ProductId, through itemPicked or
    // the document's setters.
    Edit2->setReadOnly(true);
    Edit4 = ui::named<QLineEdit>(QStringLiteral("Edit4"));
    Edit4->setReadOnly(true);
    m_productPick = ui::button(QStringLiteral("..."), QStringLiteral("Button2"));
    m_productPick->setFixedWidth(30);
    m_materialPick = ui::button(QStringLiteral("..."), QStringLiteral("Button3"));
    m_materialPick->setFixedWidth(30);
    full_price = ui::named<QLabel>(QStringLiteral("full_price"));
    m_save = ui::button(QStringLiteral("Сохранить"), QStringLiteral("Button1"));
    // The bottom-bar text box belongs to the base; this dialog only keeps the pointer and clears
    // it in prepareNew and prepareChange.
    Edit1 = barBox();
    addButton()->setObjectName(QStringLiteral("Button4"));
    changeButton()->setObjectName(QStringLiteral("Button5"));
    deleteButton()->setObjectName(QStringLiteral("Button6"));
    m_saveExit = ui::button(QStringLiteral("Сохранить и выйти"), QStringLiteral("Button7"));
    m_cancel = ui::button(QStringLiteral("Отмена"), QStringLiteral("Button8"));

    setLines(&dm().operation);
    setLineDelete(kDeleteOperation, kDeleteQuestion);
    // The process is the document: a row of the process list, its operations the lines.
    setDocumentList(&dm().proc_tech, QStringLiteral("id"), QStringLiteral("id_proc_tech"));
    // The base chooses between the insert, for a new document, and the update, for a saved one;
    // headerSaved tells which one ran through wasNew.
    setHeaderStatements(kInsertProcess, kUpdateProcess);
    // Each header field has a getter for saving, a setter from the loaded row and a clearer for a
    // new document. The caption is trimmed both ways, so "  Болт " is saved and shown as "Болт".
    headerField(QStringLiteral("s_caption"), QStringLiteral("s_caption"), [this] { return QVariant(Edit3->text().trimmed()); },
                [this](const QVariant &v) { Edit3->setText(v.toString().trimmed()); }, [this] { Edit3->clear(); });
    // The ids live only in members, with no widget; the clearers set them to 0, which addLine
    // treats as "not chosen".
    headerField(QStringLiteral("id_inventory_items"), QStringLiteral("id_inventory_items"), [this] { return QVariant(ProductId); },
                [this](const QVariant &v) { ProductId = v.toInt(); }, [this] { ProductId = 0; });
    headerField(QStringLiteral("id_gds"), QStringLiteral("id_gds"), [this] { return QVariant(MaterialId); },
                [this](const QVariant &v) { MaterialId = v.toInt(); }, [this] { MaterialId = 0; });
    // Binds display-only columns of the process row to the read-only boxes. Their values are read
    // for showing and are not written by the update.
    headerBox(Edit2, QStringLiteral("s_ii"));
    headerBox(Edit4, QStringLiteral("s_gds"));
    ui::Grid *g = grid();
    g->addColumn(QStringLiteral("orderby"), QStringLiteral("Номер п.п."), 80).centred();
    g->addColumn(QStringLiteral("s_type"), QStringLiteral("Операция"), 260);
    g->addColumn(QStringLiteral("s_state"), QStringLiteral("Результат"), 160);
    g->addColumn(QStringLiteral("price"), QStringLiteral("Цена"), 90);

    layOut(
        [this](ui::FormBuilder &form) {
            ui::FieldGroup head = form.group(kHeader);
            head.row(QStringLiteral("Наименование ТП:"), Edit3)
                .row(QStringLiteral("Изделие:"), {Edit2, m_productPick})
                .row(QStringLiteral("Исходный ТМЦ:"), {Edit4, m_materialPick})
                .row(QStringLiteral("Итого:"), full_price)
                .row(m_save);
            // qobject_cast gives null if the group's widget is not a QGroupBox, and header() then
            // returns null.
            m_header = qobject_cast<QGroupBox *>(head.widget());
            setHeaderTitle(m_header, kHeader);
        },
        {m_saveExit, m_cancel});

    setCancelButton(m_cancel);
    resize(700, 520);

    // The label follows the query on both opening and closing, so it is emptied rather than left
    // with the previous process's sum.
    connect(&fullPrice, &Dataset::opened, this, &Form33::showTotal);
    connect(&fullPrice, &Dataset::closed, this, &Form33::showTotal);
    connect(m_save, &QPushButton::clicked, this, [this] { save(); });
    // accept() runs whatever save() returns, so a declined or incomplete save still closes the
    // dialog.
    connect(m_saveExit, &QPushButton::clicked, this, [this] {
        save();
        accept();
    });
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_productPick, &QPushButton::clicked, this, &Form33::pickProduct);
    connect(m_materialPick, &QPushButton::clicked, this, &Form33::pickMaterial);
}

// newDocument runs before the item is filled in, because its clearers reset ProductId and
// MaterialId to 0. The tag is set to NewProcessOfItem only after that, and pickMaterial depends on
// it.
void Form33::prepareNew(bool forItem, int itemId, const QString &itemName)
{
    setTag(tag::New);
    newDocument();
    Edit1->clear();
    if (forItem) {
        ProductId = itemId;
        Edit2->setText(itemName);
        // With item "A", the three saved texts become "A" while the name and material boxes stay
        // empty, so maySaveHeader still sees a change once those are typed.
        savedMaterial = savedName = savedProduct = itemName;
        setTag(tag::NewProcessOfItem);
    } else {
        savedMaterial = savedName = savedProduct = QString();
    }
}

// openDocument fills the boxes through the setters and triggers documentOpened, so the saved texts
// are read only after it.
void Form33::prepareChange(const Dataset &process)
{
    setTag(tag::Edit);
    openDocument(process);
    savedProduct = Edit2->text();
    savedName = Edit3->text();
    savedMaterial = Edit4->text();
    Edit1->clear();
}

// The total is closed before its parameter changes so that open() runs again for the new id. With
// a new document the key may be 0, which yields a null sum shown as "0".
void Form33::documentOpened()
{
    ProcessId = documentKey().toInt();
    fullPrice.close();
    fullPrice.setParam(QStringLiteral("id_pt"), ProcessId);
    fullPrice.open();
}

// Called by Form4 after the modal dialog returns; both datasets are closed so the next opening
// starts fresh.
void Form33::closeLists()
{
    closeDocument();
    fullPrice.close();
}

bool Form33::save()
{
    return saveHeader();
}

// Nothing typed, or nothing changed since the last save: nothing to write and nothing asked.
bool Form33::maySaveHeader()
{
    const QString product = Edit2->text();
    const QString name = Edit3->text();
    const QString material = Edit4->text();
    if (product.isEmpty() && name.isEmpty() && material.isEmpty())
        return false;
    if (product == savedProduct && name == savedName && material == savedMaterial && ProcessId != 0)
        return false;
    if (product.trimmed().isEmpty() || name.trimmed().isEmpty() || material.trimmed().isEmpty()) {
        ui::MessageBox::error(QStringLiteral("Все поля должны быть заполнены."));
        return false;
    }
    return ui::MessageBox::question(QStringLiteral("Сохранить изменения?"), QStringLiteral("Сохраннение"));
}

// For a new row the key is now the inserted id. The total's parameter is set but not reopened, and
// the tag moves to Edit, so later material picks use the full list.
void Form33::headerSaved(bool wasNew)
{
    savedProduct = Edit2->text();
    savedName = Edit3->text();
    savedMaterial = Edit4->text();
    if (!wasNew)
        return;
    ProcessId = documentKey().toInt();
    // The total follows the process it belongs to from now on.
    fullPrice.setParam(QStringLiteral("id_pt"), ProcessId);
    setTag(tag::Edit);
}

// A product pick also overwrites the process name with the product's marka. Picks in any other
// mode are ignored.
void Form33::itemPicked(int mode, const ItemPick &pick)
{
    if (mode == modeNumber(PickerMode::ProcessMaterial)) {
        Edit4->setText(pick.marka);
        MaterialId = pick.id;
    } else if (mode == modeNumber(PickerMode::ProcessProduct)) {
        Edit2->setText(pick.marka);
        Edit3->setText(pick.marka);
        ProductId = pick.id;
    }
}

void Form33::pickProduct()
{
    pickFromGoodsList(PickerMode::ProcessProduct, kGoodsPick + kProducts);
}

// The goods list as a picker over a statement of the editor's own.
void Form33::pickFromGoodsList(PickerMode mode, const QString &statement)
{
    // The statement replaces the picker's own query, so Form3 shows only the goods this editor
    // allows.
    PickerOptions options;
    options.statement = statement;
    screens::openPicker<ItemPickReceiver>(QStringLiteral("Form3"), mode, *this, options);
}

void Form33::pickMaterial()
{
    // Only a new process started for an item uses Form303. Once headerSaved sets the tag to Edit,
    // the general list is used again.
    if (tag() != tag::NewProcessOfItem) {
        pickFromGoodsList(PickerMode::ProcessMaterial, kGoodsPick + kMaterials);
        return;
    }
    // A process started from an item's own list takes neither blanks nor paints: the reduced
    // material list, which stays a picker.
    PickerOptions options;
    options.keepPickerLook = true;
    options.statement = kGoodsPick + kItemMaterials;
    screens::openPicker<ItemPickReceiver>(QStringLiteral("Form303"), PickerMode::ProcessMaterial, *this, options);
}

// The tag is set before the check, so a refused add still leaves Form10 tagged New.
void Form33::addLine()
{
    Form10 &editor = *screens::get<Form10>();
    editor.setTag(tag::New);
    if (ProductId == 0 || MaterialId == 0) {
        ui::MessageBox::error(QStringLiteral("Необходимо выбрать издение и материал."));
        return;
    }
    // runGuarded returns false when preparing fails, and the editor is then not shown. After it
    // closes, both of its lists are closed, while changeLine closes only `states`.
    if (!ui::runGuarded([&] { editor.prepareNew(ProcessId); }))
        return;
    editor.execModal();
    editor.nextOrder.close();
    editor.states.close();
}

void Form33::changeLine()
{
    Form10 &editor = *screens::get<Form10>();
    // lines() is the `operation` dataset, so the editor takes the current row of the grid.
    if (!ui::runGuarded([&] { editor.prepareChange(*lines()); }))
        return;
    editor.execModal();
    editor.states.close();
}

void Form33::linesChanged()
{
    // Any add, change or delete of a line re-runs the sum.
    ui::runGuarded([this] { fullPrice.refresh(); });
}

void Form33::lockChanged(bool locked)
{
    // Only "Сохранить и выйти" follows the lock; the other buttons are left to the base.
    m_saveExit->setEnabled(!locked);
}

void Form33::showTotal()
{
    if (!fullPrice.isOpen()) {
        full_price->clear();
        return;
    }
    const Dataset::Field total = fullPrice.field(QStringLiteral("full_price"));
    // A null sum, when there are no operations, shows "0" instead of an empty label.
    full_price->setText(total.isNull() ? QStringLiteral("0") : total.asString());
}

namespace {
// Registers the dialog with screens, so screens::get<Form33>() returns it.
const screens::Registration<Form33> registration;
} // namespace
