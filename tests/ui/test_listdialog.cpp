// The list dialog: delete with its question, the remembered row, the filter box, the picker.

#include "command.h"
#include "dataset.h"
#include "formbuilder.h"
#include "grid.h"
#include "listdialog.h"
#include "pictures.h"
#include "testdb.h"
#include "testkit.h"
#include "typing.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QtTest>

using namespace ui;
using ui::testing::DialogScript;
using ui::testing::ScriptedMessages;
using Button = MessageBox::Button;

namespace {

// A one-field editor opened by the list's "Изменить".
class ItemEditor : public Dialog
{
    Q_OBJECT

public:
    // Save is made the default button, so Return in the caption field accepts the editor, and
    // cancel is the button Esc presses; changeOpensTheEditorAndComesBack depends on Return
    // accepting.
    ItemEditor()
    {
        caption = named<QLineEdit>(QStringLiteral("Edit1"));
        save = button(QStringLiteral("Записать"), QStringLiteral("Button1"));
        auto *cancel = button(QStringLiteral("Отмена"), QStringLiteral("Button2"));
        FormBuilder b(this);
        b.group(QStringLiteral("Позиция")).row(QStringLiteral("Наименование"), caption);
        b.bar().stretch().add(save).add(cancel);
        setDefaultButton(save);
        setCancelButton(cancel);
        connect(save, &QPushButton::clicked, this, &QDialog::accept);
        connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    }
    // ItemList::changeRow fills this field from the current row before the editor runs and reads
    // it back into the update after Accept.
    QLineEdit *caption;
    QPushButton *save;
};

// A list of items over the table t_items.
class ItemList : public ListDialog
{
    Q_OBJECT

public:
    // The dataset and the command are both given the address of the same connection, so the update
    // and delete statements reach the database the list reads from.
    explicit ItemList(Connection &connection) : list(&connection), command(&connection)
    {
        setWindowTitle(QStringLiteral("Позиции"));
        // Rows are ordered by id, so record numbers follow insertion order and count from 1: with
        // the test data, record 3 is 'Гайка' and record 4 is 'Шайба'.
        list.setSql(QStringLiteral("select id, s_caption from t_items order by id"));
        setDataset(&list);
        grid()->addColumn(QStringLiteral("s_caption"), QStringLiteral("Наименование"), 300);
        grid()->setBoldTitles(true);
        // The rule turns the typed text into a condition on s_caption with % appended, so typing ш
        // gives s_caption like 'ш%'.
        setFilterRule([](const QString &t) { return QStringLiteral("s_caption like '") + t + QStringLiteral("%'"); });
        // Only mode 43 is registered here; pick() records an id only for this mode.
        setPickerModes({43});
    }

    Dataset list;
    Command command;
    ItemEditor editor;
    // When empty, the base class's question is used, which the tests see as 'Удалить строку?';
    // setting it replaces the delete prompt.
    QString question;
    // These three flags make an action run a statement that fails, so tests can check how the base
    // class shows and rolls back a failed action.
    bool failAfterDelete = false;
    bool failAdd = false;
    bool failChange = false;
    // Counters and the picked id are read by the tests to see which overrides ran and with what
    // row.
    int adds = 0;
    int picks = 0;
    int pickedId = 0;

protected:
    QString deleteQuestion() const override
    {
        return question.isEmpty() ? ListDialog::deleteQuestion() : question;
    }

    // The counter goes up before the optional failing statement, so adds is 1 even when the add
    // fails, as refusedAddAndChangeAreShown checks.
    void addRow() override
    {
        ++adds;
        if (failAdd)
            command.exec(QStringLiteral("select 1/0"));
    }

