// Production orders as the sales side enters them: the order list, the header with its person
// and customer pickers, the order's lines and a new line with its product picker and price
// checks; and current production.

#include "datamodule6.h"
#include "datepicker.h"
#include "form34_contractors.h"
#include "form3_goods_list.h"
#include "form41_orders.h"
#include "form42_order_lines.h"
#include "form43_order_header.h"
#include "form44_order_line.h"
#include "form46_current_production.h"
#include "form5_personnel.h"
#include "grid.h"
#include "lookupbox.h"
#include "ordersfixture.h"
#include "pictures.h"
#include "programfixture.h"
#include "testkit.h"

#include <QAccessible>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

using ui::MessageBox;
using ui::testing::DialogScript;
using ui::testing::ScriptedMessages;
using Button = MessageBox::Button;

namespace {

// These are the exact message texts the screens must show. The tests match them with expect,
// answer and texts, so any change to a screen's wording has to be copied here or the comparisons
// fail.
const QString kAllFields = QStringLiteral("Все поля должны быть заполнены!");
const QString kDuplicate = QStringLiteral("Такая позиция есть в спецификации!");
const QString kNoColour = QStringLiteral("Необходимо указать RAL!");
const QString kBelowCost = QStringLiteral("Цена НИЖЕ себестоимости! Принять цену?");
const QString kNoQuantity = QStringLiteral("Количество должно быть больше нуля!");
const QString kInWork = QStringLiteral("Невозможно удалить принятую в работу строку спецификации!");
const QString kAccepted = QStringLiteral("У ордера есть принятые строки спецификации!\nУдаление невозможно.");

// Picks the row with this id in a list opened as a picker.
template <class List>
void pickRow(DialogScript &script, int id)
{
    // The handler runs when the next List opens. It moves the list to the row with this id and
    // confirms it. If locate fails, QVERIFY returns from the lambda before the click, so nothing
    // is picked and the test fails at that point.
    script.onNextOpen<List>([id](List &list) {
        QVERIFY(list.dataset()->locate(QStringLiteral("id"), id));
        list.changeButton()->click();
    });
}

} // namespace

