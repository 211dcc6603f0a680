/*
 * Builds the editor of one goods item. Its fields fill the insert or update of
 * cmn_inventory_items.inventory_items, and it names the shared inventory_items list as the one to
 * refresh. Three lookup datasets of its own feed the nomenclature, type and unit choosers:
 * openLists opens them, and closed closes them while carrying the chosen type over to the next
 * showing. Numeric boxes pass normalized decimal text, and bindExtra adds the ral flag, derived
 * from whether the paint consumption is a positive number.
 */
#include "form7_goods_editor.h"

#include "command.h"
#include "datamodule6.h"
#include "formbuilder.h"
#include "keyfilters.h"
#include "lookupbox.h"
#include "screens.h"
#include "sqltext.h"

#include <QLineEdit>
#include <QLocale>

namespace {

const QString kNomenclatureList = QStringLiteral("select * from cmn_inventory_items.nomenclature order by s_caption");
const QString kTypeList = QStringLiteral("select * from cmn_inventory_items.ii_type");
const QString kMsmList = QStringLiteral("select * from cmn_msm.msm");

const QString kInsertItem = QStringLiteral(
    "insert into cmn_inventory_items.inventory_items(marka, id_nom, massa,id_type, width, thick, ral, id_msm, "
    "ral_cons,massa_kg)VALUES(:marka , :id_nom, CAST(:massa AS numeric), :id_type, CAST(:width AS numeric), "
    "CAST(:thick AS numeric), :ral::t_boolean, :id_msm, CAST(:ral_cons AS numeric), CAST(:massa_kg AS numeric))");
const QString kUpdateItem = QStringLiteral(
    "UPDATE cmn_inventory_items.inventory_items SET marka=:marka, massa=:massa::numeric, id_nom=:id_nom, "
    "id_type=:id_type, width=:width::numeric, thick=:thick::numeric, ral=:ral::t_boolean, "
    "id_msm=:id_msm, ral_cons=:ral_cons::numeric, massa_kg=:massa_kg::numeric where id=:id");

const screens::Registration<Form7> registration;

} // namespace

Form7::Form7(QWidget *parent) : EditDialog(QStringLiteral("Отмена"), parent)
{
    setObjectName(QStringLiteral("Form7"));
    setWindowTitle(QStringLiteral("Ведение (7)"));

    DataModule6 *dm = DataModule6::instance();
    for (Dataset *ds : {&nomenclatureList, &typeList, &msmList})
        ds->setConnection(&dm->ADO_DB);
    nomenclatureList.setSql(kNomenclatureList);
    typeList.setSql(kTypeList);
    msmList.setSql(kMsmList);
    setRefreshedList(&dm->inventory_items);
    setStatements(kInsertItem, kUpdateItem);

    beginGroup(QStringLiteral("Данные ТМЦ"));
    Edit1 = addText(QStringLiteral("Edit1"), QStringLiteral("Наименование"), QStringLiteral("marka"),
                    {.param = QStringLiteral("marka"), .required = true});
    combo_nomenclature = addChooser(QStringLiteral("combo_nomenclature"), QStringLiteral("Вид номенклатуры"),
                                    QStringLiteral("id_nom"), &nomenclatureList);
    cb_operation_state = ui::named<ui::LookupBox>(QStringLiteral("cb_operation_state"));
    cb_operation_state->setDataset(&typeList);
    // The type is bound through typeKey and setTypeKey rather than the box's own key, so a
    // negative key is found by searching the entries; its clear action is empty, so a clear leaves
    // the type as it was.
    field(
        QStringLiteral("id_type"), cb_operation_state,
        [this] {
            const std::optional<int> key = typeKey();
            return key ? QVariant(*key) : QVariant();
        },
        [this](const QVariant &v) { setTypeKey(v.isNull() ? std::nullopt : std::optional<int>(v.toInt())); }, [] {})
        .required()
        .keptForNew();
    addRow(QStringLiteral("Тип"), cb_operation_state);
    cb_msm = ui::named<ui::LookupBox>(QStringLiteral("cb_msm"));
    cb_msm->setDataset(&msmList, QStringLiteral("id"), QStringLiteral("s_identification"));
    field(QStringLiteral("id_msm"), cb_msm).required().keptForNew();
    addRow(QStringLiteral("Ед. изм."), cb_msm);
    Edit2 = addNumber(QStringLiteral("Edit2"), QStringLiteral("Расх. МТР"), QStringLiteral("massa"));
    Edit3 = addNumber(QStringLiteral("Edit3"), QStringLiteral("Длина (мм)"), QStringLiteral("width"));
    Edit4 = addNumber(QStringLiteral("Edit4"), QStringLiteral("Толщина (мм)"), QStringLiteral("thick"));
    Edit5 = addNumber(QStringLiteral("Edit5"), QStringLiteral("Расх. краски"), QStringLiteral("ral_cons"));
    Edit6 = addNumber(QStringLiteral("Edit6"), QStringLiteral("Масса"), QStringLiteral("massa_kg"));
    finishForm(420, 0);
}

