/*
 * Shows a Dataset as a table whose columns come from a GridColumn list bound to dataset fields by
 * name. GridModel maps grid cells to dataset rows and fields, resolves the names on every reset
 * and forwards the dataset's signals. GridDelegate draws check boxes, "..." buttons and cells,
 * drawing text straight from cached glyphs when it fits. Grid keeps the view's current row and the
 * dataset's in step both ways under the m_syncing guard. It also stamps rows in the order they
 * were selected and, in left-to-right layouts, draws its own grid lines. Column edits go through
 * columnsChanged(), which resets the model and reapplies widths and hidden flags.
 */
#include "grid.h"

#include "dataset.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QGlyphRun>
#include <QPainter>
#include <QRawFont>
#include <QStyledItemDelegate>
#include <QWindow>
#include <algorithm>
#include <memory>

namespace ui {

namespace {

// Only numeric variant types count. A string holding digits does not, so decimals formatting is
// not applied to it.
bool isNumber(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

bool isTrue(const QVariant &v)
{
    // Null is false and a bool is itself. A number is true when non-zero. Any other value is true
    // only when its trimmed, lower-cased text is one of the listed words, for example " T " or
    // "+".
    if (v.isNull())
        return false;
    if (v.typeId() == QMetaType::Bool)
        return v.toBool();
    if (isNumber(v))
        return v.toDouble() != 0.0;
    const QString t = v.toString().trimmed().toLower();
    return t == QLatin1String("1") || t == QLatin1String("true") || t == QLatin1String("t")
           || t == QLatin1String("+") || t == QStringLiteral("да");
}

// Pixel width of a cell's "..." button. A narrower cell gives the button its whole width (see
// Grid::ellipsisRect()).
const int kEllipsisWidth = 18;

} // namespace

// The grid's columns over the dataset's rows, one to one.
class GridModel : public QAbstractTableModel
{
public:
    // Parented to the grid. The column list it reads also lives in the grid.
    explicit GridModel(Grid *grid) : QAbstractTableModel(grid), m_grid(grid) {}

    void setDataset(Dataset *ds)
    {
        // Connections to the previous dataset are dropped inside the reset, so its signals no
        // longer reach this model.
        beginResetModel();
        for (const auto &c : std::as_const(m_connections))
            disconnect(c);
        m_connections.clear();
        m_dataset = ds;
        if (ds) {
            // Row signals are forwarded with the same numbers because grid rows and dataset rows
            // are one to one. A layout change is turned into a full reset so that the field
            // indexes are resolved again.
            m_connections << connect(ds, &QAbstractItemModel::modelAboutToBeReset, this, [this] { beginResetModel(); })
                          << connect(ds, &QAbstractItemModel::modelReset, this, [this] {
                                 resolveFields();
                                 endResetModel();
                             })
                          << connect(ds, &QAbstractItemModel::layoutAboutToBeChanged, this, [this] { beginResetModel(); })
                          << connect(ds, &QAbstractItemModel::layoutChanged, this, [this] {
                                 resolveFields();
                                 endResetModel();
                             })
                          << connect(ds, &QAbstractItemModel::rowsAboutToBeInserted, this,
                                     [this](const QModelIndex &, int first, int last) { beginInsertRows({}, first, last); })
                          << connect(ds, &QAbstractItemModel::rowsInserted, this, [this] { endInsertRows(); })
                          << connect(ds, &QAbstractItemModel::rowsAboutToBeRemoved, this,
                                     [this](const QModelIndex &, int first, int last) { beginRemoveRows({}, first, last); })
                          << connect(ds, &QAbstractItemModel::rowsRemoved, this, [this] { endRemoveRows(); })
                          << connect(ds, &QAbstractItemModel::dataChanged, this,
                                     [this](const QModelIndex &tl, const QModelIndex &br) {
                                         // A change to any dataset cell repaints the whole grid
                                         // row, because grid columns do not match dataset columns
                                         // one to one.
                                         if (columnCount() > 0)
                                             Q_EMIT dataChanged(index(tl.row(), 0), index(br.row(), columnCount() - 1));
                                     })
                          << connect(ds, &QObject::destroyed, this, [this] {
                                 // A destroyed dataset leaves an empty model. Qt has already cut
                                 // its connections, so the list is only cleared.
                                 beginResetModel();
                                 m_dataset = nullptr;
                                 m_connections.clear();
                                 endResetModel();
                             });
        }
        // Also runs with a null dataset, which leaves every column unbound (-1).
        resolveFields();
        endResetModel();
    }

    // The column list changed.
    void reset()
    {
        // Resizes m_fields to one entry per column after each change to the column list. data()
        // indexes m_fields without a bounds check.
        beginResetModel();
        resolveFields();
        endResetModel();
    }

    void repaintAll()
    {
        // Nothing is emitted for an empty grid, since index(0, 0) would be invalid.
        if (rowCount() > 0 && columnCount() > 0)
            Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
    }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override
    {
        // The model is flat: children have no rows, and there are no rows at all without a
        // dataset.
        return parent.isValid() || !m_dataset ? 0 : m_dataset->rowCount();
    }

