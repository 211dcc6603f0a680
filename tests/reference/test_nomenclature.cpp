// The nomenclature kinds, their editor and the goods of one kind.

#include "datamodule6.h"
#include "form1_main_window.h"
#include "form28_nomenclature.h"
#include "form29_nomenclature_edit.h"
#include "form3_goods_list.h"
#include "form7_goods_editor.h"
#include "screens.h"
#include "grid.h"
#include "lookupbox.h"
#include "pictures.h"
#include "programfixture.h"
#include "testkit.h"

#include <QAction>
#include <QLineEdit>
#include <QtTest>

using ui::MessageBox;
using ui::testing::DialogScript;
using ui::testing::ScriptedMessages;
using Button = MessageBox::Button;

namespace {

// Seed data: two departments, three kinds (20 and 22 in department 101, 21 in 102), one item for
// each of kinds 20 and 21, and a process for item 102. Kind 22 has no items, so it is the one that
// can be deleted and whose goods list starts empty. setval to 100 makes the next kind id 101,
// which the add test expects. The expected lists also contain kind 7, 'Лакокрасочные материалы',
// with department 0, which is not inserted here.
const char *kKinds = R"SQL(
insert into cmn_department.department (id, s_caption, id_parent, "type", s_type) values
    (101, 'Склад металла', 0, 2, 'Склад сырья'), (102, 'Склад ГП', 0, 0, 'Склад ГП');
insert into cmn_inventory_items.nomenclature (id, s_caption, id_department) values
    (20, 'Металл', 101), (21, 'Изделия', 102), (22, 'Метизы', 101);
insert into cmn_inventory_items.inventory_items (id, marka, id_nom, id_type, id_msm) values
    (101, 'Лист 2мм', 20, 0, 1), (102, 'Кронштейн', 21, -1, 4);
insert into mnf_proc_tech.proc_tech (id, s_caption, id_inventory_items, id_gds) values (501, 'Кронштейн', 102, 101);
select setval('cmn_inventory_items.nomenclature_id_seq', 100);
select setval('cmn_inventory_items.inventory_items_id_seq', 1000);
)SQL";

// Both return references into the DataModule6 singleton, so a dataset's open state, filter and
// current row can still be checked after the form that used it has closed.
Dataset &kinds() { return DataModule6::instance()->nomenclature; }
Dataset &items() { return DataModule6::instance()->inventory_items; }

// Reads one field from every record in the dataset's present order, after any filter, as strings;
// the tests join the result with commas to compare a whole column at once.
QStringList column(const Dataset &ds, const char *field)
{
    QStringList out;
    for (int r = 0; r < ds.recordCount(); ++r)
        out << ds.value(r, QString::fromUtf8(field)).toString();
    return out;
}

// Reads the table straight from the server as "id:caption|department" pairs joined by ';' in id
// order, so it shows what was written rather than what the dataset holds.
QString kindsTable(TestDatabase &db)
{
    return db.scalar("select string_agg(id || ':' || s_caption || '|' || id_department, ';' order by id) "
                     "from cmn_inventory_items.nomenclature").toString();
}

} // namespace

