/*
 * Shows one production order as a DocumentDialog: its read-only header fields come from the order
 * list, and its lines come from app_spec running kLines. showOrder calls openDocument, which leads
 * to documentOpened, and that stores OrderId. OrderId must be set before addLine or deleteLine is
 * used. addLine hands the order and app_spec to Form44, so Form44 can refresh the grid after it
 * writes. Deleting removes a product and colour group: mayDeleteLine checks twice, and
 * deleteLineGroup checks a third time on the server.
 */
#include "form42_order_lines.h"

#include "datamodule6.h"
#include "dberror.h"
#include "form44_order_line.h"
#include "formbuilder.h"
#include "grid.h"
#include "messagebox.h"
#include "orderlines.h"
#include "screens.h"

#include <QColor>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

// Rows are grouped by product, colour, price and cost. done and cnt are summed, and state is the
// group's minimum, so s_state shows the least advanced line. For example, lines at states 0 and 2
// give state 0 and 'Оформление'. b_state is 1 only when every line is at state 3. stk_cnt sums the
// stock of the same product and colour. cost_price is scaled by 1.2.
const QString kLines = QStringLiteral(
    "select ad.id as id_app_doc, jp.s_full_caption, m.s_identification as msm_s_caption, ii.marka as ii_s_caption, "
    "ii1.marka as ral_s_code,p.s_caption as p_s_caption, as1.price,  \n"
    "sum(as1.done) as done,sum(cnt) as cnt, min(as1.state) as state,\n"
    "(select sum(s.count) from stk_stocks.stock s where s.id_ii=as1.id_ii and s.id_ral=as1.id_ral) as stk_cnt, "
    "ad.d_out, (as1.cost_price*1.2)::t_money as cost_price, as1.id_ii,\n"
    "case \n"
    "when min(as1.state)=3 then 1 \n"
    "else 0 end as b_state,\n"
    "case \n"
    "when min(as1.state)=0 then 'Оформление' \n"
    "when min(as1.state)=1 then 'Склад' \n"
    "when min(as1.state)=2 then 'Пр-во' \n"
    "when min(as1.state)=3 then 'Готово' \n"
    "when min(as1.state)=4 then 'Отгрузка' \n"
    "when min(as1.state)=5 then 'Отгружено' \n"
    "else '' end as s_state, ad.id_person, as1.id_ral\n"
    "from mnf_app.app_spec as1,cmn_inventory_items.inventory_items ii, cmn_msm.msm m, mnf_app.app_doc ad, "
    "cmn_contractor.jur_person jp,cmn_inventory_items.inventory_items ii1, cmn_contractor.person p\n"
    "where as1.id_ii = ii.id and m.id = ii.id_msm and ad.id =as1.id_app_doc\n"
    "and jp.id = ad.id_jur_person and as1.id_ral = ii1.id and ad.id_person = p.id and as1.id_app_doc=:id_app_doc\n"
    "group by jp.s_full_caption, m.s_identification, ii.marka, ii1.marka, as1.id_ii,as1.id_ral,ad.id_person,ad.d_out, "
    "as1.price, ad.id, as1.cost_price, as1.id_ii,p.s_caption\n"
    "order by ii.marka,ad.id ");

// Lines still being entered.
const QColor kEntered(255, 238, 238);
const QString kInWork = QStringLiteral("Невозможно удалить принятую в работу строку спецификации!");

DataModule6 &dm()
{
    return *DataModule6::instance();
}

// Reads an integer column of the current row; the name is given as Latin-1.
int field(const Dataset &lines, const char *name)
{
    return lines.field(QString::fromLatin1(name)).asInteger();
}

} // namespace

