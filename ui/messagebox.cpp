/*
 * Every message goes through show(), which calls the installed handler or, without one, builds a
 * modal QMessageBox. The helpers only fill a Message with caption, icon, buttons, default and
 * escape button; question() and ask() turn the answer into a bool. The handler lives in a
 * function-local static shared by the whole program. runGuarded wraps a user action, turning a
 * DbError into an error box and a false result.
 */
#include "messagebox.h"

#include "dberror.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

namespace ui {

namespace {

MessageBox::Handler &handlerSlot()
{
    static MessageBox::Handler handler;
    return handler;
}

QMessageBox::Icon qtIcon(MessageBox::Icon icon)
{
    switch (icon) {
    case MessageBox::Icon::Information:
        return QMessageBox::Information;
    case MessageBox::Icon::Warning:
        return QMessageBox::Warning;
    case MessageBox::Icon::Question:
        return QMessageBox::Question;
    case MessageBox::Icon::Stop:
        // Stop is shown with the Critical icon.
        return QMessageBox::Critical;
    case MessageBox::Icon::None:
        break;
    }
    return QMessageBox::NoIcon;
}

QMessageBox::ButtonRole role(MessageBox::Button button)
{
    switch (button) {
    case MessageBox::Button::Yes:
        return QMessageBox::YesRole;
    case MessageBox::Button::No:
        return QMessageBox::NoRole;
    case MessageBox::Button::Cancel:
        return QMessageBox::RejectRole;
    default:
        // Ok and None get AcceptRole.
        return QMessageBox::AcceptRole;
    }
}

MessageBox::Button showReal(const MessageBox::Message &m)
{
    // The box is parented to the active modal dialog first, so it stays above an open dialog;
    // otherwise the active window, which may also be null.
    QWidget *parent = QApplication::activeModalWidget();
    if (!parent)
        parent = QApplication::activeWindow();
    QMessageBox box(parent);
    box.setWindowTitle(m.caption);
    box.setText(m.text);
    box.setIcon(qtIcon(m.icon));
    QList<QPair<QAbstractButton *, MessageBox::Button>> made;
    // Buttons appear in list order; made maps each created button back to its enum value.
    for (MessageBox::Button b : m.buttons) {
        QPushButton *pb = box.addButton(MessageBox::buttonText(b), role(b));
        made.append({pb, b});
        if (b == m.defaultButton)
            box.setDefaultButton(pb);
        if (b == m.escapeButton)
            box.setEscapeButton(pb);
    }
    box.exec();
    QAbstractButton *clicked = box.clickedButton();
    for (const auto &p : made)
        if (p.first == clicked)
            return p.second;
    // When no listed button was clicked, the escape button is reported, so ask() returns false.
    return m.escapeButton;
}

MessageBox::Message okMessage(const QString &text, const QString &caption, MessageBox::Icon icon)
{
    MessageBox::Message m;
    m.caption = caption;
    m.text = text;
    m.icon = icon;
    m.buttons = {MessageBox::Button::Ok};
    m.defaultButton = MessageBox::Button::Ok;
    m.escapeButton = MessageBox::Button::Ok;
    return m;
}

} // namespace

MessageBox::Button MessageBox::show(const Message &message)
{
    // An empty std::function tests false, so the real box is shown.
    if (const Handler &h = handlerSlot())
        return h(message);
    return showReal(message);
}

void MessageBox::error(const QString &text, const QString &caption)
{
    show(okMessage(text, caption, Icon::Stop));
}

bool MessageBox::question(const QString &text, const QString &caption)
{
    return ask(text, caption, Icon::Question);
}

bool MessageBox::ask(const QString &text, const QString &caption, Icon icon)
{
    Message m;
    m.caption = caption;
    m.text = text;
    m.icon = icon;
    m.buttons = {Button::Yes, Button::No};
    m.defaultButton = Button::Yes;
    m.escapeButton = Button::No;
    return show(m) == Button::Yes;
}

void MessageBox::warning(const QString &text, const QString &caption)
{
    show(okMessage(text, caption, Icon::Warning));
}

void MessageBox::information(const QString &text, const QString &caption)
{
    show(okMessage(text, caption, Icon::Information));
}

void MessageBox::showDbError(const DbError &error)
{
    // The default caption of error() is used.
    MessageBox::error(error.message());
}

QString MessageBox::buttonText(Button button)
{
    switch (button) {
    case Button::Ok:
        return QStringLiteral("ОК");
    case Button::Yes:
        return QStringLiteral("Да");
    case Button::No:
        return QStringLiteral("Нет");
    case Button::Cancel:
        return QStringLiteral("Отмена");
    case Button::None:
        break;
    }
    // None has no text.
    return QString();
}

MessageBox::Handler MessageBox::setHandler(Handler handler)
{
    // The old handler is returned, so a caller can put it back later with another setHandler call.
    Handler previous = std::move(handlerSlot());
    handlerSlot() = std::move(handler);
    return previous;
}

bool MessageBox::hasHandler()
{
    return bool(handlerSlot());
}

bool runGuarded(const std::function<void()> &action)
{
    try {
        action();
        return true;
    } catch (const DbError &e) {
        MessageBox::showDbError(e);
        return false;
    }
}

} // namespace ui