class TestNomenclature : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void listAndPrefixFilter()
    {
        ProgramFixture fx;
        fx.db().exec(kKinds);
        DialogScript script;
        QStringList titles, seen;
        openFromMenu<Form28>(script, "Справочники/Вид номенклатуры", [&](Form28 &d) {
            QCOMPARE(d.windowTitle(), QStringLiteral("Номенклатура"));
            savePicture(d, "form28");
            // The last column has no field and the title "...", so it is recorded as "=...".
            for (const auto &c : d.grid()->columns())
                titles << c.field + "=" + c.title + (c.ellipsis ? "..." : "");
            // Kind 7 has department 0, which has no caption, so its department shows as an empty
            // entry between the commas.
            seen << column(kinds(), "s_caption").join(",") << column(kinds(), "s_department").join(",");
            // "мет" keeps Металл and Метизы, but "ет" below keeps nothing, so the filter matches
            // the start of the caption, not any part of it.
            d.filterBox()->setText("мет");
            seen << column(kinds(), "s_caption").join(",");
            d.filterBox()->setText("ет");
            seen << column(kinds(), "s_caption").join(",");
            // The filter is cleared before the form closes; the dataset must be closed afterwards,
            // as checked below.
            d.filterBox()->clear();
        });
        QVERIFY(script.errors().isEmpty());
        QVERIFY(!kinds().isOpen());
        QCOMPARE(titles, (QStringList{"s_caption=Наименование", "s_department=Подразделение", "=..."}));
        QCOMPARE(seen, (QStringList{"Изделия,Лакокрасочные материалы,Металл,Метизы", "Склад ГП,,Склад металла,Склад металла",
                                    "Металл,Метизы", ""}));
    }

    void addChangeCancelAndRefusals()
    {
        ProgramFixture fx;
        fx.db().exec(kKinds);
        DialogScript script;
        ScriptedMessages messages;
        // The refusals this test runs into.
        messages.expect("Все поля должны быть заполнены!");
        // Double quotes, a backslash and an apostrophe check that the caption is stored intact;
        // the surrounding blanks added below must be trimmed away.
        const QString name = QStringLiteral("Краски \"RAL\" 1\\2 'эмаль'");
        script.onNextOpen<Form29>([&](Form29 &e) {
            // Tag 1 marks the editor opened by "add"; the change editor below has tag 0.
            QCOMPARE(e.tag(), 1);
            // A caption of blanks only counts as empty and brings the one expected refusal; the
            // editor stays open for the next attempt.
            e.Edit1->setText("  ");
            e.saveButton()->click(); // refused, stays open
            e.Edit1->setText("  " + name + " ");
            e.p_department->setKeyValue(102);
            savePicture(e, "form29");
            e.saveButton()->click();
        });
        // Second opening: "change" on Метизы shows its caption and department; closing without
        // saving must leave the typed "Крепёж" unwritten, as afterCancel shows.
        script.onNextOpen<Form29>([&](Form29 &e) {
            QCOMPARE(e.tag(), 0);
            QCOMPARE(e.Edit1->text(), QStringLiteral("Метизы"));
            QCOMPARE(e.p_department->keyValue(), 101);
            e.Edit1->setText("Крепёж");
            e.closeButton()->click();
        });
        // Third opening: saving with no department chosen (-1) is not refused; the final table
        // shows the kind stored with department 0.
        script.onNextOpen<Form29>([&](Form29 &e) {
            e.Edit1->setText("Крепёж");
            e.p_department->setKeyValue(-1);
            e.saveButton()->click();
        });
        QString afterCancel;
        openFromMenu<Form28>(script, "Справочники/Вид номенклатуры", [&](Form28 &d) {
            // After the add the current row is no longer relied on, so Метизы is located again
            // before each change.
            d.addClicked();
            QVERIFY(kinds().locate("s_caption", "Метизы"));
            d.changeClicked();
            afterCancel = kindsTable(fx.db());
            QVERIFY(kinds().locate("s_caption", "Метизы"));
            d.changeClicked();
        });
        QVERIFY2(script.errors().isEmpty(), qPrintable(script.errors().join("; ")));
        QCOMPARE(messages.texts(), QStringList{"Все поля должны быть заполнены!"});
        // The new kind got id 101 from the sequence, its caption trimmed and department 102;
        // Метизы is still unchanged at this point.
        QCOMPARE(afterCancel, "7:Лакокрасочные материалы|0;20:Металл|101;21:Изделия|102;22:Метизы|101;101:" + name + "|102");
        QCOMPARE(kindsTable(fx.db()),
                 "7:Лакокрасочные материалы|0;20:Металл|101;21:Изделия|102;22:Крепёж|0;101:" + name + "|102");
    }

    void deleteRefusedWhileItemsUseTheKind()
    {
        ProgramFixture fx;
        fx.db().exec(kKinds);
        DialogScript script;
        ScriptedMessages messages;
        // The refusals this test runs into.
        messages.expect("используется");
        QStringList seen;
        openFromMenu<Form28>(script, "Справочники/Вид номенклатуры", [&](Form28 &d) {
            // Металл is used by item 101, so its deletion must be refused with a message
            // containing "используется".
            QVERIFY(kinds().locate("s_caption", "Металл"));
            messages.answer(Button::Yes, "Удалить строку?");
            d.deleteClicked();
            // After the refusal the current row is still Металл.
            seen << kinds().field("s_caption").asString();
            QVERIFY(kinds().locate("s_caption", "Метизы"));
            messages.answer(Button::Yes, "Удалить строку?");
            // Метизы has no items and is deleted after the same confirmation.
            d.deleteClicked();
            seen << column(kinds(), "s_caption").join(",");
        });
        // Three messages: two confirmations and, between them, the refusal captioned "Ошибка".
        QCOMPARE(messages.count(), 3);
        QCOMPARE(messages.messages().at(1).caption, QStringLiteral("Ошибка"));
        QCOMPARE(seen, (QStringList{"Металл", "Изделия,Лакокрасочные материалы,Металл"}));
    }

    // The goods of a kind without items: an empty list whose new items get that kind; typing
    // a search replaces the kind restriction.
    void goodsOfOneKind()
    {
        ProgramFixture fx;
        fx.db().exec(kKinds);
        DialogScript script;
        ScriptedMessages messages;
        QStringList seen;
        // The first item editor is the one opened by addClicked in the goods list of kind 22; its
        // kind box must come preset with 22.
        script.onNextOpen<Form7>([&](Form7 &e) {
            seen << QString::number(e.combo_nomenclature->keyValue());
            e.Edit1->setText("Болт М8");
            e.setTypeKey(0);
            e.cb_msm->setKeyValue(4);
            e.saveButton()->click();
        });
        script.onNextOpen<Form3>([&](Form3 &g) {
            // The goods list of one kind has tag 0 and still offers add and delete.
            QCOMPARE(g.tag(), 0);
            QVERIFY(g.addButton()->isVisible() && g.deleteButton()->isVisible());
            // Kind 22 has no items, so the list starts with no records.
            seen << QString::number(items().recordCount());
            g.addClicked();
            // After saving, the new item "Болт М8" is the only record shown.
            seen << column(items(), "marka").join(",");
            // "крон" finds Кронштейн, which belongs to kind 21, so typing a search drops the
            // restriction to kind 22.
            g.filterBox()->setText("крон");
            seen << column(items(), "marka").join(",");
            g.filterBox()->clear();
            g.exitButton()->click();
        });
        // The second item editor comes from the list opened by the main menu below; its kind box
        // must hold -1.
        script.onNextOpen<Form7>([&](Form7 &e) {
            seen << QString::number(e.combo_nomenclature->keyValue());
            e.cancelButton()->click();
        });
        openFromMenu<Form28>(script, "Справочники/Вид номенклатуры", [&](Form28 &d) {
            QVERIFY(kinds().locate("s_caption", "Метизы"));
            // Emitting ellipsisClicked on the goods column for the current row is what opens the
            // goods list for Метизы.
            Q_EMIT d.grid()->ellipsisClicked(kinds().currentRow(), Form28::ColGoods);
            // Once the list has closed, items is closed and unfiltered with an empty filter, and
            // presetKind is back to -1, giving "00-1".
            seen << QString::number(items().isOpen()) + QString::number(items().filtered()) + items().filter()
                    + QString::number(screens::get<Form3>()->presetKind);
        });
        // Opened from the main menu, a new item has no kind preset.
        script.onNextOpen<Form3>([&](Form3 &g) {
            g.addClicked();
            g.exitButton()->click();
        });
        triggerMenu("Справочники/ТМЦ");
        QVERIFY2(script.errors().isEmpty(), qPrintable(script.errors().join("; ")));
        QVERIFY(messages.texts().isEmpty());
        QCOMPARE(seen, (QStringList{"0", "22", "Болт М8", "Кронштейн", "00-1", "-1"}));
        // The item saved from the kind's list is stored on the server with kind 22.
        QCOMPARE(fx.db().scalar("select id_nom from cmn_inventory_items.inventory_items where marka = 'Болт М8'").toInt(), 22);
    }
};

QTEST_MAIN(TestNomenclature)
#include "test_nomenclature.moc"
