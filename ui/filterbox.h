#pragma once

#include <QLineEdit>
#include <QPointer>
#include <functional>

#include "dataset.h"
#include "grid.h"

namespace ui {


// The filter box above a list. Up and Down move the list to the previous or next row.
// With a filter rule set, every change of the text filters the list on the client: an empty
// text switches the filter off (or leaves only the standing filter on), any other text sets
// the rule's expression (the typed text spliced in with its quotes escaped) and switches it on.
class FilterBox : public QLineEdit
{
    Q_OBJECT

public:
    enum class Keys {
        AllKeys,    // every other key-down is discarded: typed characters and Backspace
                    // still edit; Delete, Home, End and the side arrows do nothing
        ArrowsOnly, // only Up and Down are taken; other keys act normally
    };

    // Builds the filter expression from the typed text, already escaped for a filter
    // literal, e.g. [](const QString &t) { return "s_caption like '" + t + "%'"; }.
    using Rule = std::function<QString(const QString &escapedText)>;

    explicit FilterBox(QWidget *parent = nullptr);

    // The list it moves and filters: a grid's dataset (followed when the grid gets another
    // one) or a dataset directly.
    void setGrid(Grid *grid);
    void setDataset(Dataset *dataset);
    Dataset *dataset() const;

    void setKeyMode(Keys keys) { m_keys = keys; }
    Keys keyMode() const { return m_keys; }

    void setFilterRule(Rule rule) { m_rule = std::move(rule); }
    // A filter that holds whatever is typed (e.g. "count>0 or reserve>0"): with an empty box
    // it alone is on, with a text it is joined to the rule's expression with "and". Empty:
    // none. Takes effect at the next applyFilter().
    void setStandingFilter(const QString &expression) { m_standing = expression; }
    QString standingFilter() const { return m_standing; }
    // Applies the current text again (e.g. after the list was reopened).
    void applyFilter();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    QPointer<Grid> m_grid;
    QPointer<Dataset> m_dataset;
    Keys m_keys = Keys::AllKeys;
    Rule m_rule;
    QString m_standing;
};

} // namespace ui
