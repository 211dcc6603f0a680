// The personnel list and the person editor: menu entry, add, change, delete, filter, pickers.

#include "datamodule6.h"
#include "form1_main_window.h"
#include "form2_person.h"
#include "form5_personnel.h"
#include "screens.h"
#include "grid.h"
#include "lookupbox.h"
#include "personpick.h"
#include "pictures.h"
#include "programfixture.h"
#include "testkit.h"
#include "typing.h"

#include <QAction>
#include <QLineEdit>
#include <QtTest>

using ui::MessageBox;
using ui::testing::DialogScript;
using ui::testing::ScriptedMessages;
using Button = MessageBox::Button;

namespace {

// Two departments, three positions, two roles; four employees (by name: Иванов, Кривошеев,
// Петров, Сидоров) and one former employee. Петров's position starts with "Ив".
const char *kStaff = R"SQL(
insert into cmn_department.department (id, s_caption, id_parent, "type", s_type) values
    (101, 'Цех', 0, -1, ''), (102, 'Офис', 0, -1, '');
insert into hrms_staffpos.staffpos (id, s_caption, id_department) values
    (201, 'Маляр', 101), (202, 'Ивент-менеджер', 102), (203, 'Сварщик', 101);
insert into adm_role.roles (id, s_name, s_caption) values (301, 'worker', 'Рабочий'), (302, 'master', 'Мастер');
insert into cmn_contractor.person (id, s_caption, s_second_name, s_first_name, s_third_name,
                                   id_staffpos, id_department, id_role, b_employee) values
    (401, 'Иванов Иван Иванович', 'Иванов', 'Иван', 'Иванович', 201, 101, 301, true),
    (402, 'Кривошеев Ивар Ильич', 'Кривошеев', 'Ивар', 'Ильич', 203, 101, 301, true),
    (403, 'Петров Пётр Петрович', 'Петров', 'Пётр', 'Петрович', 202, 102, 302, true),
    (404, 'Сидоров Сидор Сидорович', 'Сидоров', 'Сидор', 'Сидорович', 203, 101, 301, true),
    (405, 'Ивлев Илья Ильич', 'Ивлев', 'Илья', 'Ильич', 201, 101, 301, false);
select setval('cmn_contractor.person_id_seq', 500);
)SQL";

// Both return the single shared objects the personnel list works with: the Form5 kept by screens
// and the workers dataset it lists.
Form5 &form5() { return *screens::get<Form5>(); }
Dataset &workers() { return DataModule6::instance()->workers; }

// Reads every caption in the dataset's present order, after any filter.
QStringList names(const Dataset &ds)
{
    QStringList out;
    for (int r = 0; r < ds.recordCount(); ++r)
        out << ds.value(r, QStringLiteral("s_caption")).toString();
    return out;
}

// Caption of the current record, used to see where the list stands after an action.
QString currentName()
{
    return workers().field(QStringLiteral("s_caption")).asString();
}

// Fills surname, first name and patronymic (Edit1 to Edit3) and the three choices; the refusal
// tests pass -1 or a key not in the list to leave a choice without a valid value.
void fill(Form2 &d, const QString &f, const QString &i, const QString &o, int staffpos, int department, int role)
{
    d.Edit1->setText(f);
    d.Edit2->setText(i);
    d.Edit3->setText(o);
    d.LCB_staffpos->setKeyValue(staffpos);
    d.LCB_department->setKeyValue(department);
    d.LCB_roles->setKeyValue(role);
}

// The shift-work entry's side of a pick.
struct TestShiftEntry : ShiftWorkerReceiver
{
    // What savedWorkerId reports; 0 means nothing saved yet.
    int saved = 0;
    int worker = 0;
    // Receives the same id as worker on each pick the tests check.
    int brigadeCandidate = 0;
    QLineEdit box;
    int savedWorkerId() const override { return saved; }
    // The interface returns a non-const box from a const method, hence the const_cast.
    QLineEdit *workerBox() const override { return const_cast<QLineEdit *>(&box); }
    void setWorkerId(int id) override { worker = id; }
    void setBrigadeCandidateId(int id) override { brigadeCandidate = id; }
};

