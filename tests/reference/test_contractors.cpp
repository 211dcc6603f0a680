// The contractor list, its editor and the contractor picks.

#include "datamodule6.h"
#include "form14_contractor_edit.h"
#include "form1_main_window.h"
#include "form34_contractors.h"
#include "screens.h"
#include "grid.h"
#include "pictures.h"
#include "programfixture.h"
#include "testkit.h"

#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QtTest>

using ui::MessageBox;
using ui::testing::DialogScript;
using ui::testing::ScriptedMessages;
using Button = MessageBox::Button;

namespace {

// Contractor 12's full name has blanks around it. Contractor 13 has empty OGRN and INN and two
// purchase requests, and request 3 belongs to 11. setval to 100 makes new contractors get ids
// above 100, which addAndChange uses to find its added row.
const char *kContractors = R"SQL(
insert into cmn_contractor.jur_person (id, s_caption, s_full_caption, s_ogrn, s_inn) values
    (11, 'Стройкомплект', 'ООО "Стройкомплект"', '1027700000011', '7701000011'),
    (12, 'Альфа', '  АО Альфа  ', '1027700000012', '7701000012'),
    (13, 'Металлокомбинат', 'ПАО Металлокомбинат', '', '');
insert into stk_purchase.purchase_doc (id, id_jur_person, id_person) values (1, 13, 0), (2, 13, 0), (3, 11, 0);
select setval('cmn_contractor.jur_person_id_seq', 100);
)SQL";

// The shared dataset behind the list. Tests read it during and after the forms to see what the
// list shows.
Dataset &contractors() { return DataModule6::instance()->jur_person; }

// The short names in the dataset's current record order.
QStringList captions(const Dataset &ds)
{
    QStringList out;
    for (int r = 0; r < ds.recordCount(); ++r)
        out << ds.value(r, "s_caption").toString();
    return out;
}

// The four text fields joined by "|", so empty values show as adjacent bars. For example,
// contractor 13 gives "Металлокомбинат|ПАО Металлокомбинат||".
QString stored(TestDatabase &db, int id)
{
    return db.scalar(QStringLiteral("select s_caption || '|' || s_full_caption || '|' || s_ogrn || '|' || s_inn "
                                    "from cmn_contractor.jur_person where id = %1").arg(id))
        .toString();
}

// The whole table, ordered by id, compared before and after to prove that nothing was written.
QString table(TestDatabase &db)
{
    return db.scalar("select string_agg(id || ':' || s_caption || '|' || s_full_caption || '|' || s_ogrn || '|' || s_inn, ';' "
                     "order by id) from cmn_contractor.jur_person")
        .toString();
}

// A screen that opens the contractor list as a picker: a header with a contractor id and box,
// or the purchase request list.
struct TestOpener : ContractorPickReceiver, PurchaseContractorReceiver
{
    int id = 0;
    // A marker value, so the tests can tell whether showContractor was called.
    QString box = QStringLiteral("(прежний)");
    // Each callback in call order, with its mode, such as "id 43" then "box 43".
    QStringList calls;
    // The request id that currentPurchaseRequestId reports to the list.
    int requestId = 0;

    // Returns the same id whatever the mode.
    int contractorId(int) const override { return id; }
    void setContractorId(int mode, int newId) override
    {
        id = newId;
        calls << QStringLiteral("id %1").arg(mode);
    }
    void showContractor(int mode, const QString &fullCaption) override
    {
        box = fullCaption;
        calls << QStringLiteral("box %1").arg(mode);
    }
    int currentPurchaseRequestId() const override { return requestId; }
    void purchaseRequestsChanged() override { calls << QStringLiteral("refresh"); }
};

} // namespace

