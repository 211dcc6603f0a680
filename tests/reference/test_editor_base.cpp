// The editor base on real editors: no lost update when another user changes or deletes the row
// while the department editor has it open, and text boxes of the role editor no longer than
// their columns.

#include "datamodule6.h"
#include "form1_main_window.h"
#include "form30_departments.h"
#include "form31_department_edit.h"
#include "form35_roles_admin.h"
#include "form58_role_edit.h"
#include "screens.h"
#include "programfixture.h"
#include "testkit.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QtTest>

using ui::testing::DialogScript;
using ui::testing::ScriptedMessages;

namespace {

// Checks on the department editor Form31 that "Записать" does not overwrite a row another session
// changed or deleted after the editor loaded it, and checks on the role editor Form58 that text
// boxes stop at their column length. The other session's change goes through fx.db() inside the
// editor callback, after the editor opened on the row and before the save click. fromMenu wraps
// each list callback so the list exits after the caller's checks, and stored() reads one row back
// as pipe-joined text. The seed holds a top-level shop and a top-level warehouse.
const char *kDepartments = R"SQL(
insert into cmn_department.department (id, s_caption, s_description, id_parent, "type", s_type) values
    (101, 'Цех', 'Основной цех', 0, -1, ''),
    (103, 'Склад металла', 'Листовой металл', 0, 2, 'Склад сырья');
)SQL";

// The exact texts the editor must show. Each test registers its text with expect before it runs
// into it.
const QString kChanged = QStringLiteral(
    "Запись изменена другим пользователем. Ваши изменения не записаны; в окне показаны новые данные.");
const QString kDeleted = QStringLiteral("Запись удалена другим пользователем. Ваши изменения не записаны.");

Dataset &departments() { return DataModule6::instance()->department; }

// Registers the callback for the next Form30 opening, then triggers the menu action. The wrapper
// runs the caller's checks first and then clicks exit, so the list closes every time.
void fromMenu(DialogScript &script, std::function<void(Form30 &)> inside)
{
    script.onNextOpen<Form30>([inside](Form30 &d) {
        inside(d);
        d.exitButton()->click();
    });
    screens::get<Form1>()->menuAction(QStringLiteral("Справочники/Подразделения"))->trigger();
}

// Caption, description or <null>, type and kind of one row, leaving out the parent.
QString stored(TestDatabase &db, int id)
{
    return db.scalar(QStringLiteral("select s_caption || '|' || coalesce(s_description, '<null>') || '|' || \"type\""
                                    " || '|' || s_type from cmn_department.department where id = %1").arg(id))
        .toString();
}

} // namespace

