// The grid, the filter box and the lookup box over real datasets.

#include "dataset.h"
#include "filterbox.h"
#include "grid.h"
#include "lookupbox.h"
#include "pictures.h"
#include "testdb.h"
#include "testkit.h"
#include "typing.h"

#include <QAbstractItemModelTester>
#include <QHeaderView>
#include <QScrollBar>
#include <QSignalSpy>
#include <QtTest>

using namespace ui;
using ui::testing::ScriptedMessages;

namespace {

const char *kTenRows = "select g as id, 'Строка ' || g as s_caption, g * 1.5::float8 as price, (g % 2 = 0) as b_flag, "
                       "date '2024-03-01' + g as d_date, g % 3 as grp from generate_series(1, 10) g "
                       "union all select 11, 'Д''Артаньян', 0.125, true, null, 0 order by id";

QPoint cellCentre(Grid &grid, int row, int column)
{
    return grid.visualRect(grid.model()->index(row, column)).center();
}

} // namespace

class TestGrid : public QObject
{
    Q_OBJECT

    TestDatabase *db = nullptr;
    Dataset *ds = nullptr;
    Grid *grid = nullptr;

    // The grid's columns: id, s_caption, price, d_date, b_flag, grp (hidden), unbound "...".
    enum { cId, cCaption, cPrice, cDate, cFlag, cGroup, cButton };

private Q_SLOTS:
    void initTestCase() { db = new TestDatabase(TestDatabase::Empty); }
    void cleanupTestCase() { delete db; }

    void init()
    {
        ds = new Dataset(&db->connection());
        ds->setSql(QString::fromUtf8(kTenRows));
        ds->open();
        grid = new Grid;
        grid->resize(700, 400);
        grid->addColumn("id", "№", 40).centred();
        grid->addColumn("s_caption", "Наименование", 160);
        grid->addColumn("price", "Цена", 70).fixed(2);
        grid->addColumn("d_date", "Дата", 90);
        grid->addColumn("b_flag", "Отм.", 40).asCheckBox();
        grid->addColumn("grp", "Группа", 40).hidden();
        grid->addColumn(QString(), QString(), 24).withEllipsis();
        grid->setDataset(ds);
        grid->show();
        QVERIFY(QTest::qWaitForWindowExposed(grid));
    }

    void cleanup()
    {
        delete grid;
        delete ds;
    }

