#pragma once

#include <QList>
#include <QString>
#include <functional>

class DbError;

namespace ui {

// Modal message boxes with the program's captions, icons and Russian button texts.
//
// Every box goes through one handler. Without one installed, a real QMessageBox is shown;
// tests install a handler (see testkit.h) that records the message and answers it.
class MessageBox
{
public:
    enum class Icon { None, Information, Warning, Question, Stop };
    enum class Button { None, Ok, Yes, No, Cancel };

    struct Message
    {
        QString caption;
        QString text;
        Icon icon = Icon::None;
        QList<Button> buttons;              // in the order they are shown
        Button defaultButton = Button::None; // Enter
        Button escapeButton = Button::None;  // Esc and the window's close button
    };

    using Handler = std::function<Button(const Message &)>;

    // Shows the message and returns the button chosen.
    static Button show(const Message &message);

    // "Ошибка", stop icon, OK.
    static void error(const QString &text, const QString &caption = QStringLiteral("Ошибка"));
    // Yes/No with the question icon; true when the answer is Yes. Yes is the default button.
    static bool question(const QString &text, const QString &caption);
    // Any icon with Yes/No (e.g. a stop icon on a dangerous request); true on Yes.
    static bool ask(const QString &text, const QString &caption, Icon icon);
    // Warning icon, OK.
    static void warning(const QString &text, const QString &caption = QStringLiteral("Внимание"));
    // "Сообщение", information icon, OK.
    static void information(const QString &text, const QString &caption = QStringLiteral("Сообщение"));

    // The data layer's error: caption "Ошибка", stop icon, the server's message.
    static void showDbError(const DbError &error);

    // Texts of the buttons: "ОК", "Да", "Нет", "Отмена".
    static QString buttonText(Button button);

    // Installs the handler every box goes through; returns the previous one. An empty
    // handler restores the real message boxes.
    static Handler setHandler(Handler handler);
    static bool hasHandler();
};

// Runs one user action. A DbError thrown by it (after the action's Transaction has rolled
// back during unwinding) is shown in the error box; the result tells whether the action
// completed.
bool runGuarded(const std::function<void()> &action);

} // namespace ui
