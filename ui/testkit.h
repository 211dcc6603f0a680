#pragma once

#include "dialog.h"
#include "messagebox.h"

#include <QList>
#include <QPointer>
#include <QStringList>
#include <deque>
#include <functional>
#include <type_traits>
#include <vector>

// Scripts for the two seams, so that screens run without a person. Only tests link this.
namespace ui::testing {

// Records every message box shown while it lives and answers it. Every box must have been
// announced:
//
//     ScriptedMessages messages;
//     messages.answer(MessageBox::Button::Yes);        // the next question gets "Да"
//     messages.expect("Запись удалена");               // the next box with only "ОК"
//     list.deleteClicked();
//     QCOMPARE(messages.last().caption, "Удаление");
//
// A box nobody announced is still answered (a box with only "ОК" gets "ОК", a box with a
// choice its escape button, "Нет"), and the fact is listed in errors(). A script that ends
// with errors() not empty fails the running test, unless the test took them (takeErrors()).
// A test that lets any boxes come and looks at them afterwards says so: acceptAny().
class ScriptedMessages
{
public:
    using Message = MessageBox::Message;
    using Button = MessageBox::Button;

    ScriptedMessages();
    // Fails the running test when errors() is not empty.
    ~ScriptedMessages();
    ScriptedMessages(const ScriptedMessages &) = delete;
    ScriptedMessages &operator=(const ScriptedMessages &) = delete;

    // Queues the answer to the next box that offers a choice. With expectedText, the box's
    // text must contain it, otherwise the mismatch is listed in errors().
    ScriptedMessages &answer(Button button, const QString &expectedText = QString());
    // Expects one box with only "ОК" (answered "ОК"), the next such box. With expectedText,
    // the box's text must contain it, otherwise the mismatch is listed in errors().
    ScriptedMessages &expect(const QString &expectedText = QString());
    // Answers every box from now on with a callback (queued answers go first): every box is
    // expected.
    ScriptedMessages &answerWith(std::function<Button(const Message &)> callback);
    // Boxes with only "ОК" need no announcement from now on (they are answered "ОК"); for a
    // test that looks at the boxes itself through messages(). A box with a choice still needs
    // its answer.
    ScriptedMessages &acceptAny();

    const QList<Message> &messages() const { return m_messages; }
    int count() const { return int(m_messages.size()); }
    Message last() const { return m_messages.isEmpty() ? Message() : m_messages.last(); }
    QStringList texts() const;
    void clear() { m_messages.clear(); }

    // Announced answers and boxes not used yet.
    int pendingAnswers() const { return int(m_answers.size() + m_notices.size()); }
    QStringList errors() const { return m_errors; }
    // The errors so far, which the test has looked at: they no longer fail it.
    QStringList takeErrors();

private:
    struct Answer
    {
        Button button;
        QString expectedText;
    };

    Button handle(const Message &message);

    MessageBox::Handler m_previous;
    QList<Message> m_messages;
    std::deque<Answer> m_answers;
    std::deque<QString> m_notices;
    std::function<Button(const Message &)> m_callback;
    bool m_acceptAny = false;
    QStringList m_errors;
};

// Acts inside modal dialogs opened through Dialog::execModal() while it lives.
//
//     DialogScript script;
//     script.onOpen<Form2>([&](Form2 &d) {
//         d.findChild<QLineEdit *>("Edit1")->setText("Иванов");
//         d.saveButton()->click();   // may open further dialogs and message boxes
//     });
//
// The dialog really runs: exec() shows it (its activation steps run), and the callback is
// called from inside its event loop. A callback normally ends the dialog (a button that
// closes it, accept(), reject()); a dialog still open after its callback is closed
// (rejected) and the fact is listed in errors(). A dialog that no callback matches is
// rejected as soon as it is shown and listed in errors() too. A script that ends with
// errors() not empty fails the running test, unless the test took them (takeErrors()).
class DialogScript
{
public:
    DialogScript();
    // Fails the running test when errors() is not empty.
    ~DialogScript();
    DialogScript(const DialogScript &) = delete;
    DialogScript &operator=(const DialogScript &) = delete;

    // Every opening of a D from now on.
    template <class D>
    DialogScript &onOpen(std::function<void(D &)> callback)
    {
        add<D>(std::move(callback), false);
        return *this;
    }
    // The next opening of a D only; several are used in the order given.
    template <class D>
    DialogScript &onNextOpen(std::function<void(D &)> callback)
    {
        add<D>(std::move(callback), true);
        return *this;
    }
    // Dialogs matched by objectName.
    DialogScript &onOpen(const QString &objectName, std::function<void(Dialog &)> callback);

    // Class names (objectName when set) of the dialogs opened, in order.
    QStringList opened() const { return m_opened; }
    QStringList errors() const { return m_errors; }
    // The errors so far, which the test has looked at: they no longer fail it.
    QStringList takeErrors();

private:
    struct Step
    {
        std::function<bool(Dialog &)> matches;
        std::function<void(Dialog &)> run;
        bool once = false;
        bool used = false;
    };

    template <class D>
    void add(std::function<void(D &)> callback, bool once)
    {
        Step s;
        s.matches = [](Dialog &d) {
            if constexpr (std::is_same_v<D, Dialog>)
                return true; // every dialog
            else
                return dynamic_cast<D *>(&d) != nullptr;
        };
        s.run = [cb = std::move(callback)](Dialog &d) { cb(dynamic_cast<D &>(d)); };
        s.once = once;
        m_steps.push_back(std::move(s));
    }

    int run(Dialog &dialog);

    Dialog::ModalHandler m_previous;
    std::vector<Step> m_steps;
    QStringList m_opened;
    QStringList m_errors;
};

} // namespace ui::testing