    void modelStaysConsistent()
    {
        QAbstractItemModelTester tester(grid->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        ds->setFilter("id > 5");
        ds->setFiltered(true);
        ds->setSort("price DESC");
        ds->refresh();
        grid->addColumn("s_caption", "Ещё раз");
        ds->close();
        QCOMPARE(grid->model()->rowCount(), 0);
        ds->setSort(QString());
        ds->setFiltered(false);
        ds->setSql("select 1 as id");
        ds->open(); // other fields: the grid's columns without a field stay empty
        QCOMPARE(grid->model()->rowCount(), 1);
        QCOMPARE(grid->model()->index(0, cCaption).data().toString(), QString());
        QCOMPARE(grid->model()->index(0, cId).data().toString(), QStringLiteral("1"));
    }

    void columnsShowFormattedValues()
    {
        QAbstractItemModel *m = grid->model();
        QCOMPARE(m->columnCount(), 7);
        QCOMPARE(m->headerData(cCaption, Qt::Horizontal).toString(), QStringLiteral("Наименование"));
        QCOMPARE(m->index(0, cPrice).data().toString(), QStringLiteral("1,50"));
        QCOMPARE(m->index(10, cPrice).data().toString(), QStringLiteral("0,13"));
        QCOMPARE(m->index(0, cDate).data().toString(), QStringLiteral("02.03.2024"));
        QCOMPARE(m->index(10, cDate).data().toString(), QString()); // null
        QCOMPARE(m->index(1, cCaption).data().toString(), QStringLiteral("Строка 2"));
        QCOMPARE(m->index(0, cId).data(Qt::TextAlignmentRole).value<Qt::Alignment>(),
                 Qt::AlignHCenter | Qt::AlignVCenter);
        QVERIFY(m->index(0, cPrice).data(Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignRight);
        QVERIFY(m->index(0, cCaption).data(Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignLeft);
        QCOMPARE(m->index(0, cFlag).data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
        QCOMPARE(m->index(1, cFlag).data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
        QCOMPARE(m->index(1, cFlag).data().toString(), QString());
        QVERIFY(grid->isColumnHidden(cGroup));
        QCOMPARE(grid->columnWidth(cCaption), 160);

        QVERIFY(!m->headerData(cId, Qt::Horizontal, Qt::FontRole).value<QFont>().bold());
        grid->setBoldTitles(true);
        QVERIFY(m->headerData(cId, Qt::Horizontal, Qt::FontRole).value<QFont>().bold());
        QCOMPARE(m->headerData(cId, Qt::Horizontal, Qt::TextAlignmentRole).value<Qt::Alignment>(), Qt::AlignCenter);

        if (picturesWanted()) {
            grid->setRowColor([](const Dataset &d, int row) {
                return d.value(row, "b_flag").toBool() ? QColor(255, 238, 238) : QColor(238, 255, 238);
            });
            ds->setRecNo(3);
            QVERIFY(savePicture(*grid, "grid"));
        }

        // Date format of a column.
        grid->column(cDate).dates("d MMM yy");
        grid->columnsChanged();
        QCOMPARE(m->index(0, cDate).data().toString(), QDate(2024, 3, 2).toString("d MMM yy"));
    }

    void rowAndCellColours()
    {
        const QColor waiting(255, 238, 238), arrived(238, 255, 238), cell(Qt::yellow);
        grid->setRowColor([&](const Dataset &d, int row) {
            return d.value(row, "b_flag").toBool() ? waiting : arrived;
        });
        grid->setCellColor([&](const Dataset &d, int row, const QString &field) {
            return field == "price" && d.value(row, "price").toDouble() > 10 ? cell : QColor();
        });
        QAbstractItemModel *m = grid->model();
        QCOMPARE(m->index(0, cCaption).data(Qt::BackgroundRole).value<QColor>(), arrived);
        QCOMPARE(m->index(1, cCaption).data(Qt::BackgroundRole).value<QColor>(), waiting);
        QCOMPARE(m->index(7, cPrice).data(Qt::BackgroundRole).value<QColor>(), cell);     // 12,0
        QCOMPARE(m->index(7, cCaption).data(Qt::BackgroundRole).value<QColor>(), waiting); // row colour elsewhere
        QCOMPARE(m->index(2, cPrice).data(Qt::BackgroundRole).value<QColor>(), arrived);   // 4,5: row colour
        // The colours follow the rows when the list is sorted.
        ds->setSort("id DESC");
        QCOMPARE(m->index(0, cId).data().toInt(), 11);
        QCOMPARE(m->index(0, cCaption).data(Qt::BackgroundRole).value<QColor>(), waiting);

        // What is painted: a row's text colour and its background reach the screen, off the
        // current row (which is drawn as selected).
        const QColor ink(200, 0, 0);
        grid->setRowTextColor([&](const Dataset &, int row) { return row == 2 ? ink : QColor(); });
        ds->setRecNo(1);
        const QImage shot = grid->viewport()->grab().toImage();
        const QRect cellRect = grid->visualRect(m->index(2, cCaption));
        int inkPixels = 0, backgroundPixels = 0;
        for (int y = cellRect.top(); y <= cellRect.bottom(); ++y)
            for (int x = cellRect.left(); x <= cellRect.right(); ++x) {
                const QColor px = shot.pixelColor(x, y);
                if (px == ink) ++inkPixels;
                if (px == m->index(2, cCaption).data(Qt::BackgroundRole).value<QColor>()) ++backgroundPixels;
            }
        QVERIFY2(inkPixels > 0, "the row's text colour is not painted");
        QVERIFY(backgroundPixels > cellRect.width()); // the row's background fills the cell
    }

    // The grid draws its lines itself: the same pixels as the view's own lines, with a row
    // selected, one row colour and a cell wider than its text, scrolled or not, and with
    // fewer rows than the window holds.
    void gridLinesAsTheViewDrawsThem()
    {
        grid->setRowColor([](const Dataset &, int row) { return row == 1 ? QColor(238, 255, 238) : QColor(); });
        ds->setRecNo(3);
        auto compare = [&](const char *what) {
            QVERIFY(!grid->showGrid());
            const QImage own = grid->viewport()->grab().toImage();
            grid->setShowGrid(true);
            const QImage view = grid->viewport()->grab().toImage();
            grid->setShowGrid(false);
            QVERIFY2(own == view, what);
        };
        compare("all rows");
        grid->resize(260, 120);
        grid->horizontalScrollBar()->setValue(30);
        grid->verticalScrollBar()->setValue(2);
        compare("scrolled");
        ds->setFilter("id > 9");
        ds->setFiltered(true);
        compare("fewer rows than the window holds");
    }

    void currentRowIsTheDatasetsRecord()
    {
        QCOMPARE(grid->currentRow(), 0);
        ds->setRecNo(5);
        QCOMPARE(grid->currentRow(), 4);
        QCOMPARE(grid->selectedRows(), QList<int>{4});
        QVERIFY(grid->selectionModel()->isRowSelected(4, QModelIndex()));

        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cellCentre(*grid, 7, cCaption));
        QCOMPARE(ds->recNo(), 8);
        QCOMPARE(ds->field("s_caption").asString(), QStringLiteral("Строка 8"));
        QTest::keyClick(grid, Qt::Key_Down);
        QCOMPARE(ds->recNo(), 9);
        QTest::keyClick(grid, Qt::Key_Home, Qt::ControlModifier);
        QCOMPARE(ds->recNo(), 1);

        // Filtering keeps the record when it stays visible; the grid shows the same row.
        ds->setRecNo(9);
        ds->setFilter("id > 5");
        ds->setFiltered(true);
        QCOMPARE(grid->model()->rowCount(), 6);
        QCOMPARE(ds->field("id").asInteger(), 9);
        QCOMPARE(grid->currentRow(), ds->currentRow());
        // Refresh goes back to the record number; the grid follows.
        ds->setRecNo(3);
        ds->refresh();
        QCOMPARE(grid->currentRow(), 2);
        ds->close();
        QCOMPARE(grid->currentRow(), -1);
        QVERIFY(grid->selectedRows().isEmpty());
    }

    void titleClicksSortAlternately()
    {
        QSignalSpy titles(grid, &Grid::titleClicked);
        grid->horizontalHeader()->sectionClicked(cPrice);
        QCOMPARE(titles.size(), 1);
        QCOMPARE(titles.at(0).at(0).toInt(), int(cPrice));
        QCOMPARE(titles.at(0).at(1).toString(), QStringLiteral("price"));
        QCOMPARE(ds->sort(), QString()); // sorting is the screen's choice

        grid->setTitleSort(true);
        grid->horizontalHeader()->sectionClicked(cPrice);
        QCOMPARE(ds->sort(), QStringLiteral("price DESC"));
        QCOMPARE(grid->model()->index(0, cId).data().toInt(), 10);
        grid->horizontalHeader()->sectionClicked(cCaption); // whatever column was clicked before
        QCOMPARE(ds->sort(), QStringLiteral("s_caption ASC"));
        grid->horizontalHeader()->sectionClicked(cButton); // no field: no sort
        QCOMPARE(ds->sort(), QStringLiteral("s_caption ASC"));

        // A screen's own pair of sort texts: ascending when the current one has "DESC".
        alternateSort(*ds, "grp, id ASC", "grp DESC, id ASC");
        QCOMPARE(ds->sort(), QStringLiteral("grp DESC, id ASC"));
        alternateSort(*ds, "grp, id ASC", "grp DESC, id ASC");
        QCOMPARE(ds->sort(), QStringLiteral("grp, id ASC"));
    }

    void clicksReachTheirSignals()
    {
        // A user's double click: press and release, then the double click.
        auto doubleClick = [this](QPoint pos) {
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, pos);
            QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, pos);
        };
        QSignalSpy dbl(grid, &Grid::rowDoubleClicked);
        // A bare double-click event (as QTest sends it) counts too, on its own row.
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cellCentre(*grid, 5, cCaption));
        QCOMPARE(dbl.size(), 1);
        QCOMPARE(dbl.at(0).at(0).toInt(), 5);
        QCOMPARE(ds->recNo(), 6);
        dbl.clear();
        QSignalSpy enter(grid, &Grid::enterPressed);
        QSignalSpy ellipsis(grid, &Grid::ellipsisClicked);
        QSignalSpy toggled(grid, &Grid::checkToggled);

        doubleClick(cellCentre(*grid, 3, cCaption));
        QCOMPARE(dbl.size(), 1);
        QCOMPARE(dbl.at(0).at(0).toInt(), 3);
        QCOMPARE(ds->recNo(), 4);

        QTest::keyClick(grid, Qt::Key_Return);
        QCOMPARE(enter.size(), 1);
        QCOMPARE(enter.at(0).at(0).toInt(), 3);

        // The "..." button of row 6: its own signal, and the row becomes current.
        const QRect buttonCell = grid->visualRect(grid->model()->index(6, cButton));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, buttonCell.center());
        QCOMPARE(ellipsis.size(), 1);
        QCOMPARE(ellipsis.at(0).at(0).toInt(), 6);
        QCOMPARE(ellipsis.at(0).at(1).toInt(), int(cButton));
        QCOMPARE(ds->recNo(), 7);
        // A double click on the button clicks it again but is no double click on the row.
        doubleClick(buttonCell.center());
        QCOMPARE(dbl.size(), 1);
        QCOMPARE(ellipsis.size(), 2);
        // A hidden button does nothing.
        grid->setEllipsisShown(cButton, false);
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, buttonCell.center());
        QCOMPARE(ellipsis.size(), 2);

