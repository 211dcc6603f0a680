// Message boxes, dialogs and the two seams that let scripts drive them.

#include "dberror.h"
#include "dialog.h"
#include "messagebox.h"
#include "testkit.h"

#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QtTest>

using namespace ui;
using ui::testing::DialogScript;
using ui::testing::ScriptedMessages;
using Button = MessageBox::Button;
using Icon = MessageBox::Icon;

// Registers MessageBox::Icon with Qt's meta-type system, so it can be a QTest data column and be
// read with QFETCH.
Q_DECLARE_METATYPE(MessageBox::Icon)

namespace {

// A dialog with an input, "OK" (default) and "Отмена" (cancel), counting its activations.
class SampleDialog : public Dialog
{
public:
    // Each button's lambda counts its click before closing, so the tests can tell a real button
    // press from a bare accept or reject.
    explicit SampleDialog(QWidget *parent = nullptr) : Dialog(parent)
    {
        edit = new QLineEdit(this);
        ok = new QPushButton(QStringLiteral("Записать"), this);
        cancel = new QPushButton(QStringLiteral("Отмена"), this);
        auto *layout = new QVBoxLayout(this);
        layout->addWidget(edit);
        layout->addWidget(ok);
        layout->addWidget(cancel);
        setDefaultButton(ok);
        setCancelButton(cancel);
        connect(ok, &QPushButton::clicked, this, [this] {
            ++okClicks;
            accept();
        });
        connect(cancel, &QPushButton::clicked, this, [this] {
            ++cancelClicks;
            reject();
        });
    }

    QLineEdit *edit;
    QPushButton *ok;
    QPushButton *cancel;
    int okClicks = 0;
    int cancelClicks = 0;
    int activations = 0;
    // closeQuery returns this value. When it is false, Esc, close() and OK all leave the dialog
    // open, but forceDone still closes it, as enterEscAndCloseQuery shows.
    bool allowClose = true;

protected:
    // Runs on each show, which activatedOnEveryShow sees as one call per execModal. It puts focus
    // in the edit, which the test reads from inside the running loop.
    void activated() override
    {
        ++activations;
        edit->setFocus();
    }
    bool closeQuery() override { return allowClose; }
};

// The inner dialog of a nested pair: "Удалить" asks a question and remembers the answer.
class InnerDialog : public Dialog
{
    Q_OBJECT

public:
    InnerDialog()
    {
        // DialogScript::opened() lists this dialog under this object name, while OuterDialog has
        // none set and appears under its class name.
        setObjectName(QStringLiteral("Inner"));
        name = new QLineEdit(this);
        remove = new QPushButton(QStringLiteral("Удалить"), this);
        auto *layout = new QVBoxLayout(this);
        layout->addWidget(name);
        layout->addWidget(remove);
        // The question text is built from the name field. Only Yes accepts the dialog; No leaves
        // it open.
        connect(remove, &QPushButton::clicked, this, [this] {
            answeredYes = MessageBox::question(QStringLiteral("Удалить ") + name->text() + QStringLiteral("?"),
                                               QStringLiteral("Удаление"));
            if (answeredYes)
                accept();
        });
    }
    QLineEdit *name;
    QPushButton *remove;
    bool answeredYes = false;
};

// The outer dialog opens the inner one modally and keeps what it returned.
class OuterDialog : public Dialog
{
    Q_OBJECT

public:
    OuterDialog()
    {
        open = new QPushButton(QStringLiteral("Открыть"), this);
        (new QVBoxLayout(this))->addWidget(open);
        // Sets the inner tag to 7, then blocks in inner's modal run until it closes. innerVisible
        // is set by a test script during that run and copied afterwards.
        connect(open, &QPushButton::clicked, this, [this] {
            inner.setTag(7);
            innerResult = inner.execModal();
            innerWasVisibleInside = innerVisible;
        });
    }
    QPushButton *open;
    InnerDialog inner;
    int innerResult = -1;
    bool innerVisible = false;
    bool innerWasVisibleInside = false;
};

// Finds a button of a real QMessageBox by its text. Returns null when no button has that text.
QPushButton *buttonWithText(QMessageBox *box, const QString &text)
{
    for (QAbstractButton *b : box->buttons())
        if (b->text() == text)
            return qobject_cast<QPushButton *>(b);
    return nullptr;
}

} // namespace

