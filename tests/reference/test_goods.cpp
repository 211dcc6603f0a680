// The goods list, its editor, the reduced material list and the item picks.

#include "datamodule6.h"
#include "datamodule6_sql.h"
#include "form1_main_window.h"
#include "form303_material_list.h"
#include "form3_goods_list.h"
#include "form7_goods_editor.h"
#include "screens.h"
#include "grid.h"
#include "lookupbox.h"
#include "pictures.h"
#include "programfixture.h"
#include "testkit.h"

#include <QAction>
#include <QHeaderView>
#include <QLineEdit>
#include <QtTest>

using ui::MessageBox;
using ui::testing::DialogScript;
using ui::testing::ScriptedMessages;
using Button = MessageBox::Button;

namespace {

// Kinds 20 "Металл" and 21 "Изделия"; the bracket 102 has a process made of the sheet 101.
const char *kGoods = R"SQL(
insert into cmn_inventory_items.nomenclature (id, s_caption, id_department) values (20, 'Металл', 0), (21, 'Изделия', 0);
insert into cmn_inventory_items.inventory_items (id, marka, id_nom, id_type, id_msm, massa, width, thick, ral, ral_cons, massa_kg) values
    (101, 'Лист 2мм', 20, 0, 1, 1.5, 2000, 2, false, 0, 15.7),
    (102, 'Кронштейн', 21, -1, 4, 0.25, 120, 2, true, 0.5, 0.3),
    (103, 'Уголок', 20, 0, 2, 0, 6000, 4, false, 0, 0);
insert into mnf_proc_tech.proc_tech (id, s_caption, id_inventory_items, id_gds) values (501, 'Кронштейн', 102, 101);
select setval('cmn_inventory_items.inventory_items_id_seq', 1000);
)SQL";

// Exercises the goods list Form3, its editor Form7 and the reduced material list Form303 against
// kGoods, both as menu screens and as pickers that hand an ItemPick to a receiver. The tests check
// the list statement against a reference query, the grid titles and title-click sorting, the
// filter rule, what the editor writes and refuses, the process hook, and what each picker mode
// hands back. items() is the shared dataset behind the goods list, and markas() flattens a
// dataset's current order and filter into a comparable list. For a picker, the test calls
// setPickReceiver and preparePicker on the screen instance before execModal, and TestOpener
// collects what arrives.
Dataset &items() { return DataModule6::instance()->inventory_items; }

// Lists only the rows currently in the dataset, in dataset order, so the result reflects both
// sorting and filtering.
QStringList markas(const Dataset &ds)
{
    QStringList out;
    for (int r = 0; r < ds.recordCount(); ++r)
        out << ds.value(r, "marka").toString();
    return out;
}

// One item as pipe-joined text; type and unit print "-" when null. Any other null column makes the
// whole result null, which toString turns into an empty string.
QString stored(TestDatabase &db, int id)
{
    return db.scalar(QStringLiteral("select marka || '|' || id_nom || '|' || coalesce(id_type::text, '-') || '|' || "
                                    "coalesce(id_msm::text, '-') || '|' || massa || '|' || width || '|' || thick || '|' "
                                    "|| ral || '|' || ral_cons || '|' || massa_kg from cmn_inventory_items.inventory_items "
                                    "where id = %1").arg(id))
        .toString();
}

// A screen that opens the goods lists as a picker and keeps what they hand back.
struct TestOpener : ItemPickReceiver
{
    // Each pick with the mode it was prepared in, in arrival order.
    QList<QPair<int, ItemPick>> picks;
    void itemPicked(int mode, const ItemPick &pick) override { picks.append({mode, pick}); }
};

// Clicks 5 pixels inside the left edge of the column's header section, at mid height, the way a
// user would click the title to sort.
void clickTitle(ui::Grid *grid, int column)
{
    QHeaderView *h = grid->horizontalHeader();
    QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, QPoint(h->sectionViewportPosition(column) + 5, h->height() / 2));
}

} // namespace

