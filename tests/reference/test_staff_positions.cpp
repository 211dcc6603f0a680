// The list of staff positions and its editor.

#include "datamodule6.h"
#include "form1_main_window.h"
#include "form26_staff_positions.h"
#include "form27_staff_position_edit.h"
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

// Two departments and three positions, plus a person holding position 201, which makes 201
// undeletable in deleteAndRefusal. Setting the sequence to 500 puts new ids above the seeded ones.
const char *kPositions = R"SQL(
insert into cmn_department.department (id, s_caption, id_parent, "type", s_type) values
    (101, 'Цех', 0, -1, ''), (102, 'Офис', 0, -1, '');
insert into hrms_staffpos.staffpos (id, s_caption, s_description, id_department) values
    (201, 'Маляр', 'Окраска изделий', 101), (202, 'Мастер', 'Начальник смены', 101), (203, 'Экономист', '', 102);
insert into adm_role.roles (id, s_name, s_caption) values (301, 'worker', 'Рабочий');
insert into cmn_contractor.person (id, s_caption, s_second_name, s_first_name, s_third_name,
                                   id_staffpos, id_department, id_role) values
    (401, 'Иванов Иван Иванович', 'Иванов', 'Иван', 'Иванович', 201, 101, 301);
select setval('hrms_staffpos.staffpos_id_seq', 500);
)SQL";

// Returns the shared staff position dataset from the DataModule6 singleton.
Dataset &positions() { return DataModule6::instance()->staffpos; }

// Caption, description and department id joined by pipes. A null description shows as "<null>", so
// an empty string and a null stay distinguishable.
QString stored(TestDatabase &db, const QString &where)
{
    return db.scalar("select s_caption || '|' || coalesce(s_description, '<null>') || '|' || id_department"
                     " from hrms_staffpos.staffpos where " + where).toString();
}

} // namespace

