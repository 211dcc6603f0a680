// The department list and the department editor: warehouse kinds, parents, refusals.

#include "datamodule6.h"
#include "form1_main_window.h"
#include "form30_departments.h"
#include "form31_department_edit.h"
#include "screens.h"
#include "grid.h"
#include "lookupbox.h"
#include "pictures.h"
#include "programfixture.h"
#include "testkit.h"
#include "typing.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QtTest>

using ui::MessageBox;
using ui::testing::DialogScript;
using ui::testing::ScriptedMessages;
using Button = MessageBox::Button;

namespace {

// A plant with a shop, its paint section, and a raw-material warehouse; a painter works in
// the paint section.
const char *kDepartments = R"SQL(
insert into cmn_department.department (id, s_caption, s_description, id_parent, "type", s_type) values
    (101, 'Цех', 'Основной цех', 0, -1, ''),
    (102, 'Покрасочный участок', '', 101, -1, ''),
    (103, 'Склад металла', 'Листовой металл', 0, 2, 'Склад сырья');
insert into hrms_staffpos.staffpos (id, s_caption, id_department) values (201, 'Маляр', 102);
select setval('cmn_department.department_id_seq', 500);
)SQL";

// Drives the department list Form30 and its editor Form31 from the main menu against a fixture
// database seeded with kDepartments, then checks grid columns, the warehouse-kind controls, the
// stored rows and the message boxes shown. Each test builds its own ProgramFixture and seeds it,
// so no state carries over between tests. Editor callbacks are registered with onNextOpen before
// the button click that opens the editor. departments() is the shared dataset the list reads, and
// stored() and kindShown() flatten a row or the editor's kind controls into pipe-joined text, so
// one QCOMPARE covers several values.
Dataset &departments() { return DataModule6::instance()->department; }

// Yields caption, description, parent id, type and kind of the row matched by the caller's where
// clause; for example, seeded row 103 gives "Склад металла|Листовой металл|0|2|Склад сырья". In
// Postgres a null operand makes the whole || chain null, and only the description is guarded by
// coalesce.
QString stored(TestDatabase &db, const QString &where)
{
    return db.scalar("select s_caption || '|' || coalesce(s_description, '<null>') || '|' || id_parent || '|' || \"type\""
                     " || '|' || s_type from cmn_department.department where " + where).toString();
}

// What the editor shows of the warehouse kind.
QString kindShown(const Form31 &e)
{
    return QStringLiteral("%1|%2|%3|%4")
        .arg(e.CheckBox1->isChecked() ? "Склад" : "-")
        .arg(e.type_combo->currentIndex() >= 0 ? e.type_combo->currentText() : "<none>")
        .arg(e.type_combo->isEnabled() ? "enabled" : "disabled")
        .arg(e.typeLabel->isEnabled() ? "enabled" : "disabled");
}

} // namespace