class TestGoods : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The list's statement (the process count joined in from one grouped pass, no server sort)
    // returns exactly the rows, every column, of the one it replaced (a count sub-select per row
    // under an ORDER BY): items without a process, with one, with several (one row each), twins.
    void statementReturnsTheRowsOfTheOriginal()
    {
        ProgramFixture fx;
        fx.db().exec(kGoods);
        // Adds a second "Уголок", item 105 with three processes (one with no material) and item
        // 106 with two identical processes. Both also have a null type, unit and weight.
        fx.db().exec(QStringLiteral(R"SQL(
insert into cmn_inventory_items.inventory_items (id, marka, id_nom, id_type, id_msm, massa, width, thick, ral, ral_cons, massa_kg) values
    (104, 'Уголок', 20, 0, 2, 0, 6000, 4, false, 0, 0),
    (105, 'Рама', 21, null, null, null, 10, 1, true, 1.25, null),
    (106, 'Рама', 21, null, null, null, 10, 1, true, 1.25, null);
insert into mnf_proc_tech.proc_tech (id, s_caption, id_inventory_items, id_gds) values
    (502, 'Рама сварная', 105, 101), (503, 'Рама гнутая', 105, 103), (504, 'Рама литая', 105, null),
    (505, 'Рама', 106, 101), (506, 'Рама', 106, 101);
)SQL"));
        // The reference query: a count sub-select per row and a server-side ORDER BY, against
        // which the list's statement is checked.
        const QString original = QStringLiteral(R"SQL(select ii.*, (CASE ii.ral WHEN true THEN '+' END) as s_ral, it.s_caption as s_type, n.s_caption as s_nom,  m.s_identification,
(select count(pt.id) from  mnf_proc_tech.proc_tech pt where pt.id_inventory_items = ii.id) as tp_cnt,pt2.id_gds, ii2.marka as s_caption_gds
from cmn_inventory_items.inventory_items ii 
left join cmn_inventory_items.ii_type it on ii.id_type = it.id 
left join cmn_inventory_items.nomenclature n on ii.id_nom = n.id
left join  cmn_msm.msm m on m.id = ii.id_msm 
left join mnf_proc_tech.proc_tech pt2 on ii.id=pt2.id_inventory_items 
left join cmn_inventory_items.inventory_items ii2 on ii2.id=pt2.id_gds 
 where ii.id<>0
order by ii.marka)SQL");
        const QString current = QString::fromUtf8(DataModuleSql::inventory_items);
        // The list statement must carry no order by; the row order comes from the client-side sort
        // instead.
        QVERIFY(!current.contains(QLatin1String("order by"), Qt::CaseInsensitive));
        auto count = [&](const QString &sql) { return fx.db().scalar(QStringLiteral("select count(*) from (%1) x").arg(sql)).toInt(); };
        QCOMPARE(count(current), 9); // 101 to 104 once, 105 three times, 106 twice, and no item 0
        QCOMPARE(count(current), count(original));
        // except all in both directions compares the results as multisets, so a duplicated row
        // must occur the same number of times in both.
        QCOMPARE(count(QStringLiteral("(%1) except all (%2)").arg(original, current)), 0);
        QCOMPARE(count(QStringLiteral("(%1) except all (%2)").arg(current, original)), 0);
        // The columns are the same, by name and type, in the same order.
        fx.db().exec(QStringLiteral("create temp view original_rows as %1; create temp view current_rows as %2").arg(original, current));
        auto columns = [&](const char *view) {
            return fx.db().scalar(QStringLiteral("select string_agg(attname || ' ' || format_type(atttypid, atttypmod), ', ' order by attnum) "
                                                 "from pg_attribute where attrelid = '%1'::regclass and attnum > 0").arg(QLatin1String(view)))
                .toString();
        };
        // The count must stay bigint, so comparing the column lists also checks the type of
        // tp_cnt.
        QVERIFY(columns("original_rows").contains(QLatin1String("tp_cnt bigint")));
        QCOMPARE(columns("current_rows"), columns("original_rows"));
    }

    void listShowsColumnsAndSortsOnTitles()
    {
        ProgramFixture fx;
        fx.db().exec(kGoods);
        DialogScript script;
        QStringList titles, sorts, orders;
        openFromMenu<Form3>(script, "Справочники/ТМЦ", [&](Form3 &d) {
            QCOMPARE(d.windowTitle(), QStringLiteral("ТМЦ (3)"));
            QCOMPARE(d.defaultButton(), d.changeButton());
            savePicture(d, "form3");
            for (const auto &c : d.grid()->columns())
                titles << c.title;
            orders << markas(items()).join(",");
            // The first click on a title sorts that column descending, with the other key
            // ascending as a tie-break, and a second click switches it to ascending. Clicking
            // column 2 leaves the last sort in place.
            for (int column : {0, 0, 1, 1, 2}) {
                clickTitle(d.grid(), column);
                sorts << items().sort();
                orders << markas(items()).join(",");
            }
        });
        QVERIFY(script.errors().isEmpty());
        QCOMPARE(titles, (QStringList{"Наименование", "Вид номенклатуры", "Себес.", "Ед. изм.", "Длина", "Толщина", "Масса",
                                      "Расх. МТР", "Краска", "Расх. кр.", "Тип ТМЦ", "ТП", ""}));
        QCOMPARE(sorts, (QStringList{"marka DESC, s_nom ASC", "marka, s_nom ASC", "s_nom DESC, marka ASC",
                                     "s_nom, marka ASC", "s_nom, marka ASC"}));
        QCOMPARE(orders, (QStringList{"Кронштейн,Лист 2мм,Уголок", "Уголок,Лист 2мм,Кронштейн", "Кронштейн,Лист 2мм,Уголок",
                                      "Лист 2мм,Уголок,Кронштейн", "Кронштейн,Лист 2мм,Уголок", "Кронштейн,Лист 2мм,Уголок"}));
        QVERIFY(!items().isOpen());
    }

    // A search finds names among items with a process, or any item of a matching kind; the
    // emptied box keeps the restriction to items with a process.
    void filterRule()
    {
        ProgramFixture fx;
        fx.db().exec(kGoods);
        DialogScript script;
        QStringList seen;
        openFromMenu<Form3>(script, "Справочники/ТМЦ", [&](Form3 &d) {
            seen << markas(items()).join(",");
            // "лист" finds nothing because "Лист 2мм" has no process and its kind does not match.
            // "крон" finds the bracket, which has a process. "метал" matches the kind "Металл", so
            // both its items appear. An empty box leaves only items with a process.
            for (const char *typed : {"лист", "крон", "метал", ""}) {
                d.filterBox()->setText(QString::fromUtf8(typed));
                seen << QString::fromUtf8(typed) + "=" + markas(items()).join(",");
            }
            // Up and Down move the row and leave the text alone.
            d.filterBox()->setText("метал");
            items().first();
            // From the first of the two filtered rows, Down moves to "Уголок" and Up goes back,
            // while the text stays "метал".
            QTest::keyClick(d.filterBox(), Qt::Key_Down);
            seen << items().field("marka").asString() + "/" + d.filterBox()->text();
            QTest::keyClick(d.filterBox(), Qt::Key_Up);
            seen << items().field("marka").asString();
            d.filterBox()->clear();
        });
        QVERIFY(script.errors().isEmpty());
        QCOMPARE(seen, (QStringList{"Кронштейн,Лист 2мм,Уголок", "лист=", "крон=Кронштейн", "метал=Лист 2мм,Уголок",
                                    "=Кронштейн", "Уголок/метал", "Лист 2мм"}));
    }

    void addWritesTheItemAsTyped_data()
    {
        // The paint consumption text against the stored ral|ral_cons pair: empty or zero stores
        // false and 0, while a positive value typed with a comma or a point stores true and the
        // number.
        QTest::addColumn<QString>("paint");
        QTest::addColumn<QString>("expected");
        QTest::newRow("no paint") << "" << "false|0";
        QTest::newRow("zero") << "0" << "false|0";
        QTest::newRow("comma") << "0,5" << "true|0.5";
        QTest::newRow("point") << "1.25" << "true|1.25";
    }

    void addWritesTheItemAsTyped()
    {
        QFETCH(QString, paint);
        QFETCH(QString, expected);
        ProgramFixture fx;
        fx.db().exec(kGoods);
        const QString name = QStringLiteral("Труба \"Ø20\" 1\\2 'кв' ");
        DialogScript script;
        ScriptedMessages messages;
        script.onOpen<Form7>([&](Form7 &e) {
            QCOMPARE(e.windowTitle(), QStringLiteral("Ведение (7)"));
            QCOMPARE(e.tag(), 1);
            QCOMPARE(e.combo_nomenclature->keyValue(), -1); // no kind preset from the main menu
            e.Edit1->setText(name);
            e.combo_nomenclature->setKeyValue(20);
            // Type key -1 is stored as id_type -1.
            e.setTypeKey(-1);
            e.cb_msm->setKeyValue(2);
            // The comma decimal is accepted and stored as massa 1.5.
            e.Edit2->setText("1,5");
            e.Edit3->setText("3000");
            // An empty thickness is stored as 0.
            e.Edit4->setText("");
            e.Edit5->setText(paint);
            // massa_kg 2.75 reads back as 2.7500.
            e.Edit6->setText("2.75");
            savePicture(e, "form7");
            e.saveButton()->click();
        });
        openFromMenu<Form3>(script, "Справочники/ТМЦ", [&](Form3 &d) {
            d.addClicked();
            QVERIFY(items().locate("marka", name.trimmed()));
        });
        QVERIFY2(script.errors().isEmpty(), qPrintable(script.errors().join("; ")));
        QVERIFY(messages.texts().isEmpty());
        // The seed set the id sequence to 1000, so the new item is the only id above it.
        const int id = fx.db().scalar("select id from cmn_inventory_items.inventory_items where id > 1000").toInt();
        QCOMPARE(stored(fx.db(), id), name.trimmed() + "|20|-1|2|1.5|3000|0|" + expected + "|2.7500");
    }

    void changeShowsTrimmedTextsAndWrites()
    {
        ProgramFixture fx;
        fx.db().exec(kGoods);
        DialogScript script;
        ScriptedMessages messages;
        QStringList shown;
        script.onNextOpen<Form7>([&](Form7 &e) {
            QCOMPARE(e.tag(), 2);
            // The boxes show numbers with a decimal comma; for example, massa 0.25 appears as
            // "0,25".
            for (QLineEdit *box : {e.Edit1, e.Edit2, e.Edit3, e.Edit4, e.Edit5, e.Edit6})
                shown << box->text();
            // value_or(99) would show up if the editor had no type; the bracket's type is -1.
            shown << QString::number(e.combo_nomenclature->keyValue()) << QString::number(e.typeKey().value_or(99))
                  << QString::number(e.cb_msm->keyValue());
            e.Edit1->setText("Кронштейн усиленный");
            e.Edit5->setText("0");
            e.cancelButton()->click(); // writes nothing
        });
        script.onNextOpen<Form7>([&](Form7 &e) {
            e.Edit1->setText("Кронштейн усиленный");
            e.Edit5->setText("0");
            e.saveButton()->click();
        });
        int rowAfter = 0;
        openFromMenu<Form3>(script, "Справочники/ТМЦ", [&](Form3 &d) {
            QVERIFY(items().locate("marka", "Кронштейн"));
            d.changeClicked();
            // After the cancel, the stored caption is still the old one.
            QCOMPARE(stored(fx.db(), 102).section('|', 0, 0), QStringLiteral("Кронштейн"));
            d.changeClicked();
            rowAfter = items().recNo();
        });
        QVERIFY2(script.errors().isEmpty(), qPrintable(script.errors().join("; ")));
        QCOMPARE(shown, (QStringList{"Кронштейн", "0,25", "120", "2", "0,5", "0,3", "21", "-1", "4"}));
        // The new caption is stored, and paint "0" gives ral false and ral_cons 0. The other
        // columns keep their values.
        QCOMPARE(stored(fx.db(), 102), QStringLiteral("Кронштейн усиленный|21|-1|4|0.25|120|2|false|0|0.3000"));
        // recNo counts from 1; the list stays on the bracket, the first row in name order.
        QCOMPARE(rowAfter, 1);
    }

    void saveRefusesMissingBoxes()
    {
        ProgramFixture fx;
        fx.db().exec(kGoods);
        DialogScript script;
        ScriptedMessages messages;
        // The refusals this test runs into.
        messages.expect("Все поля должны быть заполнены!").expect("Все поля должны быть заполнены!");
        QStringList stillOpen;
        script.onOpen<Form7>([&](Form7 &e) {
            // The first save is refused for the blank caption.
            e.Edit1->setText("   ");
            e.setTypeKey(0);
            e.cb_msm->setKeyValue(1);
            e.saveButton()->click();
            e.Edit1->setText("Пруток");
            // The second save has a caption but no type and is refused with the same message.
            e.setTypeKey(std::nullopt);
            e.saveButton()->click();
            stillOpen << QString::number(e.isVisible());
            e.cancelButton()->click();
        });
        openFromMenu<Form3>(script, "Справочники/ТМЦ", [&](Form3 &d) { d.addClicked(); });
        QCOMPARE(messages.texts(), (QStringList{"Все поля должны быть заполнены!", "Все поля должны быть заполнены!"}));
        QCOMPARE(messages.last().caption, QStringLiteral("Ошибка"));
        QCOMPARE(messages.last().icon, MessageBox::Icon::Stop);
        QCOMPARE(stillOpen, QStringList{"1"});
        // Still four rows: item 0 plus the three seeded items.
        QCOMPARE(fx.db().scalar("select count(*) from cmn_inventory_items.inventory_items").toInt(), 4);
    }

    void deleteRefusedByServerLeavesTheList()
    {
        ProgramFixture fx;
        fx.db().exec(kGoods);
        DialogScript script;
        ScriptedMessages messages;
        // The refusals this test runs into.
        messages.expect("используется");
        QStringList seen;
        openFromMenu<Form3>(script, "Справочники/ТМЦ", [&](Form3 &d) {
            QVERIFY(items().locate("marka", "Лист 2мм")); // the material of a process
            messages.answer(Button::Yes, "Удалить строку?");
            d.deleteClicked();
            // The refused delete leaves the cursor on row 2 and all three names listed.
            seen << QString::number(items().recNo()) << markas(items()).join(",");
            // Row 3 is "Уголок", which no process uses, so this delete goes through and the cursor
            // lands on row 2.
            items().setRecNo(3);
            messages.answer(Button::Yes, "Удалить строку?");
            d.deleteClicked();
            seen << QString::number(items().recNo()) << markas(items()).join(",");
        });
        QVERIFY(messages.errors().isEmpty());
        QCOMPARE(messages.count(), 3);
        QCOMPARE(messages.messages().at(0).caption, QStringLiteral("Удаление"));
        QCOMPARE(messages.messages().at(1).caption, QStringLiteral("Ошибка"));
        QVERIFY(!messages.messages().at(1).text.isEmpty());
        QCOMPARE(seen, (QStringList{"2", "Кронштейн,Лист 2мм,Уголок", "2", "Кронштейн,Лист 2мм"}));
        QCOMPARE(fx.db().scalar("select count(*) from cmn_inventory_items.inventory_items where id = 101").toInt(), 1);
    }

    // "...": the shared process list is open on the item's processes while the hook runs.
    void ellipsisOpensTheItemsProcesses()
    {
        ProgramFixture fx;
        fx.db().exec(kGoods);
        Dataset &processes = DataModule6::instance()->proc_tech;
        QStringList calls;
        const QString hook = QString::fromLatin1(screens::kItemProcessesHook);
        // setHook returns the previous hook; it is kept so the hook can be restored after the list
        // closes.
        const screens::Hook technology = screens::setHook(hook, [&](const QVariantList &item) {
            // Records the item id and marka, whether the process dataset is open, its row count
            // and its filter, all as seen while the hook runs.
            calls << QString::number(item.value(0).toInt()) + "/" + item.value(1).toString() + "/"
                         + QString::number(processes.isOpen()) + "/" + QString::number(processes.recordCount()) + "/"
                         + processes.filter();
        });
        DialogScript script;
        openFromMenu<Form3>(script, "Справочники/ТМЦ", [&](Form3 &d) {
            QVERIFY(items().locate("marka", "Кронштейн"));
            // The ellipsis signal is emitted directly for the current row's process column.
            Q_EMIT d.grid()->ellipsisClicked(items().currentRow(), Form3::ColProcesses);
            QVERIFY(items().locate("marka", "Уголок"));
            Q_EMIT d.grid()->ellipsisClicked(items().currentRow(), Form3::ColProcesses);
        });
        screens::setHook(hook, technology);
        // The bracket has one process and the angle has none; in both calls the process list is
        // open and filtered to that item.
        QCOMPARE(calls, (QStringList{"102/Кронштейн/1/1/id_inventory_items=102", "103/Уголок/1/0/id_inventory_items=103"}));
        QVERIFY(!processes.isOpen());
        QVERIFY(!processes.filtered());
    }

    void pickerModes_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("marka");
        QTest::addColumn<QString>("expected"); // "" = nothing handed back
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("closes");
        // Hand-back format: id|marka|unit|identification|ral|material. The bracket's process 501
        // is made of sheet 101, so idGds is 101; the sheet has no process, so it is 0.
        const QString bracket = "102|Кронштейн|4|шт|1|101";
        const QString sheet = "101|Лист 2мм|1|кг|0|0";
        // Modes 3, 4, 33 and 63 hand back either item and close. Mode 44 needs a process, so it
        // refuses the sheet with a message and stays open. Mode 99 hands nothing back and stays
        // open.
        for (int mode : {3, 4, 33, 63}) {
            QTest::addRow("mode %d", mode) << mode << "Кронштейн" << bracket << "" << true;
            QTest::addRow("mode %d, no process", mode) << mode << "Лист 2мм" << sheet << "" << true;
        }
        QTest::newRow("mode 44") << 44 << "Кронштейн" << bracket << "" << true;
        QTest::newRow("mode 44, no process") << 44 << "Лист 2мм" << "" << "Техпроцесс не найден!" << false;
        QTest::newRow("other mode") << 99 << "Кронштейн" << "" << "" << false;
    }

    void pickerModes()
    {
        QFETCH(int, mode);
        QFETCH(QString, marka);
        QFETCH(QString, expected);
        QFETCH(QString, message);
        QFETCH(bool, closes);
        ProgramFixture fx;
        fx.db().exec(kGoods);
        TestOpener opener;
        Form3 &goods = *screens::get<Form3>();
        goods.setPickReceiver(&opener);
        goods.preparePicker(mode);
        DialogScript script;
        ScriptedMessages messages;
        if (!message.isEmpty())
            messages.expect(message);
        bool open = true;
        int row = 0;
        script.onOpen<Form3>([&](Form3 &d) {
            QCOMPARE(d.changeButton()->text(), QStringLiteral("Выбрать"));
            QVERIFY(items().locate("marka", marka));
            row = items().recNo();
            QTest::keyClick(d.filterBox(), Qt::Key_Return); // "Выбрать" is the default button
            open = d.isVisible();
            // When the pick kept the picker open, the cursor must still be on the chosen row.
            if (open)
                QCOMPARE(items().recNo(), row);
            // Closes the picker in the cases where choosing left it open.
            d.reject();
        });
        goods.execModal();
        QCOMPARE(open, !closes);
        QCOMPARE(messages.texts(), message.isEmpty() ? QStringList() : QStringList{message});
        QStringList handed;
        for (const auto &p : opener.picks)
            handed << QString::number(p.first) + ":" + QString::number(p.second.id) + "|" + p.second.marka + "|"
                          + QString::number(p.second.idMsm) + "|" + p.second.sIdentification + "|"
                          + QString::number(p.second.ral) + "|" + QString::number(p.second.idGds);
        QCOMPARE(handed, expected.isEmpty() ? QStringList() : QStringList{QString::number(mode) + ":" + expected});
        QVERIFY(!items().isOpen());
    }

    void pickFromAnEmptyListHandsNothing()
    {
        ProgramFixture fx;
        fx.db().exec(kGoods);
        TestOpener opener;
        Form3 &goods = *screens::get<Form3>();
        goods.setPickReceiver(&opener);
        goods.preparePicker(44);
        DialogScript script;
        bool open = true;
        script.onOpen<Form3>([&](Form3 &d) {
            // No row matches this text, so the list is empty when "Выбрать" is pressed in mode 44;
            // the picker closes without handing anything back.
            d.filterBox()->setText("нет такого");
            QVERIFY(items().isEmpty());
            d.changeClicked();
            open = d.isVisible();
        });
        goods.execModal();
        QVERIFY(!open);
        QVERIFY(opener.picks.isEmpty());
    }

    void materialListPicksInModeThree()
    {
        ProgramFixture fx;
        fx.db().exec(kGoods);
        TestOpener opener;
        Form303 &list = *screens::get<Form303>();
        list.setPickReceiver(&opener);
        // The statement is narrowed before opening to types other than 1 and 3; the seeded items,
        // typed 0 and -1, all pass.
        list.items.setSql(Form303::designStatement() + "where ii.id_type <> 1 and ii.id_type <> 3");
        list.preparePicker(3);
        DialogScript script;
        QStringList seen;
        script.onOpen<Form303>([&](Form303 &d) {
            QCOMPARE(d.windowTitle(), QStringLiteral("ТМЦ (3)"));
            QVERIFY(!d.addButton()->isVisible() && !d.deleteButton()->isVisible());
            seen << markas(d.items).join(",");
            // "ол" occurs inside "Уголок" but not at its start, so this filter matches anywhere in
            // the name.
            d.filterBox()->setText("ол");
            seen << markas(d.items).join(",");
            d.filterBox()->clear();
            // One click on the first title sorts names in descending order.
            clickTitle(d.grid(), 0);
            seen << markas(d.items).join(",");
            // The capitals "УГОЛ" still find "Уголок", so the filter ignores case; choosing hands
            // back id 103 in mode 3.
            d.filterBox()->setText("УГОЛ");
            d.changeClicked();
        });
        list.execModal();
        QVERIFY(script.errors().isEmpty());
        QCOMPARE(seen, (QStringList{"Кронштейн,Лист 2мм,Уголок", "Уголок", "Уголок,Лист 2мм,Кронштейн"}));
        QCOMPARE(opener.picks.size(), 1);
        QCOMPARE(opener.picks.at(0).first, 3);
        QCOMPARE(opener.picks.at(0).second.id, 103);
        QCOMPARE(opener.picks.at(0).second.marka, QStringLiteral("Уголок"));
        QVERIFY(!list.items.isOpen());
    }
};

QTEST_MAIN(TestGoods)
#include "test_goods.moc"