class TestSeams : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void helpersShowTheirCaptionIconAndButtons_data();
    void helpersShowTheirCaptionIconAndButtons();
    void realBoxHasRussianButtonsAndReturnsTheChoice();
    void runGuardedShowsTheServerMessage();
    void scriptedMessagesReportMissingAndMisdirectedAnswers();

    void dialogLook();
    void enterEscAndCloseQuery();
    void activatedOnEveryShow();

    void scriptAnswersQuestionInsideNestedDialog();
    void scriptClosesUnexpectedAndAbandonedDialogs();
    void withoutScriptDialogRunsItsOwnLoop();
};

void TestSeams::helpersShowTheirCaptionIconAndButtons_data()
{
    // which chooses the helper called in the test. buttonCount 2 means a Yes/No box and 1 an OK
    // box.
    QTest::addColumn<int>("which");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<MessageBox::Icon>("icon");
    QTest::addColumn<int>("buttonCount");

    QTest::newRow("error") << 0 << "Ошибка" << Icon::Stop << 1;
    QTest::newRow("question") << 1 << "Удаление" << Icon::Question << 2;
    QTest::newRow("warning") << 2 << "Внимание" << Icon::Warning << 1;
    QTest::newRow("information") << 3 << "Сообщение" << Icon::Information << 1;
    QTest::newRow("stop question") << 4 << "Ошибка" << Icon::Stop << 2;
}

void TestSeams::helpersShowTheirCaptionIconAndButtons()
{
    QFETCH(int, which);
    QFETCH(QString, caption);
    QFETCH(MessageBox::Icon, icon);
    QFETCH(int, buttonCount);

    ScriptedMessages messages;
    const QString text = QStringLiteral("Текст");
    // Questions need a queued answer and OK boxes an announced text. Case 4 answers No, so ask
    // returns false.
    switch (which) {
    case 0: messages.expect(text); MessageBox::error(text); break;
    case 1: messages.answer(Button::Yes); QVERIFY(MessageBox::question(text, caption)); break;
    case 2: messages.expect(text); MessageBox::warning(text); break;
    case 3: messages.expect(text); MessageBox::information(text); break;
    case 4: messages.answer(Button::No); QVERIFY(!MessageBox::ask(text, caption, Icon::Stop)); break;
    }
    QCOMPARE(messages.count(), 1);
    const MessageBox::Message m = messages.last();
    QCOMPARE(m.caption, caption);
    QCOMPARE(m.text, text);
    QCOMPARE(m.icon, icon);
    QCOMPARE(m.buttons.size(), buttonCount);
    // Yes/No boxes have Yes as the default button and No as the escape button.
    if (buttonCount == 2) {
        QCOMPARE(m.buttons, (QList<Button>{Button::Yes, Button::No}));
        QCOMPARE(m.defaultButton, Button::Yes);
        QCOMPARE(m.escapeButton, Button::No);
    } else {
        QCOMPARE(m.buttons, QList<Button>{Button::Ok});
    }
    QVERIFY(messages.errors().isEmpty());
}

void TestSeams::realBoxHasRussianButtonsAndReturnsTheChoice()
{
    // No handler: the real QMessageBox comes up; a timer inspects and answers it.
    QVERIFY(!MessageBox::hasHandler());
    QStringList texts;
    QString title;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    // The zero-delay timer fires once the box's modal loop is running, so the lambda finds the box
    // as the active modal widget. It records the box and then clicks Нет.
    QTimer::singleShot(0, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        QVERIFY(box);
        for (QAbstractButton *b : box->buttons())
            texts << b->text();
        title = box->windowTitle();
        icon = box->icon();
        QVERIFY(box->defaultButton() == buttonWithText(box, QStringLiteral("Да")));
        buttonWithText(box, QStringLiteral("Нет"))->click();
    });
    const bool yes = MessageBox::question(QStringLiteral("Удалить строку?"), QStringLiteral("Удаление"));
    QVERIFY(!yes);
    // Sorted so the check does not depend on the order buttons() returns.
    texts.sort();
    QCOMPARE(texts, (QStringList{QStringLiteral("Да"), QStringLiteral("Нет")}));
    QCOMPARE(title, QStringLiteral("Удаление"));
    QCOMPARE(icon, QMessageBox::Question);

    // Escape on a Yes/No box means "Нет"; on an OK box, "ОК".
    QTimer::singleShot(0, [] { QTest::keyClick(QApplication::activeModalWidget(), Qt::Key_Escape); });
    // Escape on the Yes/No box counts as No, so question returns false.
    QVERIFY(!MessageBox::question(QStringLiteral("?"), QStringLiteral("Запрос")));
    QString okText;
    QTimer::singleShot(0, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        QVERIFY(box);
        QCOMPARE(box->buttons().size(), 1);
        okText = box->buttons().first()->text();
        QCOMPARE(box->icon(), QMessageBox::Critical);
        QTest::keyClick(box, Qt::Key_Escape);
    });
    // error shows a Critical box with a single button; the timer records that button's text and
    // closes the box with Escape.
    MessageBox::error(QStringLiteral("Все поля должны быть заполнены!"));
    QCOMPARE(okText, QStringLiteral("ОК"));
}