    // The failing statement runs before the empty-list check, so with failChange set an error
    // appears even on an empty list. When it throws, nothing below it runs.
    void changeRow() override
    {
        if (failChange)
            command.exec(QStringLiteral("select no_such_column from t_items"));
        if (list.isEmpty())
            return;
        // The position must be remembered before the editor runs, because refreshAndReturn rereads
        // the list and uses it to come back to the same record, after Accept or Cancel alike.
        rememberRow();
        // The id is taken before the modal editor runs, while the dataset is still on the edited
        // record.
        const int id = list.field(QStringLiteral("id")).asInteger();
        editor.caption->setText(list.field(QStringLiteral("s_caption")).asString());
        if (editor.execModal() == QDialog::Accepted) {
            command.setText(QStringLiteral("update t_items set s_caption = :c where id = :id"));
            command.setParam(QStringLiteral("c"), editor.caption->text());
            command.setParam(QStringLiteral("id"), id);
            // exec() with no argument runs the text and the two parameters set just above.
            command.exec();
        }
        refreshAndReturn();
    }

    // Deletes by the current row's id. With failAfterDelete a second statement fails, and
    // refusedDeleteIsShownRolledBackAndNotRefreshed shows that the delete is then undone and the
    // list keeps its rows.
    void deleteRow() override
    {
        command.setText(QStringLiteral("delete from t_items where id = :id"));
        command.setParam(QStringLiteral("id"), list.field(QStringLiteral("id")).asInteger());
        command.exec();
        if (failAfterDelete)
            command.exec(QStringLiteral("select 1/0"));
    }

    // Returns true in every case, which closes the picker as Accepted. The id is stored only for
    // mode 43 on a non-empty list, so an empty filtered list leaves pickedId as it was.
    bool pick(int mode) override
    {
        ++picks;
        if (mode == 43 && !list.isEmpty())
            pickedId = list.field(QStringLiteral("id")).asInteger();
        return true;
    }
};

// Collects s_caption from every record in order, so a test can compare the whole list in one
// check.
QStringList captions(const Dataset &ds)
{
    QStringList out;
    for (int r = 0; r < ds.recordCount(); ++r)
        out << ds.value(r, QStringLiteral("s_caption")).toString();
    return out;
}

} // namespace

class TestListDialog : public QObject
{
    Q_OBJECT

    TestDatabase *db = nullptr;
    ItemList *dialog = nullptr;

private Q_SLOTS:
    // One database serves the whole run; init() rebuilds the tables before each test.
    void initTestCase() { db = new TestDatabase(TestDatabase::Empty); }
    void cleanupTestCase() { delete db; }

    void init()
    {
        // t_uses is dropped first because it references t_items. Recreating both restarts the
        // serial, so every test gets the same five rows with ids 1 to 5 in the order listed.
        db->exec("drop table if exists t_uses; drop table if exists t_items;"
                 "create table t_items (id serial primary key, s_caption text);"
                 "create table t_uses (id_item int references t_items(id));"
                 "insert into t_items (s_caption) values ('Болт'), ('Винт'), ('Гайка'), ('Шайба'), ('Шпилька');");
        // A fresh dialog per test keeps flags, counters and filter text from carrying over. The
        // list is opened here, so each test starts on loaded rows.
        dialog = new ItemList(db->connection());
        dialog->list.open();
    }

    void cleanup()
    {
        delete dialog;
        dialog = nullptr;
    }

