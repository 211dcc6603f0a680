// Operation types: the list and its editor from the main menu, and the list as the type picker
// of the operation editor.

#include "datamodule6.h"
#include "form10_operation_editor.h"
#include "form1_main_window.h"
#include "form8_operation_types.h"
#include "form9_operation_type_editor.h"
#include "screens.h"
#include "programfixture.h"
#include "testkit.h"

#include <QAction>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

using ui::MessageBox;
using ui::testing::DialogScript;
using ui::testing::ScriptedMessages;

namespace {

// The data module's dataset behind the operation-type list; the tests read its row count and move
// its cursor directly.
Dataset &types()
{
    return DataModule6::instance()->operation_type;
}

QString typeRows(TestDatabase &db)
{
    // Every type as "caption|description", joined by ';' in id order. A missing description
    // becomes empty, so a lone "Покраска" gives "Покраска|".
    return db.scalar("select string_agg(s_caption || '|' || coalesce(s_description, ''), ';' order by id)"
                     " from mnf_operation.operation_type").toString();
}

} // namespace

class TestOperationTypes : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Add, change, add again (the description box keeps its text), delete.
    void editingFromTheMainMenu()
    {
        // The fixture comes first: it creates the database and the forms that the scripted
        // handlers below act on.
        ProgramFixture fx;
        ScriptedMessages messages;
        DialogScript script;
        // The three Form9 handlers are used in turn, one for each opening of the editor: add,
        // change, add.
        script.onNextOpen<Form9>([](Form9 &d) {
            // The spaces around the name show that saving trims it; the next handler expects
            // "Резка".
            d.Edit1->setText(QStringLiteral("  Резка "));
            d.Edit2->setText(QStringLiteral(" по размеру"));
            d.saveButton()->click();
        });
        script.onNextOpen<Form9>([](Form9 &d) {
            QCOMPARE(d.Edit1->text(), QStringLiteral("Резка"));
            QCOMPARE(d.Edit2->text(), QStringLiteral("по размеру"));
            d.Edit1->setText(QStringLiteral("Рубка"));
            d.saveButton()->click();
        });
        script.onNextOpen<Form9>([](Form9 &d) {
            // The third opening is a new type: the name box starts empty, but the description box
            // still holds the text of the last save.
            QVERIFY(d.Edit1->text().isEmpty());
            QCOMPARE(d.Edit2->text(), QStringLiteral("по размеру"));
            d.Edit1->setText(QStringLiteral("Гибка"));
            d.saveButton()->click();
        });
        // Runs when the menu opens the list and drives it through its slots. Each slot returns
        // once the editor it opened has closed, so the counts can be checked straight after.
        script.onOpen<Form8>([&](Form8 &list) {
            QVERIFY(list.addButton()->isVisible() && list.deleteButton()->isVisible());
            list.addClicked();
            QCOMPARE(types().recordCount(), 1);
            list.changeClicked();
            list.addClicked();
            QCOMPARE(types().recordCount(), 2);
            // Sorted by name: "Гибка", "Рубка".
            types().setRecNo(2);
            // "No" first, so the row must survive; only the following "Yes" deletes it.
            messages.answer(MessageBox::Button::No, QStringLiteral("Удалить строку?"));
            list.deleteClicked();
            QCOMPARE(types().recordCount(), 2);
            messages.answer(MessageBox::Button::Yes, QStringLiteral("Удалить строку?"));
            list.deleteClicked();
            QCOMPARE(types().recordCount(), 1);
            list.exitButton()->click();
        });
        // The whole script runs inside this call, so everything after it sees the final state.
        triggerMenu("Справочники/Операции");
        QVERIFY2(script.errors().isEmpty(), qPrintable(script.errors().join('\n')));
        QVERIFY2(messages.errors().isEmpty(), qPrintable(messages.errors().join('\n')));
        QCOMPARE(typeRows(fx.db()), QStringLiteral("Гибка|по размеру"));
        // Leaving the list closes the dataset it opened.
        QVERIFY(!types().isOpen());
    }

    // An empty name is refused before anything is written; a type still used by an operation
    // is kept, with the server's message.
    void refusals()
    {
        ProgramFixture fx;
        // One type, plus an item, a process for it (currval gives that item's id) and an operation
        // that uses the single type. The server therefore refuses to delete the type.
        fx.db().exec("insert into mnf_operation.operation_type(s_caption) values ('Покраска');"
                     "insert into cmn_inventory_items.inventory_items(marka, id_type, id_msm) values ('Стол', -1, 4);"
                     "insert into mnf_proc_tech.proc_tech(s_caption, id_inventory_items, id_gds)"
                     " values ('Стол', currval('cmn_inventory_items.inventory_items_id_seq'), 0);"
                     "insert into mnf_operation.operation(id_proc_tech, orderby, id_type, id_state, price)"
                     " select max(id), 1, (select id from mnf_operation.operation_type), 0, 1 from mnf_proc_tech.proc_tech;");
        ScriptedMessages messages;
        // The refusals this test runs into.
        messages.expect("Все поля должны быть заполнены!").expect("используется");
        DialogScript script;
        script.onNextOpen<Form9>([](Form9 &d) {
            // A name made only of spaces counts as empty. The refusal keeps the editor open, so it
            // is closed by hand and nothing is saved.
            d.Edit1->setText(QStringLiteral("   "));
            d.saveButton()->click();
            QVERIFY(d.isVisible());
            d.closeButton()->click();
        });
        script.onOpen<Form8>([&](Form8 &list) {
            list.addClicked();
            // "Yes" lets the delete reach the server, which refuses it because the operation still
            // uses the type.
            messages.answer(MessageBox::Button::Yes);
            list.deleteClicked();
            list.exitButton()->click();
        });
        triggerMenu("Справочники/Операции");
        QVERIFY2(script.errors().isEmpty(), qPrintable(script.errors().join('\n')));
        // Three messages in all: the empty-name refusal, the deletion question, and the error with
        // the server's text.
        QCOMPARE(messages.count(), 3);
        QCOMPARE(messages.messages().at(0).text, QStringLiteral("Все поля должны быть заполнены!"));
        QCOMPARE(messages.messages().at(0).icon, MessageBox::Icon::Stop);
        QCOMPARE(messages.last().caption, QStringLiteral("Ошибка"));
        QVERIFY(!messages.last().text.isEmpty());
        // The refused delete leaves the type as it was, with an empty description.
        QCOMPARE(typeRows(fx.db()), QStringLiteral("Покраска|"));
    }

    // The operation editor's "..." picks a type: name and id come back; "Добавить" and
    // "Удалить" are hidden and "Изменить" keeps its caption. The main menu shows the editor
    // look again.
    void pickerForTheOperationEditor()
    {
        ProgramFixture fx;
        fx.db().exec("insert into mnf_operation.operation_type(s_caption) values ('Сварка'), ('Гибка')");
        const int weldId = fx.db().scalar("select id from mnf_operation.operation_type where s_caption='Сварка'").toInt();
        // The operation editor is taken from the screens registry and used without the main menu;
        // its type button opens Form8 as a picker.
        Form10 &editor = *screens::get<Form10>();
        DialogScript script;
        script.onNextOpen<Form8>([](Form8 &list) {
            QVERIFY(!list.addButton()->isVisible());
            QVERIFY(!list.deleteButton()->isVisible());
            QCOMPARE(list.changeButton()->text(), QStringLiteral("Изменить"));
            // In picker mode "Изменить" is the default button, so Enter picks the current row.
            QCOMPARE(list.defaultButton(), list.changeButton());
            QVERIFY(list.filterBox()->isVisible());
            // Moves the cursor to "Сварка" so the button below picks it.
            QVERIFY(types().locate(QStringLiteral("s_caption"), QStringLiteral("Сварка")));
            list.changeButton()->click();
        });
        editor.typeButton->click();
        QCOMPARE(editor.Edit2->text(), QStringLiteral("Сварка"));
        QCOMPARE(editor.TypeId, weldId);
        // The picker closes the type dataset once the pick is handed back.
        QVERIFY(!types().isOpen());

        script.onNextOpen<Form8>([](Form8 &list) {
            QVERIFY(list.addButton()->isVisible() && list.deleteButton()->isVisible());
            QVERIFY(list.filterBox()->isVisible());
            // Opened from the menu the tag is 0 again, so the list is back to its editor look
            // after serving as a picker.
            QCOMPARE(list.tag(), 0);
            list.exitButton()->click();
        });
        triggerMenu("Справочники/Операции");

        // On an empty list the pick hands back nothing chosen.
        fx.db().exec("delete from mnf_operation.operation_type");
        script.onNextOpen<Form8>([](Form8 &list) { list.changeButton()->click(); });
        editor.typeButton->click();
        QCOMPARE(editor.Edit2->text(), QString());
        QCOMPARE(editor.TypeId, 0);
        QVERIFY2(script.errors().isEmpty(), qPrintable(script.errors().join('\n')));
    }
};

QTEST_MAIN(TestOperationTypes)
#include "test_operation_types.moc"