// Each slot builds its own ProgramFixture, and most also build an OrdersFixture, so every test
// starts from fresh data. The pattern is the same throughout: register DialogScript handlers and
// ScriptedMessages answers first, then open the order list or lines, then check the script's
// errors and the database.
class TestOrderScreens : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // A new order: person and customer picked from their lists, both dates. Its number is the
    // row its insert made, whatever other rows hold.
    void addOrderWithBothPickers()
    {
        // The fixture's order and the extra row below both use p.worker as the person. That leaves
        // p.seller unused until the new header picks it.
        ProgramFixture fx;
        OrdersFixture p(fx.db());
        // a row far above the sequence (say, restored from elsewhere): max(id) would name it
        fx.db().exec(QStringLiteral("insert into mnf_app.app_doc(id, id_jur_person, id_person, d_mnf, d_out, d_date)"
                                    " values(900, %1, %2, '01.03.2024', '02.03.2024', '2024-03-01')")
                         .arg(p.customer).arg(p.worker));
        // The handlers are registered before anything opens. Form43's person and customer buttons
        // therefore find their picker handlers waiting when they open Form5 and Form34.
        DialogScript script;
        ScriptedMessages messages;
        pickRow<Form5>(script, p.seller);
        pickRow<Form34>(script, p.customer2);
        // A new header must open empty, with both dates set to today. After both picks, the person
        // and customer boxes show the names of p.seller and p.customer2.
        script.onNextOpen<Form43>([&](Form43 &d) {
            QCOMPARE(d.windowTitle(), QStringLiteral("Ведение данных (43)"));
            QVERIFY(d.Edit1->text().isEmpty() && d.Edit2->text().isEmpty());
            QCOMPARE(d.DateTimePicker1->date(), QDate::currentDate());
            QCOMPARE(d.DateTimePicker2->date(), QDate::currentDate());
            d.personButton()->click();
            d.customerButton()->click();
            QCOMPARE(d.Edit2->text(), QStringLiteral("Белова Анна Владимировна"));
            QCOMPARE(d.Edit1->text(), QStringLiteral("АО «Вектор»"));
            d.DateTimePicker1->setDate(QDate(2024, 4, 2));
            d.DateTimePicker2->setDate(QDate(2024, 4, 20));
            QVERIFY(savePicture(d, QStringLiteral("form43")));
            d.saveButton()->click();
        });
        // The id is read once addButton's click has returned. At that point the header has closed,
        // and the list should stand on the row just inserted.
        int current = 0;
        orderscreens::inList(script, [&](Form41 &list) {
            list.addButton()->click();
            current = list.dataset()->field("id").asInteger();
        });
        // Script errors are joined with "; " into the failure text, so a failing run shows every
        // problem the handlers reported.
        QVERIFY2(script.errors().isEmpty(), qPrintable(script.errors().join("; ")));
        QCOMPARE(messages.count(), 0);
        // Only the new order carries p.seller, so this scalar finds exactly the row the header
        // inserted.
        const int added = fx.db().scalar(QStringLiteral("select id from mnf_app.app_doc where id_person=%1").arg(p.seller)).toInt();
        // A result other than 900 shows the number was not taken as max(id), which the row
        // inserted above would have produced.
        QVERIFY(added != 900 && added > 0);
        // the list stands on the new order
        QCOMPARE(current, added);
        // The fields are joined with "/". DateTimePicker1 is stored as d_mnf and DateTimePicker2
        // as d_out. A new order is expected with state 0 and id_app_doc 0.
        QCOMPARE(fx.db().scalar(QStringLiteral("select concat_ws('/', id_person, id_jur_person, d_mnf, d_out, state,"
                                               " id_app_doc) from mnf_app.app_doc where id=%1").arg(added)).toString(),
                 QStringLiteral("%1/%2/2024-04-02/2024-04-20/0/0").arg(p.seller).arg(p.customer2));
    }

    // Every row leaves at least one picker empty. A row with both picked would save instead of
    // being refused.
    void addOrderRefusedWithAPickerLeftEmpty_data()
    {
        QTest::addColumn<bool>("person");
        QTest::addColumn<bool>("customer");
        QTest::newRow("no customer") << true << false;
        QTest::newRow("no person") << false << true;
        QTest::newRow("neither") << false << false;
    }
    // In each row the header must refuse "Записать" with kAllFields, stay open, and insert
    // nothing.
    void addOrderRefusedWithAPickerLeftEmpty()
    {
        QFETCH(bool, person);
        QFETCH(bool, customer);
        ProgramFixture fx;
        OrdersFixture p(fx.db());
        // a header changed before leaves nothing behind for a new one
        orderscreens::header().PersonId = p.seller;
        orderscreens::header().CustomerId = p.customer2;
        DialogScript script;
        ScriptedMessages messages;
        // A picker handler is registered only for the buttons this row clicks. A picker that opens
        // without a handler would be left waiting.
        if (person)
            pickRow<Form5>(script, p.seller);
        if (customer)
            pickRow<Form34>(script, p.customer2);
        messages.expect(kAllFields);
        bool stayedOpen = false;
        script.onNextOpen<Form43>([&](Form43 &d) {
            if (person)
                d.personButton()->click();
            if (customer)
                d.customerButton()->click();
            d.saveButton()->click();
            // Visibility is read right after save, since a refusal leaves the dialog up. Cancel
            // then closes it so that inList can return.
            stayedOpen = d.isVisible();
            d.cancelButton()->click();
        });
        // Counting before and after shows that the refusal wrote no order.
        const int before = fx.db().scalar("select count(*) from mnf_app.app_doc").toInt();
        orderscreens::inList(script, [&](Form41 &list) { list.addButton()->click(); });
        QVERIFY(stayedOpen);
        QCOMPARE(messages.texts(), QStringList{kAllFields});
        QCOMPARE(messages.last().caption, QStringLiteral("Ошибка"));
        QCOMPARE(messages.last().icon, MessageBox::Icon::Stop);
        QCOMPARE(fx.db().scalar("select count(*) from mnf_app.app_doc").toInt(), before);
    }

    // "Изменить" opens the header only while the order is being entered; an order shipped while
    // its header is open is not changed.
    void changeOnlyWhileEntered_data()
    {
        // State 0 is an order being entered and 1 a shipped one. In the third row the order starts
        // at 0 and turns to 1 only after its header has opened.
        QTest::addColumn<int>("state");
        QTest::addColumn<bool>("shippedMeanwhile");
        QTest::newRow("being entered") << 0 << false;
        QTest::newRow("shipped") << 1 << false;
        QTest::newRow("shipped while the header is open") << 0 << true;
    }
    void changeOnlyWhileEntered()
    {
        QFETCH(int, state);
        QFETCH(bool, shippedMeanwhile);
        ProgramFixture fx;
        OrdersFixture p(fx.db());
        // The fixture's order takes the row's starting state before the list opens.
        fx.db().exec(QStringLiteral("update mnf_app.app_doc set state=%1 where id=%2").arg(state).arg(p.order));
        DialogScript script;
        ScriptedMessages messages;
        pickRow<Form34>(script, p.customer2);
        if (shippedMeanwhile)
            messages.expect(QStringLiteral("Запись изменена другим пользователем"));
        bool stayedOpen = false;
        script.onNextOpen<Form43>([&](Form43 &d) {
            // The header opens loaded from the fixture's order, with p.worker, p.customer and a
            // production date of 18.03.2024.
            QCOMPARE(d.Edit2->text(), QStringLiteral("Орлов Пётр Ильич"));
            QCOMPARE(d.Edit1->text(), QStringLiteral("ООО «Заря»"));
            QCOMPARE(d.DateTimePicker1->date(), QDate(2024, 3, 18));
            d.customerButton()->click();
            d.DateTimePicker2->setDate(QDate(2024, 3, 29));
            if (shippedMeanwhile)
                fx.db().exec(QStringLiteral("update mnf_app.app_doc set state=1 where id=%1").arg(p.order));
            d.saveButton()->click();
            stayedOpen = d.isVisible();
            if (stayedOpen)
                d.cancelButton()->click();
        });
        orderscreens::inList(script, [&](Form41 &list) {
            QVERIFY(list.dataset()->locate("id", p.order));
            list.changeButton()->click();
        });
        // For the fixture's order, "unchanged" is p.worker/p.customer with d_mnf 2024-03-18 and
        // d_out 2024-03-25.
        const QString stored = fx.db().scalar(QStringLiteral("select concat_ws('/', id_person, id_jur_person, d_mnf, d_out)"
                                                             " from mnf_app.app_doc where id=%1").arg(p.order)).toString();
        const QString unchanged = QStringLiteral("%1/%2/2024-03-18/2024-03-25").arg(p.worker).arg(p.customer);
        QVERIFY2(script.errors().isEmpty(), qPrintable(script.errors().join("; ")));
        // A shipped order must never open Form43: Form41 is the only screen opened, nothing
        // changes and no message appears.
        if (state != 0) {
            QCOMPARE(script.opened(), QStringList{QStringLiteral("Form41")});
            QCOMPARE(stored, unchanged);
            QCOMPARE(messages.count(), 0);
        } else if (shippedMeanwhile) {
            QVERIFY(stayedOpen);
            QCOMPARE(stored, unchanged);
            QCOMPARE(messages.count(), 1);
            QVERIFY2(messages.last().text.startsWith(QStringLiteral("Запись изменена другим пользователем")),
                     qPrintable(messages.last().text));
        } else {
            QVERIFY(!stayedOpen);
            QCOMPARE(stored, QStringLiteral("%1/%2/2024-03-18/2024-03-29").arg(p.worker).arg(p.customer2));
            QCOMPARE(messages.count(), 0);
        }
    }

    void deleteOrder_data()
    {
        QTest::addColumn<int>("lineState");
        // A row with Button::None expects a refusal before any question is asked.
        QTest::addColumn<Button>("answer"); // None: no question expected
        QTest::addColumn<bool>("deleted");
        QTest::newRow("entered, yes") << 0 << Button::Yes << true;
        QTest::newRow("entered, no") << 0 << Button::No << false;
        QTest::newRow("a line being provided") << 1 << Button::None << false;
        QTest::newRow("a line in production") << 2 << Button::None << false;
    }
    void deleteOrder()
    {
        QFETCH(int, lineState);
        QFETCH(Button, answer);
        QFETCH(bool, deleted);
        ProgramFixture fx;
        OrdersFixture p(fx.db());
        // With the plain line added, the order has two lines and two rows in app_spec_ship. The
        // counts below expect 2 of each when nothing is deleted.
        p.addPlainLine(fx.db(), p.order);
        // Only the plain line gets the row's state. A single line with state 1 or 2 is enough to
        // block deleting the whole order.
        fx.db().exec(QStringLiteral("update mnf_app.app_spec set state=%1 where id_ii=%2").arg(lineState).arg(p.plain));
        DialogScript script;
        ScriptedMessages messages;
        if (answer != Button::None)
            messages.answer(answer, QStringLiteral("Удалить заявку (будут удалены все строки спецификации)?"));
        else
            messages.expect(kAccepted);
        orderscreens::inList(script, [&](Form41 &list) {
            QVERIFY(list.dataset()->locate("id", p.order));
            list.deleteButton()->click();
            // Once the click returns, locate must fail if the order was deleted and still succeed
            // if it was kept.
            QCOMPARE(list.dataset()->locate("id", p.order), !deleted);
        });
        if (answer == Button::None) {
            QCOMPARE(messages.texts(), QStringList{kAccepted});
            QCOMPARE(messages.last().caption, QStringLiteral("Ошибка"));
            QCOMPARE(messages.last().icon, MessageBox::Icon::Stop);
        } else {
            QCOMPARE(messages.count(), 1);
            QCOMPARE(messages.last().caption, QStringLiteral("Удаление"));
            QCOMPARE(messages.last().icon, MessageBox::Icon::Question);
        }
        QVERIFY(messages.errors().isEmpty());
        // Deleting the order removes its lines and their app_spec_ship rows along with it. A kept
        // order keeps 2 of each.
        const int left = deleted ? 0 : 2;
        QCOMPARE(fx.db().scalar(QStringLiteral("select count(*) from mnf_app.app_spec where id_app_doc=%1").arg(p.order)).toInt(), left);
        QCOMPARE(fx.db().scalar(QStringLiteral("select count(*) from mnf_app.app_spec_ship where id_app_doc=%1").arg(p.order)).toInt(), left);
        QCOMPARE(fx.db().scalar(QStringLiteral("select count(*) from mnf_app.app_doc where id=%1").arg(p.order)).toInt(), deleted ? 0 : 1);
    }

    // On an empty list "Изменить", "Удалить", the double click and "..." do nothing.
    void emptyListButtonsDoNothing()
    {
        // Without an OrdersFixture, the order list opens with no rows.
        ProgramFixture fx;
        DialogScript script;
        ScriptedMessages messages;
        orderscreens::inList(script, [&](Form41 &list) {
            QVERIFY(list.dataset()->isEmpty());
            list.changeButton()->click();
            list.deleteButton()->click();
            list.openLines();
        });
        // Form41 being the only opened screen shows that none of the three calls opened a header
        // or the lines. The message count of zero shows they asked nothing either.
        QCOMPARE(script.opened(), QStringList{QStringLiteral("Form41")});
        QCOMPARE(messages.count(), 0);
    }

    // The order's lines: one row per product and colour, entered ones coloured; a shipped order
    // takes no line changes.
    void linesOfAnOrder()
    {
        ProgramFixture fx;
        OrdersFixture p(fx.db());
        p.addPlainLine(fx.db(), p.order);
        // The fixture's own line is set to state 2, so it shows as "Пр-во" with no background. The
        // plain line stays at state 0 and is coloured.
        fx.db().exec(QStringLiteral("update mnf_app.app_spec set state=2 where id=%1").arg(p.line));
        DialogScript script;
        QStringList rows;
        QList<QColor> colours;
        bool buttonsOn = false;
        script.onNextOpen<Form42>([&](Form42 &d) {
            // The lines screen shows the order number, the customer name and the production date
            // as dd.MM.yyyy.
            QCOMPARE(d.numberBox->text(), QString::number(p.order));
            QCOMPARE(d.customerBox->text(), QStringLiteral("ООО «Заря»"));
            QCOMPARE(d.productionBox->text(), QStringLiteral("18.03.2024"));
            buttonsOn = d.addButton()->isEnabled() && d.deleteButton()->isEnabled();
            // Each row is read as its first seven columns joined by "|", together with the
            // background of its first cell.
            for (int r = 0; r < d.app_spec.recordCount(); ++r) {
                QStringList cells;
                for (int c = 0; c < 7; ++c)
                    cells << d.grid()->model()->index(r, c).data().toString();
                rows << cells.join('|');
                colours << d.grid()->model()->index(r, 0).data(Qt::BackgroundRole).value<QColor>();
            }
            QVERIFY(savePicture(d, QStringLiteral("form42")));
            d.exitButton()->click();
        });
        orderscreens::inList(script, [&](Form41 &list) {
            QVERIFY(list.dataset()->locate("id", p.order));
            list.openLines();
        });
        QVERIFY2(script.errors().isEmpty(), qPrintable(script.errors().join("; ")));
        QVERIFY(buttonsOn);
        QCOMPARE(rows, (QStringList{QStringLiteral("Полка П-800|10|шт|RAL 7035|1500|1200|Пр-во"),
                                    QStringLiteral("Рама Р-1|5|шт||900|360|Оформление")}));
        // An invalid QColor means the first row returns no background. The entered plain line gets
        // the RGB colour 255, 238, 238.
        QCOMPARE(colours.value(0).isValid(), false);
        QCOMPARE(colours.value(1), QColor(255, 238, 238));

        // shipped: "Добавить" and "Удалить" are off for the visit, on again afterwards
        fx.db().exec(QStringLiteral("update mnf_app.app_doc set state=1 where id=%1").arg(p.order));
        script.onNextOpen<Form42>([&](Form42 &d) {
            // The OR requires both buttons to be off. If either were enabled, buttonsOn would be
            // true.
            buttonsOn = d.addButton()->isEnabled() || d.deleteButton()->isEnabled();
            d.exitButton()->click();
        });
        orderscreens::inList(script, [&](Form41 &list) {
            QVERIFY(list.dataset()->locate("id", p.order));
            list.openLines();
        });
        QVERIFY(!buttonsOn);
        // The lines screen is shared between visits. On exit it must re-enable its buttons and
        // close app_spec, or the next order would open with stale state.
        QVERIFY(orderscreens::lines().addButton()->isEnabled() && orderscreens::lines().deleteButton()->isEnabled());
        QVERIFY(!orderscreens::lines().app_spec.isOpen());
    }

    // The product picker offers products that have a process; the pick fills the line.
    void productPickerOffersProductsWithAProcess()
    {
        ProgramFixture fx;
        OrdersFixture p(fx.db());
        DialogScript script;
        ScriptedMessages messages;
        QStringList offered;
        bool ellipsisShown = true;
        script.onNextOpen<Form3>([&](Form3 &goods) {
            // When opened as a picker, the goods list carries tag 44, renames its change button to
            // "Выбрать" and hides add and delete.
            QCOMPARE(goods.tag(), 44);
            QCOMPARE(goods.changeButton()->text(), QStringLiteral("Выбрать"));
            QVERIFY(!goods.addButton()->isVisible() && !goods.deleteButton()->isVisible());
            ellipsisShown = goods.grid()->columns().at(Form3::ColProcesses).ellipsis;
            for (int r = 0; r < goods.dataset()->recordCount(); ++r)
                offered << goods.dataset()->value(r, "marka").toString();
            // The painted product is picked. Every offered marka was collected first, so the
            // comparison below covers all rows.
            QVERIFY(goods.dataset()->locate("id", p.product));
            goods.changeButton()->click();
        });
        QString unit, cost;
        script.onNextOpen<Form44>([&](Form44 &d) {
            // The group's title names the order the line is being added to.
            QCOMPARE(d.group()->title(), QStringLiteral("Заявка в производство № %1").arg(p.order));
            d.productButton()->click();
            // The unit and cost labels are filled by the product pick, which is why they are read
            // after productButton.
            unit = d.Label2->text();
            cost = d.costLabel->text();
            // read out as the figure, not as its caption
            QCOMPARE(QAccessible::queryAccessibleInterface(d.costLabel)->text(QAccessible::Name), cost);
            QCOMPARE(d.Edit2->text(), QStringLiteral("Полка П-800"));
            // The pick also sets Ral and MaterialId from the product: 1 and p.material for the
            // painted product.
            QCOMPARE(d.Ral, 1);
            QCOMPARE(d.MaterialId, int(p.material));
            d.cancelButton()->click();
        });
        // inLines opens the lines of p.order and clicks add, which opens Form44. Form3 is then
        // opened from Form44's product button.
        orderscreens::inLines(script, p.order, [&](Form42 &d) { d.addButton()->click(); });
        QVERIFY2(script.errors().isEmpty(), qPrintable(script.errors().join("; ")));
        QCOMPARE(messages.count(), 0);
        offered.sort();
        // Only the two products with a process are offered. The fixture's p.noProcess product must
        // not appear.
        QCOMPARE(offered, (QStringList{QStringLiteral("Полка П-800"), QStringLiteral("Рама Р-1")}));
        QVERIFY(!ellipsisShown);
        QCOMPARE(unit, QStringLiteral("шт"));
        QCOMPARE(cost, QStringLiteral("1200"));
        // the goods list is itself again
        Form3 &goods = *screens::get<Form3>();
        QCOMPARE(goods.changeButton()->text(), QStringLiteral("Изменить"));
        QVERIFY(goods.grid()->columns().at(Form3::ColProcesses).ellipsis);
        QVERIFY(!fx.dm().inventory_items.filtered());
        QCOMPARE(fx.dm().inventory_items.sql(), DataModule6::statementOf("inventory_items"));
    }

    // What "Записать" of a new line does with what was entered. The order holds the painted
    // product in RAL 7035 and the plain one (stored without colour); the painted product costs
    // 1200 with tax.
    void newLine_data()
    {
        // Quantity and price are typed with a comma as the decimal sign. For example, "1300,5" is
        // written as 1300.5.
        QTest::addColumn<QString>("product");  // painted / plain
        QTest::addColumn<QString>("colour");   // RAL 7035 / RAL 5015 / none
        QTest::addColumn<QString>("quantity");
        QTest::addColumn<QString>("price");
        QTest::addColumn<Button>("answer");    // to the price question; None: no question
        QTest::addColumn<QString>("message");  // the refusal shown, empty: none
        QTest::addColumn<QString>("written");  // the line written "colour/cnt/price", empty: none

        // This is the one colour change that is allowed: the painted product already sits on the
        // order in RAL 7035, so RAL 5015 makes a new line.
        QTest::newRow("painted, another colour") << "painted" << "RAL 5015" << "4" << "1300,5" << Button::None << "" << "5015/4/1300.5";
        QTest::newRow("painted, same colour") << "painted" << "RAL 7035" << "4" << "1300" << Button::None << kDuplicate << "";
        QTest::newRow("painted, no colour") << "painted" << "none" << "4" << "1300" << Button::None << kNoColour << "";
        // The plain product is stored without colour. A colour shown in the box therefore still
        // matches its existing line.
        QTest::newRow("plain again, a colour shown") << "plain" << "RAL 5015" << "4" << "1300" << Button::None << kDuplicate << "";
        // A price equal to the cost is accepted with no question. Only a price below the cost
        // asks.
        QTest::newRow("price equal to the cost") << "painted" << "RAL 5015" << "2,5" << "1200" << Button::None << "" << "5015/2.5/1200";
        QTest::newRow("price below, accepted") << "painted" << "RAL 5015" << "2" << "1199,99" << Button::Yes << "" << "5015/2/1199.99";
        QTest::newRow("price below, refused") << "painted" << "RAL 5015" << "2" << "1000" << Button::No << "" << "";
        // A price of 0 writes nothing and shows no message, yet the dialog stays open.
        QTest::newRow("price 0") << "painted" << "RAL 5015" << "2" << "0" << Button::None << "" << "";
        QTest::newRow("no quantity") << "painted" << "RAL 5015" << "" << "1300" << Button::None << kAllFields << "";
        // A price of only a space counts as empty and draws kAllFields.
        QTest::newRow("no price") << "painted" << "RAL 5015" << "3" << " " << Button::None << kAllFields << "";
        QTest::newRow("not a number") << "painted" << "RAL 5015" << "1,2,3" << "1300" << Button::None
                                      << "Количество и цена должны быть числами!" << "";
        // typed with more decimals than stored: rounded once, before the checks, the same on the
        // line and its counter
        QTest::newRow("quantity rounded") << "painted" << "RAL 5015" << "2,55555" << "1300" << Button::None << "" << "5015/2.5556/1300";
        // The price 1199,99999 rounds to 1200.0000, which equals the cost, so no question is
        // asked. The price 1199,99994 rounds to 1199.9999, which is still below the cost and asks.
        QTest::newRow("price rounded up to the cost") << "painted" << "RAL 5015" << "2" << "1199,99999" << Button::None << "" << "5015/2/1200";
        QTest::newRow("price rounded, still below") << "painted" << "RAL 5015" << "2" << "1199,99994" << Button::Yes << "" << "5015/2/1199.9999";
        // The quantity 0,00001 rounds to 0 and is refused with kNoQuantity. Checks run on the
        // rounded value.
        QTest::newRow("quantity rounded to 0") << "painted" << "RAL 5015" << "0,00001" << "1300" << Button::None << kNoQuantity << "";
        QTest::newRow("price rounded to 0") << "painted" << "RAL 5015" << "2" << "0,00001" << Button::None << "" << "";
        // The quantity 123456789012 is above 100 000 000 000, so the limit message is shown.
        QTest::newRow("quantity too large") << "painted" << "RAL 5015" << "123456789012" << "1300" << Button::None
                                            << "Количество и цена должны быть меньше 100 000 000 000!" << "";
    }
    void newLine()
    {
        QFETCH(QString, product);
        QFETCH(QString, colour);
        QFETCH(QString, quantity);
        QFETCH(QString, price);
        QFETCH(Button, answer);
        QFETCH(QString, message);
        QFETCH(QString, written);
        ProgramFixture fx;
        OrdersFixture p(fx.db());
        // linesBefore is a snapshot of the order's two lines. Rows that write nothing must leave
        // the database equal to it.
        p.addPlainLine(fx.db(), p.order);
        const QString linesBefore = p.linesOf(fx.db(), p.order);
        DialogScript script;
        ScriptedMessages messages;
        if (answer != Button::None)
            messages.answer(answer, kBelowCost);
        if (!message.isEmpty())
            messages.expect(message);
        script.onNextOpen<Form3>([&](Form3 &goods) {
            QVERIFY(goods.dataset()->locate("id", product == QLatin1String("plain") ? p.plain : p.product));
            goods.changeButton()->click();
        });
        bool stayedOpen = false;
        script.onNextOpen<Form44>([&](Form44 &d) {
            d.productButton()->click();
            d.quantityBox->setText(quantity);
            d.priceBox->setText(price);
            // A colour key of 0 leaves the colour box empty, which is the "none" case.
            d.colourBox->setKeyValue(colour == QLatin1String("RAL 7035") ? int(p.paint)
                                     : colour == QLatin1String("RAL 5015") ? int(p.paint2) : 0);
            // Only one row saves a picture, so the image is made once per run.
            if (QTest::currentDataTag() == QByteArray("price below, accepted"))
                QVERIFY(savePicture(d, QStringLiteral("form44")));
            d.saveButton()->click();
            stayedOpen = d.isVisible();
            if (stayedOpen)
                d.cancelButton()->click();
        });
        int rowsAfter = 0;
        orderscreens::inLines(script, p.order, [&](Form42 &d) {
            d.addButton()->click();
            // The count is read after the dialog has closed. It is 3 if a line was written and 2
            // otherwise, those 2 being the fixture's line and the plain line.
            rowsAfter = d.app_spec.recordCount();
        });
        QVERIFY2(script.errors().isEmpty(), qPrintable(script.errors().join("; ")));
        QVERIFY2(messages.errors().isEmpty(), qPrintable(messages.errors().join("; ")));

        QStringList expectedTexts;
        if (answer != Button::None)
            expectedTexts << kBelowCost;
        if (!message.isEmpty())
            expectedTexts << message;
        QCOMPARE(messages.texts(), expectedTexts);
        if (answer != Button::None) {
            QCOMPARE(messages.messages().first().caption, QStringLiteral("Внимание"));
            QCOMPARE(messages.messages().first().icon, MessageBox::Icon::Warning);
        }
        if (!message.isEmpty()) {
            QCOMPARE(messages.last().caption, QStringLiteral("Ошибка"));
            QCOMPARE(messages.last().icon, MessageBox::Icon::Stop);
        }
        // The dialog must stay open exactly when nothing was written. This holds for refusals, for
        // a refused price question and for a price of 0.
        QCOMPARE(stayedOpen, written.isEmpty());
        if (written.isEmpty()) {
            QCOMPARE(p.linesOf(fx.db(), p.order), linesBefore);
            QCOMPARE(rowsAfter, 2);
            return;
        }
        QCOMPARE(rowsAfter, 3);
        // parts[0] is the colour. Every writing row uses RAL 5015, so the query filters by
        // p.paint2 and only parts[1] and parts[2] are compared.
        const QStringList parts = written.split('/');
        // The float8 casts drop trailing zeros. For "5015/4/1300.5" the expected text is
        // 4/1300.5/1000/p.material/0: cost_price 1000, the material as id_gds, and state 0.
        QCOMPARE(fx.db().scalar(QStringLiteral("select concat_ws('/', cnt::float8, price::float8, cost_price::float8, id_gds,"
                                               " state) from mnf_app.app_spec where id_app_doc=%1 and id_ii=%2 and id_ral=%3")
                                    .arg(p.order).arg(p.product).arg(p.paint2)).toString(),
                 QStringLiteral("%1/%2/1000/%3/0").arg(parts[1], parts[2]).arg(p.material));
        // The counter row must carry the same rounded quantity with nothing shipped. For example,
        // 2,55555 gives 2.5556 in both tables.
        QCOMPARE(fx.db().scalar(QStringLiteral("select concat_ws('/', cnt::float8, shipped::float8) from mnf_app.app_spec_ship"
                                               " where id_app_doc=%1 and id_ii=%2 and id_ral=%3")
                                    .arg(p.order).arg(p.product).arg(p.paint2)).toString(),
                 QStringLiteral("%1/0").arg(parts[1]));
    }

    // An order shipped while its lines are open takes no new line: the refusal names it, the
    // dialog stays, nothing is written.
    void noLineOnceTheOrderIsShipped()
    {
        ProgramFixture fx;
        OrdersFixture p(fx.db());
        const QString linesBefore = p.linesOf(fx.db(), p.order);
        DialogScript script;
        ScriptedMessages messages;
        // The refusal includes the order's number, so the expected text is built from p.order.
        const QString refusal = QStringLiteral("Заявка в производство № %1 отгружена.\nДобавление строк невозможно.").arg(p.order);
        messages.expect(refusal);
        script.onNextOpen<Form3>([&](Form3 &goods) {
            QVERIFY(goods.dataset()->locate("id", p.plain));
            goods.changeButton()->click();
        });
        bool stayedOpen = false;
        script.onNextOpen<Form44>([&](Form44 &d) {
            d.productButton()->click();
            d.quantityBox->setText(QStringLiteral("3"));
            d.priceBox->setText(QStringLiteral("100"));
            d.saveButton()->click();
            stayedOpen = d.isVisible();
            d.cancelButton()->click();
        });
        orderscreens::inLines(script, p.order, [&](Form42 &d) {
            // The order is shipped after the lines screen has opened and before "Добавить". Only a
            // check of the current state at save time can see it.
            fx.db().exec(QStringLiteral("update mnf_app.app_doc set state=1 where id=%1").arg(p.order));
            d.addButton()->click();
        });
        QVERIFY2(script.errors().isEmpty(), qPrintable(script.errors().join("; ")));
        QVERIFY2(messages.errors().isEmpty(), qPrintable(messages.errors().join("; ")));
        QCOMPARE(messages.texts(), QStringList{refusal});
        QCOMPARE(messages.last().caption, QStringLiteral("Ошибка"));
        QVERIFY(stayedOpen);
        QCOMPARE(p.linesOf(fx.db(), p.order), linesBefore);
    }

    // A product and colour goes with all its lines, and not once one of them is in production.
    void deleteLineGroup_data()
    {
        // The other line of the group stays at state 0. A single line in state 1 or 2 blocks the
        // whole group.
        QTest::addColumn<int>("partState"); // the state of one of the two lines of the group
        QTest::addColumn<bool>("deleted");
        QTest::newRow("both entered") << 0 << true;
        QTest::newRow("one in production") << 2 << false;
        QTest::newRow("one being provided") << 1 << false;
    }
    void deleteLineGroup()
    {
        QFETCH(int, partState);
        QFETCH(bool, deleted);
        ProgramFixture fx;
        OrdersFixture p(fx.db());
        p.addPlainLine(fx.db(), p.order);
        // the painted line split in two (part of it issued on)
        fx.db().exec(QStringLiteral("select mnf_app.ins_app_spec(%1, 4, %2, %3, %4, 1500, 1000)")
                         .arg(p.product).arg(p.order).arg(p.paint).arg(p.material));
        fx.db().exec(QStringLiteral("update mnf_app.app_spec set cnt=6, state=%1 where id=%2").arg(partState).arg(p.line));
        DialogScript script;
        ScriptedMessages messages;
        if (deleted)
            messages.answer(Button::Yes, QStringLiteral("Удалить строку?"));
        else
            messages.expect(kInWork);
        QStringList before, after;
        orderscreens::inLines(script, p.order, [&](Form42 &d) {
            // Locating by id_ii stands the grid on the painted product's row, which is the one
            // "Удалить" removes.
            QVERIFY(d.app_spec.locate("id_ii", p.product));
            before << QString::number(d.app_spec.recordCount());
            d.deleteButton()->click();
            after << QString::number(d.app_spec.recordCount());
        });
        QVERIFY(messages.errors().isEmpty());
        if (deleted) {
            QCOMPARE(messages.last().caption, QStringLiteral("Удаление"));
            // Only the plain line's row remains, and only its app_spec_ship row is left in that
            // table.
            QCOMPARE(after, QStringList{"1"});
            QCOMPARE(p.linesOf(fx.db(), p.order), QStringLiteral("%1/0/5").arg(p.plain));
            QCOMPARE(fx.db().scalar(QStringLiteral("select count(*) from mnf_app.app_spec_ship where id_app_doc=%1").arg(p.order)).toInt(), 1);
        } else {
            QCOMPARE(messages.texts(), QStringList{kInWork});
            QCOMPARE(messages.last().icon, MessageBox::Icon::Stop);
            // On refusal the grid keeps its row count. The database keeps the three lines and two
            // shipping rows.
            QCOMPARE(after, before);
            QCOMPARE(fx.db().scalar(QStringLiteral("select count(*) from mnf_app.app_spec where id_app_doc=%1").arg(p.order)).toInt(), 3);
            QCOMPARE(fx.db().scalar(QStringLiteral("select count(*) from mnf_app.app_spec_ship where id_app_doc=%1").arg(p.order)).toInt(), 2);
        }
    }

    // Current production lists what waits for material, per state, product and colour; a double
    // click opens the product's open lines for its reservation.
    void currentProduction()
    {
        ProgramFixture fx;
        OrdersFixture p(fx.db());
        // The helper makes a new order for p.customer with one line, priced 900 with cost 300, and
        // a matching app_spec_ship row. It returns the line's id.
        auto add = [&](qlonglong product, qlonglong colour, int qty) {
            const int order = fx.db().scalar(QStringLiteral("INSERT INTO mnf_app.app_doc(id_jur_person, id_person, d_mnf,"
                                                            " d_out)VALUES(%1, %2, '19.03.2024', '26.03.2024') returning id")
                                                 .arg(p.customer).arg(p.worker)).toInt();
            const int line = fx.db().scalar(QStringLiteral("INSERT INTO mnf_app.app_spec(id_ii, cnt, id_app_doc, id_ral,"
                                                           " id_gds, price, cost_price, master_id)VALUES(%1, %2, %3, %4,"
                                                           " %5, 900, 300, 0) returning id")
                                                .arg(product).arg(qty).arg(order).arg(colour).arg(p.material)).toInt();
            fx.db().exec(QStringLiteral("INSERT INTO mnf_app.app_spec_ship(id_ii, id_app_doc, id_ral, cnt)"
                                        "VALUES(%1, %2, %3, %4)").arg(product).arg(order).arg(colour).arg(qty));
            return line;
        };
        // the fixture's painted line (10, entered) and another order's in the same colour: one row
        add(p.product, p.paint, 5);
        // the same product in another colour: a row of its own
        add(p.product, p.paint2, 2);
        // the plain product: a line entered; one waiting for a purchase (being provided, nothing
        // reserved); one provided and one launched, which drop out
        add(p.plain, 0, 4);
        const int waiting = add(p.plain, 0, 6);
        const int provided = add(p.plain, 0, 7);
        const int launched = add(p.plain, 0, 8);
        // The purchase document refers to the waiting line. With state 1 and accept not set, that
        // line is listed on its own row, marked "Склад".
        fx.db().exec(QStringLiteral("INSERT INTO stk_purchase.purchase_doc(id_person, d_in, id_app_doc, id_app_spec)"
                                    "VALUES(%1, '19.03.2024', 0, %2)").arg(p.worker).arg(waiting));
        fx.db().exec(QStringLiteral("update mnf_app.app_spec set state=1 where id=%1").arg(waiting));
        // With accept set, the provided line (state 1) and the launched line (state 2) both drop
        // out of the list.
        fx.db().exec(QStringLiteral("update mnf_app.app_spec set state=1, accept=true where id=%1").arg(provided));
        fx.db().exec(QStringLiteral("update mnf_app.app_spec set state=2, accept=true where id=%1").arg(launched));
        // a line with nothing left to make is not listed
        const int done = add(p.noProcess, 0, 3);
        // With done equal to its cnt of 3, this line has nothing left to make.
        fx.db().exec(QStringLiteral("update mnf_app.app_spec set done=3 where id=%1").arg(done));
        // 1000 of the material in stock, 40 of it reserved
        fx.db().exec(QStringLiteral("insert into stk_stocks.stock(id_stock, id_ii, \"count\", reserve, price)"
                                    " values(%1, %2, 1000, 40, 12)").arg(p.rawStore).arg(p.material));

        // the reservation screen stands in for the one its own issue brings
        if (!screens::isRegistered(QStringLiteral("Form48")))
            screens::add(QStringLiteral("Form48"), [] {
                auto *d = new ui::Dialog;
                d->setObjectName(QStringLiteral("Form48"));
                return d;
            });
        DialogScript script;
        QStringList reserved;
        // The handler records whether app_spec is filtered and which line ids it holds at the
        // moment the reservation screen opens. It then rejects, which closes that screen.
        script.onOpen(QStringLiteral("Form48"), [&](ui::Dialog &d) {
            const Dataset &lines = fx.dm().app_spec;
            QStringList ids;
            for (int r = 0; r < lines.recordCount(); ++r)
                ids << lines.value(r, "id").toString();
            reserved << QStringLiteral("filtered %1: %2").arg(lines.filtered()).arg(ids.join(','));
            d.reject();
        });
        // The rows as shown, sorted; a row painted as waiting for material ends in "| ждёт".
        auto shown = [&](bool reserve) {
            QStringList rows;
            script.onNextOpen<Form46>([&](Form46 &d) {
                QCOMPARE(d.windowTitle(), QStringLiteral("Текущее производство (46)"));
                for (int r = 0; r < d.app_spec.recordCount(); ++r) {
                    QStringList cells;
                    for (int c = 0; c < 10; ++c)
                        cells << d.grid()->model()->index(r, c).data().toString();
                    const QColor colour = d.grid()->model()->index(r, 0).data(Qt::BackgroundRole).value<QColor>();
                    if (colour.isValid())
                        cells << (colour == QColor(255, 238, 238) ? QStringLiteral(" ждёт") : colour.name());
                    rows << cells.join('|');
                }
                if (reserve) {
                    QVERIFY(savePicture(d, QStringLiteral("form46")));
                    QVERIFY(d.app_spec.locate("s_state", QStringLiteral("Склад")));
                    // The signal is emitted directly with the current row, which reaches the same
                    // handler as a double click.
                    emit d.grid()->rowDoubleClicked(d.grid()->currentRow());
                }
                d.exitButton()->click();
            });
            orderscreens::showCurrent();
            // Sorting keeps the comparison independent of the grid's order. For example, RAL 7035
            // holds 10+5 = 15 pieces, and at 2,5 each that makes 37,5. The plain product's 4 and 6
            // pieces at 4 each make 16 and 24.
            rows.sort();
            return rows;
        };

        // massa a piece: 2,5 for the painted product, 4 for the plain one; 960 of the material free
        QCOMPARE(shown(true), (QStringList{QStringLiteral("Полка П-800|RAL 5015|Лист 1,5 мм|2|0|2|шт|Оформление|5|960"),
                                           QStringLiteral("Полка П-800|RAL 7035|Лист 1,5 мм|15|0|15|шт|Оформление|37,5|960"),
                                           QStringLiteral("Рама Р-1||Лист 1,5 мм|4|0|4|шт|Оформление|16|960"),
                                           QStringLiteral("Рама Р-1||Лист 1,5 мм|6|0|6|шт|Склад|24|960")}));
        QVERIFY2(script.errors().isEmpty(), qPrintable(script.errors().join("; ")));
        // the plain product's open lines, in the reservation's order: not reserved first
        QCOMPARE(reserved, QStringList{QStringLiteral("filtered 1: %1,%2,%3,%4")
                                           .arg(waiting - 1).arg(waiting).arg(provided).arg(launched)});
        // Once the reservation closes, the module's app_spec must be closed and unfiltered again.
        // The current-production screen's copy must also be closed.
        QVERIFY(!fx.dm().app_spec.isOpen() && !fx.dm().app_spec.filtered());
        QVERIFY(!orderscreens::current().app_spec.isOpen());

        // with 20 free, the rows that need more wait for material
        fx.db().exec(QStringLiteral("update stk_stocks.stock set reserve=980 where id_ii=%1").arg(p.material));
        // With 20 free, the 37,5 and 24 rows need more than is free and are painted as waiting.
        // The 5 and 16 rows fit within 20.
        QCOMPARE(shown(false), (QStringList{QStringLiteral("Полка П-800|RAL 5015|Лист 1,5 мм|2|0|2|шт|Оформление|5|20"),
                                            QStringLiteral("Полка П-800|RAL 7035|Лист 1,5 мм|15|0|15|шт|Оформление|37,5|20| ждёт"),
                                            QStringLiteral("Рама Р-1||Лист 1,5 мм|4|0|4|шт|Оформление|16|20"),
                                            QStringLiteral("Рама Р-1||Лист 1,5 мм|6|0|6|шт|Склад|24|20| ждёт")}));
    }
};

// QTEST_MAIN supplies main, which runs every private slot. Each *_data slot feeds its test one row
// at a time.
QTEST_MAIN(TestOrderScreens)
#include "test_order_screens.moc"
