#pragma once

#include <QColor>
#include <QHash>
#include <QItemSelection>
#include <QPointer>
#include <QTableView>
#include <functional>
#include <vector>

#include "dataset.h"

namespace ui {

class GridModel;

class Grid;

// One column of a grid: which field it shows and how.
struct GridColumn
{
    QString field;                // empty: an unbound column (e.g. only an ellipsis button)
    QString title;
    int width = 80;
    Qt::Alignment alignment = {}; // empty: numbers right, everything else left
    bool visible = true;
    int decimals = -1;            // numbers with this many decimals (decimal comma)
    QString dateFormat;           // dates and time stamps, e.g. "dd.MM.yyyy hh:mm"
    bool ellipsis = false;        // a "..." button in every cell (Grid::ellipsisClicked)
    bool checkBox = false;        // a boolean field shown as a check box (Grid::checkToggled)

    GridColumn &align(Qt::Alignment a) { alignment = a; return *this; }
    GridColumn &centred() { alignment = Qt::AlignHCenter | Qt::AlignVCenter; return *this; }
    GridColumn &hidden() { visible = false; return *this; }
    GridColumn &fixed(int d) { decimals = d; return *this; }
    GridColumn &dates(const QString &format) { dateFormat = format; return *this; }
    GridColumn &withEllipsis(bool on = true) { ellipsis = on; return *this; }
    GridColumn &asCheckBox(bool on = true) { checkBox = on; return *this; }
};

// The set-up of one column just added to a grid, by its position: each call changes the
// column and lays the grid out again, so nothing refers into the grid's column list.
class ColumnSetup
{
public:
    ColumnSetup(Grid *grid, int index) : m_grid(grid), m_index(index) {}
    ColumnSetup &align(Qt::Alignment a) { return apply([&](GridColumn &c) { c.align(a); }); }
    ColumnSetup &centred() { return apply([](GridColumn &c) { c.centred(); }); }
    ColumnSetup &hidden() { return apply([](GridColumn &c) { c.hidden(); }); }
    ColumnSetup &fixed(int d) { return apply([&](GridColumn &c) { c.fixed(d); }); }
    ColumnSetup &dates(const QString &format) { return apply([&](GridColumn &c) { c.dates(format); }); }
    ColumnSetup &withEllipsis(bool on = true) { return apply([&](GridColumn &c) { c.withEllipsis(on); }); }
    ColumnSetup &asCheckBox(bool on = true) { return apply([&](GridColumn &c) { c.asCheckBox(on); }); }
    int index() const { return m_index; }

private:
    ColumnSetup &apply(const std::function<void(GridColumn &)> &change);
    Grid *m_grid;
    int m_index;
};

// A read-only table over a Dataset. The grid's current row and the dataset's current record
// are one: moving in the grid moves the dataset, moving the dataset moves the grid. Rows have
// a fixed height and nothing is ever sized to the contents of all rows, so large lists show
// at once.
class Grid : public QTableView
{
    Q_OBJECT

public:
    using RowColor = std::function<QColor(const Dataset &, int row)>;
    using CellColor = std::function<QColor(const Dataset &, int row, const QString &field)>;

    explicit Grid(QWidget *parent = nullptr);
    ~Grid() override;

    void setDataset(Dataset *dataset);
    Dataset *dataset() const { return m_dataset; }

    // Column list, in display order. A column changed through column() needs
    // columnsChanged() afterwards; the set-up returned by addColumn() does that itself.
    ColumnSetup addColumn(const QString &field, const QString &title, int width = 80);
    void setColumns(const std::vector<GridColumn> &columns);
    const std::vector<GridColumn> &columns() const { return m_columns; }
    GridColumn &column(int index) { return m_columns.at(size_t(index)); }
    int columnOf(const QString &field) const; // -1 when no column shows the field
    void columnsChanged();

    void setColumnShown(int column, bool visible);
    void setEllipsisShown(int column, bool shown);

    void setBoldTitles(bool bold);
    void setTitleAlignment(Qt::Alignment alignment);

    // Several rows may be selected (Ctrl and Shift with clicks and arrows).
    void setMultiSelect(bool on);
    bool multiSelect() const { return m_multiSelect; }
    // Selected rows (0-based visible rows) in the order they were selected; in single
    // selection the current row.
    QList<int> selectedRows() const;

    void setFixedRowHeight(int pixels);
    // Let the user drag row borders (all rows keep one height).
    void setRowsResizable(bool on);

    // Title clicks sort the dataset by the clicked field, alternating direction.
    void setTitleSort(bool on) { m_titleSort = on; }

    void setRowColor(RowColor callback);
    void setCellColor(CellColor callback);
    // The text colour of a row (an invalid colour: the usual one).
    void setRowTextColor(RowColor callback);

    // Current row, 0-based; -1 when none.
    int currentRow() const;

Q_SIGNALS:
    void titleClicked(int column, const QString &field);
    void rowDoubleClicked(int row);
    void enterPressed(int row);
    void ellipsisClicked(int row, int column);
    void checkToggled(int row, const QString &field, bool checked);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    friend class GridModel;
    friend class GridDelegate;

    void applyColumnLayout();
    void followDataset(int row);
    void followView(const QModelIndex &current);
    void onSelectionChanged(const QItemSelection &selected, const QItemSelection &deselected);
    void onModelReset();
    int firstShownColumn() const;
    bool ellipsisAt(const QPoint &pos) const;
    QRect ellipsisRect(const QRect &cell) const;

    QPointer<Dataset> m_dataset;
    QMetaObject::Connection m_rowResize;
    GridModel *m_model;
    std::vector<GridColumn> m_columns;
    RowColor m_rowColor;
    CellColor m_cellColor;
    RowColor m_rowTextColor;
    bool m_boldTitles = false;
    Qt::Alignment m_titleAlignment = Qt::AlignCenter;
    bool m_multiSelect = false;
    bool m_titleSort = false;
    bool m_syncing = false;
    QHash<int, quint64> m_selectionOrder; // row -> order of selection
    quint64 m_selectionCounter = 0;
    QList<QMetaObject::Connection> m_datasetConnections;
};

// Switches a dataset between two sort texts the way title clicks alternate: `ascending`
// when the current sort text contains "DESC", `descending` otherwise.
void alternateSort(Dataset &dataset, const QString &ascending, const QString &descending);

} // namespace ui