    int columnCount(const QModelIndex &parent = QModelIndex()) const override
    {
        // Columns come from the grid even when no dataset is set, so titles still show over an
        // empty list.
        return parent.isValid() ? 0 : int(m_grid->m_columns.size());
    }

    Qt::ItemFlags flags(const QModelIndex &index) const override
    {
        if (!index.isValid())
            return Qt::NoItemFlags;
        Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
        // There is no editable flag. Only check box columns take user input, and that goes through
        // setData().
        if (col(index).checkBox)
            f |= Qt::ItemIsUserCheckable;
        return f;
    }

    QVariant data(const QModelIndex &index, int role) const override
    {
        // With no dataset rowCount() is 0, so this rejects every index and m_dataset is never null
        // below.
        if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
            return QVariant();
        const GridColumn &c = col(index);
        const int field = m_fields[size_t(index.column())];
        switch (role) {
        case Qt::DisplayRole:
            if (c.checkBox || field < 0)
                return QString();
            // Without decimals or a date format, the dataset's own display text is used. Otherwise
            // text() formats the raw value.
            if (c.decimals < 0 && c.dateFormat.isEmpty())
                return m_dataset->data(m_dataset->index(index.row(), field), Qt::DisplayRole); // the dataset's own text
            return text(c, m_dataset->value(index.row(), field));
        case Qt::EditRole:
            return field < 0 ? QVariant() : m_dataset->value(index.row(), field);
        case Qt::CheckStateRole:
            if (!c.checkBox)
                return QVariant();
            // An unbound check box column shows unchecked.
            return field >= 0 && isTrue(m_dataset->value(index.row(), field)) ? Qt::Checked : Qt::Unchecked;
        case Qt::TextAlignmentRole:
            // The column's own alignment wins, then the dataset's alignment. An unbound column
            // falls back to left and vertically centred.
            if (c.alignment)
                return QVariant::fromValue(c.alignment);
            if (field >= 0)
                return m_dataset->data(m_dataset->index(index.row(), field), Qt::TextAlignmentRole);
            return QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter));
        case Qt::BackgroundRole: {
            QColor color;
            // The cell callback receives the column's field name and wins over the row callback.
            // If both give an invalid colour, no brush is returned.
            if (m_grid->m_cellColor)
                color = m_grid->m_cellColor(*m_dataset, index.row(), c.field);
            if (!color.isValid() && m_grid->m_rowColor)
                color = m_grid->m_rowColor(*m_dataset, index.row());
            return color.isValid() ? QVariant(color) : QVariant();
        }
        case Qt::ForegroundRole: {
            const QColor color = m_grid->m_rowTextColor ? m_grid->m_rowTextColor(*m_dataset, index.row()) : QColor();
            return color.isValid() ? QVariant(color) : QVariant();
        }
        default:
            return QVariant();
        }
    }

    bool setData(const QModelIndex &index, const QVariant &value, int role) override
    {
        if (role != Qt::CheckStateRole || !index.isValid() || !col(index).checkBox)
            return false;
        // The dataset is read-only: the handler writes the change and refreshes the list.
        const bool checked = value.toInt() == Qt::Checked;
        // Example: a click on an unchecked box passes Qt::Checked, so checked is true. The row and
        // field name go out with the signal.
        Q_EMIT m_grid->checkToggled(index.row(), col(index).field, checked);
        // Returning false stores nothing. The box changes only if the handler changes the data and
        // refreshes the list.
        return false;
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation == Qt::Vertical)
            return role == Qt::DisplayRole ? QVariant(section + 1) : QVariant();
        if (section < 0 || section >= columnCount())
            return QVariant();
        switch (role) {
        case Qt::DisplayRole:
            return m_grid->m_columns[size_t(section)].title;
        case Qt::FontRole:
            // Bold titles use the grid's current font, made bold.
            if (m_grid->m_boldTitles) {
                QFont f = m_grid->font();
                f.setBold(true);
                return f;
            }
            return QVariant();
        case Qt::TextAlignmentRole:
            return QVariant::fromValue(m_grid->m_titleAlignment);
        default:
            return QVariant();
        }
    }

    static QString text(const GridColumn &c, const QVariant &v)
    {
        if (v.isNull())
            return QString();
        // Example: 1234.5 with decimals 2 gives "1234.50" and then "1234,50". The decimal mark is
        // a comma whatever the locale.
        if (c.decimals >= 0 && isNumber(v))
            return QString::number(v.toDouble(), 'f', c.decimals).replace(QLatin1Char('.'), QLatin1Char(','));
        // A date format applies only to QDate and QDateTime values. Any other value, including a
        // number when decimals are unset, goes to Dataset::displayText().
        if (!c.dateFormat.isEmpty()) {
            if (v.typeId() == QMetaType::QDate)
                return v.toDate().toString(c.dateFormat);
            if (v.typeId() == QMetaType::QDateTime)
                return v.toDateTime().toString(c.dateFormat);
        }
        return Dataset::displayText(v);
    }

