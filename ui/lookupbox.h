#pragma once

#include <QComboBox>
#include <QPointer>

#include "dataset.h"

namespace ui {

// A keyed drop-down: shows a caption, stands for an integer key. The entries come from a
// Dataset (key field and display field, "id" and "s_caption" by default) or from a fixed
// list of keys and captions. Key -1 means nothing is chosen.
//
// The key is kept by the box itself: closing and reopening the list (or filtering it) does
// not lose it; while the key is not among the entries, the box shows nothing.
// The mouse wheel moves exactly one entry per notch, also in the dropped-down list.
class LookupBox : public QComboBox
{
    Q_OBJECT

public:
    explicit LookupBox(QWidget *parent = nullptr);

    void setDataset(Dataset *dataset, const QString &keyField = QStringLiteral("id"),
                    const QString &displayField = QStringLiteral("s_caption"));
    Dataset *dataset() const { return m_dataset; }

    // A fixed list instead of a dataset.
    void setEntries(const QList<QPair<int, QString>> &entries);

    int keyValue() const { return m_key; }
    // -1 clears the choice.
    void setKeyValue(int key);
    // True when the key is among the entries (the box shows a caption).
    bool hasEntry() const { return currentIndex() >= 0; }

    // Rows of the dropped-down list.
    void setDropDownRows(int rows) { setMaxVisibleItems(rows); }

    // Free text: the user may type; the key follows the entry whose caption matches.
    void setFreeText(bool on);

    // Key of an entry (0-based), -1 when out of range.
    int keyAt(int index) const;

Q_SIGNALS:
    void keyChanged(int key);

protected:
    void wheelEvent(QWheelEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showKey();
    void onIndexChanged(int index);
    void step(int delta);
    int wheelSteps(QWheelEvent *event);

    QPointer<Dataset> m_dataset;
    QString m_keyField = QStringLiteral("id");
    QString m_displayField = QStringLiteral("s_caption");
    int m_key = -1;
    bool m_showing = false;
    int m_wheelRemainder = 0;
    QList<QMetaObject::Connection> m_connections;
};

} // namespace ui