QLineEdit *Form7::addNumber(const QString &name, const QString &label, const QString &column)
{
    auto *box = ui::named<QLineEdit>(name);
    ui::decimalKeys(box);
    // Reading normalizes the trimmed text with NormalizeDecimal before the statements cast it to
    // numeric; clearing empties the box.
    field(
        column, box, [box] { return QVariant(DataModule6::instance()->NormalizeDecimal(box->text().trimmed())); },
        [box](const QVariant &v) { box->setText(Dataset::displayText(v).trimmed()); }, [box] { box->clear(); });
    addRow(label, box);
    return box;
}

void Form7::openLists()
{
    msmList.open();
    typeList.open();
    nomenclatureList.open();
    // The type chosen when the form last closed is put back only after the type list has its rows.
    setTypeKey(m_lastType);
}

void Form7::closed()
{
    // Read before the lists close, while the box still has entries to take the key from.
    m_lastType = typeKey();
    msmList.close();
    typeList.close();
    nomenclatureList.close();
}

void Form7::bindExtra(Command &command)
{
    // The paint flag comes from the consumption box: an empty box, text that does not parse, or a
    // zero or negative value gives false.
    command.setParam(QStringLiteral("ral"), paintedFrom(Edit5->text(), DataModule6::instance()->delim));
}

std::optional<int> Form7::typeKey() const
{
    // Without a current entry there is no type, so an empty value is stored.
    if (!cb_operation_state->hasEntry())
        return std::nullopt;
    return cb_operation_state->keyAt(cb_operation_state->currentIndex());
}

void Form7::setTypeKey(std::optional<int> key)
{
    // A non-negative key is set directly. A missing or negative key first clears the box; a
    // negative key is then searched for among the entries, e.g. key -2 selects the first entry
    // whose key is -2, if one exists.
    if (key && *key >= 0) {
        cb_operation_state->setKeyValue(*key);
        return;
    }
    cb_operation_state->setKeyValue(-1);
    if (!key)
        return;
    for (int i = 0; i < cb_operation_state->count(); ++i) {
        if (cb_operation_state->keyAt(i) == *key) {
            cb_operation_state->setCurrentIndex(i);
            return;
        }
    }
}

bool Form7::paintedFrom(const QString &ralConsText, const QString &delim)
{
    if (ralConsText.isEmpty())
        return false;
    // After normalization the first character of delim is turned into a point so the C locale can
    // parse the number, e.g. a normalized 2,5 with delim ',' becomes 2.5 and gives true.
    QString number = NormalizeDecimal(ralConsText, delim);
    if (!delim.isEmpty())
        number.replace(delim.at(0), QLatin1Char('.'));
    bool ok = false;
    const double value = QLocale::c().toDouble(number, &ok);
    return ok && value > 0;
}

void Form7::activated()
{
    // Focus starts on the name box each time the dialog is activated.
    Edit1->setFocus();
}