// An order, purchase request or shipment request header.
struct TestHeader : ResponsiblePersonReceiver
{
    int person = 0;
    QLineEdit Edit2;
    int responsiblePersonId() const override { return person; }
    void setResponsiblePersonId(int id) override { person = id; }
    QLineEdit *personBox() const override { return const_cast<QLineEdit *>(&Edit2); }
};

// What an opener does around a pick: prepare, open `workers`, show, close `workers`.
template <class Prepare>
void pickFrom(DialogScript &script, Prepare prepare, std::function<void(Form5 &)> inside)
{
    prepare();
    script.onNextOpen<Form5>(std::move(inside));
    workers().open();
    form5().execModal();
    workers().close();
}

} // namespace

class TestPersonnel : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void menuOpensTheListOfEmployees()
    {
        ProgramFixture fx;
        fx.db().exec(kStaff);
        // The menu entry must be enabled before it is triggered.
        QVERIFY(screens::get<Form1>()->menuAction(QStringLiteral("Справочники/Персонал"))->isEnabled());
        DialogScript script;
        QStringList shown, titles;
        bool addShown = false, deleteShown = false;
        openFromMenu<Form5>(script, "Справочники/Персонал", [&](Form5 &d) {
            // Only employees are listed: the former employee Ивлев (b_employee false) is absent.
            shown = names(workers());
            savePicture(d, "form5");
            for (const auto &c : d.grid()->columns())
                titles << c.field + "=" + c.title;
            addShown = d.addButton()->isVisible();
            deleteShown = d.deleteButton()->isVisible();
            QCOMPARE(d.windowTitle(), QStringLiteral("Список сотрудников (5)"));
            QCOMPARE(d.changeButton()->text(), QStringLiteral("Изменить"));
            // In editor mode "add" is the default button; in pick mode the default is "Выбрать".
            QCOMPARE(d.defaultButton(), d.addButton());
        });
        QVERIFY(script.errors().isEmpty());
        QCOMPARE(shown, (QStringList{"Иванов Иван Иванович", "Кривошеев Ивар Ильич", "Петров Пётр Петрович",
                                     "Сидоров Сидор Сидорович"}));
        QCOMPARE(titles, (QStringList{"s_caption=ФИО", "s_staffpos=Должность", "s_department=Подразделение",
                                      "s_role=Роль"}));
        QVERIFY(addShown && deleteShown);
        // Closing the list closes the workers dataset.
        QVERIFY(!workers().isOpen());
    }

    // Names with quotes, backslashes and extra blanks are stored trimmed and intact, and read
    // back unchanged into the editor.
    void addPersonAndReadItBack()
    {
        ProgramFixture fx;
        fx.db().exec(kStaff);
        ScriptedMessages messages;
        DialogScript script;
        QString caption;
        int tag = -1;
        openFromMenu<Form5>(script, "Справочники/Персонал", [&](Form5 &d) {
            // The editor handler is registered inside the list's handler, so it applies to the
            // editor that the add button opens from the list.
            script.onNextOpen<Form2>([&](Form2 &e) {
                caption = e.windowTitle();
                savePicture(e, "form2");
                // Tag 1 marks a new person; the change editor below reports tag 2.
                tag = e.tag();
                // The placeholder department 0 ("none") is not offered.
                QVERIFY(e.LCB_department->count() > 0);
                for (int i = 0; i < e.LCB_department->count(); ++i)
                    QVERIFY(e.LCB_department->keyAt(i) != 0);
                // Blanks around the parts must be trimmed; the caption is the three parts joined
                // by single spaces.
                fill(e, "  О'Брайен ", "Д\\Артаньян", " Жан-Поль\" ", 202, 102, 302);
                e.saveButton()->click();
            });
            d.addButton()->click();
        });
        QVERIFY2(script.errors().isEmpty(), qPrintable(script.errors().join("; ")));
        QCOMPARE(messages.count(), 0);
        QCOMPARE(caption, QStringLiteral("Заведение данных нового работника"));
        QCOMPARE(tag, 1);
        // The sequence was set to 500, so the only row with id above 500 is the one just added.
        QCOMPARE(fx.db().scalar("select s_caption || '|' || s_second_name || '|' || s_first_name || '|' || s_third_name"
                                " || '|' || id_staffpos || '|' || id_department || '|' || id_role"
                                " from cmn_contractor.person where id > 500").toString(),
                 QStringLiteral("О'Брайен Д\\Артаньян Жан-Поль\"|О'Брайен|Д\\Артаньян|Жан-Поль\"|202|102|302"));

        // Changing the new person shows the stored texts and choices.
        QStringList seen;
        openFromMenu<Form5>(script, "Справочники/Персонал", [&](Form5 &d) {
            // The new person is found by surname, which was stored trimmed.
            QVERIFY(workers().locate(QStringLiteral("s_second_name"), QStringLiteral("О'Брайен")));
            script.onNextOpen<Form2>([&](Form2 &e) {
                // The editor must show the stored texts, and the choices by their captions rather
                // than their keys.
                seen << e.windowTitle() << QString::number(e.tag()) << e.Edit1->text() << e.Edit2->text()
                     << e.Edit3->text() << e.LCB_staffpos->currentText() << e.LCB_department->currentText()
                     << e.LCB_roles->currentText();
                e.closeButton()->click();
            });
            d.changeButton()->click();
        });
        QCOMPARE(seen, (QStringList{"Изменение данных работника", "2", "О'Брайен", "Д\\Артаньян", "Жан-Поль\"",
                                    "Ивент-менеджер", "Офис", "Мастер"}));
        QVERIFY(script.errors().isEmpty());
    }

    void changePersonAndReturnToTheRow()
    {
        ProgramFixture fx;
        fx.db().exec(kStaff);
        DialogScript script;
        QString after;
        int row = 0;
        openFromMenu<Form5>(script, "Справочники/Персонал", [&](Form5 &d) {
            // Rows are numbered from 1 in caption order: Иванов 1, Кривошеев 2, Петров 3.
            workers().setRecNo(3); // Петров
            script.onNextOpen<Form2>([&](Form2 &e) {
                // rowKey is the person id of the row being changed.
                QCOMPARE(e.rowKey().toInt(), 403);
                e.Edit2->setText("Павел");
                e.LCB_staffpos->setKeyValue(203);
                e.saveButton()->click();
            });
            d.changeButton()->click();
            // After saving, the list is back on the same row number, and the caption there is
            // rebuilt from the changed first name.
            row = workers().recNo();
            after = currentName();
        });
        QVERIFY(script.errors().isEmpty());
        QCOMPARE(row, 3);
        QCOMPARE(after, QStringLiteral("Петров Павел Петрович"));
        // Department and role were not touched and keep Петров's values 102 and 302; only the
        // position changed.
        QCOMPARE(fx.db().scalar("select s_caption || '|' || id_staffpos || '|' || id_department || '|' || id_role"
                                " from cmn_contractor.person where id = 403").toString(),
                 QStringLiteral("Петров Павел Петрович|203|102|302"));
        // Still five rows: a change never inserts.
        QCOMPARE(fx.db().scalar("select count(*) from cmn_contractor.person").toInt(), 5);
    }

    void cancelWritesNothing()
    {
        ProgramFixture fx;
        fx.db().exec(kStaff);
        // Snapshot of captions and positions, compared after a cancelled change and a cancelled
        // add.
        const QString before = fx.db().scalar("select string_agg(s_caption || id_staffpos, ',' order by id)"
                                              " from cmn_contractor.person").toString();
        DialogScript script;
        openFromMenu<Form5>(script, "Справочники/Персонал", [&](Form5 &d) {
            workers().setRecNo(2);
            script.onNextOpen<Form2>([&](Form2 &e) {
                e.Edit1->setText("Другой");
                e.LCB_staffpos->setKeyValue(201);
                // Closing the change editor discards both the new surname and the new position.
                e.closeButton()->click();
            });
            d.changeButton()->click();
            // Cancelling leaves the list on the same row.
            QCOMPARE(workers().recNo(), 2);
            script.onNextOpen<Form2>([&](Form2 &e) {
                fill(e, "Новиков", "Ной", "Нилович", 201, 101, 301);
                // Escape closes the add editor without writing the filled person.
                QTest::keyClick(&e, Qt::Key_Escape);
            });
            d.addButton()->click();
        });
        QVERIFY(script.errors().isEmpty());
        QCOMPARE(fx.db().scalar("select string_agg(s_caption || id_staffpos, ',' order by id)"
                                " from cmn_contractor.person").toString(), before);
    }

    void emptyBoxesAreRefused_data()
    {
        // Each row leaves exactly one box empty or invalid; the others are valid, so the refusal
        // can only come from that box.
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<QList<int>>("keys");
        const QList<int> all{201, 101, 301};
        QTest::newRow("surname") << QStringList{"", "Ной", "Нилович"} << all;
        // Blanks only count as an empty first name.
        QTest::newRow("first name blank") << QStringList{"Новиков", "   ", "Нилович"} << all;
        QTest::newRow("patronymic") << QStringList{"Новиков", "Ной", ""} << all;
        QTest::newRow("position") << QStringList{"Новиков", "Ной", "Нилович"} << QList<int>{-1, 101, 301};
        QTest::newRow("department") << QStringList{"Новиков", "Ной", "Нилович"} << QList<int>{201, -1, 301};
        // 999 is not a role in the list, so the role box holds no valid choice.
        QTest::newRow("role not in the list") << QStringList{"Новиков", "Ной", "Нилович"} << QList<int>{201, 101, 999};
    }

    void emptyBoxesAreRefused()
    {
        QFETCH(QStringList, texts);
        QFETCH(QList<int>, keys);
        ProgramFixture fx;
        fx.db().exec(kStaff);
        ScriptedMessages messages;
        // The refusals this test runs into.
        messages.expect("Все поля должны быть заполнены!");
        DialogScript script;
        bool stayedOpen = false;
        openFromMenu<Form5>(script, "Справочники/Персонал", [&](Form5 &d) {
            script.onNextOpen<Form2>([&](Form2 &e) {
                fill(e, texts[0], texts[1], texts[2], keys[0], keys[1], keys[2]);
                e.saveButton()->click();
                // A refused save leaves the editor open; the close button then leaves it without
                // writing.
                stayedOpen = e.isVisible();
                e.closeButton()->click();
            });
            d.addButton()->click();
        });
        QVERIFY(script.errors().isEmpty());
        QVERIFY(stayedOpen);
        // Exactly one message: the refusal, captioned "Ошибка", with the Stop icon.
        QCOMPARE(messages.count(), 1);
        QCOMPARE(messages.last().caption, QStringLiteral("Ошибка"));
        QCOMPARE(messages.last().text, QStringLiteral("Все поля должны быть заполнены!"));
        QCOMPARE(messages.last().icon, MessageBox::Icon::Stop);
        // Still the five seeded people.
        QCOMPARE(fx.db().scalar("select count(*) from cmn_contractor.person").toInt(), 5);
    }

    // The full name is one column of 254 characters: the editor refuses a longer one before
    // writing, naming the limit, and counts characters as the server does.
    void tooLongFullNameRefused_data()
    {
        QTest::addColumn<bool>("change");
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<bool>("refused");
        // Length of the full name: 100 + 1 + 100 + 1 + 53 = 255, one over; with 52 it is exactly
        // 254 and must be saved.
        const QString a = QString(100, QChar(0x0416)); // Ж
        QTest::newRow("new, one over") << false << QStringList{a, a, QString(53, 'o')} << true;
        QTest::newRow("new, exactly the limit") << false << QStringList{a, a, QString(52, 'o')} << false;
        QTest::newRow("change, one over") << true << QStringList{a, a, QString(53, 'o')} << true;
        // A character outside the basic plane is two UTF-16 units but one character.
        const QString wide = QString::fromUcs4(U"𝔸").repeated(84);
        // 84 × 3 + 2 spaces = 254 characters, though 506 UTF-16 units, so it must pass; counting
        // units would refuse it.
        QTest::newRow("wide characters, exactly the limit") << false << QStringList{wide, wide, wide} << false;
    }
    void tooLongFullNameRefused()
    {
        QFETCH(bool, change);
        QFETCH(QStringList, texts);
        QFETCH(bool, refused);
        ProgramFixture fx;
        fx.db().exec(kStaff);
        const QString before = fx.db().scalar("select string_agg(s_caption, ',' order by id) from cmn_contractor.person").toString();
        ScriptedMessages messages;
        const QString refusal = QStringLiteral("ФИО слишком длинное: фамилия, имя и отчество вместе (через пробел) "
                                               "должны занимать не больше 254 символов.");
        // The refusal is declared only for rows that expect it, so messages.errors() below catches
        // a refusal in a row that should save.
        if (refused)
            messages.expect(refusal);
        DialogScript script;
        bool stayedOpen = false;
        openFromMenu<Form5>(script, "Справочники/Персонал", [&](Form5 &d) {
            // Петров is the row the change variant edits; the add variant ignores it.
            workers().setRecNo(3); // Петров
            script.onNextOpen<Form2>([&](Form2 &e) {
                fill(e, texts[0], texts[1], texts[2], 201, 101, 301);
                e.saveButton()->click();
                stayedOpen = e.isVisible();
                // A saved editor has already closed itself; only a refused one needs closing.
                if (stayedOpen)
                    e.closeButton()->click();
            });
            if (change)
                d.changeButton()->click();
            else
                d.addButton()->click();
        });
        QVERIFY2(script.errors().isEmpty(), qPrintable(script.errors().join("; ")));
        QVERIFY2(messages.errors().isEmpty(), qPrintable(messages.errors().join("; ")));
        const QString after = fx.db().scalar("select string_agg(s_caption, ',' order by id) from cmn_contractor.person").toString();
        if (refused) {
            QVERIFY(stayedOpen);
            QCOMPARE(messages.count(), 1);
            QCOMPARE(messages.last().text, refusal);
            QCOMPARE(messages.last().icon, MessageBox::Icon::Stop);
            // A refused change writes nothing either: Петров keeps his old caption.
            QCOMPARE(after, before);
        } else {
            QVERIFY(!stayedOpen);
            QCOMPARE(messages.count(), 0);
            // For the accepted rows the stored caption is the three texts joined by single spaces.
            QCOMPARE(fx.db().scalar("select s_caption from cmn_contractor.person where id > 500").toString(), texts.join(' '));
        }
    }

    void deleteAsksAndKeepsThePlace()
    {
        ProgramFixture fx;
        fx.db().exec(kStaff);
        // Иванов is the login of a user: the server refuses to delete him.
        fx.db().exec("update adm_user.users set id_person = 401 where s_name = 'sys'");
        ScriptedMessages messages;
        // The refusals this test runs into.
        messages.expect("используется");
        DialogScript script;
        QStringList rows;
        openFromMenu<Form5>(script, "Справочники/Персонал", [&](Form5 &d) {
            workers().setRecNo(2); // Кривошеев
            // Answering No leaves Кривошеев in place and current.
            messages.answer(Button::No);
            d.deleteButton()->click();
            rows << currentName();

            messages.answer(Button::Yes);
            // Yes deletes Кривошеев; row 2 is then Петров.
            d.deleteButton()->click();
            rows << currentName(); // the row that took number 2

            // Иванов is a user's login, so the server refuses; he stays current, and the list has
            // 3 rows.
            workers().setRecNo(1); // Иванов, still in use
            messages.answer(Button::Yes);
            d.deleteButton()->click();
            rows << currentName() << QString::number(workers().recordCount());

            // Row 3 is now Сидоров, the last row; after deleting him the list moves to the new
            // last row, Петров.
            workers().setRecNo(3); // the last row: the list keeps going
            messages.answer(Button::Yes);
            d.deleteButton()->click();
            rows << currentName();
        });
        QVERIFY(script.errors().isEmpty());
        QCOMPARE(messages.messages().at(0).caption, QStringLiteral("Удаление"));
        QCOMPARE(messages.messages().at(0).text, QStringLiteral("Удалить работника?"));
        QCOMPARE(messages.messages().at(0).icon, MessageBox::Icon::Question);
        QCOMPARE(messages.count(), 5); // three questions answered Yes, one No, one refusal
        QCOMPARE(messages.messages().at(3).caption, QStringLiteral("Ошибка"));
        // The server's own sentence, and nothing before it that says the opposite.
        QCOMPARE(messages.messages().at(3).text,
                 QStringLiteral("Запись № 401 таблицы cmn_contractor.person используется (adm_user.users.id_person) "
                                "и не может быть удалена"));
        QCOMPARE(rows, (QStringList{"Кривошеев Ивар Ильич", "Петров Пётр Петрович", "Иванов Иван Иванович", "3",
                                    "Петров Пётр Петрович"}));
        // Ivanov and the former employee 405 survive; 402 and 404 were deleted.
        QCOMPARE(fx.db().scalar("select string_agg(id::text, ',' order by id) from cmn_contractor.person").toString(),
                 QStringLiteral("401,403,405"));
        QVERIFY(messages.errors().isEmpty());
    }

    void deletingEveryRowLeavesAnEmptyList()
    {
        ProgramFixture fx;
        fx.db().exec(kStaff);
        ScriptedMessages messages;
        // Every question is answered Yes, so each click deletes the current row.
        messages.answerWith([](const MessageBox::Message &) { return Button::Yes; });
        DialogScript script;
        int left = -1;
        openFromMenu<Form5>(script, "Справочники/Персонал", [&](Form5 &d) {
            // Four employees are listed, so four clicks empty the list.
            for (int i = 0; i < 4; ++i)
                d.deleteButton()->click();
            left = workers().recordCount();
            d.deleteButton()->click(); // nothing left: no question
        });
        QCOMPARE(left, 0);
        // Four questions for four deletions; the click on the empty list asks nothing.
        QCOMPARE(messages.count(), 4);
        for (const auto &m : messages.messages())
            QCOMPARE(m.caption, QStringLiteral("Удаление"));
    }

    void filterAsYouTypeAndMoveWithArrows()
    {
        ProgramFixture fx;
        fx.db().exec(kStaff);
        DialogScript script;
        QStringList filtered, all;
        QStringList moves;
        QString afterDelete;
        openFromMenu<Form5>(script, "Справочники/Персонал", [&](Form5 &d) {
            // The filter box has the focus when the list opens, so typing goes straight into it.
            QCOMPARE(d.focusWidget(), static_cast<QWidget *>(d.filterBox()));
            // "ив" keeps Иванов and Петров, whose position starts with "Ив"; Кривошеев, whose
            // first name is Ивар, is dropped, so the match is at the start of a column.
            typeText(d.filterBox(), QStringLiteral("ив"));
            filtered = names(workers());
            // Down moves from Иванов to Петров and Up back, while the focus stays in the box.
            QTest::keyClick(d.filterBox(), Qt::Key_Down);
            moves << currentName();
            QTest::keyClick(d.filterBox(), Qt::Key_Up);
            moves << currentName();
            // Other keys are not the box's: Delete and End do nothing there.
            d.filterBox()->setCursorPosition(0);
            // Delete at position 0 and End are not applied, so the text stays "ив" and the cursor
            // at 0.
            QTest::keyClick(d.filterBox(), Qt::Key_Delete);
            QTest::keyClick(d.filterBox(), Qt::Key_End);
            afterDelete = d.filterBox()->text() + QString::number(d.filterBox()->cursorPosition());
            d.filterBox()->setCursorPosition(2);
            // Two Backspaces from position 2 empty the box, and all four employees are listed
            // again.
            QTest::keyClick(d.filterBox(), Qt::Key_Backspace);
            QTest::keyClick(d.filterBox(), Qt::Key_Backspace);
            all = names(workers());
            // The filter text is kept for the next opening, which lists the two matches at once.
            typeText(d.filterBox(), QStringLiteral("Ив")); // stays in the box for the next opening
        });
        QVERIFY(script.errors().isEmpty());
        QCOMPARE(filtered, (QStringList{"Иванов Иван Иванович", "Петров Пётр Петрович"}));
        QCOMPARE(moves, (QStringList{"Петров Пётр Петрович", "Иванов Иван Иванович"}));
        QCOMPARE(afterDelete, QStringLiteral("ив0"));
        QCOMPARE(all.size(), 4);

        QStringList again;
        openFromMenu<Form5>(script, "Справочники/Персонал", [&](Form5 &d) {
            QCOMPARE(d.filterBox()->text(), QStringLiteral("Ив"));
            again = names(workers());
        });
        QCOMPARE(again.size(), 2);
    }

    // Mode 11: the pick takes a person other than the entry's saved worker; the worker box is
    // filled only while nothing has been saved.
    void shiftWorkerPick_data()
    {
        QTest::addColumn<bool>("empty");
        QTest::addColumn<int>("saved");
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("selected");
        QTest::addColumn<int>("worker");
        QTest::addColumn<QString>("box");
        // Row 3 is Петров (403): with nothing saved he is picked and his name fills the box.
        QTest::newRow("nothing saved") << false << 0 << 3 << 1 << 403 << "Петров Пётр Петрович";
        // Another worker saved: Петров is still picked, but the box keeps its old text.
        QTest::newRow("another saved") << false << 401 << 3 << 1 << 403 << "прежний";
        // Picking the saved worker himself is not a pick: Selected stays 0 and no id is handed
        // back.
        QTest::newRow("the saved worker") << false << 403 << 3 << 0 << 0 << "прежний";
        // With no employees there is nothing to pick.
        QTest::newRow("empty list") << true << 0 << 1 << 0 << 0 << "прежний";
    }

    void shiftWorkerPick()
    {
        QFETCH(bool, empty);
        QFETCH(int, saved);
        QFETCH(int, row);
        QFETCH(int, selected);
        QFETCH(int, worker);
        QFETCH(QString, box);
        ProgramFixture fx;
        fx.db().exec(kStaff);
        if (empty)
            fx.db().exec("update cmn_contractor.person set b_employee = false");
        TestShiftEntry entry;
        entry.saved = saved;
        entry.box.setText("прежний");
        // Selected starts at 1 so the check inside the dialog shows that prepareWorkerPick resets
        // it to 0.
        form5().Selected = 1;
        DialogScript script;
        QString buttonText;
        bool addHidden = false, deleteHidden = false;
        int result = -1;
        pickFrom(script, [&] { form5().prepareWorkerPick(entry); }, [&](Form5 &d) {
            QCOMPARE(d.Selected, 0);
            buttonText = d.changeButton()->text();
            addHidden = !d.addButton()->isVisible();
            deleteHidden = !d.deleteButton()->isVisible();
            workers().setRecNo(row);
            // Return in the filter box presses the default button, "Выбрать".
            QTest::keyClick(d.filterBox(), Qt::Key_Return); // "Выбрать" is the default button
            result = d.result();
        });
        QVERIFY2(script.errors().isEmpty(), qPrintable(script.errors().join("; ")));
        // The dialog is accepted in every row, including those where nothing is picked.
        QCOMPARE(result, int(QDialog::Accepted));
        QCOMPARE(buttonText, QStringLiteral("Выбрать"));
        QVERIFY(addHidden && deleteHidden);
        QCOMPARE(form5().Selected, selected);
        QCOMPARE(entry.worker, worker);
        QCOMPARE(entry.brigadeCandidate, worker);
        QCOMPARE(entry.box.text(), box);
    }

    // Modes 43, 61, 68: the header's responsible person and its box `Edit2`.
    void responsiblePersonPick_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("empty");
        QTest::addColumn<int>("person");
        QTest::addColumn<QString>("box");
        // Row with Сидоров (404) current: he becomes the responsible person and his trimmed name
        // fills Edit2.
        QTest::newRow("43") << 43 << false << 404 << "Сидоров Сидор Сидорович";
        QTest::newRow("61") << 61 << false << 404 << "Сидоров Сидор Сидорович";
        QTest::newRow("68") << 68 << false << 404 << "Сидоров Сидор Сидорович";
        // With no employees the header keeps its person 401 and the text of its box.
        QTest::newRow("43, empty list") << 43 << true << 401 << "Иванов И. И.";
        QTest::newRow("61, empty list") << 61 << true << 401 << "Иванов И. И.";
        QTest::newRow("68, empty list") << 68 << true << 401 << "Иванов И. И.";
    }

    void responsiblePersonPick()
    {
        QFETCH(int, mode);
        QFETCH(bool, empty);
        QFETCH(int, person);
        QFETCH(QString, box);
        ProgramFixture fx;
        fx.db().exec(kStaff);
        // A name stored with blanks around it comes back trimmed.
        fx.db().exec("update cmn_contractor.person set s_caption = ' Сидоров Сидор Сидорович ' where id = 404");
        if (empty)
            fx.db().exec("update cmn_contractor.person set b_employee = false");
        TestHeader header;
        header.person = 401;
        header.Edit2.setText("Иванов И. И.");
        DialogScript script;
        pickFrom(script, [&] { form5().preparePersonPick(mode, header); }, [&](Form5 &d) {
            // The list's tag is the mode passed to preparePersonPick, and the filter box starts
            // empty.
            QCOMPARE(d.tag(), mode);
            QVERIFY(d.filterBox()->text().isEmpty());
            // Sidorov is located only when there are rows; with an empty list the button press
            // below must leave the header alone.
            if (!workers().isEmpty())
                workers().locate(QStringLiteral("id"), 404);
            // In pick mode the change button is "Выбрать".
            d.changeButton()->click();
        });
        QVERIFY2(script.errors().isEmpty(), qPrintable(script.errors().join("; ")));
        QCOMPARE(header.person, person);
        QCOMPARE(header.Edit2.text(), box);
    }

    // After a pick the main menu opens the list as an editor again; a mode of no opener does
    // nothing on "Изменить".
    void menuAfterAPick()
    {
        ProgramFixture fx;
        fx.db().exec(kStaff);
        TestHeader header;
        DialogScript script;
        pickFrom(script, [&] { form5().preparePersonPick(43, header); },
                 [&](Form5 &d) {
                     ui::Grid *g = d.grid();
                     // Double-clicking grid row 1 (counted from 0) picks the second employee,
                     // Кривошеев.
                     QTest::mouseDClick(g->viewport(), Qt::LeftButton, {}, g->visualRect(g->model()->index(1, 0)).center());
                 });
        QCOMPARE(header.person, 402); // double click picks like "Выбрать"

        // Opened from the menu, the list is back in editor mode: tag 0, "Изменить", and add and
        // delete shown.
        openFromMenu<Form5>(script, "Справочники/Персонал", [&](Form5 &d) {
            QCOMPARE(d.tag(), 0);
            QCOMPARE(d.changeButton()->text(), QStringLiteral("Изменить"));
            QVERIFY(d.addButton()->isVisible() && d.deleteButton()->isVisible());
            d.setTag(5);
            // Tag 5 has no opener: the press opens nothing and leaves the list open.
            d.changeButton()->click(); // no editor, no pick
            QVERIFY(d.isVisible());
        });
        QVERIFY2(script.errors().isEmpty(), qPrintable(script.errors().join("; ")));
        // Only the two list openings happened; no editor was opened.
        QCOMPARE(script.opened(), (QStringList{"Form5", "Form5"}));
    }
};

QTEST_MAIN(TestPersonnel)
#include "test_personnel.moc"
