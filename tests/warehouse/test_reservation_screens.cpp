// Reservation as the planner and the storekeeper do it: from current production into the
// reservation of a product, covering a shortfall with a blanks sub-order or purchase lines,
// and the issue dialog reserving the material at the chosen warehouses; and two clients
// reserving the last free stock at once.

#include "ordersfixture.h"

#include "consistencycheck.h"
#include "dberror.h"
#include "datamodule6.h"
#include "form48_decision.h"
#include "form48_reservation.h"
#include "form72_issue.h"
#include "form72_issue_dialog.h"
#include "grid.h"
#include "lookupbox.h"
#include "pictures.h"
#include "programfixture.h"
#include "screens.h"
#include "testkit.h"
#include "transaction.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>
#include <atomic>
#include <thread>

using ui::MessageBox;
using ui::testing::DialogScript;
using ui::testing::ScriptedMessages;
using Button = MessageBox::Button;

namespace {

// The orders' plant with stock: a second raw-material store, and a blank made in-house
// ("Заготовка полки", from the sheet by its own process, cost 80) that the painted product
// can be switched to.
struct StockFixture : OrdersFixture
{
    // Id of the second raw-material store, which the issue dialog must offer only when it holds
    // free stock.
    int rawStore2 = 0;
    // Inventory item id of the in-house blank; its process makes it from the fixture's material.
    qlonglong blank = 0;

    // Rows are inserted through the returning clauses so that their ids can be used by later
    // queries.
    explicit StockFixture(TestDatabase &db)
        : OrdersFixture(db)
    {
        rawStore2 = db.scalar("insert into cmn_department.department(s_caption, s_description, id_parent, type, s_type)"
                              " VALUES('Склад сырья 2' ,'', 0, 2,'Склад сырья') returning id").toInt();
        blank = db.scalar("insert into cmn_inventory_items.inventory_items(marka, id_nom, massa, id_type, id_msm, ral_cons,"
                          " cost_price) VALUES('Заготовка полки', 0, 1, 1, 4, 0, 80) returning id").toLongLong();
        // The blank's process consumes material, which is why the sub-orders in
        // inHouseBlanksSubOrders list material as their id_gds.
        db.exec(QStringLiteral("insert into mnf_proc_tech.proc_tech(s_caption, id_inventory_items, id_gds)"
                               " VALUES('ТП заготовки', %1, %2)").arg(blank).arg(material));
    }

    // The painted product made from the in-house blank.
    void useInHouseBlank(TestDatabase &db) const
    {
        // Repoints the product's existing process from the material to the blank, so the product
        // now needs the in-house blank.
        db.exec(QStringLiteral("update mnf_proc_tech.proc_tech set id_gds=%1 where id=%2").arg(blank).arg(process));
    }

