// Technological processes: the process list, the process editor with its product and material
// pickers, its operations and their totals, and the processes of one item from the goods list.

#include "datamodule6.h"
#include "form10_operation_editor.h"
#include "form1_main_window.h"
#include "form303_material_list.h"
#include "form33_process_editor.h"
#include "form3_goods_list.h"
#include "form4_processes.h"
#include "form8_operation_types.h"
#include "screens.h"
#include "grid.h"
#include "lookupbox.h"
#include "pictures.h"
#include "programfixture.h"
#include "testkit.h"
#include "../ui/typing.h"

#include <QAction>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

using ui::MessageBox;
using ui::testing::DialogScript;
using ui::testing::ScriptedMessages;
using Button = MessageBox::Button;

namespace {

// A product, its material, a blank and a paint; two operation types.
struct Plant
{
    int table = 0;    // product, type -1
    int sheet = 0;    // material, type 0
    int blank = 0;    // type 1
    int paint = 0;    // type 3
    int cutting = 0;  // operation types
    int welding = 0;

    explicit Plant(TestDatabase &db)
    {
        // Inserts one item with the given name and type code and id_msm 4, and returns its id; the
        // name is put straight into the SQL text.
        auto item = [&](const char *marka, int type) {
            return db.scalar(QStringLiteral("insert into cmn_inventory_items.inventory_items(marka, id_type, id_msm)"
                                            " values ('%1', %2, 4) returning id").arg(QString::fromUtf8(marka)).arg(type))
                .toInt();
        };
        table = item("Стол", -1);
        sheet = item("Лист стальной", 0);
        blank = item("Заготовка стола", 1);
        paint = item("Краска серая", 3);
        auto type = [&](const char *caption) {
            return db.scalar(QStringLiteral("insert into mnf_operation.operation_type(s_caption) values ('%1') returning id")
                                 .arg(QString::fromUtf8(caption)))
                .toInt();
        };
        // Only cutting is used by process(); welding is reached through the type picker in the
        // tests.
        cutting = type("Резка");
        welding = type("Сварка");
    }

    // A process with operations of the given prices (type "Резка", result 0).
    int process(TestDatabase &db, const QString &caption, int product, int material,
                const QList<double> &prices = {}) const
    {
        // The process row itself, with the product as id_inventory_items and the material as
        // id_gds; the caption goes straight into the SQL text.
        const int id = db.scalar(QStringLiteral("insert into mnf_proc_tech.proc_tech(s_caption, id_inventory_items, id_gds)"
                                                " values ('%1', %2, %3) returning id")
                                     .arg(caption).arg(product).arg(material))
                           .toInt();
        // Positions follow the order of the prices, from 1, all with type "Резка", result 0 and
        // the process's product. For example {1, 2} gives orderby 1 at price 1 and orderby 2 at
        // price 2.
        int position = 0;
        for (double price : prices)
            db.exec(QStringLiteral("insert into mnf_operation.operation(id_proc_tech, orderby, id_type, id_state, price,"
                                   " id_inventory_items) values (%1, %2, %3, 0, %4, %5)")
                        .arg(id).arg(++position).arg(cutting).arg(price).arg(product));
        return id;
    }
};

Dataset &processes()
{
    return DataModule6::instance()->proc_tech;
}

Dataset &operations()
{
    return DataModule6::instance()->operation;
}

// Picks the row of a list whose `field` equals `value`, as the user's "Выбрать".
void pickRow(ui::ListDialog &list, const QString &field, const QVariant &value)
{
    // QVERIFY2 returns from pickRow on failure, so the click is skipped and the value that was not
    // found is printed.
    QVERIFY2(list.dataset()->locate(field, value), qPrintable(value.toString()));
    list.changeButton()->click();
}

QStringList column(const Dataset &ds, const QString &field)
{
    // Reads one field from every loaded row as text, in the dataset's current order; this is how
    // sorting and filtering are compared.
    QStringList values;
    for (int row = 0; row < ds.recordCount(); ++row)
        values << ds.value(row, field).toString();
    return values;
}

QString operationRows(TestDatabase &db, int process)
{
    // Each operation as "position:type:result:price", in position order. The cast to float8 prints
    // 12.5 as "12.5" and 0 as "0", as in "1:5:0:12.5 2:6:-1:0".
    return db.scalar(QStringLiteral("select string_agg(orderby || ':' || id_type || ':' || id_state || ':' || price::float8,"
                                    " ' ' order by orderby) from mnf_operation.operation where id_proc_tech = %1")
                         .arg(process))
        .toString();
}

void checkClean(const DialogScript &script, const ScriptedMessages &messages)
{
    // A failure here is recorded and returns only from the helper; the calling test goes on with
    // its other checks.
    QVERIFY2(script.errors().isEmpty(), qPrintable(script.errors().join('\n')));
    QVERIFY2(messages.errors().isEmpty(), qPrintable(messages.errors().join('\n')));
}

} // namespace