        // The check box of row 2 (ticked): the handler is told to untick it.
        // It sits in the middle of its cell; a click beside it toggles nothing.
        const QRect flagCell = grid->visualRect(grid->model()->index(1, cFlag));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, QPoint(flagCell.left() + 2, flagCell.center().y()));
        QCOMPARE(toggled.size(), 0);
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, flagCell.center());
        QCOMPARE(toggled.size(), 1);
        QCOMPARE(toggled.at(0).at(0).toInt(), 1);
        QCOMPARE(toggled.at(0).at(1).toString(), QStringLiteral("b_flag"));
        QCOMPARE(toggled.at(0).at(2).toBool(), false);
        // The list is read-only: the box shows the dataset's value until the list is refreshed.
        QCOMPARE(grid->model()->index(1, cFlag).data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
    }

    void multiSelectionKeepsTheOrderOfSelection()
    {
        grid->setMultiSelect(true);
        auto ctrlClick = [&](int row) {
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::ControlModifier, cellCentre(*grid, row, cCaption));
        };
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cellCentre(*grid, 5, cCaption));
        ctrlClick(2);
        ctrlClick(8);
        QCOMPARE(grid->selectedRows(), (QList<int>{5, 2, 8}));
        ctrlClick(2); // unselects
        QCOMPARE(grid->selectedRows(), (QList<int>{5, 8}));
        ctrlClick(2);
        QCOMPARE(grid->selectedRows(), (QList<int>{5, 8, 2}));
        QCOMPARE(ds->recNo(), 3);

        // Walking the selection through the dataset keeps it.
        QStringList captions;
        for (int row : grid->selectedRows()) {
            ds->setCurrentRow(row);
            captions << ds->field("s_caption").asString();
        }
        QCOMPARE(captions, (QStringList{"Строка 6", "Строка 9", "Строка 3"}));
        QCOMPARE(grid->selectedRows(), (QList<int>{5, 8, 2}));

        // Reopening the list clears the selection.
        ds->refresh();
        QVERIFY(grid->selectedRows().isEmpty());

        grid->setMultiSelect(false);
        QCOMPARE(grid->selectedRows(), QList<int>{ds->currentRow()});
    }

    void filterBoxMovesAndFilters()
    {
        ScriptedMessages messages;
        FilterBox box;
        box.setGrid(grid);
        box.setFilterRule([](const QString &t) { return "s_caption like '" + t + "%' or s_caption like 'Д" + t + "%'"; });
        box.show();

        QTest::keyClick(&box, Qt::Key_Down);
        QTest::keyClick(&box, Qt::Key_Down);
        QCOMPARE(ds->recNo(), 3);
        QTest::keyClick(&box, Qt::Key_Up);
        QCOMPARE(ds->recNo(), 2);
        QCOMPARE(grid->currentRow(), 1);

        typeText(&box, "строка 1");
        QVERIFY(ds->filtered());
        QCOMPARE(ds->recordCount(), 2); // 1 and 10, letter case aside
        // A typed quote is escaped, never breaks the filter.
        box.clear();
        QVERIFY(!ds->filtered());
        QCOMPARE(ds->recordCount(), 11);
        typeText(&box, "'Ар");
        QCOMPARE(box.text(), QStringLiteral("'Ар"));
        QVERIFY(ds->filtered());
        QCOMPARE(ds->recordCount(), 1);
        QCOMPARE(ds->field("id").asInteger(), 11);
        QCOMPARE(messages.count(), 0);

        // All keys: only typed characters and Backspace edit; Delete, Home, End and the side
        // arrows do nothing.
        box.setText("Строка");
        box.setCursorPosition(3);
        for (Qt::Key k : {Qt::Key_Delete, Qt::Key_Home, Qt::Key_End, Qt::Key_Left, Qt::Key_Right})
            QTest::keyClick(&box, k);
        QCOMPARE(box.text(), QStringLiteral("Строка"));
        QCOMPARE(box.cursorPosition(), 3);
        QTest::keyClick(&box, Qt::Key_Backspace);
        QCOMPARE(box.text(), QStringLiteral("Стока"));

        // Arrows only: the other keys act normally.
        box.setKeyMode(FilterBox::Keys::ArrowsOnly);
        QTest::keyClick(&box, Qt::Key_Home);
        QTest::keyClick(&box, Qt::Key_Delete);
        QCOMPARE(box.text(), QStringLiteral("тока"));
        QCOMPARE(messages.count(), 0);
    }

    void lookupKeepsItsKeyAcrossReopening()
    {
        LookupBox box;
        box.setDataset(ds);
        QSignalSpy changed(&box, &LookupBox::keyChanged);
        QCOMPARE(box.keyValue(), -1);
        QCOMPARE(box.currentText(), QString());

        box.setKeyValue(3);
        QCOMPARE(box.currentText(), QStringLiteral("Строка 3"));
        ds->close();
        QCOMPARE(box.keyValue(), 3);
        QCOMPARE(box.currentText(), QString());
        ds->open();
        QCOMPARE(box.currentText(), QStringLiteral("Строка 3"));
        ds->setSort("s_caption DESC"); // another order, same key
        QCOMPARE(box.currentText(), QStringLiteral("Строка 3"));
        ds->setFilter("id <> 3");
        ds->setFiltered(true);
        QVERIFY(!box.hasEntry());
        QCOMPARE(box.keyValue(), 3);
        QCOMPARE(changed.size(), 1);

        // The user's choice sets the key; the dataset's cursor is not the box's.
        const int before = ds->recNo();
        box.setCurrentIndex(box.findText("Строка 7"));
        QCOMPARE(box.keyValue(), 7);
        QCOMPARE(ds->recNo(), before);
        QCOMPARE(changed.size(), 2);
    }
};

QTEST_MAIN(TestGrid)
#include "test_grid.moc"
