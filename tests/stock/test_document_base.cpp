// The document base with a state and a posting: a document opened from its list with its
// header, key and state; a state that locks it takes no line change; a posting that fails
// half-way leaves nothing, one that succeeds comes back to its line; a changed line is found
// again by its key wherever the refresh put it.

#include "command.h"
#include "datamodule6.h"
#include "dataset.h"
#include "documentdialog.h"
#include "formbuilder.h"
#include "ledger.h"
#include "programfixture.h"
#include "testkit.h"

#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

using ui::MessageBox;
using ui::testing::ScriptedMessages;

namespace {

// A shipment request as a document: its header from the request list, its lines, state 1
// ("Отгружено") locking it. "Добавить" writes a line of one piece; "Изменить" renames the
// current line's item, which moves it in the list.
class ShipmentDocument : public DocumentDialog
{
public:
    Dataset requests;
    Dataset lines;
    QLineEdit *number;
    QLineEdit *document;
    qlonglong itemForChange = 0;
    int added = 0;

    ShipmentDocument()
    {
        requests.setConnection(&DataModule6::instance()->ADO_DB);
        requests.setSql(QStringLiteral("select * from stk_stocks.stock_out order by id"));
        lines.setConnection(&DataModule6::instance()->ADO_DB);
        lines.setSql(QStringLiteral("select so.*, ii.marka from stk_stocks.spec_out so"
                                    " join cmn_inventory_items.inventory_items ii on ii.id = so.id_gds"
                                    " where so.id_stock_out = :id_stock_out order by ii.marka"));
        number = ui::named<QLineEdit>(QStringLiteral("number"));
        document = ui::named<QLineEdit>(QStringLiteral("document"));
        setLines(&lines);
        setLineDelete(QStringLiteral("delete from stk_stocks.spec_out where id=:id"));
        setDocumentList(&requests, QStringLiteral("id"), QStringLiteral("id_stock_out"));
        setStateRule(QStringLiteral("state"), [](int state) { return state > 0; });
        headerBox(number, QStringLiteral("id"));
        headerBox(document, QStringLiteral("id_accomp_doc"));
        layOut([this](ui::FormBuilder &form) { form.group(QStringLiteral("Заявка")).row(QStringLiteral("Номер:"), number).row(QStringLiteral("Документ:"), document); },
               {});
    }

protected:
    void addLine() override
    {
        ++added;
        Command c(&DataModule6::instance()->ADO_DB);
        c.setText(QStringLiteral("insert into stk_stocks.spec_out(id_stock_out, id_gds, cnt_gds) values(:doc, :item, 1)"));
        c.setParam(QStringLiteral("doc"), documentKey());
        c.setParam(QStringLiteral("item"), itemForChange);
        c.exec();
        refreshLines();
    }
    void changeLine() override
    {
        Command c(&DataModule6::instance()->ADO_DB);
        c.setText(QStringLiteral("update stk_stocks.spec_out set id_gds=:item where id=:id"));
        c.setParam(QStringLiteral("item"), itemForChange);
        c.setParam(QStringLiteral("id"), lines.field(QStringLiteral("id")).value());
        c.exec();
        lines.refresh(); // keeps the row number: another line is there now
    }
};

struct Fixture
{
    qlonglong store = 0, alpha = 0, beta = 0, omega = 0;
    qlonglong alphaRow = 0, betaRow = 0;
    qlonglong open = 0, shipped = 0;

    explicit Fixture(TestDatabase &db)
    {
        auto id = [&db](const QString &sql) { return db.scalar(sql).toLongLong(); };
        store = id("insert into cmn_department.department(s_caption, s_description, id_parent, type, s_type)"
                   " values('Склад ГП', '', 0, 0, '') returning id");
        auto item = [&](const char *marka) {
            return id(QStringLiteral("insert into cmn_inventory_items.inventory_items(marka, id_type, id_msm) values('%1', -1, 4)"
                                     " returning id").arg(QString::fromUtf8(marka)));
        };
        alpha = item("А-шкаф");
        beta = item("Б-шкаф");
        omega = item("Я-шкаф");
        alphaRow = id(QStringLiteral("insert into stk_stocks.stock(id_stock, id_ii, count, reserve) values(%1, %2, 10, 0) returning id")
                          .arg(store).arg(alpha));
        betaRow = id(QStringLiteral("insert into stk_stocks.stock(id_stock, id_ii, count, reserve) values(%1, %2, 1, 0) returning id")
                         .arg(store).arg(beta));
        open = id("insert into stk_stocks.stock_out(id_accomp_doc, state) values('ТН-1', 0) returning id");
        shipped = id("insert into stk_stocks.stock_out(id_accomp_doc, state) values('ТН-2', 1) returning id");
        for (qlonglong doc : {open, shipped})
            db.exec(QStringLiteral("insert into stk_stocks.spec_out(id_stock_out, id_gds, cnt_gds) values(%1, %2, 1), (%1, %3, 1)")
                        .arg(doc).arg(alpha).arg(beta));
    }
};

QString reserves(TestDatabase &db)
{
    return db.scalar(QStringLiteral("select string_agg(trim_scale(reserve)::text, '/' order by id) from stk_stocks.stock")).toString();
}

} // namespace