class TestProcesses : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // A new process from the main menu: product and material from the goods list, the refusal
    // of an incomplete process, "No" to the question, the first save with the number read
    // back, then a save without changes and a rename.
    void newProcessThroughThePickers()
    {
        ProgramFixture fx;
        Plant plant(fx.db());
        // Saved before the test because the goods list changes its statement while it serves as a
        // picker; the end of the test compares it to show it was put back.
        const QString goodsStatement = DataModule6::statementOf(QStringLiteral("inventory_items"));
        ScriptedMessages messages;
        // The refusals this test runs into.
        messages.expect("Все поля должны быть заполнены.");
        DialogScript script;
        Form33 &editor = *screens::get<Form33>();

        // Each dialog type has its own queue of handlers, used in opening order. This first Form3
        // opening comes from the editor's product button (tag 33): a picker that does not offer
        // the material.
        script.onNextOpen<Form3>([](Form3 &goods) {
            QCOMPARE(goods.tag(), 33);
            QCOMPARE(goods.changeButton()->text(), QStringLiteral("Выбрать"));
            QVERIFY(!goods.addButton()->isVisible() && !goods.deleteButton()->isVisible());
            QVERIFY(!column(*goods.dataset(), QStringLiteral("marka")).contains(QStringLiteral("Лист стальной")));
            pickRow(goods, QStringLiteral("marka"), QStringLiteral("Стол"));
        });
        // The second Form3 opening comes from the material button (tag 3), and there the product
        // is not offered.
        script.onNextOpen<Form3>([](Form3 &goods) {
            QCOMPARE(goods.tag(), 3);
            QVERIFY(!column(*goods.dataset(), QStringLiteral("marka")).contains(QStringLiteral("Стол")));
            pickRow(goods, QStringLiteral("marka"), QStringLiteral("Лист стальной"));
        });
        script.onNextOpen<Form33>([&](Form33 &d) {
            // A new process has no number yet, and its operation buttons stay disabled until it is
            // saved.
            QCOMPARE(d.header()->title(), QStringLiteral("Техпроцесс № "));
            for (QPushButton *b : {d.addButton(), d.changeButton(), d.deleteButton(), d.saveExitButton()})
                QVERIFY(!b->isEnabled());

            d.productButton()->click();
            QCOMPARE(d.Edit2->text(), QStringLiteral("Стол"));
            // Picking the product also fills the process name with the product's name.
            QCOMPARE(d.Edit3->text(), QStringLiteral("Стол"));
            QCOMPARE(d.ProductId, plant.table);

            // Saving without a material is refused with the Stop icon, before any question is
            // asked or any row written.
            d.saveButton()->click(); // no material yet
            QCOMPARE(messages.last().text, QStringLiteral("Все поля должны быть заполнены."));
            QCOMPARE(messages.last().icon, MessageBox::Icon::Stop);

            d.materialButton()->click();
            QCOMPARE(d.Edit4->text(), QStringLiteral("Лист стальной"));
            QCOMPARE(d.MaterialId, plant.sheet);

            d.Edit3->setText(QStringLiteral("Стол сварной"));
            // "No" to the save question writes nothing, so the operation buttons stay disabled.
            messages.answer(Button::No, QStringLiteral("Сохранить изменения?"));
            d.saveButton()->click();
            QCOMPARE(fx.db().scalar("select count(*) from mnf_proc_tech.proc_tech").toInt(), 0);
            QVERIFY(!d.addButton()->isEnabled());

            messages.answer(Button::Yes, QStringLiteral("Сохранить изменения?"));
            d.saveButton()->click();
            QCOMPARE(messages.last().caption, QStringLiteral("Сохраннение"));
            // The id is read from the only process row. The editor must hold the same id, and its
            // tag drops to 0, the mode for an existing process.
            const int id = fx.db().scalar("select id from mnf_proc_tech.proc_tech").toInt();
            QCOMPARE(d.ProcessId, id);
            QCOMPARE(d.tag(), 0);
            QCOMPARE(d.header()->title(), QStringLiteral("Техпроцесс № %1").arg(id));
            for (QPushButton *b : {d.addButton(), d.changeButton(), d.deleteButton(), d.saveExitButton()})
                QVERIFY(b->isEnabled());

            // A save with nothing changed asks no question, so the message count stays the same.
            const int asked = messages.count();
            d.saveButton()->click();
            QCOMPARE(messages.count(), asked);

            d.Edit3->setText(QStringLiteral("Стол сварной 2"));
            messages.answer(Button::Yes, QStringLiteral("Сохранить изменения?"));
            // A rename followed by "save and exit", answered "Yes", so the final name is "Стол
            // сварной 2".
            d.saveExitButton()->click();
        });
        script.onNextOpen<Form4>([&](Form4 &list) {
            // addClicked returns once the editor has closed. By then the list has been reread with
            // the one new process, whose full_price is 0 because it has no operations.
            list.addClicked();
            QCOMPARE(processes().recordCount(), 1);
            QCOMPARE(processes().field(QStringLiteral("s_caption")).asString(), QStringLiteral("Стол сварной 2"));
            QCOMPARE(processes().field(QStringLiteral("s_gds")).asString(), QStringLiteral("Лист стальной"));
            QCOMPARE(processes().field(QStringLiteral("full_price")).asFloat(), 0.0);
            list.exitButton()->click();
        });
        triggerMenu("Справочники/Техпроцессы");
        checkClean(script, messages);
        QCOMPARE(fx.db().scalar("select s_caption || '|' || id_inventory_items || '|' || id_gds"
                                " from mnf_proc_tech.proc_tech").toString(),
                 QStringLiteral("Стол сварной 2|%1|%2").arg(plant.table).arg(plant.sheet));
        // The goods list is itself again.
        Form3 &goods = *screens::get<Form3>();
        QCOMPARE(goods.changeButton()->text(), QStringLiteral("Изменить"));
        QVERIFY(!goods.addButton()->isHidden() && !goods.deleteButton()->isHidden());
        // The picker's statement was put back and the dataset closed, so the goods list opens as
        // it normally does.
        QCOMPARE(DataModule6::instance()->inventory_items.sql(), goodsStatement);
        QVERIFY(!DataModule6::instance()->inventory_items.isOpen());
        // The editor's total, the operations and the processes are all closed after the editor and
        // the list are left.
        QVERIFY(!editor.fullPrice.isOpen() && !operations().isOpen() && !processes().isOpen());
    }

    // Positions 1, 2, 3, the highest plus one after a deletion; a result left unchosen is -1
    // and an empty price 0; a change; "Итого:" and the list's price follow the operations.
    void operationsAndTheirTotal()
    {
        ProgramFixture fx;
        Plant plant(fx.db());
        const int id = plant.process(fx.db(), QStringLiteral("Стол"), plant.table, plant.sheet);
        ScriptedMessages messages;
        DialogScript script;

        // One new operation: expected position, the type picked, result key, price text.
        struct NewOperation { QString position; QString type; int result; QString price; };
        // The first three are added in one go and the fourth after a deletion. "12,5" uses a comma
        // and "7.5" a dot, and both are read. The empty price is stored as 0, and result -1 means
        // none was chosen.
        const QList<NewOperation> added = {
            {"1", "Резка", 0, "12,5"},
            {"2", "Сварка", -1, ""},
            {"3", "Резка", 1, "7.5"},
            {"4", "Сварка", 0, "3"},
        };
        // Each new operation opens the type picker from inside the operation editor, so one Form8
        // handler and one Form10 handler are queued per operation, in the same order.
        for (const NewOperation &op : added) {
            script.onNextOpen<Form8>([op](Form8 &types) { pickRow(types, QStringLiteral("s_caption"), op.type); });
            script.onNextOpen<Form10>([op](Form10 &d) {
                QCOMPARE(d.tag(), 1);
                QCOMPARE(d.Edit1->text(), op.position);
                QVERIFY(d.Edit2->text().isEmpty() && d.Edit3->text().isEmpty());
                // A new operation starts with no result chosen (-1).
                QCOMPARE(d.cb_state->keyValue(), -1);
                d.typeButton->click();
                d.cb_state->setKeyValue(op.result);
                d.Edit3->setText(op.price);
                d.saveButton()->click();
            });
        }
        // The fifth opening of the operation editor is the change of position 3. It shows the
        // stored 7.5 with a comma and tag 0.
        script.onNextOpen<Form10>([](Form10 &d) {
            QCOMPARE(d.tag(), 0);
            QCOMPARE(d.Edit1->text(), QStringLiteral("3"));
            QCOMPARE(d.Edit2->text(), QStringLiteral("Резка"));
            QCOMPARE(d.Edit3->text(), QStringLiteral("7,5"));
            QCOMPARE(d.cb_state->keyValue(), 1);
            QVERIFY(savePicture(d, QStringLiteral("form10")));
            d.Edit3->setText(QStringLiteral("10,25"));
            d.saveButton()->click();
        });
        script.onNextOpen<Form33>([&](Form33 &d) {
            QCOMPARE(d.header()->title(), QStringLiteral("Техпроцесс № %1").arg(id));
            // No operations yet, so the total reads "0".
            QCOMPARE(d.full_price->text(), QStringLiteral("0"));
            for (int i = 0; i < 3; ++i)
                d.addButton()->click();
            // After three additions the total is 12.5 + 0 + 7.5 = 20.
            QCOMPARE(operationRows(fx.db(), id), QStringLiteral("1:%1:0:12.5 2:%2:-1:0 3:%1:1:7.5")
                                                      .arg(plant.cutting).arg(plant.welding));
            QCOMPARE(d.full_price->text(), QStringLiteral("20"));

            // Delete the first: the next one still comes after the highest.
            QVERIFY(operations().locate(QStringLiteral("orderby"), 1));
            messages.answer(Button::Yes, QStringLiteral("Удалить строку (будет удалена вся спецификация ТП)?"));
            d.deleteButton()->click();
            QCOMPARE(messages.last().caption, QStringLiteral("Удаление"));
            d.addButton()->click();

            QVERIFY(operations().locate(QStringLiteral("orderby"), 3));
            d.changeButton()->click();
            // With position 3 changed to 10.25 the total is 0 + 10.25 + 3 = 13.25, shown with a
            // comma.
            QCOMPARE(operationRows(fx.db(), id), QStringLiteral("2:%2:-1:0 3:%1:1:10.25 4:%2:0:3")
                                                      .arg(plant.cutting).arg(plant.welding));
            QCOMPARE(d.full_price->text(), QStringLiteral("13,25"));
            QVERIFY(savePicture(d, QStringLiteral("form33")));
            // Cancel only leaves the editor; each operation was already written when its own
            // editor saved it.
            d.cancelButton()->click();
        });
        script.onNextOpen<Form4>([&](Form4 &list) {
            QVERIFY(processes().locate(QStringLiteral("id"), id));
            // "Изменить" opens the process in the editor, which runs the Form33 handler above.
            // When it returns, the list row carries the new total.
            list.changeClicked();
            QCOMPARE(processes().field(QStringLiteral("full_price")).asFloat(), 13.25);
            list.exitButton()->click();
        });
        triggerMenu("Справочники/Техпроцессы");
        checkClean(script, messages);
    }

    // The operation editor refuses a missing position or type; adding an operation to a
    // process without a material is refused; a save without changes asks nothing and leaves
    // the row as it was.
    void refusals()
    {
        ProgramFixture fx;
        Plant plant(fx.db());
        const int complete = plant.process(fx.db(), QStringLiteral("Стол"), plant.table, plant.sheet);
        const int noMaterial = fx.db().scalar(QStringLiteral("insert into mnf_proc_tech.proc_tech(s_caption, id_inventory_items)"
                                                             " values ('Без материала', %1) returning id").arg(plant.table))
                                   .toInt();
        // xmin is PostgreSQL's row version and changes with every update, so an equal value
        // afterwards shows that the row was not written.
        const QString rowVersion = QStringLiteral("select xmin::text from mnf_proc_tech.proc_tech where id = %1").arg(complete);
        const QString before = fx.db().scalar(rowVersion).toString();
        ScriptedMessages messages;
        // The refusals this test runs into.
        messages.expect("Все поля должны быть заполнены!").expect("Все поля должны быть заполнены!").expect("Необходимо выбрать издение и материал.");
        DialogScript script;

        // Opened by the first editor's add button. An empty position is refused, then a missing
        // type; the dialog is closed without saving, so no operation is stored.
        script.onNextOpen<Form10>([&](Form10 &d) {
            d.Edit1->clear();
            d.saveButton()->click();
            d.Edit1->setText(QStringLiteral("1"));
            d.saveButton()->click(); // no type picked
            QCOMPARE(messages.count(), 2);
            QVERIFY(d.isVisible());
            d.closeButton()->click();
        });
        script.onNextOpen<Form33>([&](Form33 &d) {
            // A save with nothing changed shows no message at all.
            d.saveButton()->click();
            QCOMPARE(messages.count(), 0);
            d.addButton()->click();
            d.saveExitButton()->click();
        });
        // The second process has no material, so adding an operation is refused before the
        // operation editor opens.
        script.onNextOpen<Form33>([&](Form33 &d) {
            QCOMPARE(d.MaterialId, 0);
            d.addButton()->click();
            QCOMPARE(messages.last().text, QStringLiteral("Необходимо выбрать издение и материал."));
            QCOMPARE(messages.last().caption, QStringLiteral("Ошибка"));
            d.cancelButton()->click();
        });
        script.onNextOpen<Form4>([&](Form4 &list) {
            QVERIFY(processes().locate(QStringLiteral("id"), complete));
            list.changeClicked();
            QVERIFY(processes().locate(QStringLiteral("id"), noMaterial));
            list.changeClicked();
            list.exitButton()->click();
        });
        triggerMenu("Справочники/Техпроцессы");
        checkClean(script, messages);
        QCOMPARE(messages.count(), 3);
        QCOMPARE(messages.messages().at(0).text, QStringLiteral("Все поля должны быть заполнены!"));
        QCOMPARE(messages.messages().at(1).text, QStringLiteral("Все поля должны быть заполнены!"));
        QCOMPARE(fx.db().scalar(rowVersion).toString(), before);
        // Both refused paths left the operation table empty.
        QCOMPARE(fx.db().scalar("select count(*) from mnf_operation.operation").toInt(), 0);
    }

    // Deleting a process takes its operations with it, and only on "Да".
    void deletingAProcessDeletesItsOperations()
    {
        ProgramFixture fx;
        Plant plant(fx.db());
        // The doomed process has two operations and the kept one has one, so a wrong delete would
        // show in either table.
        const int doomed = plant.process(fx.db(), QStringLiteral("Стол"), plant.table, plant.sheet, {1, 2});
        const int kept = plant.process(fx.db(), QStringLiteral("Заготовка"), plant.blank, plant.sheet, {5});
        ScriptedMessages messages;
        DialogScript script;
        script.onNextOpen<Form4>([&](Form4 &list) {
            QVERIFY(processes().locate(QStringLiteral("id"), doomed));
            // "No" must leave both processes in place.
            messages.answer(Button::No);
            list.deleteButton()->click();
            QCOMPARE(processes().recordCount(), 2);
            messages.answer(Button::Yes);
            list.deleteButton()->click();
            QCOMPARE(processes().recordCount(), 1);
            list.exitButton()->click();
        });
        triggerMenu("Справочники/Техпроцессы");
        checkClean(script, messages);
        QCOMPARE(messages.last().text, QStringLiteral("Удалить строку (будет удалена вся спецификация ТП)?"));
        QCOMPARE(messages.last().caption, QStringLiteral("Удаление"));
        // With more than one id the aggregated text would contain a comma and toInt would give 0.
        // Equality with kept therefore proves only that process is left.
        QCOMPARE(fx.db().scalar("select string_agg(id::text, ',') from mnf_proc_tech.proc_tech").toInt(), kept);
        // The same check on the operations: every remaining operation belongs to the kept process.
        QCOMPARE(fx.db().scalar("select string_agg(distinct id_proc_tech::text, ',') from mnf_operation.operation").toInt(),
                 kept);
    }

    // A process renamed by another client while it is open here: "Сохранить" writes nothing
    // over it, says so and shows the stored name; saved again, the user's name goes in.
    void saveDoesNotOverwriteAnotherUsersChange()
    {
        ProgramFixture fx;
        Plant plant(fx.db());
        const int id = plant.process(fx.db(), QStringLiteral("Стол"), plant.table, plant.sheet, {1});
        ScriptedMessages messages;
        DialogScript script;
        script.onNextOpen<Form33>([&](Form33 &d) {
            QCOMPARE(d.Edit3->text(), QStringLiteral("Стол"));
            // This update runs on the fixture's own connection, a session separate from the
            // program's, while the editor holds the old row.
            fx.db().exec(QStringLiteral("update mnf_proc_tech.proc_tech set s_caption = 'Стол другого' where id = %1").arg(id));
            d.Edit3->setText(QStringLiteral("Стол мой"));
            messages.answer(Button::Yes, QStringLiteral("Сохранить изменения?"));
            messages.expect(QStringLiteral("Запись изменена другим пользователем"));
            d.saveButton()->click();
            // The refused save reloads the row, so the editor shows the other client's name and
            // the database keeps it.
            QCOMPARE(d.Edit3->text(), QStringLiteral("Стол другого"));
            QCOMPARE(fx.db().scalar(QStringLiteral("select s_caption from mnf_proc_tech.proc_tech where id = %1").arg(id)).toString(),
                     QStringLiteral("Стол другого"));
            d.Edit3->setText(QStringLiteral("Стол мой"));
            messages.answer(Button::Yes, QStringLiteral("Сохранить изменения?"));
            // After the reload the editor's copy matches the stored row, so this second save goes
            // through.
            d.saveButton()->click();
            d.cancelButton()->click();
        });
        script.onNextOpen<Form4>([&](Form4 &list) {
            QVERIFY(processes().locate(QStringLiteral("id"), id));
            list.changeButton()->click();
            QCOMPARE(processes().field(QStringLiteral("s_caption")).asString(), QStringLiteral("Стол мой"));
            list.exitButton()->click();
        });
        triggerMenu("Справочники/Техпроцессы");
        checkClean(script, messages);
        QCOMPARE(fx.db().scalar(QStringLiteral("select s_caption from mnf_proc_tech.proc_tech where id = %1").arg(id)).toString(),
                 QStringLiteral("Стол мой"));
    }

    // The goods list's "..." opens the processes of one item; a new process there starts
    // with that product and is offered neither blanks nor paints as its material.
    void processesOfOneItem()
    {
        ProgramFixture fx;
        Plant plant(fx.db());
        plant.process(fx.db(), QStringLiteral("Стол простой"), plant.table, plant.sheet, {4});
        plant.process(fx.db(), QStringLiteral("Заготовка"), plant.blank, plant.sheet);
        ScriptedMessages messages;
        DialogScript script;

        // The material picker opened from the process editor lists the material, but neither the
        // blank nor the paint.
        script.onNextOpen<Form303>([](Form303 &materials) {
            QCOMPARE(materials.tag(), 3);
            QCOMPARE(materials.changeButton()->text(), QStringLiteral("Выбрать"));
            const QStringList offered = column(materials.items, QStringLiteral("marka"));
            QVERIFY(offered.contains(QStringLiteral("Лист стальной")));
            QVERIFY(!offered.contains(QStringLiteral("Заготовка стола")));
            QVERIFY(!offered.contains(QStringLiteral("Краска серая")));
            pickRow(materials, QStringLiteral("marka"), QStringLiteral("Лист стальной"));
        });
        script.onNextOpen<Form33>([&](Form33 &d) {
            // Opened from the list of one item, tag 11: the product is already set and the name
            // and material are empty.
            QCOMPARE(d.tag(), 11);
            QCOMPARE(d.Edit2->text(), QStringLiteral("Стол"));
            QCOMPARE(d.ProductId, plant.table);
            QVERIFY(d.Edit3->text().isEmpty() && d.Edit4->text().isEmpty());
            d.materialButton()->click();
            d.Edit3->setText(QStringLiteral("Стол крашеный"));
            messages.answer(Button::Yes, QStringLiteral("Сохранить изменения?"));
            d.saveButton()->click();
            // After the save the tag drops to 0, as for any saved process.
            QCOMPARE(d.tag(), 0);
            d.cancelButton()->click();
        });
        script.onNextOpen<Form4>([&](Form4 &list) {
            // Tag 2 is the list of one item's processes: "Заготовка" belongs to the blank and is
            // not shown, and the table's process totals 4.
            QCOMPARE(list.tag(), 2);
            QCOMPARE(column(processes(), QStringLiteral("s_caption")), QStringList{QStringLiteral("Стол простой")});
            QCOMPARE(processes().field(QStringLiteral("full_price")).asFloat(), 4.0);
            list.addClicked();
            // The new process has joined the filtered list, so two rows now name "Стол" as their
            // product.
            QCOMPARE(column(processes(), QStringLiteral("s_ii")),
                     (QStringList{QStringLiteral("Стол"), QStringLiteral("Стол")}));
            list.exitButton()->click();
        });
        script.onNextOpen<Form3>([&](Form3 &goods) {
            QVERIFY(goods.dataset()->locate(QStringLiteral("marka"), QStringLiteral("Стол")));
            ui::Grid &grid = *goods.grid();
            const QModelIndex cell = grid.model()->index(grid.currentRow(), Form3::ColProcesses);
            // Scrolled into view first so that the cell's rectangle lies inside the viewport the
            // click is sent to.
            grid.scrollTo(cell);
            // A click on the item's processes cell opens Form4 for that item, which runs the
            // handler above.
            QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, grid.visualRect(cell).center());
            goods.exitButton()->click();
        });
        triggerMenu("Справочники/ТМЦ");
        checkClean(script, messages);
        QCOMPARE(fx.db().scalar("select id_inventory_items || '|' || id_gds from mnf_proc_tech.proc_tech"
                                " where s_caption = 'Стол крашеный'").toString(),
                 QStringLiteral("%1|%2").arg(plant.table).arg(plant.sheet));
        QCOMPARE(screens::get<Form4>()->tag(), 0);
        // Leaving restores the list's ordinary mode: tag 0, dataset closed and no filter.
        QVERIFY(!processes().isOpen() && !processes().filtered());
    }

    // Another client's process inserted between this client's insert and the reading of its
    // number (here by a trigger, so the moment is certain): each keeps its own number, and the
    // operations go to the right process.
    void concurrentInsertsKeepTheirOwnIds()
    {
        ProgramFixture fx;
        Plant plant(fx.db());
        // After the insert of 'Мой' the trigger inserts a second process in the same statement.
        // The sequence has then moved past 'Мой', so reading "the latest" number would give the
        // other row's id.
        fx.db().exec(QStringLiteral(
            "create function other_client_insert() returns trigger language plpgsql as $$ begin"
            "  insert into mnf_proc_tech.proc_tech(s_caption, id_inventory_items, id_gds) values ('Другой клиент', 0, 0);"
            "  return null; end $$;"
            "create trigger other_client after insert on mnf_proc_tech.proc_tech for each row"
            "  when (new.s_caption = 'Мой') execute function other_client_insert();"));
        ScriptedMessages messages;
        DialogScript script;
        script.onNextOpen<Form8>([](Form8 &types) { pickRow(types, QStringLiteral("s_caption"), QStringLiteral("Резка")); });
        script.onNextOpen<Form10>([](Form10 &d) {
            d.typeButton->click();
            d.Edit3->setText(QStringLiteral("2"));
            d.saveButton()->click();
        });
        script.onNextOpen<Form33>([&](Form33 &d) {
            // The product and material are handed to itemPicked directly, with the same tags the
            // pickers use (33 for the product, 3 for the material), so no goods list is opened.
            ItemPick product;
            product.id = plant.table;
            product.marka = QStringLiteral("Стол");
            d.itemPicked(33, product);
            ItemPick material;
            material.id = plant.sheet;
            material.marka = QStringLiteral("Лист стальной");
            d.itemPicked(3, material);
            d.Edit3->setText(QStringLiteral("Мой"));
            messages.answer(Button::Yes);
            d.saveButton()->click();
            // The operation editor runs with its type picker and a price of 2, so a total of 2
            // shows the operation landed on this process.
            d.addButton()->click();
            QCOMPARE(d.full_price->text(), QStringLiteral("2"));
            d.cancelButton()->click();
        });
        script.onNextOpen<Form4>([](Form4 &list) {
            list.addClicked();
            list.exitButton()->click();
        });
        triggerMenu("Справочники/Техпроцессы");
        checkClean(script, messages);
        const int mine = fx.db().scalar("select id from mnf_proc_tech.proc_tech where s_caption = 'Мой'").toInt();
        const int other = fx.db().scalar("select id from mnf_proc_tech.proc_tech where s_caption = 'Другой клиент'").toInt();
        // Both rows exist and their ids differ, so the checks below can tell which one the editor
        // and its operation used.
        QVERIFY(mine != other && other != 0);
        Form33 &editor = *screens::get<Form33>();
        QCOMPARE(editor.ProcessId, mine);
        QCOMPARE(editor.header()->title(), QStringLiteral("Техпроцесс № %1").arg(mine));
        QCOMPARE(fx.db().scalar("select string_agg(id_proc_tech::text, ',') from mnf_operation.operation").toInt(), mine);
    }

    // The list filters on the product's name and sorts on title clicks, each alternating.
    void listFilterAndTitleSorts()
    {
        ProgramFixture fx;
        Plant plant(fx.db());
        // a: "Б", the table, price 3. b: "А", the blank, prices 1 + 4 = 5. c: "В", the table, no
        // operations, total 0. Ids rise from a to c.
        const int a = plant.process(fx.db(), QStringLiteral("Б"), plant.table, plant.sheet, {3});
        const int b = plant.process(fx.db(), QStringLiteral("А"), plant.blank, plant.sheet, {1, 4});
        const int c = plant.process(fx.db(), QStringLiteral("В"), plant.table, plant.sheet);
        auto ids = [] { return column(processes(), QStringLiteral("id")); };
        auto order = [](std::initializer_list<int> list) {
            QStringList s;
            for (int id : list)
                s << QString::number(id);
            return s;
        };
        DialogScript script;
        script.onNextOpen<Form4>([&](Form4 &list) {
            QHeaderView &header = *list.grid()->horizontalHeader();
            auto clickTitle = [&](int section) {
                QTest::mouseClick(header.viewport(), Qt::LeftButton, {},
                                  QPoint(header.sectionViewportPosition(section) + 5, header.height() / 2));
            };
            // The first click on a title sorts high to low: 5, 3, 0 gives b, a, c; the second
            // click gives the reverse.
            clickTitle(4); // "Цена"
            QCOMPARE(ids(), order({b, a, c}));
            clickTitle(4);
            QCOMPARE(ids(), order({c, a, b}));
            // This title does not sort, so the order stays c, a, b.
            clickTitle(2); // "Материал" does not sort
            QCOMPARE(ids(), order({c, a, b}));
            // A newly clicked title again starts high to low, and here it leaves the order c, a,
            // b.
            clickTitle(3); // "Наименование"
            QCOMPARE(ids(), order({c, a, b}));
            clickTitle(3);
            QCOMPARE(ids(), order({b, a, c}));
            // Ids rise a, b, c, so high to low gives c, b, a.
            clickTitle(0); // "Номер"
            QCOMPARE(ids(), order({c, b, a}));
            QVERIFY(savePicture(list, QStringLiteral("form4")));

            // The filter reacts to keystrokes, so the Cyrillic text is typed key by key. "Заг"
            // matches only b's product, the blank.
            typeText(list.filterBox(), QStringLiteral("Заг"));
            QCOMPARE(ids(), order({b}));
            list.filterBox()->clear();
            // Clearing the box brings back all three processes.
            QCOMPARE(processes().recordCount(), 3);
            list.exitButton()->click();
        });
        triggerMenu("Справочники/Техпроцессы");
        QVERIFY2(script.errors().isEmpty(), qPrintable(script.errors().join('\n')));
    }
};

QTEST_MAIN(TestProcesses)
#include "test_processes.moc"
