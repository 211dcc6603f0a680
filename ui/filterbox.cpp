/*
 * Line edit that moves and filters a Dataset. The Dataset comes either from a Grid, whose current
 * dataset is looked up on each call, or is set directly, and setting one source clears the other.
 * Each text change runs applyFilter(), which builds the filter from the rule and the standing
 * filter inside runGuarded(). In both modes, Up and Down without Ctrl or Alt are taken even when
 * there is no list. In AllKeys mode, every key that neither types a character nor edits is
 * dropped.
 */
#include "filterbox.h"

#include "dataset.h"
#include "grid.h"
#include "messagebox.h"
#include "sqltext.h"

#include <QKeyEvent>

namespace ui {

FilterBox::FilterBox(QWidget *parent) : QLineEdit(parent)
{
    // Every change of text refilters at once, whether the user typed it or code set it.
    connect(this, &QLineEdit::textChanged, this, [this] { applyFilter(); });
}

void FilterBox::setGrid(Grid *grid)
{
    m_grid = grid;
    m_dataset = nullptr;
}

void FilterBox::setDataset(Dataset *dataset)
{
    m_dataset = dataset;
    m_grid = nullptr;
}

Dataset *FilterBox::dataset() const
{
    if (m_grid)
        return m_grid->dataset();
    return m_dataset;
}

void FilterBox::applyFilter()
{
    Dataset *ds = dataset();
    // Nothing happens without a list, or without both a rule and a standing filter. Without a rule
    // the typed text is ignored and only the standing filter counts.
    if ((!m_rule && m_standing.isEmpty()) || !ds)
        return;
    const QString typed = m_rule ? text() : QString();
    runGuarded([&] {
        if (typed.isEmpty()) {
            if (m_standing.isEmpty()) {
                ds->setFiltered(false);
                return;
            }
            ds->setFilter(m_standing);
            ds->setFiltered(true);
            return;
        }
        // If the rule returns an empty expression, the dataset's filter stays as it was. Example:
        // standing "count>0" and a rule result "s_caption like 'ab%'" give "(count>0) and
        // (s_caption like 'ab%')".
        QString expression = m_rule(filterQuote(typed));
        if (expression.isEmpty())
            return;
        if (!m_standing.isEmpty())
            expression = QStringLiteral("(") + m_standing + QStringLiteral(") and (") + expression + QStringLiteral(")");
        ds->setFilter(expression);
        ds->setFiltered(true);
    });
}

void FilterBox::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    if ((key == Qt::Key_Up || key == Qt::Key_Down) && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        if (Dataset *ds = dataset()) {
            if (key == Qt::Key_Up)
                ds->prior();
            else
                ds->next();
        }
        event->accept();
        return;
    }
    // In AllKeys mode, Return, Enter, Escape, Tab, Backtab and Backspace reach the line edit
    // unchanged. Any other key passes only when it prints a character without Ctrl, Alt or Meta,
    // or when it matches a clipboard, select-all or undo shortcut.
    if (m_keys == Keys::AllKeys) {
        switch (key) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Escape:
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
            // Left to the dialog: default and cancel buttons, focus chain.
            QLineEdit::keyPressEvent(event);
            return;
        case Qt::Key_Backspace:
            QLineEdit::keyPressEvent(event);
            return;
        default:
            break;
        }
        const QString text = event->text();
        const bool typed = !text.isEmpty() && text.at(0).isPrint()
                           && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
        // Clipboard and undo shortcuts still edit the text.
        const bool editing = event->matches(QKeySequence::Paste) || event->matches(QKeySequence::Copy)
                             || event->matches(QKeySequence::Cut) || event->matches(QKeySequence::SelectAll)
                             || event->matches(QKeySequence::Undo);
        if (!typed && !editing) {
            event->accept();
            return;
        }
    }
    QLineEdit::keyPressEvent(event);
}

} // namespace ui
