// Roles: the read-only list, the administration list and the role editor with its dates.

#include "datamodule6.h"
#include "form1_main_window.h"
#include "form32_roles.h"
#include "form35_roles_admin.h"
#include "form58_role_edit.h"
#include "screens.h"
#include "grid.h"
#include "pictures.h"
#include "programfixture.h"
#include "testkit.h"
#include "typing.h"

#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QtTest>

using ui::MessageBox;
using ui::testing::DialogScript;
using ui::testing::ScriptedMessages;
using Button = MessageBox::Button;

namespace {

// One active role started long ago, one inactive role.
const char *kRoles = R"SQL(
insert into adm_role.roles (id, s_name, s_caption, d_begin, d_end, b_active) values
    (301, 'master', 'Мастер', '2020-01-15', null, true),
    (302, 'keeper', 'Кладовщик', '2019-03-01', '2021-06-30', false);
select setval('adm_role.roles_id_seq', 500);
)SQL";

// Returns the shared role dataset from the DataModule6 singleton. Tests read it inside dialog
// handlers while it is open, and check afterwards that closing the screen closed it.
Dataset &roles() { return DataModule6::instance()->role; }

// s_caption|s_name|active|begin|end with dates as "today", "-" or the date.
QString stored(TestDatabase &db, const QString &where)
{
    // Joins caption, name, activity, begin and end into one pipe-separated string, so a single
    // comparison checks a whole row. Dates equal to current_date become "today", which keeps
    // expectations independent of the run date, and null dates become "-". The where text is
    // appended as raw SQL. For example, role 302 after reactivation reads
    // "Кладовщик|keeper|true|today|-".
    return db.scalar("select s_caption || '|' || s_name || '|' || b_active || '|' ||"
                     " case when d_begin = current_date then 'today' else coalesce(d_begin::text, '-') end || '|' ||"
                     " case when d_end = current_date then 'today' else coalesce(d_end::text, '-') end"
                     " from adm_role.roles where " + where).toString();
}

} // namespace