void TestSeams::runGuardedShowsTheServerMessage()
{
    ScriptedMessages messages;
    messages.expect(QStringLiteral("violates foreign key"));
    bool ranToEnd = false;
    // A DbError thrown in the body is caught. Its server text is shown in a Stop box with caption
    // Ошибка, runGuarded returns false, and the body stops at the throw.
    const bool ok = runGuarded([&] {
        throw DbError(QStringLiteral("ERROR: update or delete violates foreign key"), QStringLiteral("delete ..."));
        ranToEnd = true;
    });
    QVERIFY(!ok);
    QVERIFY(!ranToEnd);
    QCOMPARE(messages.count(), 1);
    QCOMPARE(messages.last().caption, QStringLiteral("Ошибка"));
    QCOMPARE(messages.last().icon, Icon::Stop);
    QCOMPARE(messages.last().text, QStringLiteral("ERROR: update or delete violates foreign key"));

    // A body that does not throw makes runGuarded return true and show nothing.
    QVERIFY(runGuarded([&] { ranToEnd = true; }));
    QVERIFY(ranToEnd);
    QCOMPARE(messages.count(), 1);

    // Other exceptions are not the data layer's: they are not swallowed.
    QVERIFY_THROWS_EXCEPTION(std::logic_error, runGuarded([] { throw std::logic_error("bug"); }));
}

void TestSeams::scriptedMessagesReportMissingAndMisdirectedAnswers()
{
    // Scripts nest: while an inner ScriptedMessages exists it receives the boxes, so outer must
    // end up with no errors.
    ScriptedMessages outer;
    {
        ScriptedMessages messages;
        // The answer is tied to a different text, so the question still gets Yes but the mismatch
        // is listed as one error.
        messages.answer(Button::Yes, QStringLiteral("Закрыть окно?"));
        QVERIFY(MessageBox::question(QStringLiteral("Удалить строку?"), QStringLiteral("Удаление")));
        QCOMPARE(messages.errors().size(), 1);
        QVERIFY(messages.errors().first().contains(QStringLiteral("Закрыть окно?")));

        // No answer queued: the question gets its escape button and the miss is listed.
        QVERIFY(!MessageBox::question(QStringLiteral("Ещё?"), QStringLiteral("Запрос")));
        QCOMPARE(messages.errors().size(), 2);
        // An OK box nobody announced is answered and listed too.
        MessageBox::information(QStringLiteral("Готово"));
        QCOMPARE(messages.errors().size(), 3);
        QVERIFY(messages.errors().last().contains(QStringLiteral("Готово")));
        // Announced ones are not; the announced text must match.
        messages.expect(QStringLiteral("Записано")).expect(QStringLiteral("Записано"));
        MessageBox::information(QStringLiteral("Записано"));
        QCOMPARE(messages.errors().size(), 3);
        MessageBox::warning(QStringLiteral("Не записано"));
        QCOMPARE(messages.errors().size(), 4);
        QCOMPARE(messages.pendingAnswers(), 0);
        QCOMPARE(messages.texts(), (QStringList{QStringLiteral("Удалить строку?"), QStringLiteral("Ещё?"),
                                                QStringLiteral("Готово"), QStringLiteral("Записано"),
                                                QStringLiteral("Не записано")}));
        // takeErrors returns the list and clears it, so this script ends without failing the test.
        QCOMPARE(messages.takeErrors().size(), 4);
        QVERIFY(messages.errors().isEmpty());
    }
    QVERIFY(outer.errors().isEmpty());
    {
        // A test that looks at the boxes itself lets OK boxes come; a question still needs
        // its answer.
        ScriptedMessages messages;
        // acceptAny lets unannounced OK boxes pass. A question with no answer still gets its
        // escape button, so it returns false, and that is listed.
        messages.acceptAny();
        MessageBox::error(QStringLiteral("Ошибка чтения"));
        QVERIFY(messages.errors().isEmpty());
        QVERIFY(!MessageBox::question(QStringLiteral("Ещё?"), QStringLiteral("Запрос")));
        QCOMPARE(messages.takeErrors().size(), 1);
    }
    {
        // A script that ends with errors fails the test.
        ScriptedMessages messages;
        MessageBox::information(QStringLiteral("Никто не ждал"));
        // The failure this script reports when it is destroyed at the closing brace is declared
        // expected.
        QEXPECT_FAIL("", "an unexpected box fails the test when its script ends", Continue);
    }
    // The inner scripts are gone; the outer one gets the boxes again.
    outer.expect();
    // With the inner scripts gone, this box reaches outer, which records only this text.
    MessageBox::information(QStringLiteral("После"));
    QCOMPARE(outer.texts(), QStringList{QStringLiteral("После")});
}

