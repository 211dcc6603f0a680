// The two stock balance screens from the main menu: which warehouses each shows, empty rows
// hidden and negative free balances shown, the filter box keeping empty rows hidden, the shared
// list left unfiltered, and the buttons opening other screens by name (disabled while no
// screen of that name is registered).

#include "balancescreens.h"
#include "datamodule6.h"
#include "dataset.h"
#include "dialog.h"
#include "filterbox.h"
#include "form36_raw_stock.h"
#include "form50_goods_stock.h"
#include "grid.h"
#include "pictures.h"
#include "programfixture.h"
#include "screens.h"
#include "testkit.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QtTest>

using ui::testing::DialogScript;
using ui::testing::ScriptedMessages;

namespace {

// Warehouses of every kind, a shop that is no warehouse, and balance rows in each.
struct Stocks
{
    qlonglong raw = 0, blanks = 0, fg = 0, shop = 0;

    explicit Stocks(TestDatabase &db)
    {
        auto dep = [&](const char *caption, int type) {
            return db.scalar(QStringLiteral("insert into cmn_department.department(s_caption, s_description, id_parent, type,"
                                            " s_type) values('%1', '', 0, %2, '') returning id")
                                 .arg(QString::fromUtf8(caption)).arg(type))
                .toLongLong();
        };
        auto item = [&](const char *marka) {
            return db.scalar(QStringLiteral("insert into cmn_inventory_items.inventory_items(marka, id_type, id_msm)"
                                            " values('%1', 0, 1) returning id").arg(QString::fromUtf8(marka)))
                .toLongLong();
        };
        raw = dep("Склад сырья", 2);
        blanks = dep("Склад заготовок", 1);
        fg = dep("Склад ГП", 0);
        shop = dep("Цех покраски", -1);
        auto row = [&](qlonglong store, const char *marka, const char *count, const char *reserve) {
            db.exec(QStringLiteral("insert into stk_stocks.stock(id_stock, id_ii, count, reserve, price) values(%1, %2, %3, %4, 10)")
                        .arg(store).arg(item(marka)).arg(QString::fromUtf8(count), QString::fromUtf8(reserve)));
        };
        row(raw, "Лист 2 мм", "12", "2");
        row(raw, "Лист пустой", "0", "0");
        row(raw, "Лист обещанный", "0", "3");
        row(blanks, "Заготовка общая", "5", "0");
        row(fg, "Шкаф готовый", "7", "1");
        row(fg, "Шкаф пустой", "0", "0");
        row(shop, "В цеху", "9", "0");
    }
};

// Types text into the filter box key by key, Cyrillic included.
void typeInto(QWidget *box, const QString &text)
{
    for (QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(box, &press);
    }
}

// The list's rows as "item: free balance" in the screen's order.
QStringList shown(const Dataset &list)
{
    QStringList rows;
    for (int i = 0; i < list.recordCount(); ++i)
        rows << QStringLiteral("%1: %2")
                    .arg(list.value(i, QStringLiteral("ii_caption")).toString(),
                         Dataset::displayText(list.value(i, QStringLiteral("balance"))));
    return rows;
}

// A stand-in for a screen of later work, opened by name from the balance screens.
class FakeMovement : public ui::Dialog, public stock::OpenedFromBalances
{
public:
    int mode = 0;
    stock::BalanceRow row;
    int opened = 0;
    void openFromBalances(int m, const stock::BalanceRow &r) override
    {
        mode = m;
        row = r;
        ++opened;
    }
};

FakeMovement *fakeMovement = nullptr;

} // namespace