private:
    // No bounds check: callers pass indexes of this model, whose column count is the size of the
    // column list.
    const GridColumn &col(const QModelIndex &index) const { return m_grid->m_columns[size_t(index.column())]; }

    void resolveFields()
    {
        // Every entry starts at -1. A column with an empty field name stays unbound, and data()
        // treats any negative entry as unbound.
        m_fields.assign(m_grid->m_columns.size(), -1);
        if (!m_dataset)
            return;
        for (size_t i = 0; i < m_grid->m_columns.size(); ++i)
            if (!m_grid->m_columns[i].field.isEmpty())
                m_fields[i] = m_dataset->fieldIndex(m_grid->m_columns[i].field);
    }

    Grid *m_grid;
    QPointer<Dataset> m_dataset;
    std::vector<int> m_fields; // dataset column of each grid column, -1 when none
    QList<QMetaObject::Connection> m_connections;
};

// Paints the "..." buttons and reports clicks on them.
class GridDelegate : public QStyledItemDelegate
{
public:
    explicit GridDelegate(Grid *grid) : QStyledItemDelegate(grid), m_grid(grid) {}

    void paint(QPainter *painter, const QStyleOptionViewItem &givenOption, const QModelIndex &index) const override
    {
        // Left to right, the grid draws its lines itself (see Grid::paintEvent): each cell
        // keeps clear of the line on its right and below, as with the view's own lines.
        QStyleOptionViewItem option = givenOption;
        if (!m_grid->showGrid())
            option.rect.adjust(0, 0, -1, -1);
        if (isCheckBox(index)) {
            paintCheckBox(painter, option, index);
            return;
        }
        if (!hasEllipsis(index)) {
            paintCell(painter, option, index);
            return;
        }
        const QWidget *w = option.widget;
        QStyle *style = w ? w->style() : QApplication::style();
        // Background and selection over the whole cell, the content left of the button.
        QStyleOptionViewItem back = option;
        // initStyleOption() fills in the cell's colours and state. Text and indicators are then
        // removed so that only background and selection cover the whole cell.
        initStyleOption(&back, index);
        back.text.clear();
        back.features &= ~(QStyleOptionViewItem::HasDisplay | QStyleOptionViewItem::HasCheckIndicator
                           | QStyleOptionViewItem::HasDecoration);
        style->drawControl(QStyle::CE_ItemViewItem, &back, painter, w);
        // Example: a cell spanning x 0 to 99 gets a button from 82 to 99 and content up to 81. A
        // cell 18 pixels wide or less is all button, and its content is skipped.
        const QRect button = m_grid->ellipsisRect(option.rect);
        QStyleOptionViewItem rest = option;
        rest.rect.setRight(button.left() - 1);
        if (rest.rect.width() > 0)
            paintCell(painter, rest, index);
        QStyleOptionButton b;
        b.rect = button;
        b.text = QStringLiteral("...");
        // The button is drawn raised and enabled on every paint; it never shows a pressed look.
        b.state = QStyle::State_Enabled | QStyle::State_Raised;
        b.palette = option.palette;
        b.fontMetrics = option.fontMetrics;
        style->drawControl(QStyle::CE_PushButton, &b, painter, w);
    }

    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override
    {
        // The press is left to the view (it makes the row current); the release is the click.
        if (hasEllipsis(index) && event->type() == QEvent::MouseButtonRelease) {
            auto *me = static_cast<QMouseEvent *>(event);
            if (me->button() == Qt::LeftButton && m_grid->ellipsisRect(option.rect).contains(me->position().toPoint())) {
                // The signal carries the view column, not the field name. Returning true marks the
                // release as handled.
                Q_EMIT m_grid->ellipsisClicked(index.row(), index.column());
                return true;
            }
        }
        // Only check box columns whose model flags include ItemIsUserCheckable are handled here.
        if (isCheckBox(index) && (index.flags() & Qt::ItemIsUserCheckable)) {
            if (event->type() == QEvent::MouseButtonRelease || event->type() == QEvent::MouseButtonDblClick) {
                auto *me = static_cast<QMouseEvent *>(event);
                // A release outside the indicator, or with another mouse button, is not taken, and
                // the base handling is skipped.
                if (me->button() != Qt::LeftButton || !checkRect(option, index).contains(me->position().toPoint()))
                    return false;
                if (event->type() == QEvent::MouseButtonDblClick)
                    return true; // the second click of a double click toggles nothing more
                const bool checked = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
                // setData() stores nothing and returns false, so the result is forced to true to
                // mark the click as handled.
                return model->setData(index, checked ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole) || true;
            }
        }
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    }

private:
    // A cell's background and text drawn straight when its text fits (its width summed from
    // cached advances of its characters): the background brush or, selected, the highlight,
    // the text in the palette's colour at the cell's alignment. A text that does not fit, and
    // the current cell with its focus frame, are left to the style, which elides.
    void paintCell(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
    {
        const QWidget *w = option.widget;
        QStyle *style = w ? w->style() : QApplication::style();
        const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, w) + 1; // the style's own
        // The current cell keeps the style path on every paint, so its focus frame is drawn.
        if (!(option.state & QStyle::State_HasFocus)) {
            // This is the model's display text, so decimals and date formats are already applied.
            const QString text = index.data(Qt::DisplayRole).toString();
            const QRect textRect = option.rect.adjusted(margin, 0, -margin, 0);
            // Empty text counts as width 0 and fits any cell. A -1 from textWidth() fails the next
            // test and goes to the style.
            const int width = text.isEmpty() ? 0 : textWidth(option.font, text);
            if (width >= 0 && width <= textRect.width()) {
                // The colour group follows the widget state: Disabled first, then Normal in an
                // active window, otherwise Inactive.
                const QPalette::ColorGroup group = !(option.state & QStyle::State_Enabled) ? QPalette::Disabled
                                                   : (option.state & QStyle::State_Active) ? QPalette::Normal
                                                                                           : QPalette::Inactive;
                const bool selected = option.state & QStyle::State_Selected;
                if (selected) {
                    painter->fillRect(option.rect, option.palette.brush(group, QPalette::Highlight));
                } else if (m_grid->m_rowColor || m_grid->m_cellColor) {
                    // A cell can only have its own background when a colour callback is set, so
                    // otherwise the BackgroundRole lookup is skipped.
                    const QVariant background = index.data(Qt::BackgroundRole);
                    if (background.isValid())
                        painter->fillRect(option.rect, qvariant_cast<QBrush>(background));
                }
                if (text.isEmpty())
                    return;
                QColor pen = option.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text);
                if (!selected && m_grid->m_rowTextColor) {
                    const QVariant foreground = index.data(Qt::ForegroundRole);
                    if (foreground.isValid())
                        pen = foreground.value<QColor>();
                }
                painter->setPen(pen);
                painter->setFont(option.font);
                const QVariant aligned = index.data(Qt::TextAlignmentRole);
                const Qt::Alignment alignment =
                    aligned.isValid() ? Qt::Alignment(aligned.toInt()) : Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter);
                // Example for right alignment: text 40 pixels wide in a text rect from 3 to 96
                // starts at 96 + 1 - 40 = 57 and ends at 96.
                int x = textRect.left();
                const Qt::Alignment h = QStyle::visualAlignment(option.direction, alignment) & Qt::AlignHorizontal_Mask;
                if (h & Qt::AlignRight)
                    x = textRect.right() + 1 - width;
                else if (h & Qt::AlignHCenter)
                    x = textRect.left() + (textRect.width() - width) / 2;
                const QFontMetrics &fm = metricsFor(option.font).metrics;
                // Centred by baseline: a rect 20 high with font height 14 and ascent 11 gives y =
                // top + 3 + 11.
                int y = textRect.top() + (textRect.height() - fm.height()) / 2 + fm.ascent();
                if (alignment & Qt::AlignTop)
                    y = textRect.top() + fm.ascent();
                else if (alignment & Qt::AlignBottom)
                    y = textRect.bottom() + 1 - fm.descent();
                // The cached glyphs are drawn as one run, without laying out or shaping the text.
                drawGlyphs(painter, option.font, QPoint(x, y), text);
                return;
            }
        }
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, w);
    }

    // What a line of text in one font is drawn from: the glyph and advance of each character
    // met so far, so that a cell's text is neither laid out nor shaped again.
    struct Metrics
    {
        // The font the cache was built for. Any other font rebuilds the cache.
        QFont font;
        QFontMetrics metrics;
        // The raw font supplies glyph indexes and exact advances. If it is invalid, every
        // character goes to the style.
        QRawFont raw;
        // By UTF-16 unit below kCachedUnits: the whole-pixel advance (-1 not yet looked up, -2
        // left to the general text layout), the glyph and its exact advance.
        std::vector<qint16> advances;
        std::vector<quint32> glyphs;
        std::vector<qreal> glyphAdvances;
    };

    const Metrics &metricsFor(const QFont &font) const
    {
        // Only one font is cached at a time, so alternating between two fonts rebuilds the cache
        // at each switch.
        if (!m_metrics || m_metrics->font != font) {
            // Each vector has one slot per UTF-16 unit below kCachedUnits, indexed by the unit
            // itself.
            const size_t n = kCachedUnits;
            m_metrics = std::make_unique<Metrics>(Metrics{font, QFontMetrics(font), QRawFont::fromFont(font),
                                                          std::vector<qint16>(n, -1), std::vector<quint32>(n, 0),
                                                          std::vector<qreal>(n, 0)});
        }
        return *m_metrics;
    }

    // Combining marks and invisible characters need the general layout.
    static bool laidOutAlone(char16_t u)
    {
        // Refuses control characters below space, delete, the soft hyphen and the combining
        // ranges. Every unit at or above kCachedUnits is refused too, including surrogate halves,
        // which keeps vector indexing in range.
        return u >= 0x20 && u < kCachedUnits && u != 0x7F && u != 0xAD && !(u >= 0x0300 && u <= 0x036F)
               && !(u >= 0x0483 && u <= 0x0489);
    }

    // Width of a single-line text from the cached advances of its characters, plus a pixel for
    // rounding; -1 for a text with a character that needs the general layout (shaping, control
    // characters, a glyph the font does not have), which the style then draws.
    int textWidth(const QFont &font, const QString &text) const
    {
        // The cache is filled lazily from a const method. metricsFor() returns the object that the
        // mutable m_metrics owns, so the cast writes to non-const storage.
        Metrics &m = const_cast<Metrics &>(metricsFor(font));
        int width = 0;
        for (const QChar ch : text) {
            const char16_t u = ch.unicode();
            if (!laidOutAlone(u))
                return -1;
            // The slot is a reference, so a unit's first lookup is stored for every later text.
            qint16 &a = m.advances[u];
            if (a == -1) {
                quint32 glyph = 0;
                int count = 1;
                QPointF advance;
                // Glyph 0, a font's missing-glyph slot, is refused, as is any failed lookup.
                if (m.raw.isValid() && m.raw.glyphIndexesForChars(&ch, 1, &glyph, &count) && count == 1 && glyph != 0
                    && m.raw.advancesForGlyphIndexes(&glyph, &advance, 1)) {
                    m.glyphs[u] = glyph;
                    m.glyphAdvances[u] = advance.x();
                    // The measured width uses whole-pixel advances from QFontMetrics; drawing uses
                    // the raw font's exact advances.
                    a = qint16(m.metrics.horizontalAdvance(ch));
                } else {
                    // -2 is remembered, so a character without a usable glyph is not looked up
                    // again.
                    a = -2;
                }
            }
            if (a < 0)
                return -1;
            width += a;
        }
        // Example: "ab" with advances 7 and 8 gives 15 + 2 = 17.
        return width + 2; // kerning and rounding
    }

    // Draws a text textWidth() took, its baseline starting at `at`, from the cached glyphs.
    void drawGlyphs(QPainter *painter, const QFont &font, QPoint at, const QString &text) const
    {
        // Reads the cache without checks. Every character must have been measured by textWidth()
        // with this font, or its glyph comes out as 0.
        const Metrics &m = metricsFor(font);
        QList<quint32> glyphs;
        QList<QPointF> positions;
        glyphs.reserve(text.size());
        positions.reserve(text.size());
        qreal x = 0;
        for (const QChar ch : text) {
            const char16_t u = ch.unicode();
            glyphs.append(m.glyphs[u]);
            // Positions are relative to `at` and spaced by the exact advances, so whole-pixel
            // rounding does not build up across the text.
            positions.append(QPointF(x, 0));
            x += m.glyphAdvances[u];
        }
        QGlyphRun run;
        run.setRawFont(m.raw);
        run.setGlyphIndexes(glyphs);
        run.setPositions(positions);
        painter->drawGlyphRun(at, run);
    }

    // Latin, Cyrillic and the punctuation between them.
    static constexpr char16_t kCachedUnits = 0x0530;
    // Mutable so that painting, which runs through const methods, can build and fill the cache.
    mutable std::unique_ptr<Metrics> m_metrics;

    bool isCheckBox(const QModelIndex &index) const
    {
        // No column bounds check; indexes come from this grid's model.
        return index.isValid() && m_grid->m_columns[size_t(index.column())].checkBox;
    }

    // The check box is drawn in the middle of its cell.
    QRect checkRect(const QStyleOptionViewItem &option, const QModelIndex &index) const
    {
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        const QWidget *w = option.widget;
        QStyle *style = w ? w->style() : QApplication::style();
        // The style's indicator keeps its size but is centred in the cell, so clicks are tested
        // against the same rect paintCheckBox() draws.
        QRect r = style->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &opt, w);
        r.moveCenter(option.rect.center());
        return r;
    }

    void paintCheckBox(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
    {
        const QWidget *w = option.widget;
        QStyle *style = w ? w->style() : QApplication::style();
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        const Qt::CheckState state = opt.checkState;
        // The first draw covers background and selection only, without the style's own indicator
        // or text.
        opt.features &= ~(QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDisplay);
        opt.text.clear();
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, w);
        QStyleOptionViewItem check = option;
        check.rect = checkRect(option, index);
        // Only the enabled flag and the on/off state reach the indicator; selection and hover
        // states are dropped.
        check.state = (option.state & QStyle::State_Enabled) | (state == Qt::Checked ? QStyle::State_On : QStyle::State_Off);
        style->drawPrimitive(QStyle::PE_IndicatorItemViewItemCheck, &check, painter, w);
    }

    bool hasEllipsis(const QModelIndex &index) const
    {
        return index.isValid() && m_grid->m_columns[size_t(index.column())].ellipsis;
    }

    Grid *m_grid;
};