class TestEditorBase : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The row changes behind the editor's back: "Записать" writes nothing, says so and shows
    // the row as it is now; a second "Записать" on the new values goes through.
    void changedMeanwhileIsNotOverwritten()
    {
        ProgramFixture fx;
        fx.db().exec(kDepartments);
        ScriptedMessages messages;
        messages.expect(kChanged);
        DialogScript script;
        QStringList seen;
        QString afterConflict;
        fromMenu(script, [&](Form30 &d) {
            QVERIFY(departments().locate("id", 103));
            script.onNextOpen<Form31>([&](Form31 &e) {
                // This runs after the editor has read row 103, so the caption, type and kind it
                // holds are now stale.
                fx.db().exec("update cmn_department.department set s_caption = 'Склад листа', \"type\" = 0,"
                             " s_type = 'Склад ГП' where id = 103");
                e.Edit1->setText("Мой склад");
                e.Edit2->setText("моё описание");
                e.saveButton()->click();
                // Read right after the refused save: the other session's values, with the
                // description untouched.
                afterConflict = stored(fx.db(), 103);
                // Visibility, then the boxes after the refusal: the editor now shows the other
                // session's caption, the stored description and the new kind.
                seen << QString::number(e.isVisible()) << e.Edit1->text() << e.Edit2->text()
                     << e.type_combo->currentText();
                e.Edit2->setText("после проверки");
                // This save works on the reloaded row, so it is written and the editor closes,
                // giving visibility 0.
                e.saveButton()->click();
                seen << QString::number(e.isVisible());
            });
            d.changeButton()->click();
            seen << departments().field("s_caption").asString();
        });
        QVERIFY2(script.errors().isEmpty(), qPrintable(script.errors().join("; ")));
        QCOMPARE(messages.count(), 1);
        QCOMPARE(messages.last().caption, QStringLiteral("Ошибка"));
        QCOMPARE(messages.last().text, kChanged);
        QCOMPARE(afterConflict, QStringLiteral("Склад листа|Листовой металл|0|Склад ГП"));
        QCOMPARE(seen, (QStringList{"1", "Склад листа", "Листовой металл", "Склад ГП", "0", "Склад листа"}));
        QCOMPARE(stored(fx.db(), 103), QStringLiteral("Склад листа|после проверки|0|Склад ГП"));
    }

    // The row is deleted behind the editor's back: nothing is written (no row comes back), the
    // user is told and the editor closes.
    void deletedMeanwhileIsNotWrittenBack()
    {
        ProgramFixture fx;
        fx.db().exec(kDepartments);
        ScriptedMessages messages;
        messages.expect(kDeleted);
        DialogScript script;
        bool closed = false;
        QStringList listed;
        fromMenu(script, [&](Form30 &d) {
            QVERIFY(departments().locate("id", 103));
            script.onNextOpen<Form31>([&](Form31 &e) {
                // The row disappears after the editor loaded it but before "Записать".
                fx.db().exec("delete from cmn_department.department where id = 103");
                e.Edit1->setText("Мой склад");
                e.saveButton()->click();
                closed = !e.isVisible();
                // Closes the editor by hand only if it stayed open, so the test still ends and the
                // closed check reports the failure.
                if (!closed)
                    e.closeButton()->click();
            });
            d.changeButton()->click();
            for (int r = 0; r < departments().recordCount(); ++r)
                listed << departments().value(r, "s_caption").toString();
        });
        QVERIFY2(script.errors().isEmpty(), qPrintable(script.errors().join("; ")));
        QVERIFY(closed);
        QCOMPARE(messages.count(), 1);
        QCOMPARE(messages.last().caption, QStringLiteral("Ошибка"));
        QCOMPARE(messages.last().text, kDeleted);
        QCOMPARE(listed, QStringList{"Цех"});
        // Only row 0 and the shop remain, so the save did not insert row 103 again.
        QCOMPARE(fx.db().scalar("select string_agg(id || ':' || s_caption, ',' order by id) from cmn_department.department")
                     .toString(),
                 QStringLiteral("0:,101:Цех"));
    }

    // A box takes no more characters than its varchar(n) column, typed or pasted, and the
    // longest text it takes is stored whole.
    void textBoxesTakeAtMostTheColumnLength()
    {
        ProgramFixture fx;
        ScriptedMessages messages;
        DialogScript script;
        QList<int> lengths;
        script.onNextOpen<Form35>([&](Form35 &d) {
            script.onNextOpen<Form58>([&](Form58 &e) {
                // 35 keystrokes into the name box; only 30 are taken, matching the column width.
                QTest::keyClicks(e.Edit1, QString(35, QLatin1Char('r'))); // s_name varchar(30)
                lengths << int(e.Edit1->text().size());
                // setText stands for pasting: 300 characters go in and the box keeps 254.
                e.Edit2->setText(QString(300, QChar(0x0416))); // s_caption varchar(254)
                lengths << int(e.Edit2->text().size());
                e.saveButton()->click();
            });
            d.addButton()->click();
            d.exitButton()->click();
        });
        screens::get<Form1>()->menuAction(QStringLiteral("Справочники/Администрарование"))->trigger();
        QVERIFY2(script.errors().isEmpty(), qPrintable(script.errors().join("; ")));
        QVERIFY2(messages.texts().isEmpty(), qPrintable(messages.texts().join("; ")));
        QCOMPARE(lengths, (QList<int>{30, 254}));
        // The row is found by its run of r's. Both lengths show the full texts the boxes held were
        // stored.
        QCOMPARE(fx.db().scalar("select length(s_name) || '|' || length(s_caption) from adm_role.roles"
                                " where s_name like 'rrr%'").toString(),
                 QStringLiteral("30|254"));
    }
};

QTEST_MAIN(TestEditorBase)
#include "test_editor_base.moc"