class TestDocumentBase : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void stateLocksTheDocument()
    {
        ProgramFixture program;
        Fixture f(program.db());
        ScriptedMessages messages;
        ShipmentDocument d;
        d.requests.open();
        d.itemForChange = f.omega;

        QVERIFY(d.requests.locate(QStringLiteral("id"), f.shipped));
        d.openDocument(d.requests);
        QCOMPARE(d.documentKey().toLongLong(), f.shipped);
        QCOMPARE(d.documentState(), 1);
        QCOMPARE(d.number->text(), QString::number(f.shipped));
        QCOMPARE(d.document->text(), QStringLiteral("ТН-2"));
        QCOMPARE(d.lines.recordCount(), 2);
        QVERIFY(d.isLocked());
        for (QPushButton *b : {d.addButton(), d.changeButton(), d.deleteButton()})
            QVERIFY(!b->isEnabled());
        // Called as if clicked: nothing happens, nothing is asked.
        d.addLineClicked();
        d.changeLineClicked();
        d.deleteLineClicked();
        bool ran = false;
        QVERIFY(!d.post([&](Connection &) { ran = true; }));
        QVERIFY(!ran);
        QCOMPARE(d.added, 0);
        QCOMPARE(program.db().scalar(QStringLiteral("select count(*) from stk_stocks.spec_out where id_stock_out = %1 and id_gds = %2")
                                         .arg(f.shipped).arg(f.alpha)).toInt(),
                 1);
        QCOMPARE(messages.count(), 0);

        // The open one takes line changes; a delete asks and comes back to a line.
        QVERIFY(d.requests.locate(QStringLiteral("id"), f.open));
        d.openDocument(d.requests);
        QVERIFY(!d.isLocked());
        QCOMPARE(d.document->text(), QStringLiteral("ТН-1"));
        d.addLineClicked();
        QCOMPARE(d.lines.recordCount(), 3);
        messages.answer(MessageBox::Button::Yes, QStringLiteral("Удалить строку?"));
        d.deleteLineClicked();
        QCOMPARE(d.lines.recordCount(), 2);

        d.closeDocument();
        QVERIFY(!d.lines.isOpen());
        QVERIFY(!d.isLocked());
    }

    // After a change the line list comes back to the changed line by its key, although the
    // change moved it to another place in the list.
    void changedLineFoundByKey()
    {
        ProgramFixture program;
        Fixture f(program.db());
        ShipmentDocument d;
        d.requests.open();
        QVERIFY(d.requests.locate(QStringLiteral("id"), f.open));
        d.openDocument(d.requests);
        QVERIFY(d.lines.locate(QStringLiteral("marka"), QStringLiteral("А-шкаф")));
        const QVariant line = d.lines.field(QStringLiteral("id")).value();
        QCOMPARE(d.lines.recNo(), 1);
        d.itemForChange = f.omega; // "Я-шкаф" sorts last
        d.changeLineClicked();
        QCOMPARE(d.lines.field(QStringLiteral("id")).value(), line);
        QCOMPARE(d.lines.recNo(), 2);
        QCOMPARE(d.lines.field(QStringLiteral("marka")).asString(), QStringLiteral("Я-шкаф"));
    }

    // A posting: the document's own statement and two stock changes in one transaction. When
    // the second change is refused, nothing of it stays; when all hold, everything does and
    // the new state locks the document.
    void postingIsAllOrNothing()
    {
        ProgramFixture program;
        Fixture f(program.db());
        ShipmentDocument d;
        d.requests.open();
        QVERIFY(d.requests.locate(QStringLiteral("id"), f.open));
        d.openDocument(d.requests);
        QVERIFY(d.lines.locate(QStringLiteral("marka"), QStringLiteral("Б-шкаф")));
        const QVariant line = d.lines.field(QStringLiteral("id")).value();

        auto posting = [&](const QString &betaQuantity) {
            return [&, betaQuantity](Connection &connection) {
                Command state(&connection);
                state.setText(QStringLiteral("update stk_stocks.stock_out set state = 1 where id = :id"));
                state.setParam(QStringLiteral("id"), d.documentKey());
                state.exec();
                stock::Ledger ledger(connection);
                ledger.reserve(stock::Place::ofRow(f.alphaRow), stock::Decimal::fromText(QStringLiteral("1")),
                               QStringLiteral("Недостаточно ТМЦ!"));
                ledger.reserve(stock::Place::ofRow(f.betaRow), stock::Decimal::fromText(betaQuantity),
                               QStringLiteral("Недостаточно краски!"));
            };
        };
        {
            ScriptedMessages messages;
            messages.expect(QStringLiteral("Недостаточно краски!"));
            QVERIFY(!d.post(posting(QStringLiteral("2"))));
            QCOMPARE(messages.last().caption, QStringLiteral("Ошибка"));
            QCOMPARE(messages.last().icon, MessageBox::Icon::Stop);
        }
        QCOMPARE(reserves(program.db()), QStringLiteral("0/0"));
        QCOMPARE(program.db().scalar(QStringLiteral("select state from stk_stocks.stock_out where id = %1").arg(f.open)).toInt(), 0);
        QCOMPARE(program.db().scalar(QStringLiteral("select count(*) from stk_stocks.stk_move")).toInt(), 2);

        ScriptedMessages messages;
        QVERIFY(d.post(posting(QStringLiteral("1"))));
        QCOMPARE(reserves(program.db()), QStringLiteral("1/1"));
        QCOMPARE(d.lines.field(QStringLiteral("id")).value(), line);
        d.setDocumentState(1);
        QVERIFY(d.isLocked());
        QCOMPARE(messages.count(), 0);
    }
};

QTEST_MAIN(TestDocumentBase)
#include "test_document_base.moc"
