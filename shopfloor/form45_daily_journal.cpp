/*
 * Builds the daily production journal: four shift radio buttons with the first one checked, a date
 * picker, a day-off box, the grid and two button bars, all laid out by FormBuilder. "Выход"
 * rejects the dialog. applyLoginRestrictions switches controls on or off by login. The static
 * registration makes the screen reachable by its class name.
 */
#include "form45_daily_journal.h"

#include "screens.h"
#include "session.h"
#include "datepicker.h"
#include "formbuilder.h"
#include "grid.h"

#include <QCheckBox>
#include <QPushButton>
#include <QRadioButton>

Form45::Form45(QWidget *parent)
    : ui::Dialog(parent)
{
    setObjectName(QStringLiteral("Form45"));
    setWindowTitle(QStringLiteral("Производство (45)"));

    const char *shiftNames[] = {"Смена №1", "Смена №2", "Смена №3", "Переработка"};
    // The names run from RB_shift1 to RB_shift4, so shift n sits at index n-1, as shiftChoice()
    // expects.
    for (int i = 0; i < 4; ++i)
        m_shift[i] = ui::named<QRadioButton>(QStringLiteral("RB_shift%1").arg(i + 1), QString::fromUtf8(shiftNames[i]));
    m_shift[0]->setChecked(true);
    m_date = ui::named<ui::DatePicker>(QStringLiteral("DateT"));
    m_dayOff = ui::named<QCheckBox>(QStringLiteral("CB_day_off"), QStringLiteral("Выходной"));
    m_grid = ui::named<ui::Grid>(QStringLiteral("DBGridEh1"));
    m_add = ui::button(QStringLiteral("Добавить"), QStringLiteral("Btn_add"));
    m_delete = ui::button(QStringLiteral("Удалить"), QStringLiteral("Btn_delete"));
    m_orders = ui::button(QStringLiteral("Заявки"), QStringLiteral("Btn_orders"));
    m_refresh = ui::button(QStringLiteral("Обновить"), QStringLiteral("Btn_refresh"));
    m_timeWork = ui::button(QStringLiteral("Ср.сд./хоз. работы"), QStringLiteral("Btn_time_work"));
    m_exit = ui::button(QStringLiteral("Выход"), QStringLiteral("Btn_exit"));
    setCancelButton(m_exit);
    connect(m_exit, &QPushButton::clicked, this, &QDialog::reject);

    ui::FormBuilder form(this);
    form.bar().add(m_shift[0]).add(m_shift[1]).add(m_shift[2]).add(m_shift[3]).add(m_date).add(m_dayOff).stretch();
    form.grid(m_grid);
    form.bar().add(m_add).add(m_delete).add(m_orders).add(m_refresh).add(m_timeWork).stretch().add(m_exit);
    form.finish();
    resize(980, 560);
}

void Form45::applyLoginRestrictions(const QString &login)
{
    const bool acceptor = Session::isAcceptorLogin(login);
    m_add->setEnabled(!acceptor);
    m_delete->setEnabled(!acceptor);
    // For "econom" every shift choice, the day-off box, refresh, the grid and the date are
    // disabled; orders, the work-time button and exit stay enabled.
    const bool econom = login == QLatin1String("econom");
    for (QWidget *w : std::initializer_list<QWidget *>{m_shift[0], m_shift[1], m_shift[2], m_shift[3], m_dayOff,
                                                        m_refresh, m_grid, m_date})
        w->setEnabled(!econom);
    // Disabled again here because the acceptor check alone leaves add and delete enabled for
    // "econom".
    if (econom) {
        m_add->setEnabled(false);
        m_delete->setEnabled(false);
    }
}

namespace {
// Registered with no menu entries, so the screen is reached only by name through the registry.
const screens::Registration<Form45> registration;
} // namespace