    // A balance row with this much on hand and reserved.
    static void put(TestDatabase &db, int store, qlonglong item, double count, double reserve, double price = 10)
    {
        // The free stock of a row is count − reserve; the tests size their rows by that
        // difference.
        db.exec(QStringLiteral("insert into stk_stocks.stock(id_stock, id_ii, count, reserve, price) values (%1, %2, %3, %4, %5)")
                    .arg(store).arg(item).arg(count).arg(reserve).arg(price));
    }
};

// "count/reserve" of a balance row.
QString balance(TestDatabase &db, int store, qlonglong item)
{
    // The float8 casts let fractions such as 6.25 compare as plain text.
    return db.scalar(QStringLiteral("select concat_ws('/', count::float8, reserve::float8) from stk_stocks.stock"
                                    " where id_stock=%1 and id_ii=%2").arg(store).arg(item)).toString();
}

// The order's lines: "cnt/state/accept" in order of id.
QString lines(TestDatabase &db, int order)
{
    // accept comes out as t or f, as in "10/1/t".
    return db.scalar(QStringLiteral("select string_agg(concat_ws('/', cnt::float8, state, accept), ' ' order by id)"
                                    " from mnf_app.app_spec where id_app_doc=%1").arg(order)).toString();
}

// The issue lines: "item/quantity/price/store/line" in order of id.
QString issueLines(TestDatabase &db)
{
    // coalesce turns "no issue lines" into an empty string, which issueRefusals compares with
    // QString(); the last field is accept, as t or f.
    return db.scalar(QStringLiteral("select coalesce(string_agg(concat_ws('/', id_gds, cnt_gds::float8, price::float8,"
                                    " id_stock, id_app_spec, accept), ' ' order by id), '') from stk_stocks.spec_out"))
        .toString();
}

// Current production, a double click on the product's row, and the reservation of its lines.
void inReservation(DialogScript &script, qlonglong product, std::function<void(Form48 &)> inside)
{
    // The handlers are keyed by form type and must be registered before showCurrent(). Form46's
    // double click on the product row is what opens Form48, so if locate fails, inside never runs.
    script.onNextOpen<Form48>([inside](Form48 &d) {
        inside(d);
        d.exitButton()->click();
    });
    script.onNextOpen<Form46>([product](Form46 &d) {
        if (d.app_spec.locate(QStringLiteral("id_ii"), product))
            emit d.grid()->rowDoubleClicked(d.grid()->currentRow());
        d.exitButton()->click();
    });
    // Opening current production sets off the Form46 handler above, and through it the Form48 one.
    orderscreens::showCurrent();
}

void reserveLine(Form48 &d, int line)
{
    // The reserve button acts on the current row of the shared app_spec dataset, so the line is
    // located there first; a failed QVERIFY leaves only this helper.
    QVERIFY(DataModule6::instance()->app_spec.locate(QStringLiteral("id"), line));
    d.reserveButton()->click();
}

QStringList entries(const ui::LookupBox *box)
{
    QStringList texts;
    for (int i = 0; i < box->count(); ++i)
        texts << box->itemText(i);
    return texts;
}

void expectConsistent(TestDatabase &db)
{
    // On failure, each broken rule is printed with its examples, one per line.
    const QList<ConsistencyCheck::Violation> broken = ConsistencyCheck(db.connection()).run();
    QStringList rules;
    for (const ConsistencyCheck::Violation &v : broken)
        rules << v.rule + QLatin1String(": ") + v.examples.join(QLatin1String("; "));
    QVERIFY2(broken.isEmpty(), qPrintable(rules.join(QLatin1Char('\n'))));
}

} // namespace