// Each slot builds its own ProgramFixture and seeds kRoles, so no test depends on rows or dialogs
// left by another.
class TestRoles : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Form32 must only filter. Add, change and delete must open nothing, show no message and leave
    // both the table and the dialog as they were.
    void readOnlyListFiltersAndDoesNothingElse()
    {
        ProgramFixture fx;
        fx.db().exec(kRoles);
        // Created before any screen opens, so every message box shown during the test is recorded
        // and the zero count below is meaningful.
        ScriptedMessages messages;
        DialogScript script;
        QStringList titles, filtered;
        // The handler runs while Form32 is open and ends by pressing exit, which lets the menu
        // trigger below return.
        script.onNextOpen<Form32>([&](Form32 &d) {
            QCOMPARE(d.windowTitle(), QStringLiteral("Роли"));
            savePicture(d, "form32");
            for (const auto &c : d.grid()->columns())
                titles << c.field + "=" + c.title;
            // A lowercase "м" keeps "Мастер" and drops "Кладовщик", so the expectation implies the
            // filter ignores case.
            typeText(d.filterBox(), QStringLiteral("м"));
            for (int r = 0; r < roles().recordCount(); ++r)
                filtered << roles().value(r, "s_caption").toString();
            // The filter is cleared so the button clicks that follow see the full list.
            d.filterBox()->clear();
            d.addButton()->click();
            d.changeButton()->click();
            d.deleteButton()->click();
            QVERIFY(d.isVisible());
            d.exitButton()->click();
        });
        triggerMenu("Справочники/Роли");
        // Failures raised inside dialog handlers are collected by the script, so they are joined
        // into the failure text here.
        QVERIFY2(script.errors().isEmpty(), qPrintable(script.errors().join("; ")));
        QCOMPARE(script.opened(), QStringList{"Form32"});
        QCOMPARE(messages.count(), 0);
        QCOMPARE(titles, (QStringList{"s_caption=Наименование", "s_name=Системное имя"}));
        QCOMPARE(filtered, QStringList{"Мастер"});
        // Two rows still present shows that the delete click removed nothing.
        QCOMPARE(fx.db().scalar("select count(*) from adm_role.roles").toInt(), 2);
        QVERIFY(!roles().isOpen());
    }

    // Reads displayed cell text through the grid model rather than dataset values, so the
    // assertions cover formatting as well as content.
    void administrationListShowsDatesAndActivity()
    {
        ProgramFixture fx;
        fx.db().exec(kRoles);
        ScriptedMessages messages;
        DialogScript script;
        QStringList titles, rows;
        openFromMenu<Form35>(script, "Справочники/Администрарование", [&](Form35 &d) {
            QCOMPARE(d.windowTitle(), QStringLiteral("Роли"));
            savePicture(d, "form35");
            for (const auto &c : d.grid()->columns())
                titles << c.field + "=" + c.title;
            // Model data gives the text the user sees: dates as dd.MM.yyyy, an empty end for a
            // null date, and activity as "+" or "-".
            const QAbstractItemModel *m = d.grid()->model();
            for (int r = 0; r < m->rowCount(); ++r) {
                QStringList cells;
                for (int c = 0; c < m->columnCount(); ++c)
                    cells << m->index(r, c).data().toString();
                rows << cells.join('|');
            }
            d.deleteButton()->click();
        });
        QVERIFY(script.errors().isEmpty());
        // No message at all means delete asks no question and reports no refusal.
        QCOMPARE(messages.count(), 0); // deleting is not offered
        QCOMPARE(titles, (QStringList{"s_caption=Наименование", "s_name=Системное имя", "d_begin=Дата начала",
                                      "d_end=Дата оконч.", "yesno=Активна"}));
        QCOMPARE(rows, (QStringList{"Кладовщик|keeper|01.03.2019|30.06.2021|-", "Мастер|master|15.01.2020||+"}));
        QVERIFY(!roles().isOpen());
    }

    // New roles start today whether active or not; texts with quotes and backslashes survive.
    void addRoles()
    {
        ProgramFixture fx;
        fx.db().exec(kRoles);
        ScriptedMessages messages;
        DialogScript script;
        QStringList prepared;
        int count = 0;
        openFromMenu<Form35>(script, "Справочники/Администрарование", [&](Form35 &d) {
            // A handler is registered before each add click, one for each editor opening.
            script.onNextOpen<Form58>([&](Form58 &e) {
                // Captures the editor's initial state. The expected "1", "" and "ticked" mean an
                // add opens with tag 1, both fields empty and the role active.
                prepared << QString::number(e.tag()) << e.Edit1->text() + e.Edit2->text()
                         << (e.CheckBox1->isChecked() ? "ticked" : "-");
                savePicture(e, "form58");
                // Padding, double and single quotes and a backslash check that trimming happens
                // and that quoting survives the save.
                e.Edit2->setText(" Технолог \"О'Нил\" ");
                e.Edit1->setText("tech\\nolog ");
                e.saveButton()->click();
            });
            d.addButton()->click();
            script.onNextOpen<Form58>([&](Form58 &e) {
                e.Edit2->setText("Стажёр");
                e.Edit1->setText("trainee");
                e.CheckBox1->setChecked(false);
                e.saveButton()->click();
            });
            d.addButton()->click();
            // Counted while the dataset is still open: two seeded rows plus two added gives 4.
            count = roles().recordCount();
        });
        QVERIFY2(script.errors().isEmpty(), qPrintable(script.errors().join("; ") + messages.texts().join("; ")));
        QCOMPARE(messages.count(), 0);
        QCOMPARE(prepared, (QStringList{"1", "", "ticked"}));
        QCOMPARE(count, 4);
        // Matched with like because of the backslash in the name. Both texts are stored trimmed,
        // and the role starts today with no end.
        QCOMPARE(stored(fx.db(), "s_name like 'tech%'"), QStringLiteral("Технолог \"О'Нил\"|tech\\nolog|true|today|-"));
        // The unticked role is stored inactive but still starts today.
        QCOMPARE(stored(fx.db(), "s_name = 'trainee'"), QStringLiteral("Стажёр|trainee|false|today|-"));
    }

    // Deactivating ends the role today and keeps its start; reactivating starts it today and
    // clears the end.
    void deactivateAndReactivate()
    {
        ProgramFixture fx;
        fx.db().exec(kRoles);
        ScriptedMessages messages;
        DialogScript script;
        QString shown;
        int rowAfter = 0;
        openFromMenu<Form35>(script, "Справочники/Администрарование", [&](Form35 &d) {
            // Moves the dataset cursor to role 301 so that change edits that row.
            QVERIFY(roles().locate("id", 301));
            script.onNextOpen<Form58>([&](Form58 &e) {
                // An editor opened by change carries tag 0, unlike the tag 1 of add.
                QCOMPARE(e.tag(), 0);
                shown = e.Edit2->text() + "|" + e.Edit1->text() + "|" + (e.CheckBox1->isChecked() ? "ticked" : "-");
                e.CheckBox1->setChecked(false);
                e.saveButton()->click();
            });
            d.changeButton()->click();
            // The cursor stays on the edited role, which is row 2 in the list order where
            // Кладовщик comes first.
            rowAfter = roles().recNo();
        });
        QVERIFY(script.errors().isEmpty());
        QCOMPARE(shown, QStringLiteral("Мастер|master|ticked"));
        QCOMPARE(rowAfter, 2);
        // Deactivating keeps the original begin date and sets the end to today.
        QCOMPARE(stored(fx.db(), "id = 301"), QStringLiteral("Мастер|master|false|2020-01-15|today"));

        // The same script object is reused for a second opening of the administration list.
        openFromMenu<Form35>(script, "Справочники/Администрарование", [&](Form35 &d) {
            QVERIFY(roles().locate("id", 302));
            script.onNextOpen<Form58>([&](Form58 &e) {
                QVERIFY(!e.CheckBox1->isChecked());
                e.CheckBox1->setChecked(true);
                e.saveButton()->click();
            });
            d.changeButton()->click();
        });
        QVERIFY(script.errors().isEmpty());
        // Reactivating sets the begin date to today and clears the end.
        QCOMPARE(stored(fx.db(), "id = 302"), QStringLiteral("Кладовщик|keeper|true|today|-"));
        QCOMPARE(messages.count(), 0);
    }

    void refusalsAndCancel()
    {
        ProgramFixture fx;
        fx.db().exec(kRoles);
        // Snapshot of caption, name, activity and end for all roles, ordered by id. It is compared
        // at the end to prove that neither refusal nor cancel wrote anything.
        const QString before = fx.db().scalar("select string_agg(s_caption || s_name || b_active || coalesce(d_end::text, ''), ','"
                                              " order by id) from adm_role.roles").toString();
        ScriptedMessages messages;
        // The refusals this test runs into.
        messages.expect("Все поля должны быть заполнены!").expect("Все поля должны быть заполнены!");
        DialogScript script;
        openFromMenu<Form35>(script, "Справочники/Администрарование", [&](Form35 &d) {
            QVERIFY(roles().locate("id", 301));
            script.onNextOpen<Form58>([&](Form58 &e) {
                // A name of spaces only counts as empty and is refused.
                e.Edit1->setText("  ");
                e.saveButton()->click();
                e.Edit1->setText("master");
                e.Edit2->clear();
                e.saveButton()->click();
                // After a refusal the editor stays open for correction.
                QVERIFY(e.isVisible());
                // The unticked box is discarded by close, so activity and end stay as they were in
                // the snapshot.
                e.CheckBox1->setChecked(false);
                e.closeButton()->click();
            });
            d.changeButton()->click();
        });
        QVERIFY(script.errors().isEmpty());
        QCOMPARE(messages.texts(), (QStringList{"Все поля должны быть заполнены!", "Все поля должны быть заполнены!"}));
        QCOMPARE(messages.last().icon, MessageBox::Icon::Stop);
        QCOMPARE(fx.db().scalar("select string_agg(s_caption || s_name || b_active || coalesce(d_end::text, ''), ','"
                                " order by id) from adm_role.roles").toString(), before);
    }

    void changeOnAnEmptyListDoesNothing()
    {
        ProgramFixture fx;
        DialogScript script;
        openFromMenu<Form35>(script, "Справочники/Администрарование", [&](Form35 &d) {
            QVERIFY(roles().isOpen() && roles().isEmpty());
            // No data is seeded, so the list is empty and change must open no editor; the only
            // dialog opened is Form35.
            d.changeButton()->click();
        });
        QVERIFY(script.errors().isEmpty());
        QCOMPARE(script.opened(), QStringList{"Form35"});
    }
};

// QTEST_MAIN supplies main(), and the moc include is needed because TestRoles is a Q_OBJECT
// defined in this source file.
QTEST_MAIN(TestRoles)
#include "test_roles.moc"