    void barAndKeys()
    {
        const QList<QWidget *> bar = {dialog->addButton(), dialog->changeButton(), dialog->deleteButton(),
                                      dialog->filterBox(), dialog->exitButton()};
        QStringList texts;
        // Layout items without a widget, such as stretches, are skipped. Push buttons are named by
        // their text and other widgets by object name, so the filter box appears as Edit1.
        for (int i = 0; i < dialog->bottomBar()->count(); ++i)
            if (QWidget *w = dialog->bottomBar()->itemAt(i)->widget())
                texts << (qobject_cast<QPushButton *>(w) ? qobject_cast<QPushButton *>(w)->text() : w->objectName());
        QCOMPARE(texts, (QStringList{"Добавить", "Изменить", "Удалить", "Edit1", "Выход"}));
        QCOMPARE(dialog->grid()->objectName(), QStringLiteral("DBGridEh1"));
        QCOMPARE(dialog->defaultButton(), dialog->addButton());
        QCOMPARE(dialog->cancelButton(), dialog->exitButton());

        // Shown: the filter box has the focus; Esc closes the dialog through "Выход".
        DialogScript script;
        QWidget *focused = nullptr;
        // The script runs once the dialog is open and its focus is set. Escape in the filter box
        // rejects the dialog, so execModal returns Rejected.
        script.onOpen<ItemList>([&](ItemList &d) {
            focused = d.focusWidget();
            QTest::keyClick(d.filterBox(), Qt::Key_Escape);
        });
        QCOMPARE(dialog->execModal(), int(QDialog::Rejected));
        QCOMPARE(focused, dialog->filterBox());
        QVERIFY(script.errors().isEmpty());
        // Only when pictures are requested: rows are coloured by id parity, odd ids one colour and
        // even ids the other, and the shown dialog is saved to a file.
        if (picturesWanted()) {
            dialog->grid()->setRowColor([](const Dataset &d, int row) {
                return d.value(row, QStringLiteral("id")).toInt() % 2 ? QColor(255, 238, 238) : QColor(238, 255, 238);
            });
            dialog->show();
            QVERIFY(savePicture(*dialog, "list_dialog"));
            dialog->hide();
        }
    }

    void deleteAsksAndGoesBackToTheRow()
    {
        ScriptedMessages messages;
        Dataset &list = dialog->list;
        // Record 3 is 'Гайка'.
        list.setRecNo(3);

        // A No answer deletes nothing, so the table still has 5 rows.
        messages.answer(Button::No);
        dialog->deleteButton()->click();
        QCOMPARE(messages.count(), 1);
        QCOMPARE(messages.last().caption, QStringLiteral("Удаление"));
        QCOMPARE(messages.last().text, QStringLiteral("Удалить строку?"));
        QCOMPARE(messages.last().icon, MessageBox::Icon::Question);
        QCOMPARE(messages.last().buttons, (QList<Button>{Button::Yes, Button::No}));
        QCOMPARE(db->scalar("select count(*) from t_items").toInt(), 5);

        // A middle row: the cursor lands on the row that took its number.
        messages.answer(Button::Yes);
        // Yes on record 3 removes 'Гайка' and 'Шайба' takes number 3, so recNo stays 3. The grid
        // counts from 0 and shows row 2.
        dialog->deleteClicked();
        QCOMPARE(captions(list), (QStringList{"Болт", "Винт", "Шайба", "Шпилька"}));
        QCOMPARE(list.recNo(), 3);
        QCOMPARE(dialog->grid()->currentRow(), 2);

        // The last row: back to the new last one.
        dialog->question = QStringLiteral("Удалить позицию?");
        // Record 4 is the last of four rows. After the delete only three remain, so the cursor
        // falls back to record 3.
        list.setRecNo(4);
        // The answer is tied to the replaced question text, so a box asking anything else would be
        // listed as an error.
        messages.answer(Button::Yes, QStringLiteral("Удалить позицию?"));
        dialog->deleteClicked();
        QCOMPARE(captions(list), (QStringList{"Болт", "Винт", "Шайба"}));
        QCOMPARE(list.recNo(), 3);

        // Down to an empty list without an error; on an empty list nothing is asked.
        for (int i = 0; i < 3; ++i) {
            messages.answer(Button::Yes);
            dialog->deleteClicked();
        }
        QVERIFY(list.isEmpty());
        // On an empty list deleteClicked asks nothing, so the message count stays the same and no
        // queued answer is left over.
        const int asked = messages.count();
        dialog->deleteClicked();
        QCOMPARE(messages.count(), asked);
        QCOMPARE(messages.pendingAnswers(), 0);
        QVERIFY2(messages.errors().isEmpty(), qPrintable(messages.errors().join('\n')));
        for (const auto &m : messages.messages())
            QCOMPARE(m.caption, QStringLiteral("Удаление"));
    }

