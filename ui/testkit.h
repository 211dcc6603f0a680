#pragma once

#include "dialog.h"
#include "messagebox.h"

#include <QList>
#include <QPointer>
#include <QStringList>
#include <deque>
#include <functional>
#include <vector>

// Scripts for the two seams, so that screens run without a person. Only tests link this.
namespace ui::testing {

// Records every message box shown while it lives and answers it.
//
//     ScriptedMessages messages;
//     messages.answer(MessageBox::Button::Yes);        // the next question gets "Да"
//     list.deleteClicked();
//     QCOMPARE(messages.last().caption, "Удаление");
//
// Boxes with only "ОК" are answered "ОК" without a queued answer. A box with a choice and
// no queued answer gets its escape button ("Нет"), and the miss is listed in errors().
class ScriptedMessages
{
public:
    using Message = MessageBox::Message;
    using Button = MessageBox::Button;

    ScriptedMessages();
    ~ScriptedMessages();
    ScriptedMessages(const ScriptedMessages &) = delete;
    ScriptedMessages &operator=(const ScriptedMessages &) = delete;

    // Queues the answer to the next box that offers a choice. With expectedText, the box's
    // text must contain it, otherwise the mismatch is listed in errors().
    ScriptedMessages &answer(Button button, const QString &expectedText = QString());
    // Answers every box from now on with a callback (queued answers go first).
    ScriptedMessages &answerWith(std::function<Button(const Message &)> callback);

    const QList<Message> &messages() const { return m_messages; }
    int count() const { return int(m_messages.size()); }
    Message last() const { return m_messages.isEmpty() ? Message() : m_messages.last(); }
    QStringList texts() const;
    void clear() { m_messages.clear(); }

    int pendingAnswers() const { return int(m_answers.size()); }
    QStringList errors() const { return m_errors; }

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
    std::function<Button(const Message &)> m_callback;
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
// rejected as soon as it is shown and listed in errors() too.
class DialogScript
{
public:
    DialogScript();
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
        s.matches = [](Dialog &d) { return dynamic_cast<D *>(&d) != nullptr; };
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