void TestSeams::dialogLook()
{
    SampleDialog d;
    d.resize(300, 200);
    const Qt::WindowFlags f = d.windowFlags();
    // The title bar has only a close button, and the dialog has an icon, no size grip, and tag 0
    // at the start.
    QVERIFY(f & Qt::WindowCloseButtonHint);
    QVERIFY(!(f & Qt::WindowMinimizeButtonHint));
    QVERIFY(!(f & Qt::WindowMaximizeButtonHint));
    QVERIFY(!d.windowIcon().isNull());
    QVERIFY(!programIcon().pixmap(32, 32).isNull());
    QVERIFY(!d.isSizeGripEnabled());
    QCOMPARE(d.tag(), 0);
    d.setTag(11);
    QCOMPARE(d.tag(), 11);

    d.show();
    QVERIFY(QTest::qWaitForWindowExposed(&d));
    // The size set by resize is kept and the minimum equals the maximum, so the user cannot resize
    // it. The frame is centred on the available screen to within one pixel.
    QCOMPARE(d.size(), QSize(300, 200));
    QCOMPARE(d.minimumSize(), d.maximumSize());
    const QRect screen = d.screen()->availableGeometry();
    QVERIFY(qAbs(d.frameGeometry().center().x() - screen.center().x()) <= 1);
    QVERIFY(qAbs(d.frameGeometry().center().y() - screen.center().y()) <= 1);
    d.hide();
}

void TestSeams::enterEscAndCloseQuery()
{
    SampleDialog d;
    d.show();
    QVERIFY(QTest::qWaitForWindowExposed(&d));
    QVERIFY(d.ok->isDefault());

    // Enter in the input presses the default button.
    QTest::keyClick(d.edit, Qt::Key_Return);
    QCOMPARE(d.okClicks, 1);
    QCOMPARE(d.result(), int(QDialog::Accepted));
    QVERIFY(!d.isVisible());

    // Esc presses the cancel button (its handler runs), not merely reject().
    d.show();
    QTest::keyClick(d.edit, Qt::Key_Escape);
    QCOMPARE(d.cancelClicks, 1);
    QVERIFY(!d.isVisible());

    // A hidden cancel button: Esc still closes the dialog.
    d.show();
    // With the cancel button hidden, Esc closes the dialog without pressing it, so cancelClicks
    // stays 1.
    d.cancel->hide();
    QTest::keyClick(d.edit, Qt::Key_Escape);
    QCOMPARE(d.cancelClicks, 1);
    QVERIFY(!d.isVisible());
    d.cancel->show();

    // closeQuery() refusing keeps the dialog open whatever closes it; forceDone() does not ask.
    d.show();
    // With closeQuery refusing, Esc, close() and the OK click all leave the dialog visible.
    d.allowClose = false;
    QTest::keyClick(d.edit, Qt::Key_Escape);
    QVERIFY(d.isVisible());
    d.close();
    QVERIFY(d.isVisible());
    d.ok->click();
    QVERIFY(d.isVisible());
    // forceDone closes the dialog without calling closeQuery.
    d.forceDone(QDialog::Rejected);
    QVERIFY(!d.isVisible());
}

void TestSeams::activatedOnEveryShow()
{
    SampleDialog d;
    int activationsInside = -1;
    QWidget *focusInside = nullptr;
    // The timer runs inside the modal loop after the show, so it sees one activation and focus in
    // the edit. A second execModal brings the count to 2, and activationCount agrees.
    QTimer::singleShot(0, &d, [&] {
        activationsInside = d.activations;
        focusInside = d.focusWidget();
        d.accept();
    });
    QCOMPARE(d.execModal(), int(QDialog::Accepted));
    QCOMPARE(activationsInside, 1);
    QCOMPARE(focusInside, d.edit);
    QTimer::singleShot(0, &d, [&] { d.reject(); });
    QCOMPARE(d.execModal(), int(QDialog::Rejected));
    QCOMPARE(d.activations, 2);
    QCOMPARE(d.activationCount(), 2);
}