    void refusedDeleteIsShownRolledBackAndNotRefreshed()
    {
        ScriptedMessages messages;
        Dataset &list = dialog->list;
        // t_uses now references item 2, so the database refuses to delete record 2, 'Винт'.
        db->exec("insert into t_uses values (2)");
        list.setRecNo(2);
        // A row added meanwhile shows only when the list is refreshed.
        db->exec("insert into t_items (s_caption) values ('Заклёпка')");

        // Yes is given to the question, and the following error box must contain t_uses. Together
        // they make the two messages counted below.
        messages.answer(Button::Yes).expect(QStringLiteral("t_uses"));
        dialog->deleteClicked();
        QCOMPARE(messages.count(), 2);
        QCOMPARE(messages.last().caption, QStringLiteral("Ошибка"));
        QCOMPARE(messages.last().icon, MessageBox::Icon::Stop);
        QVERIFY(messages.last().text.contains(QStringLiteral("t_uses")));
        // Still 5 rows: the failed delete did not refresh the list, so the newly inserted
        // 'Заклёпка' is not shown, and the cursor stays on record 2.
        QCOMPARE(list.recordCount(), 5);
        QCOMPARE(list.recNo(), 2);

        // A later statement of the action fails: the delete before it is rolled back.
        dialog->failAfterDelete = true;
        // Record 4 is 'Шайба'. Its delete runs, then the next statement fails, and the count query
        // shows the row still in the table.
        list.setRecNo(4);
        messages.answer(Button::Yes).expect();
        dialog->deleteClicked();
        // Each attempt adds a question and an error box, so the count is now 4.
        QCOMPARE(messages.count(), 4);
        QCOMPARE(messages.last().caption, QStringLiteral("Ошибка"));
        QCOMPARE(db->scalar("select count(*) from t_items where s_caption = 'Шайба'").toInt(), 1);
        QCOMPARE(list.recordCount(), 5);
        QVERIFY(messages.errors().isEmpty());
    }

    // A refusal inside "Добавить" or "Изменить" is shown like one inside "Удалить"; nothing of it
    // escapes into the event loop.
    void refusedAddAndChangeAreShown()
    {
        ScriptedMessages messages;
        dialog->failAdd = true;
        dialog->failChange = true;
        // Two OK boxes are announced, one for each failing action.
        messages.expect().expect();
        dialog->addClicked();
        dialog->changeClicked();
        QCOMPARE(messages.count(), 2);
        for (const auto &m : messages.messages()) {
            QCOMPARE(m.caption, QStringLiteral("Ошибка"));
            QCOMPARE(m.icon, MessageBox::Icon::Stop);
        }
        QCOMPARE(dialog->adds, 1);
        QVERIFY(messages.errors().isEmpty());
    }

    void filterBoxFiltersTheList()
    {
        ScriptedMessages messages;
        // Typing ш narrows the list to the two captions that start with Ш.
        typeText(dialog->filterBox(), QStringLiteral("ш"));
        QCOMPARE(captions(dialog->list), (QStringList{"Шайба", "Шпилька"}));
        // With a quote typed after ш the list comes back empty, and the final check shows no box
        // was raised.
        typeText(dialog->filterBox(), QStringLiteral("'"));
        QVERIFY(dialog->list.isEmpty());
        // Clearing the box brings back all five rows.
        dialog->filterBox()->clear();
        QCOMPARE(dialog->list.recordCount(), 5);
        QCOMPARE(messages.count(), 0);
    }

    void changeOpensTheEditorAndComesBack()
    {
        DialogScript script;
        // This runs nested inside the list's double-click. It checks that the editor was filled
        // from record 3, changes the caption and accepts with Return.
        script.onOpen<ItemEditor>([](ItemEditor &e) {
            QCOMPARE(e.caption->text(), QStringLiteral("Гайка"));
            e.caption->setText(QStringLiteral("Гайка М8"));
            QTest::keyClick(e.caption, Qt::Key_Return); // the default button
        });
        script.onOpen<ItemList>([](ItemList &d) {
            d.list.setRecNo(3);
            // Grid rows count from 0, so row 2 is record 3. The single click puts the grid on that
            // row, and the double click opens the editor.
            const QRect cell = d.grid()->visualRect(d.grid()->model()->index(2, 0));
            QTest::mouseClick(d.grid()->viewport(), Qt::LeftButton, {}, cell.center());
            QTest::mouseDClick(d.grid()->viewport(), Qt::LeftButton, {}, cell.center());
            d.exitButton()->click();
        });
        dialog->execModal();
        // opened() lists dialogs in the order they were shown: the list first, then the editor
        // inside it.
        QCOMPARE(script.opened(), (QStringList{"ItemList", "ItemEditor"}));
        QVERIFY2(script.errors().isEmpty(), qPrintable(script.errors().join('\n')));
        QCOMPARE(captions(dialog->list), (QStringList{"Болт", "Винт", "Гайка М8", "Шайба", "Шпилька"}));
        // refreshAndReturn brought the cursor back to record 3 after the list was reread.
        QCOMPARE(dialog->list.recNo(), 3);
    }