class TestBalances : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void rawAndBlanks()
    {
        ProgramFixture program;
        Stocks s(program.db());
        DialogScript script;
        QStringList rows;
        bool receiptEnabled = true, moveEnabled = true;
        openFromMenu<Form36>(script, QStringLiteral("Склады/Склад сырья и заготовок"), [&](Form36 &screen) {
            rows = shown(*screen.dataset());
            QVERIFY(savePicture(screen, QStringLiteral("form36")));
            receiptEnabled = screen.receiptButton()->isEnabled();
            moveEnabled = screen.moveButton()->isEnabled();
            // Typing keeps the empty rows hidden and filters by the item's name.
            typeInto(screen.filterBox(), QStringLiteral("Лист"));
            QCOMPARE(shown(*screen.dataset()), QStringList({QStringLiteral("Лист 2 мм: 10"), QStringLiteral("Лист обещанный: -3")}));
            screen.filterBox()->clear();
            QCOMPARE(screen.dataset()->recordCount(), 3);
        });
        // Sorted by item; the empty row hidden, the promised one shown below zero; the blanks
        // warehouse here, the finished goods and the shop not.
        QCOMPARE(rows, QStringList({QStringLiteral("Заготовка общая: 5"), QStringLiteral("Лист 2 мм: 10"),
                                    QStringLiteral("Лист обещанный: -3")}));
        // The receipts and the movement are not part of the program yet.
        QVERIFY(!receiptEnabled);
        QVERIFY(!moveEnabled);
        // The shared list is closed and keeps no filter of this screen.
        Dataset &shared = program.dm().stock;
        QVERIFY(!shared.isOpen());
        QVERIFY(!shared.filtered());
    }

    void goodsAndBlanks()
    {
        ProgramFixture program;
        Stocks s(program.db());
        DialogScript script;
        QStringList rows;
        openFromMenu<Form50>(script, QStringLiteral("Склады/Склад ГП и заготовок"), [&](Form50 &screen) {
            screen.dataset()->setSort(QStringLiteral("ii_caption ASC"));
            rows = shown(*screen.dataset());
            QVERIFY(savePicture(screen, QStringLiteral("form50")));
            QVERIFY(!screen.shipmentButton()->isEnabled());
        });
        QCOMPARE(rows, QStringList({QStringLiteral("Заготовка общая: 5"), QStringLiteral("Шкаф готовый: 6")}));
    }

    // "Расход" shows the issue lines (Form47) over the shared issue-line list in its plain mode.
    void issueOpensTheIssueLines()
    {
        if (!screens::isRegistered(QStringLiteral("Form47")))
            screens::add(QStringLiteral("Form47"), [] {
                auto *d = new ui::Dialog;
                d->setObjectName(QStringLiteral("Form47"));
                return d;
            });
        ProgramFixture program;
        Stocks s(program.db());
        DialogScript script;
        int tagInside = -1;
        bool listOpenInside = false;
        script.onOpen(QStringLiteral("Form47"), [&](ui::Dialog &d) {
            tagInside = d.tag();
            listOpenInside = program.dm().spec_out.isOpen();
            d.reject();
        });
        openFromMenu<Form36>(script, QStringLiteral("Склады/Склад сырья и заготовок"), [&](Form36 &screen) {
            QVERIFY(screen.issueButton()->isEnabled());
            screen.issueButton()->click();
        });
        QCOMPARE(tagInside, 0);
        QVERIFY(listOpenInside);
        QVERIFY(!program.dm().spec_out.isOpen());
    }

    // A screen registered under the name a button opens is enabled and gets the mode and the
    // selected row.
    void buttonOpensScreenByName()
    {
        if (!screens::isRegistered(QStringLiteral("Form73")))
            screens::add(QStringLiteral("Form73"), [] { return fakeMovement = new FakeMovement; });
        ProgramFixture program;
        Stocks s(program.db());
        DialogScript script;
        openFromMenu<Form50>(script, QStringLiteral("Склады/Склад ГП и заготовок"), [&](Form50 &screen) {
            QVERIFY(screen.moveButton()->isEnabled());
            screen.dataset()->locate(QStringLiteral("ii_caption"), QStringLiteral("Шкаф готовый"));
            screen.moveButton()->click();
        });
        QVERIFY(fakeMovement);
        QCOMPARE(fakeMovement->opened, 1);
        QCOMPARE(fakeMovement->mode, stock::kFromGoodsBalances);
        QCOMPARE(fakeMovement->row.warehouse, s.fg);
        QCOMPARE(fakeMovement->row.itemCaption, QStringLiteral("Шкаф готовый"));
        QCOMPARE(fakeMovement->row.free, 6.0);
        QVERIFY(fakeMovement->row.id > 0);
    }
};

QTEST_MAIN(TestBalances)
#include "test_balances.moc"
