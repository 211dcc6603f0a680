/*
 * A combo box whose real value is an integer key; the shown row is only a view of it. Entries come
 * either from a Dataset used directly as the model, with keys read from its key field, or from a
 * QStandardItemModel whose items carry the key under Qt::UserRole. showKey() maps m_key to a row
 * by linear search; while m_showing is set, onIndexChanged ignores index changes, so only changes
 * the code does not make itself alter the key and emit keyChanged. Wheel events on the box and on
 * its popup become single-entry steps.
 */
#include "lookupbox.h"

#include "dataset.h"

#include <QAbstractItemView>
#include <QLineEdit>
#include <QStandardItemModel>
#include <QWheelEvent>

namespace ui {

LookupBox::LookupBox(QWidget *parent) : QComboBox(parent)
{
    setEditable(false);
    setMaxVisibleItems(10);
    setInsertPolicy(QComboBox::NoInsert);
    // The popup's viewport gets this object as filter, so wheel turns over the dropped-down list
    // reach eventFilter.
    view()->viewport()->installEventFilter(this);
    connect(this, &QComboBox::currentIndexChanged, this, &LookupBox::onIndexChanged);
}

void LookupBox::setDataset(Dataset *dataset, const QString &keyField, const QString &displayField)
{
    // Connections to the previous dataset are dropped, so its resets can no longer re-show the
    // key.
    for (const auto &c : std::as_const(m_connections))
        disconnect(c);
    m_connections.clear();
    m_dataset = dataset;
    m_keyField = keyField;
    m_displayField = displayField;
    // m_showing stays set across setModel and setModelColumn, so the index changes they cause
    // leave m_key untouched.
    m_showing = true;
    if (dataset) {
        setModel(dataset);
        const int column = dataset->fieldIndex(displayField);
        // A missing display field falls back to column 0.
        setModelColumn(column < 0 ? 0 : column);
        // While the list resets, the combo box picks a row of its own; the key stays, and
        // after the reset (this handler runs after QComboBox's) the box shows it again.
        m_connections << connect(dataset, &QAbstractItemModel::modelAboutToBeReset, this, [this] { m_showing = true; });
        m_connections << connect(dataset, &QAbstractItemModel::modelReset, this, [this] {
            m_showing = false;
            if (m_dataset) {
                const int column = m_dataset->fieldIndex(m_displayField);
                // When the display field moved to another column during the reset, the column is
                // switched, guarded so that index change is ignored too.
                if (column >= 0 && column != modelColumn()) {
                    m_showing = true;
                    setModelColumn(column);
                    m_showing = false;
                }
            }
            showKey();
        });
    } else {
        // Without a dataset the list is empty; the key is kept but nothing is shown.
        setModel(new QStandardItemModel(this));
    }
    m_showing = false;
    showKey();
}

void LookupBox::setEntries(const QList<QPair<int, QString>> &entries)
{
    for (const auto &c : std::as_const(m_connections))
        disconnect(c);
    m_connections.clear();
    m_dataset = nullptr;
    m_showing = true;
    auto *model = new QStandardItemModel(this);
    for (const auto &e : entries) {
        auto *item = new QStandardItem(e.second);
        item->setData(e.first, Qt::UserRole);
        model->appendRow(item);
    }
    setModel(model);
    setModelColumn(0);
    m_showing = false;
    showKey();
}

int LookupBox::keyAt(int index) const
{
    if (index < 0 || index >= count())
        return -1;
    // Entry index equals dataset row; a missing key field or a null key value gives -1.
    if (m_dataset) {
        const int column = m_dataset->fieldIndex(m_keyField);
        if (column < 0)
            return -1;
        const QVariant v = m_dataset->value(index, column);
        return v.isNull() ? -1 : v.toInt();
    }
    const QVariant v = itemData(index, Qt::UserRole);
    // An item with no UserRole data gives -1.
    return v.isValid() ? v.toInt() : -1;
}

void LookupBox::setKeyValue(int key)
{
    const int old = m_key;
    // Any negative key becomes -1.
    m_key = key < 0 ? -1 : key;
    showKey();
    if (old != m_key)
        Q_EMIT keyChanged(m_key);
}

void LookupBox::showKey()
{
    int found = -1;
    if (m_key >= 0) {
        // The first entry with the key wins when keys repeat.
        for (int i = 0; i < count(); ++i) {
            if (keyAt(i) == m_key) {
                found = i;
                break;
            }
        }
    }
    m_showing = true;
    setCurrentIndex(found);
    // In an editable box the line edit would keep old text, so it is emptied when the key is not
    // listed.
    if (found < 0 && lineEdit())
        lineEdit()->clear();
    m_showing = false;
}

void LookupBox::onIndexChanged(int index)
{
    if (m_showing)
        return;
    const int key = index < 0 ? -1 : keyAt(index);
    if (key == m_key)
        return;
    m_key = key;
    Q_EMIT keyChanged(m_key);
}

void LookupBox::setFreeText(bool on)
{
    setEditable(on);
    if (on) {
        // The whole caption must match, without regard to case (MatchFixedString); no match sets
        // the key to -1. lineEdit() exists here because setEditable(true) has just run.
        connect(lineEdit(), &QLineEdit::textEdited, this, [this](const QString &text) {
            const int index = findText(text, Qt::MatchFixedString);
            const int key = index < 0 ? -1 : keyAt(index);
            if (key != m_key) {
                m_key = key;
                Q_EMIT keyChanged(m_key);
            }
        });
    }
}

int LookupBox::wheelSteps(QWheelEvent *event)
{
    // One entry per notch (120 units); smooth wheels add up until a notch is complete.
    m_wheelRemainder += event->angleDelta().y();
    // Integer division truncates toward zero. Two smooth events of 60: remainder 60, 0 steps; then
    // 120, 1 step, remainder 0. One event of -180: -1 step, remainder -60.
    const int steps = m_wheelRemainder / 120;
    m_wheelRemainder -= steps * 120;
    return steps;
}

void LookupBox::step(int delta)
{
    if (count() == 0 || delta == 0)
        return;
    const int from = currentIndex();
    // With no current entry, moving down starts at the first entry and moving up at the last:
    // count 5, delta -1 gives 4.
    int to = from < 0 ? (delta > 0 ? 0 : count() - 1) : from + delta;
    // Steps stop at either end; there is no wrap-around.
    to = std::clamp(to, 0, count() - 1);
    // m_showing is false here, so onIndexChanged picks the new key and emits keyChanged.
    if (to != from)
        setCurrentIndex(to);
}

void LookupBox::wheelEvent(QWheelEvent *event)
{
    const int steps = wheelSteps(event);
    // Wheel up moves to the previous entry, like the Up key.
    if (steps > 0)
        step(-1);
    else if (steps < 0)
        step(1);
    // Accepted even with zero steps, so the partial notch does not scroll a parent.
    event->accept();
}

bool LookupBox::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == view()->viewport() && event->type() == QEvent::Wheel) {
        auto *we = static_cast<QWheelEvent *>(event);
        const int steps = wheelSteps(we);
        if (steps != 0 && view()->model()) {
            QModelIndex current = view()->currentIndex();
            const int rows = view()->model()->rowCount(view()->rootIndex());
            int row = current.isValid() ? current.row() : -1;
            // Moves the popup's highlighted row by one in the wheel's direction.
            row = std::clamp(row + (steps > 0 ? -1 : 1), 0, rows - 1);
            if (rows > 0) {
                const QModelIndex target = view()->model()->index(row, modelColumn(), view()->rootIndex());
                view()->setCurrentIndex(target);
                view()->scrollTo(target);
            }
        }
        // Every wheel event on the viewport is consumed, so the list never scrolls by its own
        // amount.
        return true;
    }
    return QComboBox::eventFilter(watched, event);
}

} // namespace ui
