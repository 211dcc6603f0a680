/*
 * Runs the login dialog, which offers the login, a password prefilled with the fixed account's
 * access code, and the style list. Each activation runs the main window's version check and shows
 * the build stamp and the server. login() resolves the credentials, looks up the user on the
 * start-up connection, reconnects with the user's own credentials, sets the menu from the user's
 * rights and then runs the main window modally; afterwards the program is asked to end. The
 * shutdown timer, started from the main window's versionRefused, ends the program, as does closing
 * the dialog.
 */
#include "form23_login.h"

#include "datamodule6.h"
#include "fixedaccount.h"
#include "form1_main_window.h"
#include "form45_daily_journal.h"
#include "session.h"
#include "formbuilder.h"
#include "screens.h"
#include "messagebox.h"
#include "programend.h"
#include "styles.h"
#include "versionguard.h"

#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTimer>

Form23::Form23(QWidget *parent)
    : ui::Dialog(parent)
{
    setObjectName(QStringLiteral("Form23"));
    setWindowTitle(QStringLiteral("Авторизация"));

    m_login = ui::named<QLineEdit>(QStringLiteral("Edit1"));
    m_password = ui::named<QLineEdit>(QStringLiteral("Edit2"));
    m_password->setEchoMode(QLineEdit::Password);
    // Because the field is prefilled, accepting it unchanged logs in with the fixed account (see
    // login()).
    m_password->setText(FixedAccount::load().accessCode);
    m_server = ui::named<QLabel>(QStringLiteral("Label3"));
    m_style = ui::named<QComboBox>(QStringLiteral("ComboBox1"));
    m_style->setEditable(false);
    m_style->setFocusPolicy(Qt::ClickFocus); // skipped by Tab
    QStringList styleNames = ui::styles::names();
    styleNames.sort(Qt::CaseInsensitive);
    m_style->addItems(styleNames);
    m_enter = ui::button(QStringLiteral("Вход"), QStringLiteral("Button1"));
    m_cancel = ui::button(QStringLiteral("Отмена"), QStringLiteral("Button2"));
    setDefaultButton(m_enter);
    setCancelButton(m_cancel);
    connect(m_enter, &QPushButton::clicked, this, &Form23::login);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    // textActivated fires only on a user's choice, so setting the index in activated() does not
    // rewrite the style file.
    connect(m_style, &QComboBox::textActivated, this, &Form23::chooseStyle);

    ui::FormBuilder form(this);
    form.fields().row(QStringLiteral("Логин"), m_login).row(QStringLiteral("Пароль"), m_password);
    form.add(m_server);
    form.fields().row(QStringLiteral("Стиль"), m_style);
    form.bar().stretch().add(m_enter).add(m_cancel);
    form.finish();
    setMinimumWidth(340);

    m_timer = new GuardTimer(5500, true, this);
    m_timer->setObjectName(QStringLiteral("Timer1"));
    // Each timeout only requests the end. Nothing in this file starts the timer except
    // startShutdownTimer().
    connect(m_timer, &GuardTimer::timeout, this, [] { ProgramEnd::request(0); });
}

void Form23::startShutdownTimer()
{
    m_timer->start();
}

void Form23::activated()
{
    Form1 *main = screens::get<Form1>();
    if (main)
        main->versionCheck();
    if (ProgramEnd::requested())
        return;
    // BuildDate and BuildTime were just recomputed by versionCheck. Without a main window the
    // title shows 0.0.
    setWindowTitle(QStringLiteral("Авторизация (build: %1.%2)").arg(main ? main->BuildDate : 0).arg(main ? main->BuildTime : 0));
    const ConnectionTarget target = ConnectionTarget::fromArguments(m_arguments);
    // The label is filled only when both of the first two arguments are non-empty; otherwise it
    // keeps its text.
    if (m_arguments.size() >= 2 && !m_arguments.at(0).isEmpty() && !m_arguments.at(1).isEmpty())
        m_server->setText(QStringLiteral("Сервер: %1, БД: %2").arg(target.server, target.database));
    // A current style missing from the list leaves the selection as it is.
    const int at = m_style->findText(ui::styles::current());
    if (at >= 0)
        m_style->setCurrentIndex(at);
    // The first window of the program takes the keyboard, with the login box ready.
    activateWindow();
    m_login->setFocus();
}

