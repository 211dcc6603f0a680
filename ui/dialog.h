#pragma once

#include <QDialog>
#include <QIcon>
#include <QPointer>
#include <functional>
#include <vector>

#include <QPushButton>

namespace ui {

// The base of every screen: a modal dialog with an integer mode (Tag), the program icon, a
// fixed border with only a close button, and a default (Enter) and a cancel (Esc) button.
//
// Openers show it with execModal(), which goes through the modal-dialog seam: without a
// handler installed it simply runs exec(); tests install one (see testkit.h) that runs the
// real dialog and acts inside it.
class Dialog : public QDialog
{
    Q_OBJECT

public:
    explicit Dialog(QWidget *parent = nullptr);
    ~Dialog() override;

    // The opener's mode: 0 editor from the main menu, 1 new row, other values change, view
    // or a picker mode numbered after the opening screen.
    int tag() const { return m_tag; }
    void setTag(int tag) { m_tag = tag; }

    // Enter presses the default button (unless another push button has the focus); Esc
    // presses the cancel button when it is visible and enabled, otherwise rejects the
    // dialog. The window's close button rejects the dialog (closeQuery() decides).
    void setDefaultButton(QPushButton *button);
    QPushButton *defaultButton() const { return m_defaultButton; }
    void setCancelButton(QPushButton *button);
    QPushButton *cancelButton() const { return m_cancelButton; }

    // Centre on the screen each time the dialog is shown (on by default).
    void setCentered(bool on) { m_centered = on; }

    // Shows the dialog modally through the seam; returns QDialog::Accepted or Rejected.
    int execModal();

    // How many times the dialog has been shown (activated() calls).
    int activationCount() const { return m_activations; }

    // A step for the next showing, run once the window is on screen (mapped, exposed and
    // painted once), before activated(): the place to read a list the screen shows, so that
    // its first rows are painted as they come. A step that returns false ends the showing
    // (the dialog closes, rejected, without activated()). Steps run once and are then dropped;
    // a showing that never happens drops them at the next hide.
    void whenOnScreen(std::function<bool()> step);

    void setVisible(bool visible) override;

    // The modal-dialog seam. The handler is given every dialog opened with execModal() and
    // returns its result; an empty handler restores plain exec(). Returns the previous one.
    using ModalHandler = std::function<int(Dialog &)>;
    static ModalHandler setModalHandler(ModalHandler handler);

    // Closes the dialog with a result, bypassing closeQuery(). For the seam's scripts, which
    // must never leave a dialog open behind them.
    void forceDone(int result);

    void done(int result) override;

protected:
    // Called each time the dialog is shown (every execModal(), every show()), once its
    // widgets are visible: the place for "when the dialog becomes active" steps (focus,
    // opening lists, applying filters). For a screen that activates on screen (lists) the
    // window is mapped, exposed and painted by then. Closing a nested dialog does not call it again;
    // a screen that must react to the window system's activation overrides changeEvent().
    virtual void activated() {}
    // Asked before the dialog closes for any reason (Esc, close button, accept, reject);
    // returning false keeps it open.
    virtual bool closeQuery() { return true; }
    // Called after the dialog has closed.
    virtual void closed() {}

    // activated() (and the whenOnScreen() steps, always) wait until the window is on screen:
    // a list opened there paints its first rows into a visible window while the rest loads.
    void setActivatedOnScreen(bool on) { m_activatedOnScreen = on; }

    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    int m_tag = 0;
    int m_activations = 0;
    bool m_centered = true;
    bool m_sized = false;
    bool m_forcing = false;
    bool m_activationDue = false;
    bool m_activatedOnScreen = false;
    std::vector<std::function<bool()>> m_onScreen;
    QPointer<QPushButton> m_defaultButton;
    QPointer<QPushButton> m_cancelButton;
};

// The program's window icon, resource "Icon_1".
QIcon programIcon();

} // namespace ui
