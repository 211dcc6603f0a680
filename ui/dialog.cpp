#include "dialog.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QWindow>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLayout>
#include <QPushButton>
#include <QScreen>

static void initUiResources()
{
    static const bool done = [] {
        Q_INIT_RESOURCE(resources);
        return true;
    }();
    (void)done;
}

namespace ui {

namespace {

Dialog::ModalHandler &modalSlot()
{
    static Dialog::ModalHandler handler;
    return handler;
}

} // namespace

QIcon programIcon()
{
    initUiResources();
    return QIcon(QStringLiteral(":/icons/Icon_1"));
}

Dialog::Dialog(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
                          | Qt::MSWindowsFixedSizeDialogHint)
{
    setWindowIcon(programIcon());
    setSizeGripEnabled(false);
}

Dialog::~Dialog() = default;

void Dialog::setDefaultButton(QPushButton *button)
{
    if (m_defaultButton && m_defaultButton != button)
        m_defaultButton->setDefault(false);
    m_defaultButton = button;
    if (button)
        button->setDefault(true);
}

void Dialog::setCancelButton(QPushButton *button)
{
    m_cancelButton = button;
}

int Dialog::execModal()
{
    if (const ModalHandler &h = modalSlot())
        return h(*this);
    return exec();
}

Dialog::ModalHandler Dialog::setModalHandler(ModalHandler handler)
{
    ModalHandler previous = std::move(modalSlot());
    modalSlot() = std::move(handler);
    return previous;
}

void Dialog::forceDone(int result)
{
    m_forcing = true;
    done(result);
    m_forcing = false;
}

void Dialog::done(int result)
{
    if (!m_forcing && !closeQuery())
        return;
    const bool wasVisible = isVisible();
    QDialog::done(result);
    if (wasVisible)
        closed();
}

void Dialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (event->spontaneous())
        return;
    if (!m_sized) {
        // The size chosen by the screen (or the layout's natural size) becomes fixed.
        m_sized = true;
        QSize s = size();
        if (layout())
            s = s.expandedTo(layout()->totalMinimumSize());
        setFixedSize(s);
    }
    if (m_centered) {
        QScreen *screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
        if (screen) {
            QRect r = frameGeometry();
            r.moveCenter(screen->availableGeometry().center());
            move(r.topLeft());
        }
    }
    // setDefault() needs the button inside the dialog, which it may not have been yet.
    if (m_defaultButton && !m_defaultButton->isDefault())
        m_defaultButton->setDefault(true);
    // activated() comes once the window is really shown (setVisible()).
    m_activationDue = true;
}

void Dialog::whenOnScreen(std::function<bool()> step)
{
    m_onScreen.push_back(std::move(step));
}

// Waits (a second at most) for the window system to map and expose the window, letting the
// event loop run without user input meanwhile, then paints it once. Platforms without a screen
// (offscreen, minimal) have nothing to wait for.
static void waitOnScreen(QWidget &window)
{
    QWindow *handle = window.windowHandle();
    const QString platform = QGuiApplication::platformName();
    if (!handle || platform == QLatin1String("offscreen") || platform == QLatin1String("minimal"))
        return;
    QElapsedTimer clock;
    clock.start();
    while (!handle->isExposed() && window.isVisible() && clock.elapsed() < 1000)
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::WaitForMoreEvents, 20);
    if (window.isVisible())
        window.repaint();
}

void Dialog::setVisible(bool visible)
{
    QDialog::setVisible(visible);
    if (!visible) {
        m_activationDue = false;
        m_onScreen.clear();
        return;
    }
    if (!m_activationDue)
        return;
    m_activationDue = false;
    std::vector<std::function<bool()>> steps;
    steps.swap(m_onScreen);
    if (m_activatedOnScreen || !steps.empty())
        waitOnScreen(*this);
    for (const auto &step : steps) {
        if (!isVisible())
            return;
        if (!step()) {
            // Not from inside exec()'s show(): its event loop is not running yet.
            QMetaObject::invokeMethod(this, [this] { if (isVisible()) forceDone(QDialog::Rejected); }, Qt::QueuedConnection);
            return;
        }
    }
    if (!isVisible())
        return;
    ++m_activations;
    activated();
}

void Dialog::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        if (m_cancelButton && m_cancelButton->isVisible() && m_cancelButton->isEnabled())
            m_cancelButton->click();
        else
            reject();
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

} // namespace ui