// Each slot builds its own ProgramFixture and loads kContractors into it.
class TestContractors : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void listFiltersOnAnyPartOfTheShortName()
    {
        ProgramFixture fx;
        fx.db().exec(kContractors);
        DialogScript script;
        QStringList titles, seen;
        bool boxHidden = false;
        // The lambda runs while the list opened from the menu is on screen.
        openFromMenu<Form34>(script, "Справочники/Контрагенты", [&](Form34 &d) {
            QCOMPARE(d.windowTitle(), QStringLiteral("Контрагенты (34)"));
            savePicture(d, "form34");
            for (const auto &c : d.grid()->columns())
                titles << c.field + "=" + c.title;
            // Opened from the menu, the list hides the box. The box shows again once the list has
            // closed.
            boxHidden = !d.CheckBox1->isVisible();
            seen << captions(contractors()).join(",");
            // The filter matches any part of the short name and ignores case: "КОМ" keeps two
            // names and "комб" one. "" restores all three, and a quote yields an empty list
            // without an error.
            for (const char *typed : {"КОМ", "комб", "", "х'"}) {
                d.filterBox()->setText(QString::fromUtf8(typed));
                seen << captions(contractors()).join(",");
            }
            // Up and Down move the list; other keys that do not type are swallowed.
            d.filterBox()->setText("ком");
            // From the first of the two filtered names, Down moves to "Стройкомплект".
            contractors().first();
            QTest::keyClick(d.filterBox(), Qt::Key_Down);
            seen << contractors().field("s_caption").asString();
            // Delete and End are swallowed, so the cursor stays at 0 and the text stays "ком". The
            // typed "a" is then inserted in front, giving "aком".
            d.filterBox()->setCursorPosition(0);
            QTest::keyClick(d.filterBox(), Qt::Key_Delete);
            QTest::keyClick(d.filterBox(), Qt::Key_End);
            QTest::keyClick(d.filterBox(), Qt::Key_A);
            seen << d.filterBox()->text();
            d.filterBox()->clear();
        });
        QVERIFY(script.errors().isEmpty());
        QVERIFY(boxHidden);
        QVERIFY(!screens::get<Form34>()->CheckBox1->isHidden());
        // Closing the list closes the dataset.
        QVERIFY(!contractors().isOpen());
        QCOMPARE(titles, (QStringList{"s_full_caption=Наименование", "s_ogrn=ОГРН", "s_inn=ИНН"}));
        // The unfiltered list comes in alphabetical order of the short names.
        QCOMPARE(seen, (QStringList{"Альфа,Металлокомбинат,Стройкомплект", "Металлокомбинат,Стройкомплект",
                                    "Металлокомбинат", "Альфа,Металлокомбинат,Стройкомплект", "", "Стройкомплект",
                                    "aком"}));
    }

    void requestsBoxListsSuppliersOnce()
    {
        ProgramFixture fx;
        fx.db().exec(kContractors);
        Form34 &list = *screens::get<Form34>();
        // The dataset is opened by the test, as an opener screen would do, before the list is made
        // a picker.
        QVERIFY(ui::runGuarded([] { contractors().open(); }));
        // Mode 43 shows the requests box that the list hides when opened from the menu.
        list.preparePicker(43);
        DialogScript script;
        QStringList seen;
        script.onOpen<Form34>([&](Form34 &d) {
            QVERIFY(d.CheckBox1->isVisible());
            // Ticked, the list shows only contractors with purchase requests, each once, although
            // contractor 13 has two requests. Unticked, it shows the full list again. The third
            // click leaves it ticked when the dialog is rejected.
            d.CheckBox1->click();
            seen << captions(contractors()).join(",");
            d.CheckBox1->click();
            seen << captions(contractors()).join(",");
            d.CheckBox1->click();
            d.reject();
        });
        list.execModal();
        QCOMPARE(seen, (QStringList{"Стройкомплект,Металлокомбинат", "Альфа,Металлокомбинат,Стройкомплект"}));
        // Closing puts the full list's statement back, left closed, and unticks the box.
        QVERIFY(!contractors().isOpen());
        QCOMPARE(contractors().sql(), Form34::allStatement());
        QVERIFY(!list.CheckBox1->isChecked());
    }

    // Texts are written as typed and shown trimmed; a change after an addition updates the
    // changed row; "Отмена" writes nothing.
    void addAndChange()
    {
        ProgramFixture fx;
        fx.db().exec(kContractors);
        DialogScript script;
        ScriptedMessages messages;
        // Leading blanks, quotes and a backslash test that the text is written exactly as typed.
        const QString shortName = QStringLiteral("  Бета \"Плюс\" 1\\2");
        const QString fullName = QStringLiteral("  ООО «Бета-Плюс» 'Юг' ");
        QStringList shown;
        script.onNextOpen<Form14>([&](Form14 &e) {
            QCOMPARE(e.windowTitle(), QStringLiteral("Ведение контрагентов"));
            // Tag 1 marks an addition, and tag 0 in the next editor marks a change.
            QCOMPARE(e.tag(), 1);
            e.Edit2->setText(shortName);
            e.Edit1->setText(fullName);
            // Edit3 is stored as the INN and Edit4 as the OGRN, so the blanks around " 7700 "
            // reach the database.
            e.Edit3->setText(" 7700 ");
            e.Edit4->setText("");
            savePicture(e, "form14");
            e.saveButton()->click();
        });
        script.onNextOpen<Form14>([&](Form14 &e) {
            QCOMPARE(e.tag(), 0);
            shown << e.Edit2->text() << e.Edit1->text() << e.Edit3->text() << e.Edit4->text();
            // The close button cancels, so this editor writes nothing.
            e.closeButton()->click();
        });
        script.onNextOpen<Form14>([&](Form14 &e) {
            shown << e.Edit1->text();
            // Only the OGRN of contractor 13 is set in this change.
            e.Edit4->setText("1027700000099");
            e.saveButton()->click();
        });
        int rowBefore = 0, rowAfter = 0;
        openFromMenu<Form34>(script, "Справочники/Контрагенты", [&](Form34 &d) {
            d.addClicked();
            // After the addition the new contractor is in the list under its untrimmed short name.
            QVERIFY(contractors().locate("s_caption", shortName));
            d.changeClicked(); // cancelled
            QVERIFY(contractors().locate("s_caption", "Металлокомбинат"));
            // The row number before and after the change must match, so the changed row stays
            // current.
            rowBefore = contractors().recNo();
            d.changeClicked();
            rowAfter = contractors().recNo();
        });
        QVERIFY2(script.errors().isEmpty(), qPrintable(script.errors().join("; ")));
        QVERIFY(messages.texts().isEmpty());
        QCOMPARE(fx.db().scalar("select count(*) from cmn_contractor.jur_person").toInt(), 4);
        // The only id above the sequence's start of 100 belongs to the added contractor.
        const int id = fx.db().scalar("select id from cmn_contractor.jur_person where id > 100").toInt();
        QCOMPARE(stored(fx.db(), id), shortName + "|" + fullName + "|| 7700 ");
        // The change editor shows the short and full names trimmed, "7700" without blanks, and the
        // empty OGRN.
        QCOMPARE(shown, (QStringList{shortName.trimmed(), fullName.trimmed(), "7700", "", "ПАО Металлокомбинат"}));
        QCOMPARE(stored(fx.db(), 13), QStringLiteral("Металлокомбинат|ПАО Металлокомбинат|1027700000099|"));
        QCOMPARE(rowAfter, rowBefore);
    }

    void saveRefusesAnEmptyFullName()
    {
        ProgramFixture fx;
        fx.db().exec(kContractors);
        const QString before = table(fx.db());
        DialogScript script;
        ScriptedMessages messages;
        // The refusals this test runs into.
        messages.expect("Все поля должны быть заполнены!");
        bool stayed = false;
        script.onOpen<Form14>([&](Form14 &e) {
            e.Edit2->setText("Гамма");
            // A full name of blanks counts as empty.
            e.Edit1->setText("   ");
            e.saveButton()->click();
            // After the refusal the editor is still open. It is then closed without saving.
            stayed = e.isVisible();
            e.closeButton()->click();
        });
        openFromMenu<Form34>(script, "Справочники/Контрагенты", [&](Form34 &d) { d.addClicked(); });
        QVERIFY(stayed);
        QCOMPARE(messages.texts(), QStringList{"Все поля должны быть заполнены!"});
        QCOMPARE(messages.last().caption, QStringLiteral("Ошибка"));
        // The refused save leaves the table unchanged.
        QCOMPARE(table(fx.db()), before);
    }

    void deleteRefusedByServerLeavesTheList()
    {
        ProgramFixture fx;
        fx.db().exec(kContractors);
        DialogScript script;
        ScriptedMessages messages;
        // The refusals this test runs into.
        messages.expect("используется");
        QStringList seen;
        openFromMenu<Form34>(script, "Справочники/Контрагенты", [&](Form34 &d) {
            // Contractor 13 has purchase requests, so the server refuses to delete it.
            QVERIFY(contractors().locate("s_caption", "Металлокомбинат")); // has purchase requests
            // Confirms the "Удалить строку?" question with Yes.
            messages.answer(Button::Yes, "Удалить строку?");
            d.deleteClicked();
            // After the refusal the same record, number 2, stays current and the list keeps all
            // three names.
            seen << QString::number(contractors().recNo()) << captions(contractors()).join(",");
            // Record 1 is "Альфа", which has no requests, so this delete succeeds.
            contractors().setRecNo(1);
            messages.answer(Button::Yes, "Удалить строку?");
            d.deleteClicked();
            seen << QString::number(contractors().recNo()) << captions(contractors()).join(",");
        });
        QVERIFY(messages.errors().isEmpty());
        // Two confirmations and one error. The error is at index 1, between them.
        QCOMPARE(messages.count(), 3);
        QCOMPARE(messages.messages().at(1).caption, QStringLiteral("Ошибка"));
        QVERIFY(!messages.messages().at(1).text.isEmpty());
        QCOMPARE(seen, (QStringList{"2", "Альфа,Металлокомбинат,Стройкомплект", "1", "Металлокомбинат,Стройкомплект"}));
    }

    void headerPickModes_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("openerId");
        QTest::addColumn<QString>("calls");
        for (int mode : {39, 43, 61, 68}) {
            // If the opener's id differs from Альфа's 12, the id is set and then the box updated.
            // If it already is 12, only the box is updated.
            QTest::addRow("mode %d", mode) << mode << 11 << QStringLiteral("id %1,box %1").arg(mode);
            QTest::addRow("mode %d, same contractor", mode) << mode << 12 << QStringLiteral("box %1").arg(mode);
        }
    }

    void headerPickModes()
    {
        QFETCH(int, mode);
        QFETCH(int, openerId);
        QFETCH(QString, calls);
        ProgramFixture fx;
        fx.db().exec(kContractors);
        TestOpener opener;
        opener.id = openerId;
        Form34 &list = *screens::get<Form34>();
        // The cast picks which receiver interface the list hands the pick to.
        list.setPickReceiver(static_cast<ContractorPickReceiver *>(&opener));
        QVERIFY(ui::runGuarded([] { contractors().open(); }));
        list.preparePicker(mode);
        DialogScript script;
        bool closed = false;
        script.onOpen<Form34>([&](Form34 &d) {
            // As a picker, the change button reads "Выбрать" and adding and deleting are hidden.
            QCOMPARE(d.changeButton()->text(), QStringLiteral("Выбрать"));
            QVERIFY(!d.addButton()->isVisible() && !d.deleteButton()->isVisible());
            QVERIFY(contractors().locate("s_caption", "Альфа"));
            // A double-click on the row picks it and closes the list.
            Q_EMIT d.grid()->rowDoubleClicked(contractors().currentRow());
            closed = !d.isVisible();
        });
        list.execModal();
        // The test opened the dataset, so it closes it as well.
        contractors().close();
        QVERIFY(closed);
        QCOMPARE(opener.calls.join(","), calls);
        QCOMPARE(opener.id, 12);
        // The box gets Альфа's full name trimmed of the blanks stored around it.
        QCOMPARE(opener.box, QStringLiteral("АО Альфа"));
    }

    void requestListPickAssignsTheContractor()
    {
        ProgramFixture fx;
        fx.db().exec(kContractors);
        TestOpener opener;
        opener.requestId = 3;
        Form34 &list = *screens::get<Form34>();
        list.setPickReceiver(static_cast<PurchaseContractorReceiver *>(&opener));
        QVERIFY(ui::runGuarded([] { contractors().open(); }));
        // Mode 60 hands the pick to the purchase request list.
        list.preparePicker(60);
        DialogScript script;
        script.onOpen<Form34>([&](Form34 &d) {
            QVERIFY(contractors().locate("s_caption", "Альфа"));
            d.changeClicked();
        });
        list.execModal();
        contractors().close();
        QVERIFY(script.errors().isEmpty());
        QCOMPARE(opener.calls, QStringList{"refresh"});
        // Only request 3, the opener's current one, moves to contractor 12. Requests 1 and 2 keep
        // contractor 13.
        QCOMPARE(fx.db().scalar("select string_agg(id || ':' || id_jur_person, ',' order by id) from stk_purchase.purchase_doc")
                     .toString(),
                 QStringLiteral("1:13,2:13,3:12"));
    }

    void emptyListOrOtherModeHandsNothing_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("empty");
        QTest::addColumn<bool>("closes");
        QTest::newRow("empty, 43") << 43 << true << true;
        QTest::newRow("empty, 60") << 60 << true << true;
        // Mode 5 is not one of the pick modes, so choosing neither closes the list nor hands
        // anything over.
        QTest::newRow("mode 5") << 5 << false << false;
    }

    void emptyListOrOtherModeHandsNothing()
    {
        QFETCH(int, mode);
        QFETCH(bool, empty);
        QFETCH(bool, closes);
        ProgramFixture fx;
        fx.db().exec(kContractors);
        const QString before = fx.db().scalar("select string_agg(id_jur_person::text, ',' order by id) from stk_purchase.purchase_doc").toString();
        TestOpener opener;
        opener.requestId = 3;
        Form34 &list = *screens::get<Form34>();
        // Both receivers are set, so neither mode lacks someone to hand a pick to.
        list.setPickReceiver(static_cast<ContractorPickReceiver *>(&opener));
        list.setPickReceiver(static_cast<PurchaseContractorReceiver *>(&opener));
        QVERIFY(ui::runGuarded([] { contractors().open(); }));
        list.preparePicker(mode);
        DialogScript script;
        bool closed = false;
        script.onOpen<Form34>([&](Form34 &d) {
            if (empty)
                d.filterBox()->setText("нет такого");
            d.changeClicked();
            closed = !d.isVisible();
            if (!closed)
                d.reject();
        });
        list.execModal();
        contractors().close();
        QCOMPARE(closed, closes);
        QVERIFY(opener.calls.isEmpty());
        QCOMPARE(opener.box, QStringLiteral("(прежний)"));
        // The purchase requests keep their contractors in every row.
        QCOMPARE(fx.db().scalar("select string_agg(id_jur_person::text, ',' order by id) from stk_purchase.purchase_doc").toString(), before);
    }
};

QTEST_MAIN(TestContractors)
#include "test_contractors.moc"
