#include "form7_goods_editor.h"

#include "screens.h"
#include "datamodule6.h"
#include "formbuilder.h"
#include "keyfilters.h"
#include "lookupbox.h"
#include "messagebox.h"
#include "sqltext.h"
#include "transaction.h"

#include <QLineEdit>
#include <QLocale>
#include <QPushButton>

namespace {

const char *kNomenclatureList = "select * from cmn_inventory_items.nomenclature order by s_caption";
const char *kTypeList = "select * from cmn_inventory_items.ii_type";
const char *kMsmList = "select * from cmn_msm.msm";

const char *kInsertItem =
    "insert into cmn_inventory_items.inventory_items(marka, id_nom, massa,id_type, width, thick, ral, id_msm, "
    "ral_cons,massa_kg)VALUES(:marka , :id_nom, CAST(:massa AS numeric), :id_type, CAST(:width AS numeric), "
    "CAST(:thick AS numeric), :ral::t_boolean, :id_msm, CAST(:ral_cons AS numeric), CAST(:massa_kg AS numeric))";

const char *kUpdateItem =
    "UPDATE cmn_inventory_items.inventory_items SET marka=:marka, massa=CAST(:massa AS numeric), id_nom=:id_nom, "
    "id_type=:id_type, width=CAST(:width AS numeric), thick=CAST(:thick AS numeric), ral=:ral::t_boolean, "
    "id_msm=:id_msm, ral_cons=CAST(:ral_cons AS numeric), massa_kg=CAST(:massa_kg AS numeric) where id=:id";

} // namespace

Form7::Form7(QWidget *parent) : ui::Dialog(parent)
{
    setObjectName(QStringLiteral("Form7"));
    setWindowTitle(QStringLiteral("Ведение (7)"));

    DataModule6 *dm = DataModule6::instance();
    for (Dataset *ds : {&nomenclatureList, &typeList, &msmList})
        ds->setConnection(&dm->ADO_DB);
    nomenclatureList.setSql(QString::fromUtf8(kNomenclatureList));
    typeList.setSql(QString::fromUtf8(kTypeList));
    msmList.setSql(QString::fromUtf8(kMsmList));

    Edit1 = ui::named<QLineEdit>(QStringLiteral("Edit1"));
    combo_nomenclature = ui::named<ui::LookupBox>(QStringLiteral("combo_nomenclature"));
    cb_operation_state = ui::named<ui::LookupBox>(QStringLiteral("cb_operation_state"));
    cb_msm = ui::named<ui::LookupBox>(QStringLiteral("cb_msm"));
    Edit2 = ui::named<QLineEdit>(QStringLiteral("Edit2"));
    Edit3 = ui::named<QLineEdit>(QStringLiteral("Edit3"));
    Edit4 = ui::named<QLineEdit>(QStringLiteral("Edit4"));
    Edit5 = ui::named<QLineEdit>(QStringLiteral("Edit5"));
    Edit6 = ui::named<QLineEdit>(QStringLiteral("Edit6"));
    combo_nomenclature->setDataset(&nomenclatureList);
    cb_operation_state->setDataset(&typeList);
    cb_msm->setDataset(&msmList, QStringLiteral("id"), QStringLiteral("s_identification"));
    for (QLineEdit *e : {Edit2, Edit3, Edit4, Edit5, Edit6})
        ui::decimalKeys(e);

    m_save = ui::button(QStringLiteral("Записать"), QStringLiteral("Button1"));
    auto *cancel = ui::button(QStringLiteral("Отмена"), QStringLiteral("Button2"));

    ui::FormBuilder form(this);
    form.group(QStringLiteral("Данные ТМЦ"))
        .row(QStringLiteral("Наименование"), Edit1)
        .row(QStringLiteral("Вид номенклатуры"), combo_nomenclature)
        .row(QStringLiteral("Тип"), cb_operation_state)
        .row(QStringLiteral("Ед. изм."), cb_msm)
        .row(QStringLiteral("Расх. МТР"), Edit2)
        .row(QStringLiteral("Длина (мм)"), Edit3)
        .row(QStringLiteral("Толщина (мм)"), Edit4)
        .row(QStringLiteral("Расх. краски"), Edit5)
        .row(QStringLiteral("Масса"), Edit6);
    form.bar().stretch().add(m_save).add(cancel);
    form.finish();

    setDefaultButton(m_save);
    setCancelButton(cancel);
    connect(m_save, &QPushButton::clicked, this, &Form7::Button1Click);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    resize(420, 0);
}