Grid::Grid(QWidget *parent) : QTableView(parent), m_model(new GridModel(this))
{
    setItemDelegate(new GridDelegate(this));
    setModel(m_model);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setWordWrap(false);
    // In left to right the view's own grid is off and paintEvent() draws the lines. In right to
    // left the view draws them (see changeEvent()).
    setShowGrid(!isLeftToRight());
    setTabKeyNavigation(false);
    setAlternatingRowColors(false);
    // The vertical header stays hidden unless setRowsResizable() shows it.
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Default rows are the font's height plus 6 pixels. The minimum is 8 unless
    // setFixedRowHeight() lowers it.
    verticalHeader()->setMinimumSectionSize(8);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setSectionsClickable(true);
    horizontalHeader()->setSortIndicatorShown(false);
    // A click on a title sends titleClicked() with the column and its field. With title sorting on
    // and a bound column, it also flips the dataset's sort (see alternateSort()).
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int section) {
        if (section < 0 || section >= int(m_columns.size()))
            return;
        const QString field = m_columns[size_t(section)].field;
        Q_EMIT titleClicked(section, field);
        if (m_titleSort && m_dataset && !field.isEmpty())
            alternateSort(*m_dataset, field + QStringLiteral(" ASC"), field + QStringLiteral(" DESC"));
    });
    // The view's current row moves the dataset. The dataset's current row moves the view through
    // followDataset().
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current) { followView(current); });
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, &Grid::onSelectionChanged);
    // Each model reset lays out the columns again and reselects the dataset's current row.
    connect(m_model, &QAbstractItemModel::modelReset, this, &Grid::onModelReset);
}