// The check runs only while the dialog is shown and active, after at least one earlier activation,
// and while no end has been requested. It also does not run while login() is under way, since
// m_loggingIn covers the reconnect and the main window's run.
void Form23::changeEvent(QEvent *event)
{
    ui::Dialog::changeEvent(event);
    // The dialog getting the focus back before login runs the check again.
    if (event->type() == QEvent::ActivationChange && isVisible() && isActiveWindow() && !m_loggingIn
        && activationCount() > 0 && screens::get<Form1>() && !ProgramEnd::requested())
        screens::get<Form1>()->versionCheck();
}

void Form23::closed()
{
    ProgramEnd::request(0);
}

void Form23::chooseStyle(const QString &name)
{
    // The name is stored only once it has been applied, so the file never receives a name the
    // toolkit rejected.
    if (ui::styles::apply(name))
        ui::StyleFile().write(name);
}

void Form23::login()
{
    DataModule6 *dm = DataModule6::instance();
    Session &user = session();
    Form1 *main = screens::get<Form1>();
    if (!dm || !main)
        return;
    m_loggingIn = true;
    const FixedAccount fixed = FixedAccount::load();

    user.CurrentShift = 1;
    user.UserLogin = m_login->text().trimmed();
    user.UserPassword = m_password->text().trimmed();
    // Entering the access code as the password swaps in the fixed account's login and password,
    // whatever login was typed.
    if (m_password->text().trimmed() == fixed.accessCode) {
        user.UserLogin = fixed.login;
        user.UserPassword = fixed.password;
    }

    // Who the login is, still on the start-up connection.
    bool found = ui::runGuarded([&] {
        dm->user.close();
        dm->user.setParam(QStringLiteral("s_name"), user.UserLogin);
        dm->user.open();
        user.UserId = dm->user.field(QStringLiteral("id")).asInteger();
        user.UserPersonId = dm->user.field(QStringLiteral("id_person")).asInteger();
        dm->user.close();
    });
    if (!found) {
        user.UserId = 0;
        user.UserPersonId = 0;
    }

    const ConnectionTarget target = ConnectionTarget::fromArguments(m_arguments);
    dm->ADO_DB.close();
    if (target.isServer())
        main->setWindowTitle(QStringLiteral("ORVANE (сервер: %1, БД: %2)").arg(target.server, target.database));
    else
        main->setWindowTitle(QStringLiteral("ORVANE (Data Source: %1)").arg(target.dataSource));
    if (!dm->ADO_DB.open(target, user.UserLogin, user.UserPassword)) {
        ui::MessageBox::error(noConnectionText(target));
        ProgramEnd::request(0);
        m_loggingIn = false;
        return;
    }

    // Rights are applied only after the new connection is open, so the administrator query runs as
    // the logged-in user.
    screens::get<Form45>()->applyLoginRestrictions(user.UserLogin);
    const bool references = user.mayEditReferences();
    if (QMenu *menu = main->menu(QStringLiteral("Справочники")))
        menu->menuAction()->setEnabled(references);
    bool administrator = false;
    ui::runGuarded([&] { administrator = Form1::isAdministrator(*dm); });
    main->setAdministrator(administrator);

    for (Dataset *shift : {&dm->Smena1, &dm->Smena2, &dm->Smena3, &dm->Smena4})
        shift->setParam(QStringLiteral("OK"), QStringLiteral("ta"));

    // execModal blocks until the main window closes. m_loggingIn stays set through it; afterwards
    // the dialog is closed and the end is requested.
    hide();
    main->execModal();
    m_loggingIn = false;
    // Closing the main window closes the login dialog, and so the program.
    forceDone(QDialog::Accepted);
    ProgramEnd::request(0);
}

namespace {
// Registers Form23 with the screens registry.
const screens::Registration<Form23> registration;
} // namespace