void Form7::clearBoxes()
{
    for (QLineEdit *e : {Edit1, Edit2, Edit3, Edit4, Edit5, Edit6})
        e->clear();
}

void Form7::openLists()
{
    ui::runGuarded([this] {
        msmList.open();
        typeList.open();
        nomenclatureList.open();
    });
    setTypeKey(m_lastType);
}

void Form7::closeLists()
{
    m_lastType = typeKey();
    msmList.close();
    typeList.close();
    nomenclatureList.close();
}

std::optional<int> Form7::typeKey() const
{
    if (!cb_operation_state->hasEntry())
        return std::nullopt;
    return cb_operation_state->keyAt(cb_operation_state->currentIndex());
}

void Form7::setTypeKey(std::optional<int> key)
{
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
    QString number = NormalizeDecimal(ralConsText, delim);
    if (!delim.isEmpty())
        number.replace(delim.at(0), QLatin1Char('.'));
    bool ok = false;
    const double value = QLocale::c().toDouble(number, &ok);
    return ok && value > 0;
}

void Form7::activated()
{
    Edit1->setFocus();
}

void Form7::closed()
{
    nomenclatureList.close();
}

void Form7::Button1Click()
{
    const QString name = Edit1->text().trimmed();
    // Without a type or a unit the item cannot be written: refused before any statement.
    if (name.isEmpty() || !typeKey() || !cb_msm->hasEntry())
        return ui::MessageBox::error(QStringLiteral("Все поля должны быть заполнены!"));

    DataModule6 &dm = *DataModule6::instance();
    const int kind = combo_nomenclature->keyValue() < 0 ? 0 : combo_nomenclature->keyValue();
    const bool painted = paintedFrom(Edit5->text(), dm.delim);
    auto number = [&dm](QLineEdit *e) { return dm.NormalizeDecimal(e->text().trimmed()); };

    const bool saved = ui::runGuarded([&] {
        Transaction transaction(dm.ADO_DB);
        Command &cmd = dm.cmd_all;
        cmd.setText(QString::fromUtf8(tag() == 1 ? kInsertItem : kUpdateItem));
        cmd.setParam(QStringLiteral("marka"), name);
        cmd.setParam(QStringLiteral("id_nom"), kind);
        cmd.setParam(QStringLiteral("massa"), number(Edit2));
        cmd.setParam(QStringLiteral("id_type"), *typeKey());
        cmd.setParam(QStringLiteral("width"), number(Edit3));
        cmd.setParam(QStringLiteral("thick"), number(Edit4));
        cmd.setParam(QStringLiteral("ral"), painted);
        cmd.setParam(QStringLiteral("id_msm"), cb_msm->keyValue());
        cmd.setParam(QStringLiteral("ral_cons"), number(Edit5));
        cmd.setParam(QStringLiteral("massa_kg"), number(Edit6));
        if (tag() != 1)
            cmd.setParam(QStringLiteral("id"), itemId);
        cmd.exec();
        transaction.commit();
    });
    if (!saved)
        return;
    // The list keeps its sort over the refresh.
    ui::runGuarded([&dm] {
        const QString sort = dm.inventory_items.sort();
        dm.inventory_items.refresh();
        dm.inventory_items.setSort(sort);
    });
    accept();
}

namespace {
const screens::Registration<Form7> registration;
} // namespace