Form42::Form42(QWidget *parent)
    : DocumentDialog(parent)
{
    setObjectName(QStringLiteral("Form42"));
    setWindowTitle(QStringLiteral("Ведение данных (42)"));
    app_spec.setConnection(&dm().ADO_DB);
    app_spec.setSql(kLines);

    numberBox = ui::named<QLineEdit>(QStringLiteral("DBEdit1"));
    productionBox = ui::named<QLineEdit>(QStringLiteral("DBEdit2"));
    shippingBox = ui::named<QLineEdit>(QStringLiteral("DBEdit3"));
    customerBox = ui::named<QLineEdit>(QStringLiteral("DBEdit4"));
    personBox = ui::named<QLineEdit>(QStringLiteral("DBEdit5"));
    m_exit = ui::button(QStringLiteral("Выход"), QStringLiteral("Button3"));

    // A group of lines has no key of its own: after a change the list goes back by row number.
    setLines(&app_spec, QString());
    // The order is the document, from the order list; a shipped order (state 1) is locked.
    setDocumentList(&dm().app_doc, QStringLiteral("id"), QStringLiteral("id_app_doc"));
    // Any state above 0 counts as locked, not only 1.
    setStateRule(QStringLiteral("state"), [](int state) { return state > 0; });
    headerBox(numberBox, QStringLiteral("id"));
    headerBox(productionBox, QStringLiteral("d_mnf"));
    headerBox(shippingBox, QStringLiteral("d_out"));
    headerBox(customerBox, QStringLiteral("s_jp_caption"));
    headerBox(personBox, QStringLiteral("s_person_caption"));
    ui::Grid *g = grid();
    g->addColumn(QStringLiteral("ii_s_caption"), QStringLiteral("Изделие"), 240);
    g->addColumn(QStringLiteral("cnt"), QStringLiteral("Количество"), 80);
    g->addColumn(QStringLiteral("msm_s_caption"), QStringLiteral("Ед. изм."), 60);
    g->addColumn(QStringLiteral("ral_s_code"), QStringLiteral("Цвет"), 200).align(Qt::AlignLeft | Qt::AlignVCenter);
    g->addColumn(QStringLiteral("price"), QStringLiteral("Цена"), 80);
    g->addColumn(QStringLiteral("cost_price"), QStringLiteral("Себес."), 80);
    g->addColumn(QStringLiteral("s_state"), QStringLiteral("Состояние"), 90).centred();
    g->setRowColor([](const Dataset &ds, int row) {
        // Because state is the group's minimum, a group is tinted while any of its lines is still
        // at state 0; all other rows keep the default colour.
        return ds.value(row, QStringLiteral("state")).toInt() == 0 ? kEntered : QColor();
    });

    layOut(
        [this](ui::FormBuilder &form) {
            form.group(QStringLiteral("Заявка"))
                .row(QStringLiteral("Номер:"), numberBox)
                .row(QStringLiteral("Дата пр-ва:"), productionBox)
                .row(QStringLiteral("Дата отгр.:"), shippingBox)
                .row(QStringLiteral("Контрагент:"), customerBox)
                .row(QStringLiteral("Исполнитель:"), personBox);
            form.add(new QLabel(QStringLiteral("Спецификация:")));
        },
        {m_exit}, true);
    // The base class's add and delete buttons get these object names.
    addButton()->setObjectName(QStringLiteral("Button1"));
    deleteButton()->setObjectName(QStringLiteral("Button2"));

    // Exit is also the cancel button, so Escape rejects the dialog just as a click does.
    setCancelButton(m_exit);
    resize(900, 520);
    connect(m_exit, &QPushButton::clicked, this, &QDialog::reject);
}

void Form42::showOrder(const Dataset &order)
{
    openDocument(order);
}

void Form42::documentOpened()
{
    // The key is the order list's id for the opened document; addLine, mayDeleteLine and
    // deleteLine all use it.
    OrderId = documentKey().toInt();
}

void Form42::addLine()
{
    Form44 &editor = *screens::get<Form44>();
    editor.prepareNew(OrderId, &app_spec);
    // The unit list is open only while the line editor runs.
    dm().msm.open();
    editor.execModal();
    dm().msm.close();
}

bool Form42::mayDeleteLine()
{
    // The grid's state is 0 while any line of the group is still being entered. groupState then
    // asks the server about the whole group as it stands now.
    if (field(app_spec, "state") != 0) {
        ui::MessageBox::error(kInWork);
        return false;
    }
    if (orders::groupState(dm().ADO_DB, OrderId, field(app_spec, "id_ii"), field(app_spec, "id_ral")) > 0) {
        ui::MessageBox::error(kInWork);
        return false;
    }
    return true;
}

// Checked again under the order's lock: a planner may have taken a line on since the question.
void Form42::deleteLine()
{
    if (orders::deleteLineGroup(dm().ADO_DB, OrderId, field(app_spec, "id_ii"), field(app_spec, "id_ral"))
        == orders::DeleteResult::Refused)
        throw DbError(kInWork);
}

namespace {
const screens::Registration<Form42> registration;
} // namespace
