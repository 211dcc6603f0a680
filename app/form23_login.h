#pragma once

#include "connection.h"
#include "dialog.h"
#include "versionguard.h"

#include <QStringList>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// "Авторизация": the first window. Takes the database account's login and password,
// reconnects the program with them, records who is working and shows the main window.
// Closing it ends the program.
class Form23 : public ui::Dialog
{
    Q_OBJECT

public:
    explicit Form23(QWidget *parent = nullptr);

    // The command-line arguments (without the program name) that choose the database.
    void setArguments(const QStringList &arguments) { m_arguments = arguments; }
    QStringList arguments() const { return m_arguments; }

    // "Вход".
    void login();
    // Starts the 5 500 ms timer after which the program ends (the version guard's refusal).
    void startShutdownTimer();

    QLineEdit *loginEdit() const { return m_login; }
    QLineEdit *passwordEdit() const { return m_password; }
    QLabel *serverLabel() const { return m_server; }
    QComboBox *styleBox() const { return m_style; }
    GuardTimer *shutdownTimer() const { return m_timer; }

protected:
    void activated() override;
    void changeEvent(QEvent *event) override;
    void closed() override;

private:
    void chooseStyle(const QString &name);

    QStringList m_arguments;
    QLineEdit *m_login = nullptr;
    QLineEdit *m_password = nullptr;
    QLabel *m_server = nullptr;
    QComboBox *m_style = nullptr;
    QPushButton *m_enter = nullptr;
    QPushButton *m_cancel = nullptr;
    GuardTimer *m_timer = nullptr;
    bool m_loggingIn = false;
};