class TestReservationScreens : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Enough free stock: the issue dialog comes with the quantity left, its blank need, the
    // stores holding free blanks (and free paint, for a painted product); "Записать" with the
    // whole quantity reserves the line itself and the material at the chosen stores.
    void enoughStockReservesTheWholeLine_data()
    {
        QTest::addColumn<bool>("painted");
        QTest::newRow("painted") << true;
        QTest::newRow("no paint") << false;
    }
    void enoughStockReservesTheWholeLine()
    {
        // Without paint, the painted line is replaced by a plain line of the same order, and that
        // line's id and product are used instead.
        QFETCH(bool, painted);
        ProgramFixture fx;
        StockFixture p(fx.db());
        int line = p.line;
        qlonglong product = p.product;
        if (!painted) {
            fx.db().exec(QStringLiteral("delete from mnf_app.app_spec where id=%1").arg(p.line));
            p.addPlainLine(fx.db(), p.order);
            line = fx.db().scalar(QStringLiteral("select id from mnf_app.app_spec where id_ii=%1").arg(p.plain)).toInt();
            product = p.plain;
        }
        // Free stock is 30 of sheet and 10 of paint at the first store; the second store's rows
        // are fully reserved, so they must not appear in the lists.
        StockFixture::put(fx.db(), p.rawStore, p.material, 30, 0, 100);
        StockFixture::put(fx.db(), p.rawStore2, p.material, 5, 5, 100); // nothing free: not offered
        StockFixture::put(fx.db(), p.rawStore, p.paint, 10, 0, 50);
        StockFixture::put(fx.db(), p.rawStore2, p.paint, 3, 3, 50);     // nothing free: not offered
        DialogScript script;
        ScriptedMessages messages;
        QString shown;
        // Records the quantity left, the blank need, the store entries, and the paint entries (or
        // "(disabled)" when the paint box is off), then picks the first store for both and saves
        // the whole quantity.
        script.onNextOpen<Form72>([&](Form72 &d) {
            shown = QStringList{d.Edit1->text(), d.Label4->text(), entries(d.cb_stock).join(';'),
                                d.cb_ral->isEnabled() ? entries(d.cb_ral).join(';') : QStringLiteral("(disabled)")}
                        .join('|');
            d.cb_stock->setKeyValue(p.rawStore);
            d.cb_ral->setKeyValue(p.rawStore);
            QVERIFY(savePicture(d, QStringLiteral("form72")));
            d.saveButton()->click();
        });
        QString reserveColumn;
        inReservation(script, product, [&](Form48 &d) {
            QCOMPARE(d.Edit1->text(), painted ? QStringLiteral("Полка П-800") : QStringLiteral("Рама Р-1"));
            QCOMPARE(d.Edit2->text(), QStringLiteral("Лист 1,5 мм"));
            reserveLine(d, line);
            reserveColumn = DataModule6::instance()->app_spec.field("yesno").asString();
            QVERIFY(savePicture(d, QStringLiteral("form48")));
        });
        QVERIFY2(script.errors().isEmpty(), qPrintable(script.errors().join("; ")));
        QCOMPARE(messages.count(), 0);
        if (painted) {
            // Painted: 10 pieces × 2.5 = 25 of sheet at 100, and 10 × 0.4 = 4 of paint at 50.
            QCOMPARE(shown, QStringLiteral("10|25|Склад сырья - Лист 1,5 мм - свободно 30.00 кг|"
                                           "Склад сырья - RAL 7035 - свободно 10.00 кг"));
            QCOMPARE(issueLines(fx.db()), QStringLiteral("%1/25/100/%2/%3/f %4/4/50/%2/%3/f")
                                              .arg(p.material).arg(p.rawStore).arg(line).arg(p.paint));
            QCOMPARE(balance(fx.db(), p.rawStore, p.paint), QStringLiteral("10/4"));
        } else {
            // Plain line: 5 pieces needing 20 of sheet, with the paint box disabled and the paint
            // stock left unreserved.
            QCOMPARE(shown, QStringLiteral("5|20|Склад сырья - Лист 1,5 мм - свободно 30.00 кг|(disabled)"));
            QCOMPARE(issueLines(fx.db()), QStringLiteral("%1/20/100/%2/%3/f").arg(p.material).arg(p.rawStore).arg(line));
            QCOMPARE(balance(fx.db(), p.rawStore, p.paint), QStringLiteral("10/0"));
        }
        // Only the chosen store's reserve grows; the second store keeps 5/5.
        QCOMPARE(balance(fx.db(), p.rawStore, p.material), painted ? QStringLiteral("30/25") : QStringLiteral("30/20"));
        QCOMPARE(balance(fx.db(), p.rawStore2, p.material), QStringLiteral("5/5"));
        // The line itself is marked reserved with state 1 and accept t, and its yesno column reads
        // "Да".
        QCOMPARE(lines(fx.db(), p.order), painted ? QStringLiteral("10/1/t") : QStringLiteral("5/1/t"));
        QCOMPARE(reserveColumn, QStringLiteral("Да"));
        expectConsistent(fx.db());
    }

    // No free blanks of an in-house blank: a blanks sub-order of the shortfall, made from the
    // blank's own material, and a purchase line for the missing paint. Again: the sub-order
    // exists; one more goes into the sub-order just made; the paint's line exists.
    void inHouseBlanksSubOrders()
    {
        ProgramFixture fx;
        StockFixture p(fx.db());
        // The line is switched to the blank too, and no blank stock is put, so there are no free
        // blanks; paint is 1 free against a need of 4, leaving 3 short.
        p.useInHouseBlank(fx.db());
        fx.db().exec(QStringLiteral("update mnf_app.app_spec set id_gds=%1 where id=%2").arg(p.blank).arg(p.line));
        StockFixture::put(fx.db(), p.rawStore, p.paint, 1, 0);
        DialogScript script;
        ScriptedMessages messages;
        // every box is shown with no transaction open: questions come before the writes,
        // notices after the commit
        QStringList shown;
        // Each message is recorded with a mark if a transaction is open; questions get Yes and
        // notices get Ok, so kAskAnother is accepted.
        messages.answerWith([&](const MessageBox::Message &m) {
            const int depth = fx.dm().ADO_DB.transactionDepth();
            shown << (depth == 0 ? m.text : m.text + QStringLiteral(" (в транзакции)"));
            return m.buttons.contains(Button::Yes) ? Button::Yes : Button::Ok;
        });
        // The first reserve makes the sub-order and the paint purchase line. The second meets both
        // as existing, is asked about another sub-order, and makes it.
        inReservation(script, p.product, [&](Form48 &d) {
            reserveLine(d, p.line);
            reserveLine(d, p.line);
        });
        QVERIFY2(script.errors().isEmpty(), qPrintable(script.errors().join("; ")));
        // No entry carries the transaction mark, so every box came outside a transaction.
        QCOMPARE(shown, (QStringList{reservation::kBlanksOrderMade, reservation::kPaintPurchaseMade,
                                     reservation::kBlanksOrderExists, reservation::kAskAnother,
                                     reservation::kPaintPurchaseExists, reservation::kBlanksOrderMade}));
        // The final notice is informational, not an error.
        QCOMPARE(messages.last().caption, QStringLiteral("Сообщение"));
        QCOMPARE(messages.last().icon, MessageBox::Icon::Information);
        // two sub-orders of the order for the line, each with its own line of the 25 blanks short
        QCOMPARE(fx.db().scalar(QStringLiteral(
                                    "select string_agg(concat_ws('/', ad.id_app_doc, ad.id_app_spec, ad.d_mnf, ad.d_out,"
                                    " ad.id_person, (select string_agg(concat_ws(':', as1.id_ii, as1.cnt::float8, as1.id_gds,"
                                    " as1.id_ral, as1.price::float8, as1.cost_price::float8, as1.master_id, as1.state), ',')"
                                    " from mnf_app.app_spec as1 where as1.id_app_doc=ad.id)), ' ' order by ad.id)"
                                    " from mnf_app.app_doc ad where ad.id_app_doc<>0"))
                     .toString(),
                 QStringLiteral("%1/%2/2024-03-18/2024-03-25/%3/%4:25:%5:0:1500:80:-1:0 "
                                "%1/%2/2024-03-18/2024-03-25/%3/%4:25:%5:0:1500:80:-1:0")
                     .arg(p.order).arg(p.line).arg(p.worker).arg(p.blank).arg(p.material));
        // The order line moves from state 0 to 1 but stays unreserved (accept f).
        QCOMPARE(lines(fx.db(), p.order), QStringLiteral("10/1/f"));
        // the paint's 4 - 1 = 3 on a new automatic request of the order's person and date
        QCOMPARE(fx.db().scalar("select string_agg(concat_ws('/', ps.id_gds, ps.cnt::float8, ps.cnt_need::float8,"
                                " ps.id_app_spec, pd.id_person, pd.d_in, pd.state, pd.is_ai), ' ') from"
                                " stk_purchase.purchase_spec ps, stk_purchase.purchase_doc pd where pd.id=ps.id_purchase_doc")
                     .toString(),
                 QStringLiteral("%1/3/3/%2/%3/2024-03-18/0/1").arg(p.paint).arg(p.line).arg(p.worker));
    }

    // No free blanks of a bought blank: its purchase line joins the automatic draft request
    // that already lists it; the paint's purchase line is made too (the blank's line for the
    // same order line does not refuse it) on a new request. Again: both lines exist.
    void boughtBlanksAndPaintPurchaseLines()
    {
        ProgramFixture fx;
        StockFixture p(fx.db());
        // The sheet is fully reserved, so all 25 are short; the fixture's blank is bought, so
        // purchase lines are made instead of a sub-order.
        StockFixture::put(fx.db(), p.rawStore, p.material, 5, 5);
        // An open automatic request (state 0, is_ai 1) that already lists the sheet; the new sheet
        // line is expected to join it.
        const int draft = fx.db().scalar(QStringLiteral("insert into stk_purchase.purchase_doc(id_person, d_in, state, is_ai)"
                                                        " values(%1, '01.04.2024', 0, 1) returning id").arg(p.seller)).toInt();
        fx.db().exec(QStringLiteral("insert into stk_purchase.purchase_spec(id_gds, cnt, id_purchase_doc, cnt_need)"
                                    " values(%1, 7, %2, 7)").arg(p.material).arg(draft));
        // a request sent to purchasing already is not added to
        const int sent = fx.db().scalar(QStringLiteral("insert into stk_purchase.purchase_doc(id_person, d_in, state, is_ai)"
                                                       " values(%1, '01.04.2024', 1, 1) returning id").arg(p.seller)).toInt();
        fx.db().exec(QStringLiteral("insert into stk_purchase.purchase_spec(id_gds, cnt, id_purchase_doc, cnt_need)"
                                    " values(%1, 2, %2, 2)").arg(p.paint).arg(sent));
        DialogScript script;
        ScriptedMessages messages;
        // The first reserve should show the two "made" notices, and the second the two "exists"
        // refusals, in this order.
        messages.expect(reservation::kBlankPurchaseMade).expect(reservation::kPaintPurchaseMade);
        messages.expect(reservation::kBlankPurchaseExists).expect(reservation::kPaintPurchaseExists);
        inReservation(script, p.product, [&](Form48 &d) {
            reserveLine(d, p.line);
            // After the first reserve, the line's id_ps column shows its purchase status.
            QCOMPARE(DataModule6::instance()->app_spec.field("id_ps").asString(), QStringLiteral("В закупке"));
            reserveLine(d, p.line);
        });
        QVERIFY2(script.errors().isEmpty(), qPrintable(script.errors().join("; ")));
        // All four expected messages were consumed.
        QCOMPARE(messages.pendingAnswers(), 0);
        // Sheet 25 joins the draft under the seller; paint 4 (none in stock) is on another open
        // automatic request under the worker.
        QCOMPARE(fx.db().scalar(QStringLiteral("select string_agg(concat_ws('/', ps.id_gds, ps.cnt::float8,"
                                               " ps.id_purchase_doc=%1, pd.state, pd.is_ai, pd.id_person), ' ' order by ps.id)"
                                               " from stk_purchase.purchase_spec ps, stk_purchase.purchase_doc pd"
                                               " where pd.id=ps.id_purchase_doc and ps.id_app_spec=%2").arg(draft).arg(p.line))
                     .toString(),
                 QStringLiteral("%1/25/t/0/1/%2 %3/4/f/0/1/%4").arg(p.material).arg(p.seller).arg(p.paint).arg(p.worker));
        // As with the sub-order, the line is at state 1 and still unreserved.
        QCOMPARE(lines(fx.db(), p.order), QStringLiteral("10/1/f"));
    }

    // Part of the line, typed "2.5" as the keys give it: a new reserved line of 2,5 split off
    // the line, which keeps 7,5 unreserved; the issue lines and reserves are for 2,5 pieces.
    void partOfTheLine()
    {
        ProgramFixture fx;
        StockFixture p(fx.db());
        StockFixture::put(fx.db(), p.rawStore, p.material, 30, 0, 100);
        StockFixture::put(fx.db(), p.rawStore, p.paint, 10, 0, 50);
        DialogScript script;
        ScriptedMessages messages;
        QString typed, need;
        script.onNextOpen<Form72>([&](Form72 &d) {
            // Typing "2.5" is read back as "2,5", and editingFinished is emitted by hand so the
            // dialog recomputes the blank need: 2.5 × 2.5 = 6.25, shown as "6,25".
            d.Edit1->clear();
            QTest::keyClicks(d.Edit1, QStringLiteral("2.5"));
            typed = d.Edit1->text();
            emit d.Edit1->editingFinished();
            need = d.Label4->text();
            // The label's accessible name must follow its text.
            QCOMPARE(d.Label4->accessibleName(), need);
            d.cb_stock->setKeyValue(p.rawStore);
            d.cb_ral->setKeyValue(p.rawStore);
            d.saveButton()->click();
        });
        inReservation(script, p.product, [&](Form48 &d) { reserveLine(d, p.line); });
        QVERIFY2(script.errors().isEmpty(), qPrintable(script.errors().join("; ")));
        QCOMPARE(messages.count(), 0);
        QCOMPARE(typed, QStringLiteral("2,5"));
        QCOMPARE(need, QStringLiteral("6,25"));
        // The line is split: 10 − 2.5 = 7.5 stays unreserved at state 0, and a new line of 2.5 is
        // reserved.
        QCOMPARE(lines(fx.db(), p.order), QStringLiteral("7.5/0/f 2.5/1/t"));
        // The split-off line is the newest app_spec row.
        const int split = fx.db().scalar(QStringLiteral("select max(id) from mnf_app.app_spec")).toInt();
        // The split line keeps the product, paint, sheet and price 1500, with nothing done.
        QCOMPARE(fx.db().scalar(QStringLiteral("select concat_ws('/', id_ii, id_ral, id_gds, price::float8, done::float8)"
                                               " from mnf_app.app_spec where id=%1").arg(split)).toString(),
                 QStringLiteral("%1/%2/%3/1500/0").arg(p.product).arg(p.paint).arg(p.material));
        // Issue lines and reserves follow the 2.5 pieces: 6.25 of sheet, and paint 2.5 × 0.4 = 1.
        QCOMPARE(issueLines(fx.db()), QStringLiteral("%1/6.25/100/%2/%3/f %4/1/50/%2/%3/f")
                                          .arg(p.material).arg(p.rawStore).arg(split).arg(p.paint));
        QCOMPARE(balance(fx.db(), p.rawStore, p.material), QStringLiteral("30/6.25"));
        QCOMPARE(balance(fx.db(), p.rawStore, p.paint), QStringLiteral("10/1"));
        // the order's shipment counter still counts the ordered 10
        QCOMPARE(fx.db().scalar(QStringLiteral("select cnt::float8 from mnf_app.app_spec_ship where id_app_doc=%1").arg(p.order))
                     .toDouble(), 10.0);
        expectConsistent(fx.db());
    }

    // The issue dialog's refusals, each before anything is written, the dialog staying open.
    void issueRefusals_data()
    {
        // free blank and paint stock at the two stores, what is typed and chosen, the message
        QTest::addColumn<QList<double>>("freeBlank");
        QTest::addColumn<QList<double>>("freePaint");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("blankStore"); // 1, 2: the first or second store; 0: none
        QTest::addColumn<int>("paintStore");
        QTest::addColumn<bool>("processGone");
        QTest::addColumn<QString>("message");
        const QList<double> plenty{30, 30};
        // 11 exceeds the 10 left to make; "1,2,3" does not parse as a number.
        QTest::newRow("more than is left to make") << plenty << plenty << "11" << 1 << 1 << false << issue::kTooMany;
        QTest::newRow("nothing") << plenty << plenty << "0" << 1 << 1 << false << issue::kNotPositive;
        QTest::newRow("less than nothing") << plenty << plenty << "-1" << 1 << 1 << false << issue::kNotPositive;
        QTest::newRow("not a number") << plenty << plenty << "1,2,3" << 1 << 1 << false << issue::kNotANumber;
        QTest::newRow("no quantity") << plenty << plenty << "" << 1 << 1 << false << issue::kAllFields;
        QTest::newRow("no blank store") << plenty << plenty << "10" << 0 << 1 << false << issue::kAllFields;
        QTest::newRow("no paint store") << plenty << plenty << "10" << 1 << 0 << false << issue::kAllFields;
        // 10 pieces need 25 of sheet against 20 + 4.99 = 24.99 free. In the next row, 4 pieces
        // need 10, more than the chosen store's 6 although 12 are free in all.
        QTest::newRow("short of blanks overall") << QList<double>{20, 4.99} << plenty << "10" << 1 << 1 << false
                                                 << issue::kShortBlank;
        QTest::newRow("short of blanks at the chosen store") << QList<double>{6, 6} << plenty << "4" << 1 << 1 << false
                                                             << issue::kShortBlank;
        // 10 pieces need 4 of paint against 2 + 1.99 = 3.99 free. In the next row, the chosen
        // store has 3 while 6 are free in all.
        QTest::newRow("short of paint overall") << plenty << QList<double>{2, 1.99} << "10" << 1 << 1 << false
                                                << issue::kShortPaint;
        QTest::newRow("short of paint at the chosen store") << plenty << QList<double>{3, 3} << "10" << 1 << 1 << false
                                                            << issue::kShortPaint;
        QTest::newRow("process deleted meanwhile") << plenty << plenty << "10" << 1 << 1 << true << issue::kNoProcess;
    }
    void issueRefusals()
    {
        QFETCH(QList<double>, freeBlank);
        QFETCH(QList<double>, freePaint);
        QFETCH(QString, typed);
        QFETCH(int, blankStore);
        QFETCH(int, paintStore);
        QFETCH(bool, processGone);
        QFETCH(QString, message);
        ProgramFixture fx;
        StockFixture p(fx.db());
        // Each row holds free + 1 with 1 reserved, so free stock equals the listed value; the four
        // rows reserve 4 in all, which must be unchanged at the end.
        const int stores[] = {p.rawStore, p.rawStore2};
        for (int i = 0; i < 2; ++i) {
            StockFixture::put(fx.db(), stores[i], p.material, freeBlank.at(i) + 1, 1);
            StockFixture::put(fx.db(), stores[i], p.paint, freePaint.at(i) + 1, 1);
        }
        // The dialog is prepared straight from the filtered list row, without going through
        // Form48.
        Dataset &list = fx.dm().app_spec;
        list.setParam(QStringLiteral("ii_id1"), p.product);
        list.setParam(QStringLiteral("ii_id2"), p.product);
        list.open();
        QVERIFY(list.locate(QStringLiteral("id"), p.line));
        Form72 &d = *screens::get<Form72>();
        d.prepare(reservation::Line::fromList(list));
        DialogScript script;
        ScriptedMessages messages;
        messages.expect(message);
        bool stayed = false;
        // Store choice 0 maps to key −1, meaning no store. The process is deleted after the dialog
        // has opened, so only the save sees it gone; visibility is read right after save, and
        // cancel then closes the dialog.
        script.onNextOpen<Form72>([&](Form72 &d) {
            d.Edit1->setText(typed);
            d.cb_stock->setKeyValue(blankStore ? stores[blankStore - 1] : -1);
            d.cb_ral->setKeyValue(paintStore ? stores[paintStore - 1] : -1);
            if (processGone)
                fx.db().exec(QStringLiteral("delete from mnf_proc_tech.proc_tech where id=%1").arg(p.process));
            d.saveButton()->click();
            stayed = d.isVisible();
            d.cancelButton()->click();
        });
        d.execModal();
        // The error box is the only message, and nothing is written: the line, the issue lines and
        // the reserve total are untouched.
        QVERIFY(stayed);
        QCOMPARE(messages.texts(), QStringList{message});
        QCOMPARE(messages.last().caption, QStringLiteral("Ошибка"));
        QCOMPARE(messages.last().icon, MessageBox::Icon::Stop);
        QCOMPARE(lines(fx.db(), p.order), QStringLiteral("10/0/f"));
        QCOMPARE(issueLines(fx.db()), QString());
        QCOMPARE(fx.db().scalar("select sum(reserve)::float8 from stk_stocks.stock").toDouble(), 4.0);
        list.close();
    }

    // Two storekeepers reserve the last free 20 of the sheet for two orders' lines at once:
    // the second waits for the first's lock and is then refused; nothing goes negative and
    // the data keeps its rules.
    void twoClientsForTheLastFreeStock()
    {
        // No screens are used: two database connections call issue::write directly.
        TestDatabase db;
        OrdersFixture p(db);
        p.addPlainLine(db, p.order);
        const int other = db.scalar(QStringLiteral("INSERT INTO mnf_app.app_doc(id_jur_person, id_person, d_mnf, d_out)"
                                                   "VALUES(%1, %2, '19.03.2024', '26.03.2024') returning id")
                                        .arg(p.customer2).arg(p.seller)).toInt();
        p.addPlainLine(db, other);
        // Each plain line of 5 pieces × 4 needs 20, all that is free, so only one of them can be
        // reserved.
        StockFixture::put(db, p.rawStore, p.material, 20, 0);
        // Builds the request as the list would show it, with the 20 free, so each request passes
        // its check on its own.
        auto requestFor = [&](int order) {
            issue::Request r;
            reservation::Line &l = r.line;
            l.id = db.scalar(QStringLiteral("select id from mnf_app.app_spec where id_app_doc=%1 and id_ii=%2")
                                 .arg(order).arg(p.plain)).toInt();
            l.orderId = order;
            l.productId = int(p.plain);
            l.cntDone = 5;
            l.gdsNeed = 20;
            l.stkGds = 20;
            l.massaPerPiece = 4;
            l.blankId = int(p.material);
            l.price = 900;
            l.costPrice = 300;
            r.typedQuantity = QStringLiteral("5");
            r.blankStore = p.rawStore;
            return r;
        };
        const issue::Request first = requestFor(p.order), second = requestFor(other);
        issue::Quantities q1, q2;
        // Both checks pass because they see only the request's figures; the conflict can arise
        // only when writing.
        QCOMPARE(issue::check(first, q1), QString());
        QCOMPARE(issue::check(second, q2), QString());

        Connection a;
        QVERIFY(a.open(db.target(), TestDatabase::superUser(), QString()));
        // The first write runs inside an uncommitted transaction, keeping its locks until commit.
        Transaction held(a);
        issue::write(a, first, q1);

        std::atomic<bool> started{false};
        QString secondResult = QStringLiteral("not run");
        // The second client runs on its own connection, named so pg_stat_activity can find it.
        std::thread client([&] {
            Connection b;
            if (!b.open(db.target(), TestDatabase::superUser(), QString())) {
                secondResult = b.lastError();
                return;
            }
            b.execute(QStringLiteral("SET application_name = 'second_storekeeper'"));
            started = true;
            try {
                issue::write(b, second, q2);
                secondResult = QString();
            } catch (const DbError &e) {
                secondResult = e.message();
            }
        });
        QTRY_VERIFY_WITH_TIMEOUT(started.load(), 10000);
        // Waiting until the second session is blocked on a lock ensures the commit below really
        // releases a waiting writer, rather than running before the second write starts.
        QTRY_COMPARE_WITH_TIMEOUT(db.scalar("select count(*) from pg_stat_activity where application_name ="
                                            " 'second_storekeeper' and wait_event_type = 'Lock'").toInt(),
                                  1, 10000);
        // Once released, the second write is refused with kShortBlank and reports it as a DbError.
        held.commit();
        client.join();
        QCOMPARE(secondResult, issue::kShortBlank);
        // All 20 are reserved once: the first order's plain line is reserved and the painted one
        // untouched, while the other order gets no reservation and no issue lines.
        QCOMPARE(balance(db, p.rawStore, p.material), QStringLiteral("20/20"));
        QCOMPARE(lines(db, p.order), QStringLiteral("10/0/f 5/1/t"));
        QCOMPARE(lines(db, other), QStringLiteral("5/0/f"));
        QCOMPARE(db.scalar(QStringLiteral("select count(*) from stk_stocks.spec_out where id_app_doc=%1").arg(other)).toInt(), 0);
        expectConsistent(db);
    }
};

// A full application object is created, since the screens need one.
QTEST_MAIN(TestReservationScreens)
#include "test_reservation_screens.moc"