void TestSeams::scriptAnswersQuestionInsideNestedDialog()
{
    OuterDialog outer;
    ScriptedMessages messages;
    DialogScript script;
    int innerTagSeen = -1;

    // The outer script clicks open, which blocks while the inner dialog runs. The inner script
    // runs nested, and only after the inner dialog closes does the outer script accept.
    script.onOpen<OuterDialog>([](OuterDialog &d) {
        d.open->click(); // opens the inner dialog and returns when it has closed
        d.accept();
    });
    script.onOpen<InnerDialog>([&](InnerDialog &d) {
        innerTagSeen = d.tag();
        outer.innerVisible = d.isVisible();
        d.name->setText(QStringLiteral("Иванов"));
        // No is tied to the exact question built from the name, so a different text would be
        // listed as an error.
        messages.answer(Button::No, QStringLiteral("Удалить Иванов?"));
        d.remove->click(); // "Нет": the dialog stays
        QVERIFY(d.isVisible());
        messages.answer(Button::Yes);
        d.remove->click(); // "Да": the dialog accepts itself
    });

    QCOMPARE(outer.execModal(), int(QDialog::Accepted));
    QCOMPARE(innerTagSeen, 7);
    QVERIFY(outer.innerWasVisibleInside);
    QCOMPARE(outer.innerResult, int(QDialog::Accepted));
    QVERIFY(outer.inner.answeredYes);
    QCOMPARE(script.opened(), (QStringList{QStringLiteral("OuterDialog"), QStringLiteral("Inner")}));
    QCOMPARE(messages.count(), 2);
    QCOMPARE(messages.last().caption, QStringLiteral("Удаление"));
    QCOMPARE(messages.last().text, QStringLiteral("Удалить Иванов?"));
    QCOMPARE(messages.pendingAnswers(), 0);
    QVERIFY2(messages.errors().isEmpty(), qPrintable(messages.errors().join('\n')));
    QVERIFY2(script.errors().isEmpty(), qPrintable(script.errors().join('\n')));
}

void TestSeams::scriptClosesUnexpectedAndAbandonedDialogs()
{
    DialogScript script;
    SampleDialog unexpected;
    // No handler is registered for SampleDialog, so the script closes it as Rejected after it
    // really ran and lists an 'unexpected' error.
    QCOMPARE(unexpected.execModal(), int(QDialog::Rejected));
    QCOMPARE(unexpected.activations, 1); // it really ran
    QCOMPARE(script.errors().size(), 1);
    QVERIFY(script.errors().first().contains(QStringLiteral("unexpected")));

    // A script that leaves its dialog open (even one refusing to close) does not hang the test.
    script.onNextOpen<SampleDialog>([](SampleDialog &d) {
        // Nothing closes the dialog and closeQuery refuses, yet the script still ends it Rejected
        // and hidden, with a 'left open' error.
        d.allowClose = false;
        d.edit->setText(QStringLiteral("x"));
    });
    SampleDialog abandoned;
    QCOMPARE(abandoned.execModal(), int(QDialog::Rejected));
    QVERIFY(!abandoned.isVisible());
    QCOMPARE(script.errors().size(), 2);
    QVERIFY(script.errors().last().contains(QStringLiteral("left open")));

    // onNextOpen was used up: the next SampleDialog is unexpected again.
    SampleDialog third;
    // With no handler left, this third run adds the third error; takeErrors then clears all three
    // so the script ends clean.
    third.execModal();
    QCOMPARE(script.errors().size(), 3);
    QCOMPARE(script.takeErrors().size(), 3);
    {
        // A script that ends with errors fails the test.
        DialogScript strict;
        SampleDialog unscripted;
        unscripted.execModal();
        // The failure the strict script reports as it goes out of scope is declared expected.
        QEXPECT_FAIL("", "an unexpected dialog fails the test when its script ends", Continue);
    }
}

void TestSeams::withoutScriptDialogRunsItsOwnLoop()
{
    SampleDialog d;
    // Without a DialogScript, execModal runs the dialog's own loop; the timer's Return presses OK
    // inside it.
    QTimer::singleShot(0, &d, [&] { QTest::keyClick(d.edit, Qt::Key_Return); });
    QCOMPARE(d.execModal(), int(QDialog::Accepted));
    QCOMPARE(d.okClicks, 1);
}

QTEST_MAIN(TestSeams)
#include "test_seams.moc"