class TestStaffPositions : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void menuOpensTheList()
    {
        ProgramFixture fx;
        fx.db().exec(kPositions);
        DialogScript script;
        QStringList titles, rows;
        bool filterFocused = true;
        openFromMenu<Form26>(script, "Справочники/Должности", [&](Form26 &d) {
            QCOMPARE(d.windowTitle(), QStringLiteral("Должности"));
            savePicture(d, "form26");
            for (const auto &c : d.grid()->columns())
                titles << c.field + "=" + c.title;
            // s_dep carries the department caption joined to each position, here "Цех" or "Офис".
            for (int r = 0; r < positions().recordCount(); ++r)
                rows << positions().value(r, "s_caption").toString() + "/" + positions().value(r, "s_dep").toString();
            // filterFocused starts true, so the assertion below also fails if this handler never
            // runs.
            filterFocused = d.focusWidget() == d.filterBox();
        });
        QVERIFY(script.errors().isEmpty());
        QCOMPARE(titles, (QStringList{"s_caption=Наименование", "s_description=Описание", "s_dep=Подразделение"}));
        QCOMPARE(rows, (QStringList{"Маляр/Цех", "Мастер/Цех", "Экономист/Офис"}));
        QVERIFY(!filterFocused);
        QVERIFY(!positions().isOpen());
    }

    // A new position with a department, and one without (stored 0, listed under the
    // placeholder department); texts with quotes and backslashes survive.
    void addPositions()
    {
        ProgramFixture fx;
        fx.db().exec(kPositions);
        ScriptedMessages messages;
        DialogScript script;
        QStringList listed;
        openFromMenu<Form26>(script, "Справочники/Должности", [&](Form26 &d) {
            script.onNextOpen<Form27>([&](Form27 &e) {
                // Tag 1 marks an editor opened by add.
                QCOMPARE(e.tag(), 1);
                QCOMPARE(e.windowTitle(), QStringLiteral("Ведение должностей"));
                savePicture(e, "form27");
                QVERIFY(e.Edit1->text().isEmpty());
                e.Edit1->setText(" Оператор \"ЧПУ\" ");
                e.Edit2->setText("станок д'Арси \\ 5 ");
                e.p_department->setKeyValue(102);
                e.saveButton()->click();
            });
            d.addButton()->click();
            script.onNextOpen<Form27>([&](Form27 &e) {
                // A second add shows department 102 from the previous save instead of a reset
                // chooser.
                QCOMPARE(e.p_department->keyValue(), 102); // the chooser keeps its last value
                e.Edit1->setText("Стажёр");
                // A key of -1 leaves the department unchosen, and the row is stored with
                // department 0.
                e.p_department->setKeyValue(-1);
                e.saveButton()->click();
            });
            d.addButton()->click();
            for (int r = 0; r < positions().recordCount(); ++r)
                listed << positions().value(r, "s_caption").toString();
        });
        QVERIFY2(script.errors().isEmpty(), qPrintable(script.errors().join("; ")));
        QCOMPARE(messages.count(), 0);
        QCOMPARE(stored(fx.db(), "s_caption like 'Опер%'"), QStringLiteral("Оператор \"ЧПУ\"|станок д'Арси \\ 5|102"));
        // The untouched description is stored as an empty string, not null, since "<null>" would
        // appear otherwise.
        QCOMPARE(stored(fx.db(), "s_caption = 'Стажёр'"), QStringLiteral("Стажёр||0"));
        // Both new captions appear in the dataset after the saves.
        QVERIFY(listed.contains("Оператор \"ЧПУ\"") && listed.contains("Стажёр"));
    }

    void changeAndCancel()
    {
        ProgramFixture fx;
        fx.db().exec(kPositions);
        DialogScript script;
        QString shown;
        int rowAfterCancel = 0, rowAfterSave = 0;
        openFromMenu<Form26>(script, "Справочники/Должности", [&](Form26 &d) {
            // Record numbers start at 1, so 2 is the second row, Мастер.
            positions().setRecNo(2); // Мастер
            script.onNextOpen<Form27>([&](Form27 &e) {
                e.Edit1->setText("Бригадир");
                e.p_department->setKeyValue(102);
                // Close discards the edits; the check below reads the database row unchanged.
                e.closeButton()->click();
            });
            d.changeButton()->click();
            rowAfterCancel = positions().recNo();
            QCOMPARE(stored(fx.db(), "id = 202"), QStringLiteral("Мастер|Начальник смены|101"));

            script.onNextOpen<Form27>([&](Form27 &e) {
                QCOMPARE(e.tag(), 0);
                // currentText gives the department caption, so "Цех" confirms the chooser loaded
                // department 101.
                shown = e.Edit1->text() + "|" + e.Edit2->text() + "|" + e.p_department->currentText();
                e.Edit1->setText("Мастер участка");
                e.p_department->setKeyValue(102);
                e.saveButton()->click();
            });
            d.changeButton()->click();
            rowAfterSave = positions().recNo();
        });
        QVERIFY(script.errors().isEmpty());
        QCOMPARE(rowAfterCancel, 2);
        QCOMPARE(rowAfterSave, 2);
        QCOMPARE(shown, QStringLiteral("Мастер|Начальник смены|Цех"));
        // Name and department change while the description is kept.
        QCOMPARE(stored(fx.db(), "id = 202"), QStringLiteral("Мастер участка|Начальник смены|102"));
        // Three rows shows that saving an edit added no row.
        QCOMPARE(fx.db().scalar("select count(*) from hrms_staffpos.staffpos").toInt(), 3);
    }

    void emptyNameRefused()
    {
        ProgramFixture fx;
        fx.db().exec(kPositions);
        ScriptedMessages messages;
        // The refusals this test runs into.
        messages.expect("Все поля должны быть заполнены!");
        DialogScript script;
        openFromMenu<Form26>(script, "Справочники/Должности", [&](Form26 &d) {
            script.onNextOpen<Form27>([&](Form27 &e) {
                // A space-only name is refused even though the description is filled.
                e.Edit1->setText(" ");
                e.Edit2->setText("описание");
                e.saveButton()->click();
                QVERIFY(e.isVisible());
                e.closeButton()->click();
            });
            d.addButton()->click();
        });
        QVERIFY(script.errors().isEmpty());
        QCOMPARE(messages.count(), 1);
        QCOMPARE(messages.last().text, QStringLiteral("Все поля должны быть заполнены!"));
        QCOMPARE(messages.last().icon, MessageBox::Icon::Stop);
        // Still three rows, so the refused add stored nothing.
        QCOMPARE(fx.db().scalar("select count(*) from hrms_staffpos.staffpos").toInt(), 3);
    }

    void deleteAndRefusal()
    {
        ProgramFixture fx;
        fx.db().exec(kPositions);
        ScriptedMessages messages;
        // The refusals this test runs into.
        messages.expect("используется");
        DialogScript script;
        QStringList rows;
        openFromMenu<Form26>(script, "Справочники/Должности", [&](Form26 &d) {
            positions().setRecNo(1); // Маляр, held by Иванов
            // Queues a Yes answer for the delete confirmation question.
            messages.answer(Button::Yes, "Удалить строку?");
            // Position 201 is held by a person, so after confirmation an error with "используется"
            // appears and the row stays.
            d.deleteButton()->click();
            // After the refusal the cursor is still on Маляр.
            rows << positions().field("s_caption").asString();
            positions().setRecNo(2);
            messages.answer(Button::Yes, "Удалить строку?");
            // Мастер is deleted, and the cursor moves to the following row, Экономист.
            d.deleteButton()->click();
            rows << positions().field("s_caption").asString();
        });
        QVERIFY(script.errors().isEmpty() && messages.errors().isEmpty());
        // Three messages: a confirmation, the error at index 1, and the second confirmation.
        QCOMPARE(messages.count(), 3);
        QCOMPARE(messages.messages().at(1).caption, QStringLiteral("Ошибка"));
        QVERIFY(messages.messages().at(1).text.contains("используется"));
        QCOMPARE(rows, (QStringList{"Маляр", "Экономист"}));
        // Only 202 is gone; 201 survives the refusal.
        QCOMPARE(fx.db().scalar("select string_agg(id::text, ',' order by id) from hrms_staffpos.staffpos").toString(),
                 QStringLiteral("201,203"));
    }
};

// QTEST_MAIN supplies main(), and the moc include compiles the Q_OBJECT class defined here.
QTEST_MAIN(TestStaffPositions)
#include "test_staff_positions.moc"
