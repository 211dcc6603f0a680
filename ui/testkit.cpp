/*
 * Replaces the message-box and modal-dialog handlers while a test object lives. Each constructor
 * installs a lambda bound to this and keeps the handler it replaced; each destructor restores that
 * handler and then fails the running test with the collected errors. ScriptedMessages answers
 * boxes from two FIFO queues, one for boxes with a choice and one for plain notices, then from a
 * callback, then with defaults. DialogScript matches each opened dialog against its steps in the
 * order they were added and runs the chosen callback from a zero-delay timer inside the dialog's
 * own exec() loop, closing any dialog its script left open. Mismatches never throw; they only
 * accumulate until takeErrors() empties the list.
 */
#include "testkit.h"

#include <QTimer>
#include <QtTest/qtestcase.h>
#include <exception>

namespace ui::testing {

namespace {

// The caption and the text, each quoted, for the error lines.
QString describe(const MessageBox::Message &m)
{
    return QStringLiteral("\"%1\" / \"%2\"").arg(m.caption, m.text);
}

// A script's errors fail the running test when the script ends.
void failOnErrors(const QString &what, const QStringList &errors)
{
    // Nothing was collected, so the test is left alone.
    if (errors.isEmpty())
        return;
    // Each error goes on its own indented line under the heading.
    const QString report = what + QStringLiteral(":\n  ") + errors.join(QStringLiteral("\n  "));
    // Outside a running QtTest function there is no test to fail, so the report only goes to the
    // warning log.
    if (QTest::currentTestFunction())
        QTest::qFail(qPrintable(report), __FILE__, __LINE__);
    else
        qWarning("%s", qPrintable(report));
}

QString nameOf(const Dialog &d)
{
    // The meta-object's class name stands in when the dialog has no objectName.
    return d.objectName().isEmpty() ? QString::fromLatin1(d.metaObject()->className()) : d.objectName();
}

} // namespace

ScriptedMessages::ScriptedMessages()
{
    // The lambda captures this, and the class cannot be copied, so the pointer stays valid until
    // the destructor swaps the previous handler back.
    m_previous = MessageBox::setHandler([this](const Message &m) { return handle(m); });
}

ScriptedMessages::~ScriptedMessages()
{
    MessageBox::setHandler(std::move(m_previous));
    failOnErrors(QStringLiteral("message boxes not as scripted"), m_errors);
}

ScriptedMessages &ScriptedMessages::expect(const QString &expectedText)
{
    m_notices.push_back(expectedText);
    return *this;
}

ScriptedMessages &ScriptedMessages::acceptAny()
{
    m_acceptAny = true;
    return *this;
}

QStringList ScriptedMessages::takeErrors()
{
    QStringList taken;
    // Swapping leaves m_errors empty, so the destructor no longer fails the test for these errors.
    taken.swap(m_errors);
    return taken;
}

ScriptedMessages &ScriptedMessages::answer(Button button, const QString &expectedText)
{
    m_answers.push_back({button, expectedText});
    return *this;
}

ScriptedMessages &ScriptedMessages::answerWith(std::function<Button(const Message &)> callback)
{
    m_callback = std::move(callback);
    return *this;
}

QStringList ScriptedMessages::texts() const
{
    QStringList result;
    for (const Message &m : m_messages)
        result << m.text;
    return result;
}

// Every box is recorded before it is answered. A box with more than one button counts as a choice
// and draws from m_answers, while a box with one or no buttons draws from m_notices; the callback
// and the defaults apply only when the matching queue is empty. For example, a Yes/No box with
// nothing queued and no callback logs "no answer" and returns its escape button.
MessageBox::Button ScriptedMessages::handle(const Message &message)
{
    m_messages.append(message);
    const bool choice = message.buttons.size() > 1;
    if (choice && !m_answers.empty()) {
        // The queued button is returned even when its text or button does not match, so the code
        // under test still goes on; the mismatch is only recorded.
        const Answer a = m_answers.front();
        m_answers.pop_front();
        if (!a.expectedText.isEmpty() && !message.text.contains(a.expectedText))
            m_errors << QStringLiteral("answer meant for \"%1\" given to %2").arg(a.expectedText, describe(message));
        if (!message.buttons.contains(a.button))
            m_errors << QStringLiteral("answer \"%1\" is not offered by %2")
                            .arg(MessageBox::buttonText(a.button), describe(message));
        return a.button;
    }
    if (!choice && !m_notices.empty()) {
        const QString expectedText = m_notices.front();
        m_notices.pop_front();
        if (!expectedText.isEmpty() && !message.text.contains(expectedText))
            m_errors << QStringLiteral("box expected with \"%1\", shown %2").arg(expectedText, describe(message));
        // The box's first button, or None for a box without buttons.
        return message.buttons.isEmpty() ? Button::None : message.buttons.first();
    }
    // A callback answers without any error being logged, for choices and notices alike.
    if (m_callback)
        return m_callback(message);
    if (choice) {
        m_errors << QStringLiteral("no answer for %1").arg(describe(message));
        return message.escapeButton;
    }
    // acceptAny only silences unannounced notices; a choice without an answer has already been
    // logged above.
    if (!m_acceptAny)
        m_errors << QStringLiteral("unexpected box %1").arg(describe(message));
    return message.buttons.isEmpty() ? Button::None : message.buttons.first();
}

DialogScript::DialogScript()
{
    // Every Dialog::execModal() call now goes through run() until the destructor restores the
    // previous handler.
    m_previous = Dialog::setModalHandler([this](Dialog &d) { return run(d); });
}

DialogScript::~DialogScript()
{
    Dialog::setModalHandler(std::move(m_previous));
    failOnErrors(QStringLiteral("dialogs not as scripted"), m_errors);
}

QStringList DialogScript::takeErrors()
{
    QStringList taken;
    taken.swap(m_errors);
    return taken;
}

DialogScript &DialogScript::onOpen(const QString &objectName, std::function<void(Dialog &)> callback)
{
    Step s;
    // An exact, case-sensitive match on objectName. Steps added here are never marked once, so
    // they serve every matching dialog.
    s.matches = [objectName](Dialog &d) { return d.objectName() == objectName; };
    s.run = std::move(callback);
    m_steps.push_back(std::move(s));
    return *this;
}

// The first matching step wins, in the order the steps were added. A once step is skipped after
// its first use, so several onNextOpen steps for one class are used in turn.
int DialogScript::run(Dialog &dialog)
{
    const QString name = nameOf(dialog);
    m_opened << name;

    Step *step = nullptr;
    for (Step &s : m_steps) {
        if ((s.once && s.used) || !s.matches(dialog))
            continue;
        step = &s;
        break;
    }
    if (step && step->once)
        step->used = true;
    // The callback is copied out of the step, because a callback may add steps and a growing
    // m_steps would invalidate the step pointer.
    std::function<void(Dialog &)> callback = step ? step->run : nullptr;

    // The guard becomes null if the dialog is destroyed before the timer fires or while its
    // callback runs.
    QPointer<Dialog> guard(&dialog);
    // Runs inside the dialog's own event loop, once exec() has shown it.
    QTimer::singleShot(0, &dialog, [this, guard, callback, name] {
        if (!guard)
            return;
        if (!callback) {
            m_errors << QStringLiteral("unexpected dialog %1").arg(name);
            // An unmatched dialog is rejected at once, so exec() returns instead of waiting for a
            // person.
            guard->forceDone(QDialog::Rejected);
            return;
        }
        try {
            callback(*guard);
        } catch (const std::exception &e) {
            m_errors << QStringLiteral("exception in the script of %1: %2").arg(name, QString::fromLocal8Bit(e.what()));
        } catch (...) {
            m_errors << QStringLiteral("exception in the script of %1").arg(name);
        }
        // The guard is checked again because the callback may have destroyed the dialog.
        if (guard && guard->isVisible()) {
            m_errors << QStringLiteral("dialog %1 left open by its script").arg(name);
            guard->forceDone(QDialog::Rejected);
        }
    });
    // exec() starts the loop in which the queued timer fires; its result goes back to
    // execModal()'s caller.
    return dialog.exec();
}

} // namespace ui::testing