Grid::~Grid() = default;

void Grid::setDataset(Dataset *dataset)
{
    // Connections to the previous dataset are dropped first, so its row changes no longer move
    // this view.
    for (const auto &c : std::as_const(m_datasetConnections))
        disconnect(c);
    m_datasetConnections.clear();
    m_dataset = dataset;
    m_model->setDataset(dataset);
    if (dataset) {
        m_datasetConnections << connect(dataset, &Dataset::currentRowChanged, this, &Grid::followDataset);
        // The first rows of a load are painted at once on a window that is on screen.
        m_datasetConnections << connect(dataset, &Dataset::firstChunkShown, this, [this] {
            const QWidget *top = window();
            if (isVisible() && top->windowHandle() && top->windowHandle()->isExposed())
                viewport()->repaint();
        });
        // The view takes the dataset's current row straight away.
        followDataset(dataset->currentRow());
    }
}

ColumnSetup Grid::addColumn(const QString &field, const QString &title, int width)
{
    GridColumn c;
    c.field = field;
    c.title = title;
    c.width = width;
    m_columns.push_back(c);
    // Each addColumn() resets the model, so a grid built column by column resets once per column.
    columnsChanged();
    // The setup object refers to the column by its index, which is the last one just added.
    return ColumnSetup(this, int(m_columns.size()) - 1);
}

