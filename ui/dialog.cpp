#include "dialog.h"

#include <QCloseEvent>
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