    void pickerHandsTheRowBack()
    {
        // A filter is set first so the following checks can show that preparePicker clears the box
        // and unfilters the list.
        typeText(dialog->filterBox(), QStringLiteral("Ш"));
        dialog->preparePicker(43);
        QCOMPARE(dialog->tag(), 43);
        QCOMPARE(dialog->changeButton()->text(), QStringLiteral("Выбрать"));
        // Screen readers and automation find the button by what it says.
        QCOMPARE(dialog->changeButton()->accessibleName(), QStringLiteral("Выбрать"));
        QCOMPARE(dialog->defaultButton(), dialog->changeButton());
        QVERIFY(dialog->filterBox()->text().isEmpty());
        QVERIFY(!dialog->list.filtered());

        DialogScript script;
        // In the picker, Add and Delete are hidden, Change stays visible, and the filter box has
        // focus. Typing Ви leaves only 'Винт', id 2, and Return presses the default Выбрать.
        script.onOpen<ItemList>([](ItemList &d) {
            QVERIFY(!d.addButton()->isVisible());
            QVERIFY(!d.deleteButton()->isVisible());
            QVERIFY(d.changeButton()->isVisible());
            QVERIFY(d.filterBox()->hasFocus() || d.focusWidget() == d.filterBox());
            typeText(d.filterBox(), QStringLiteral("Ви"));
            QTest::keyClick(d.filterBox(), Qt::Key_Return); // Enter = "Выбрать"
        });
        QCOMPARE(dialog->execModal(), int(QDialog::Accepted));
        QCOMPARE(dialog->picks, 1);
        QCOMPARE(dialog->pickedId, 2);

        // The editor's "Добавить" is not called in a picker mode; an empty list closes too.
        dialog->pickedId = 0;
        // onNextOpen is used once. A filter that matches nothing empties the list, yet Выбрать
        // still closes the dialog as Accepted while pickedId stays 0.
        script.onNextOpen<ItemList>([](ItemList &d) {
            typeText(d.filterBox(), QStringLiteral("нет такого"));
            d.changeButton()->click();
        });
        QCOMPARE(dialog->execModal(), int(QDialog::Accepted));
        QCOMPARE(dialog->pickedId, 0);
        QCOMPARE(dialog->picks, 2);
        QCOMPARE(dialog->adds, 0);
        QVERIFY2(script.errors().isEmpty(), qPrintable(script.errors().join('\n')));

        // Outside the picker modes "Изменить" edits, whatever its caption says.
        dialog->setTag(0);
        dialog->restoreEditor();
        QCOMPARE(dialog->changeButton()->text(), QStringLiteral("Изменить"));
        QCOMPARE(dialog->changeButton()->accessibleName(), QStringLiteral("Изменить"));
        QCOMPARE(dialog->defaultButton(), dialog->addButton());
        QVERIFY(!dialog->addButton()->isHidden());
        QVERIFY(!dialog->deleteButton()->isHidden());
        // The second argument keeps Добавить visible; Удалить is still hidden.
        dialog->preparePicker(11, true); // "Добавить" kept
        QVERIFY(!dialog->addButton()->isHidden());
        QVERIFY(dialog->deleteButton()->isHidden());
    }
};

QTEST_MAIN(TestListDialog)
#include "test_listdialog.moc"