ColumnSetup &ColumnSetup::apply(const std::function<void(GridColumn &)> &change)
{
    // Each apply() resets the model and lays out the columns again, even for a change that only
    // affects painting.
    change(m_grid->column(m_index));
    m_grid->columnsChanged();
    return *this;
}

void Grid::setColumns(const std::vector<GridColumn> &columns)
{
    m_columns = columns;
    columnsChanged();
}

int Grid::columnOf(const QString &field) const
{
    // Field names are compared without regard to case. The first match wins; -1 means no match.
    for (size_t i = 0; i < m_columns.size(); ++i)
        if (m_columns[i].field.compare(field, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

void Grid::columnsChanged()
{
    // The model reset comes first so the view already has the new column count when widths and
    // hidden flags are set.
    m_model->reset();
    applyColumnLayout();
}

void Grid::applyColumnLayout()
{
    for (size_t i = 0; i < m_columns.size(); ++i) {
        // Widths come from the column list, so any width the user dragged is replaced at each
        // reset.
        setColumnWidth(int(i), m_columns[i].width);
        setColumnHidden(int(i), !m_columns[i].visible);
    }
}

void Grid::setColumnShown(int column, bool visible)
{
    if (column < 0 || column >= int(m_columns.size()))
        return;
    // The flag is stored so a later reset keeps the column hidden or shown.
    m_columns[size_t(column)].visible = visible;
    setColumnHidden(column, !visible);
}

void Grid::setEllipsisShown(int column, bool shown)
{
    if (column < 0 || column >= int(m_columns.size()))
        return;
    m_columns[size_t(column)].ellipsis = shown;
    // No reset: only painting and click handling read this flag.
    viewport()->update();
}

void Grid::setBoldTitles(bool bold)
{
    m_boldTitles = bold;
    // Headers are told to ask again for every title, which needs no model reset.
    if (!m_columns.empty())
        Q_EMIT m_model->headerDataChanged(Qt::Horizontal, 0, int(m_columns.size()) - 1);
}

void Grid::setTitleAlignment(Qt::Alignment alignment)
{
    m_titleAlignment = alignment;
    if (!m_columns.empty())
        Q_EMIT m_model->headerDataChanged(Qt::Horizontal, 0, int(m_columns.size()) - 1);
}

void Grid::setMultiSelect(bool on)
{
    m_multiSelect = on;
    // Extended selection allows Ctrl and Shift ranges. Switching either way drops the selection
    // and its recorded order.
    setSelectionMode(on ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
    clearSelection();
    m_selectionOrder.clear();
    // Back in single mode, the dataset's current row becomes the selected row again.
    if (!on && m_dataset)
        followDataset(m_dataset->currentRow());
}

QList<int> Grid::selectedRows() const
{
    if (!m_multiSelect) {
        const int row = currentRow();
        // In single mode the current row stands for the selection, and -1 gives an empty list.
        return row < 0 ? QList<int>() : QList<int>{row};
    }
    QList<int> rows;
    for (const QItemSelectionRange &range : selectionModel()->selection())
        for (int r = range.top(); r <= range.bottom(); ++r)
            rows.append(r);
    // Ranges may share rows, so rows are sorted and duplicates removed before ordering.
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    // Example: selecting row 5 and then row 2 stamps 5 with 1 and 2 with 2, giving [5, 2].
    // Unstamped rows sort after all stamped ones, in row order.
    std::stable_sort(rows.begin(), rows.end(), [this](int a, int b) {
        return m_selectionOrder.value(a, ~quint64(0)) < m_selectionOrder.value(b, ~quint64(0));
    });
    return rows;
}

void Grid::onSelectionChanged(const QItemSelection &selected, const QItemSelection &deselected)
{
    // A deselected row loses its stamp unless the selection model still reports it as selected.
    for (const QItemSelectionRange &range : deselected)
        for (int r = range.top(); r <= range.bottom(); ++r)
            if (!selectionModel()->isRowSelected(r, QModelIndex()))
                m_selectionOrder.remove(r);
    // A newly selected row gets the next counter value; a row already stamped keeps its first
    // stamp.
    for (const QItemSelectionRange &range : selected)
        for (int r = range.top(); r <= range.bottom(); ++r)
            if (!m_selectionOrder.contains(r))
                m_selectionOrder.insert(r, ++m_selectionCounter);
}

void Grid::setFixedRowHeight(int pixels)
{
    // The minimum is lowered when the new height is below it and is never raised. For example, 5
    // pixels with a minimum of 8 sets both to 5.
    verticalHeader()->setMinimumSectionSize(std::min(pixels, verticalHeader()->minimumSectionSize()));
    verticalHeader()->setDefaultSectionSize(pixels);
}

void Grid::setRowsResizable(bool on)
{
    // All rows share the default size: dragging one border changes every row, which keeps
    // the view from storing a size per row.
    verticalHeader()->setVisible(on);
    verticalHeader()->setSectionResizeMode(on ? QHeaderView::Interactive : QHeaderView::Fixed);
    // The connection is kept, so turning the option on twice connects only once.
    if (on && !m_rowResize) {
        // One row resized by the user sets the height of them all.
        m_rowResize = connect(verticalHeader(), &QHeaderView::sectionResized, this, [this](int, int, int newSize) {
            // Once the default equals the new size nothing more happens, so resizes caused by
            // setFixedRowHeight() itself stop here.
            if (verticalHeader()->defaultSectionSize() != newSize)
                setFixedRowHeight(newSize);
        });
    } else if (!on && m_rowResize) {
        disconnect(m_rowResize);
        m_rowResize = {};
    }
}

void Grid::setRowColor(RowColor callback)
{
    m_rowColor = std::move(callback);
    // Every cell is repainted, since any row may change colour.
    m_model->repaintAll();
}

void Grid::setCellColor(CellColor callback)
{
    m_cellColor = std::move(callback);
    m_model->repaintAll();
}

void Grid::setRowTextColor(RowColor callback)
{
    m_rowTextColor = std::move(callback);
    m_model->repaintAll();
}

int Grid::currentRow() const
{
    const QModelIndex current = currentIndex();
    return current.isValid() ? current.row() : -1;
}

int Grid::firstShownColumn() const
{
    for (size_t i = 0; i < m_columns.size(); ++i)
        if (m_columns[i].visible)
            return int(i);
    // Also returns 0 when every column is hidden or there are none.
    return 0;
}

void Grid::followDataset(int row)
{
    // m_syncing breaks the loop: moving the view's current index calls followView(), which would
    // set the dataset's row and come back here.
    if (m_syncing)
        return;
    m_syncing = true;
    // An out-of-range row, an empty model or a grid without columns leaves no current cell. The
    // selection is cleared only in single mode, so a multi-selection survives.
    if (row < 0 || row >= m_model->rowCount() || m_model->columnCount() == 0) {
        selectionModel()->clearCurrentIndex();
        if (!m_multiSelect)
            selectionModel()->clearSelection();
    } else {
        // The current column is kept when the row changes; without a current cell, the first shown
        // column is used.
        int column = currentIndex().isValid() ? currentIndex().column() : firstShownColumn();
        const QModelIndex index = m_model->index(row, column);
        // In multi-select mode only the current cell moves, and the user's selection is left
        // alone.
        if (m_multiSelect)
            selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
        else
            selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        scrollTo(index);
    }
    m_syncing = false;
}

void Grid::followView(const QModelIndex &current)
{
    // A cleared current index does not move the dataset.
    if (m_syncing || !m_dataset || !current.isValid())
        return;
    m_syncing = true;
    m_dataset->setCurrentRow(current.row());
    m_syncing = false;
}

void Grid::onModelReset()
{
    // After a reset, row numbers may refer to other rows, so the selection order is dropped.
    m_selectionOrder.clear();
    applyColumnLayout();
    // The reset cleared the view's current index, so the dataset's row is selected again.
    if (m_dataset)
        followDataset(m_dataset->currentRow());
}

QRect Grid::ellipsisRect(const QRect &cell) const
{
    const int w = std::min(kEllipsisWidth, cell.width());
    // The button sits against the cell's right edge and takes the cell's full height.
    return QRect(cell.right() - w + 1, cell.top(), w, cell.height());
}

bool Grid::ellipsisAt(const QPoint &pos) const
{
    const QModelIndex index = indexAt(pos);
    if (!index.isValid() || !m_columns[size_t(index.column())].ellipsis)
        return false;
    // The position is tested against the button within that cell's visual rect, the same rect the
    // delegate uses.
    return ellipsisRect(visualRect(index)).contains(pos);
}

void Grid::keyPressEvent(QKeyEvent *event)
{
    // enterPressed() carries the current row, or -1 with none, and fires before the view handles
    // the key. Enter with any modifier does not send it.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && event->modifiers() == Qt::NoModifier)
        Q_EMIT enterPressed(currentRow());
    QTableView::keyPressEvent(event);
}

// The cells, then the grid lines as the view draws them (a line below each row and right of
// each column, over the part holding cells), but as one-pixel fills rather than stroked lines.
void Grid::paintEvent(QPaintEvent *event)
{
    QTableView::paintEvent(event);
    // Nothing is added in right-to-left layouts or whenever the view shows its own grid.
    if (showGrid() || !isLeftToRight())
        return;
    QHeaderView *rows = verticalHeader();
    QHeaderView *columns = horizontalHeader();
    if (rows->count() == 0 || columns->count() == 0)
        return;
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    const QColor color = QColor::fromRgba(QRgb(style()->styleHint(QStyle::SH_Table_GridLineColor, &option, this)));
    // Last viewport pixel that holds cells. Example: columns 300 wide scrolled by 50 end at 249,
    // so no lines are drawn into the empty space past the cells.
    const int contentRight = columns->length() - columns->offset() - 1;
    const int contentBottom = rows->length() - rows->offset() - 1;
    QPainter painter(viewport());
    // Each rectangle of the damaged region is clipped to the cells and gets its own lines.
    for (QRect area : event->region()) {
        area.setBottom(std::min(area.bottom(), contentBottom));
        area.setRight(std::min(area.right(), contentRight));
        if (area.isEmpty())
            continue;
        int firstRow = rows->visualIndexAt(area.top());
        int lastRow = rows->visualIndexAt(area.bottom());
        // visualIndexAt() gives -1 outside the sections, so the range falls back to the first or
        // last section.
        if (firstRow < 0)
            firstRow = 0;
        if (lastRow < 0)
            lastRow = rows->count() - 1;
        for (int v = firstRow; v <= lastRow; ++v) {
            const int row = rows->logicalIndex(v);
            if (rows->isSectionHidden(row))
                continue;
            // The line is the row's last pixel row, the one the delegate left clear.
            const int y = rowViewportPosition(row) + rowHeight(row) - 1;
            painter.fillRect(QRect(area.left(), y, area.width(), 1), color);
        }
        int firstColumn = columns->visualIndexAt(area.left());
        int lastColumn = columns->visualIndexAt(area.right());
        if (firstColumn < 0)
            firstColumn = 0;
        if (lastColumn < 0)
            lastColumn = columns->count() - 1;
        for (int v = firstColumn; v <= lastColumn; ++v) {
            const int column = columns->logicalIndex(v);
            if (columns->isSectionHidden(column))
                continue;
            // Likewise, each shown column's line is its last pixel column.
            const int x = columnViewportPosition(column) + columnWidth(column) - 1;
            painter.fillRect(QRect(x, area.top(), 1, area.height()), color);
        }
    }
}

void Grid::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LayoutDirectionChange)
        setShowGrid(!isLeftToRight()); // right to left, the view draws the lines
    QTableView::changeEvent(event);
}

void Grid::mouseDoubleClickEvent(QMouseEvent *event)
{
    // A quick second click on a "..." button is not a double click on the row.
    const QPoint pos = event->position().toPoint();
    // Taken and dropped, so no rowDoubleClicked() is sent.
    if (ellipsisAt(pos)) {
        event->accept();
        return;
    }
    const QModelIndex index = indexAt(pos);
    // Other mouse buttons, and clicks below the rows, get the view's default handling and no
    // signal.
    if (event->button() != Qt::LeftButton || !index.isValid()) {
        QTableView::mouseDoubleClickEvent(event);
        return;
    }
    // The row under the mouse is current before the handler runs, even when no press
    // came first (as with synthetic events).
    if (currentIndex().row() != index.row()) {
        const QModelIndex target = m_model->index(index.row(), index.column());
        // In multi-select mode the current row moves without changing the selection.
        selectionModel()->setCurrentIndex(target, m_multiSelect ? QItemSelectionModel::NoUpdate
                                                                : QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
    event->accept();
    // Emitted after the current row change, which has already moved the dataset through
    // followView().
    Q_EMIT rowDoubleClicked(index.row());
}

void alternateSort(Dataset &dataset, const QString &ascending, const QString &descending)
{
    // Any "DESC" in the current sort, for whatever field, gives ascending; otherwise descending.
    // Example: with no sort, two clicks on "name" give "name DESC" and then "name ASC".
    dataset.setSort(dataset.sort().contains(QLatin1String("DESC")) ? ascending : descending);
}

} // namespace ui