class TestDepartments : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Collects each grid column as field=title and each dataset row as caption/parent caption. The
    // section shows its parent "Цех", and the top-level shop shows an empty parent.
    void menuOpensTheList()
    {
        ProgramFixture fx;
        fx.db().exec(kDepartments);
        DialogScript script;
        QStringList titles, rows;
        openFromMenu<Form30>(script, "Справочники/Подразделения", [&](Form30 &d) {
            QCOMPARE(d.windowTitle(), QStringLiteral("Подразделения (30)"));
            savePicture(d, "form30");
            for (const auto &c : d.grid()->columns())
                titles << c.field + "=" + c.title;
            for (int r = 0; r < departments().recordCount(); ++r)
                rows << departments().value(r, "s_caption").toString() + "/" + departments().value(r, "s_parent").toString();
        });
        QVERIFY(script.errors().isEmpty());
        QCOMPARE(titles, (QStringList{"s_caption=Наименование", "s_description=Примечание",
                                      "s_parent=Род.  подразделение", "s_type=Тип склада"}));
        QVERIFY(rows.contains("Покрасочный участок/Цех"));
        QVERIFY(rows.contains("Цех/"));
        // Once the list window has gone, the shared dataset must be closed as well.
        QVERIFY(!departments().isOpen());
    }

    // Ticking "Склад" preselects "Склад ГП"; another kind may be chosen; without a parent the
    // department stores 0 and is still listed. Texts with quotes and backslashes survive.
    void addWarehouse()
    {
        ProgramFixture fx;
        fx.db().exec(kDepartments);
        ScriptedMessages messages;
        DialogScript script;
        QStringList kinds;
        bool listed = false;
        openFromMenu<Form30>(script, "Справочники/Подразделения", [&](Form30 &d) {
            script.onNextOpen<Form31>([&](Form31 &e) {
                // Tag 1 marks the editor as opened by "add"; the change test below expects 0.
                QCOMPARE(e.tag(), 1);
                QCOMPARE(e.windowTitle(), QStringLiteral("Ведение подразделений (31)"));
                kinds << kindShown(e);
                e.CheckBox1->click();
                kinds << kindShown(e);
                savePicture(e, "form31");
                // Index 1 of the kind combo; the stored row ends in type 1 and "Склад заготовок",
                // which ties this index to that kind.
                e.type_combo->setCurrentIndex(1);
                // Key -1 picks no parent, and the row is stored with id_parent 0.
                e.p_department->setKeyValue(-1);
                // The outer spaces must be trimmed, while the quotes, apostrophe and backslash
                // must reach the database unchanged.
                e.Edit1->setText("  Склад \"Д'Артаньяна\" \\ №2 ");
                e.Edit2->setText(" заготовки ");
                e.saveButton()->click();
            });
            d.addButton()->click();
            // Located right after the editor returns, so the new row must already be in the list.
            listed = departments().locate("s_caption", "Склад \"Д'Артаньяна\" \\ №2");
        });
        QVERIFY2(script.errors().isEmpty(), qPrintable(script.errors().join("; ")));
        QCOMPARE(messages.count(), 0);
        QCOMPARE(kinds, (QStringList{"-|<none>|disabled|disabled", "Склад|Склад ГП|enabled|enabled"}));
        // The seed moved the id sequence to 500, so the new department is the only row with an id
        // above 500.
        QCOMPARE(stored(fx.db(), "id > 500"), QStringLiteral("Склад \"Д'Артаньяна\" \\ №2|заготовки|0|1|Склад заготовок"));
        QVERIFY(listed);
    }

    // Changing shows the row's kind; unticking stores -1 and an empty kind; the parent is kept.
    void changeWarehouseIntoAPlainDepartment()
    {
        ProgramFixture fx;
        fx.db().exec(kDepartments);
        // Giving 103 a parent lets the test check that unticking the warehouse box keeps the
        // parent.
        fx.db().exec("update cmn_department.department set id_parent = 101 where id = 103");
        DialogScript script;
        QString shown, parent;
        QString afterRow;
        openFromMenu<Form30>(script, "Справочники/Подразделения", [&](Form30 &d) {
            QVERIFY(departments().locate("id", 103));
            // Kept so the test can confirm the list stays on the edited row after the save.
            const int row = departments().recNo();
            script.onNextOpen<Form31>([&](Form31 &e) {
                QCOMPARE(e.tag(), 0);
                shown = kindShown(e) + "|" + e.Edit1->text() + "|" + e.Edit2->text();
                parent = e.p_department->currentText();
                // Unticking turns the row into a plain department, stored as type -1 with an empty
                // kind.
                e.CheckBox1->click();
                e.saveButton()->click();
            });
            d.changeButton()->click();
            QCOMPARE(departments().recNo(), row);
            afterRow = departments().field("s_caption").asString();
        });
        QVERIFY2(script.errors().isEmpty(), qPrintable(script.errors().join("; ")));
        QCOMPARE(shown, QStringLiteral("Склад|Склад сырья|enabled|enabled|Склад металла|Листовой металл"));
        QCOMPARE(parent, QStringLiteral("Цех"));
        QCOMPARE(afterRow, QStringLiteral("Склад металла"));
        QCOMPARE(stored(fx.db(), "id = 103"), QStringLiteral("Склад металла|Листовой металл|101|-1|"));
    }

    void emptyNameAndCancelWriteNothing()
    {
        ProgramFixture fx;
        fx.db().exec(kDepartments);
        // Captions, types and parents of every row in id order, compared after both aborted edits.
        const QString before = fx.db().scalar("select string_agg(s_caption || \"type\" || id_parent, ',' order by id)"
                                              " from cmn_department.department").toString();
        ScriptedMessages messages;
        // The refusals this test runs into.
        messages.expect("Все поля должны быть заполнены!");
        DialogScript script;
        bool stayedOpen = false;
        openFromMenu<Form30>(script, "Справочники/Подразделения", [&](Form30 &d) {
            script.onNextOpen<Form31>([&](Form31 &e) {
                // A caption of only spaces counts as empty, so saving raises the error and the
                // editor stays open.
                e.Edit1->setText("   ");
                e.Edit2->setText("без имени");
                e.saveButton()->click();
                stayedOpen = e.isVisible();
                e.closeButton()->click();
            });
            d.addButton()->click();
            QVERIFY(departments().locate("id", 101));
            script.onNextOpen<Form31>([&](Form31 &e) {
                e.Edit1->setText("Другой цех");
                e.CheckBox1->click();
                // Closing without saving discards both the new name and the tick on row 101.
                e.closeButton()->click();
            });
            d.changeButton()->click();
        });
        QVERIFY(script.errors().isEmpty());
        QVERIFY(stayedOpen);
        QCOMPARE(messages.count(), 1);
        QCOMPARE(messages.last().text, QStringLiteral("Все поля должны быть заполнены!"));
        QCOMPARE(messages.last().caption, QStringLiteral("Ошибка"));
        QCOMPARE(messages.last().icon, MessageBox::Icon::Stop);
        QCOMPARE(fx.db().scalar("select string_agg(s_caption || \"type\" || id_parent, ',' order by id)"
                                " from cmn_department.department").toString(), before);
    }

    void deleteAndRefusal()
    {
        ProgramFixture fx;
        fx.db().exec(kDepartments);
        ScriptedMessages messages;
        // The refusals this test runs into.
        messages.expect("используется");
        DialogScript script;
        QString afterRefusal;
        int countAfter = 0;
        openFromMenu<Form30>(script, "Справочники/Подразделения", [&](Form30 &d) {
            // The paint section still has a position.
            QVERIFY(departments().locate("id", 102));
            const int row = departments().recNo();
            // Yes answers the "Удалить строку?" question. Position 201 still points at department
            // 102, and the refusal message contains "используется".
            messages.answer(Button::Yes, "Удалить строку?");
            d.deleteButton()->click();
            // After a refused delete, the cursor is still on the same row.
            QCOMPARE(departments().recNo(), row);
            afterRefusal = departments().field("s_caption").asString();

            QVERIFY(departments().locate("id", 103));
            // Row 103 has no positions, so this delete goes through.
            messages.answer(Button::Yes, "Удалить строку?");
            d.deleteButton()->click();
            countAfter = departments().recordCount();
        });
        QVERIFY(script.errors().isEmpty());
        QVERIFY(messages.errors().isEmpty());
        // Three boxes: the first question, the refusal, then the question for 103.
        QCOMPARE(messages.count(), 3);
        QCOMPARE(messages.messages().at(0).caption, QStringLiteral("Удаление"));
        QCOMPARE(messages.messages().at(1).caption, QStringLiteral("Ошибка"));
        QVERIFY(messages.messages().at(1).text.contains("используется"));
        QCOMPARE(afterRefusal, QStringLiteral("Покрасочный участок"));
        // Row 0 stays in the table although the list never shows it; 103 is gone.
        QCOMPARE(fx.db().scalar("select string_agg(id::text, ',' order by id) from cmn_department.department").toString(),
                 QStringLiteral("0,101,102"));
        QCOMPARE(countAfter, 2); // the shop and its section; the placeholder is not listed
    }

    void filterByNamePrefix()
    {
        ProgramFixture fx;
        fx.db().exec(kDepartments);
        DialogScript script;
        QStringList shown;
        openFromMenu<Form30>(script, "Справочники/Подразделения", [&](Form30 &d) {
            // A lowercase "с" matches the capital letter that starts "Склад металла", so the
            // prefix match ignores case. "Покрасочный участок" has the letter inside the name but
            // not at its start.
            typeText(d.filterBox(), QStringLiteral("с"));
            for (int r = 0; r < departments().recordCount(); ++r)
                shown << departments().value(r, "s_caption").toString();
            d.filterBox()->clear();
        });
        QCOMPARE(shown, (QStringList{"Склад металла"}));
    }
};

QTEST_MAIN(TestDepartments)
#include "test_departments.moc"
