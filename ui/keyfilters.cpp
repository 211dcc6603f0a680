/*
 * Screens key presses on a QLineEdit for number entry. allows() decides each character by mode,
 * and eventFilter() lets keys with no text, non-printing keys and shortcuts pass, swallows typed
 * text that holds a disallowed character, and in DecimalComma mode inserts the text itself with
 * "." turned into ",". Paste is taken over completely: the clipboard text is filtered and
 * inserted.
 */
#include "keyfilters.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLineEdit>

namespace ui {

NumberKeyFilter::NumberKeyFilter(Mode mode, QObject *parent) : QObject(parent), m_mode(mode) {}

NumberKeyFilter *NumberKeyFilter::install(QLineEdit *edit, Mode mode)
{
    // The edit is the parent, so the filter is deleted with the edit.
    auto *filter = new NumberKeyFilter(mode, edit);
    edit->installEventFilter(filter);
    return filter;
}

bool NumberKeyFilter::allows(QChar c) const
{
    if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
        return true;
    if (m_mode == Mode::Digits)
        return false;
    return c == QLatin1Char(',') || c == QLatin1Char('.');
}

bool NumberKeyFilter::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    auto *edit = qobject_cast<QLineEdit *>(watched);
    if (!edit)
        return false;
    auto *key = static_cast<QKeyEvent *>(event);

    // Paste is checked before the modifier test below, which would otherwise let Ctrl+V through
    // unfiltered. The event is always consumed, so a read-only edit gets nothing. For example,
    // clipboard "1 234.5" in DecimalComma inserts "1234,5".
    if (key->matches(QKeySequence::Paste)) {
        QString pasted;
        const QString clip = QApplication::clipboard()->text();
        for (QChar c : clip) {
            if (!allows(c))
                continue;
            pasted += (m_mode == Mode::DecimalComma && c == QLatin1Char('.')) ? QChar(QLatin1Char(',')) : c;
        }
        if (!edit->isReadOnly())
            edit->insert(pasted);
        return true;
    }

    const QString text = key->text();
    if (text.isEmpty() || (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)))
        return false; // navigation, editing keys and shortcuts
    if (text.size() == 1 && text.at(0).isPrint() == false)
        return false; // Backspace, Enter, Esc, Tab
    // One disallowed character rejects the whole text; returning true drops the key.
    for (QChar c : text)
        if (!allows(c))
            return true;
    // The edit inserts the converted text itself and the original key is consumed.
    if (m_mode == Mode::DecimalComma && text.contains(QLatin1Char('.'))) {
        if (!edit->isReadOnly())
            edit->insert(QString(text).replace(QLatin1Char('.'), QLatin1Char(',')));
        return true;
    }
    return false;
}

} // namespace ui
