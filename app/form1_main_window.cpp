/*
 * Builds the main window: a painted picture and a menu bar whose entries come from a fixed table
 * of titles and captions. Each entry is stored under its path "title/caption" and stays disabled
 * until setMenuHandler gives it a handler. A triggered entry looks up m_handlers only at that
 * moment, so a later setMenuHandler replaces what it does without reconnecting it. The timer
 * started in the constructor calls versionCheck, which on a refusal emits versionRefused, shows
 * the message and requests the end of the program. The database-clearing entry is handled here and
 * is enabled only after setAdministrator(true).
 */
#include "form1_main_window.h"

#include "command.h"
#include "datamodule6.h"
#include "screens.h"
#include "messagebox.h"
#include "programend.h"
#include "transaction.h"
#include "versionguard.h"

#include <QLinearGradient>
#include <QMenuBar>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

const QString kClearPath = QStringLiteral("База/Очистить базу");
const QString kAdministrator =
    QStringLiteral("SELECT coalesce((SELECT pg_has_role(oid, 'USAGE') FROM pg_roles WHERE rolname = 'orvane_admins'), false)");
const QString kAdministratorsOnly = QStringLiteral("Очищать базу может только администратор (роль orvane_admins).");

const char *const kClearScript =
    "SELECT truncate_tables('mnf_app');\n"
    "truncate table mnf_proc_tech.tp_operation;truncate table accounts_dep.smena;truncate table accounts_dep.h_tabel;"
    "truncate table accounts_dep.person_temp;SELECT truncate_tables('stk_stocks');SELECT truncate_tables('stk_purchase');"
    "update cmn_inventory_items.inventory_items set cost_price =0;";

// The picture of the main window: the plant by day, drawn rather than stored.
class PlantPicture : public QWidget
{
public:
    explicit PlantPicture(QWidget *parent = nullptr) : QWidget(parent) { setObjectName(QStringLiteral("Image1")); }

protected:
    // Shapes are placed in proportion to the widget's size, apart from the pixel sizes of the
    // windows, gate and chimney. The constructor fixes the widget at 937 x 465, so the ground line
    // sits at 465 * 0.78 = 362.7.
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF r = rect();
        QLinearGradient sky(r.topLeft(), r.bottomLeft());
        sky.setColorAt(0, QColor(120, 170, 215));
        sky.setColorAt(0.7, QColor(215, 230, 240));
        p.fillRect(r, sky);
        const double w = r.width(), h = r.height();
        const double ground = h * 0.78;
        p.fillRect(QRectF(0, ground, w, h - ground), QColor(110, 120, 110));

        // Workshop with a saw-tooth roof.
        const double left = w * 0.18, right = w * 0.72, wall = h * 0.42;
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(150, 60, 45));
        p.drawRect(QRectF(left, wall, right - left, ground - wall));
        QPainterPath roof;
        const int teeth = 5;
        const double step = (right - left) / teeth;
        roof.moveTo(left, wall);
        // Each tooth rises straight up at its left edge to h * 0.12 above the wall and slopes back
        // down to the wall at its right edge. At 937 x 465 the five teeth are (674.6 - 168.7) / 5
        // = 101.2 wide and peak at 195.3 - 55.8 = 139.5.
        for (int i = 0; i < teeth; ++i) {
            roof.lineTo(left + i * step, wall - h * 0.12);
            roof.lineTo(left + (i + 1) * step, wall);
        }
        roof.closeSubpath();
        p.setBrush(QColor(70, 75, 85));
        p.drawPath(roof);
        // Windows and the gate.
        p.setBrush(QColor(250, 225, 140));
        // The six windows share the wall's width less a 20-pixel margin on each side. Each is a
        // sixth of that width minus 14, e.g. (505.98 - 40) / 6 - 14 = 63.7 pixels, which leaves
        // 14-pixel gaps.
        for (int i = 0; i < 6; ++i)
            p.drawRect(QRectF(left + 20 + i * (right - left - 40) / 6, wall + 25, (right - left - 40) / 6 - 14, 34));
        p.setBrush(QColor(60, 60, 65));
        p.drawRect(QRectF((left + right) / 2 - 40, ground - 90, 80, 90));
        // Chimney and smoke.
        p.setBrush(QColor(120, 50, 40));
        p.drawRect(QRectF(right + 20, h * 0.18, 34, ground - h * 0.18));
        p.setBrush(QColor(235, 235, 235, 190));
        for (int i = 0; i < 4; ++i)
            p.drawEllipse(QPointF(right + 50 + i * 30, h * 0.14 - i * 12), 18 + i * 5, 12 + i * 3);
        // Product name.
        QFont f = font();
        f.setPointSize(30);
        f.setBold(true);
        f.setLetterSpacing(QFont::AbsoluteSpacing, 6);
        p.setFont(f);
        p.setPen(QColor(255, 255, 255));
        p.drawText(QRectF(0, ground + 8, w, h - ground - 8), Qt::AlignCenter, QStringLiteral("ORVANE"));
    }
};

} // namespace

Form1::Form1(QWidget *parent)
    : ui::Dialog(parent)
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("ORVANE"));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_menuBar = new QMenuBar(this);
    m_menuBar->setNativeMenuBar(false);
    layout->setMenuBar(m_menuBar);
    auto *picture = new PlantPicture(this);
    picture->setFixedSize(937, 465);
    layout->addWidget(picture, 0, Qt::AlignCenter);

    // Esc closes the window through an invisible cancel button.
    auto *cancel = new QPushButton(this);
    cancel->setObjectName(QStringLiteral("Button1"));
    cancel->hide();
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    setCancelButton(cancel);

    buildMenu();

    m_versionTimer = new GuardTimer(30000, false, this);
    m_versionTimer->setObjectName(QStringLiteral("Timer1"));
    connect(m_versionTimer, &GuardTimer::timeout, this, &Form1::versionCheck);
    m_versionTimer->start();
}

void Form1::buildMenu()
{
    const QStringList menus = {QStringLiteral("Справочники"), QStringLiteral("Снабжение"), QStringLiteral("Склады"),
                               QStringLiteral("Производство"), QStringLiteral("Маркетинг"), QStringLiteral("База")};
    const QHash<QString, QStringList> entries = {
        {menus[0], {"Подразделения", "Персонал", "Должности", "Роли", "Контрагенты", "-", "Вид номенклатуры", "ТМЦ",
                    "Операции", "Техпроцессы", "-", "Администрарование"}},
        {menus[1], {"Потребность", "Закупка"}},
        {menus[2], {"Склад сырья и заготовок", "Склад ГП и заготовок", "Движение"}},
        {menus[3], {"Номенклатура", "Заявки", "Табель"}},
        {menus[4], {"Заявки в производство", "Заявки на отгрузку", "Отгрузки"}},
        {menus[5], {"Очистить базу"}},
    };
    for (const QString &title : menus) {
        QMenu *menu = m_menuBar->addMenu(title);
        menu->setObjectName(title);
        m_menus.insert(title, menu);
        for (const QString &caption : entries.value(title)) {
            if (caption == QLatin1String("-")) {
                menu->addSeparator();
                continue;
            }
            QAction *action = menu->addAction(caption);
            // The path, e.g. "Склады/Движение", is both the action's object name and its key in
            // m_actions and m_handlers.
            const QString path = title + QLatin1Char('/') + caption;
            action->setObjectName(path);
            action->setEnabled(false); // until the screen it opens is part of the program
            m_actions.insert(path, action);
            // An empty handler does nothing, so an entry triggered before it is wired is harmless.
            connect(action, &QAction::triggered, this, [this, path] {
                const auto handler = m_handlers.value(path);
                if (handler)
                    handler();
            });
        }
    }
    // The exit entry sits on the bar itself, takes no handler and rejects the dialog, which ends
    // the main window's modal run.
    QAction *exit = m_menuBar->addAction(QStringLiteral("Выход"));
    exit->setObjectName(QStringLiteral("Выход"));
    m_actions.insert(QStringLiteral("Выход"), exit);
    connect(exit, &QAction::triggered, this, &QDialog::reject);

    // This runs while m_administrator is still false, so the clearing entry starts disabled until
    // setAdministrator enables it.
    setMenuHandler(kClearPath, [this] { clearDatabase(); });
}

// An unknown path asserts in debug builds and is otherwise ignored. An entry ends enabled only
// when it is not the path kept disabled, when m_administrator is set (for the clearing path), and
// when a non-empty handler was stored. Passing an empty std::function disables an entry again.
void Form1::setMenuHandler(const QString &path, std::function<void()> handler)
{
    QAction *action = m_actions.value(path);
    Q_ASSERT_X(action, "Form1::setMenuHandler", qPrintable(path));
    if (!action)
        return;
    // "Производство/Заявки" stays greyed out for good.
    const bool never = path == QStringLiteral("Производство/Заявки");
    m_handlers.insert(path, never ? nullptr : std::move(handler));
    // Clearing the database is for administrators only.
    const bool allowed = path != kClearPath || m_administrator;
    action->setEnabled(!never && allowed && bool(m_handlers.value(path)));
}

bool Form1::isAdministrator(DataModule6 &dm)
{
    // The query gives false rather than null when the role does not exist, because coalesce
    // replaces the null of the empty subquery. Both callers run this under ui::runGuarded.
    return Command(&dm.ADO_DB).scalar(kAdministrator).toBool();
}

void Form1::setAdministrator(bool administrator)
{
    // This touches only the clearing entry, and it still needs a stored handler to enable it.
    m_administrator = administrator;
    if (QAction *action = m_actions.value(kClearPath))
        action->setEnabled(administrator && bool(m_handlers.value(kClearPath)));
}

void Form1::setBuildTexts(const QString &dateText, const QString &timeText)
{
    m_buildDateText = dateText;
    m_buildTimeText = timeText;
    // The numbers are derived at once, so BuildDate and BuildTime hold values even when a version
    // check returns early.
    const BuildStamp s = buildStamp();
    BuildDate = s.date;
    BuildTime = s.time;
}

BuildStamp Form1::buildStamp() const
{
    return BuildStamp::fromTexts(m_buildDateText, m_buildTimeText);
}

void Form1::versionCheck()
{
    // m_checking stays set for the whole check, including the message box. A call arriving
    // meanwhile from the timer or from the login's activation therefore returns at once.
    if (m_checking || ProgramEnd::requested())
        return;
    DataModule6 *dm = DataModule6::instance();
    if (!dm)
        return;
    m_checking = true;
    const BuildStamp stamp = buildStamp();
    BuildDate = stamp.date;
    BuildTime = stamp.time;
    // Starting from Accepted means a check that does not complete under ui::runGuarded never ends
    // the program.
    VersionVerdict verdict = VersionVerdict::Accepted;
    const bool ran = ui::runGuarded([&] { verdict = checkVersion(*dm, stamp); });
    if (ran && verdict == VersionVerdict::Refused) {
        Q_EMIT versionRefused(); // the login's shutdown timer starts before the box shows
        ui::MessageBox::error(QStringLiteral("Версия программы не соответсвует БД! Запустите программу через 5 мин."));
        ProgramEnd::request(0);
    }
    m_checking = false;
}

// Administrator status is asked of the database each time rather than taken from m_administrator.
// A failing query ends the method with no further step.
void Form1::clearDatabase()
{
    DataModule6 *dm = DataModule6::instance();
    bool administrator = false;
    if (!ui::runGuarded([&] { administrator = isAdministrator(*dm); }))
        return;
    if (!administrator) {
        ui::MessageBox::error(kAdministratorsOnly);
        return;
    }
    if (!ui::MessageBox::ask(QStringLiteral("Очистить базу?"), QStringLiteral("Ошибка"), ui::MessageBox::Icon::Stop))
        return;
    // The dataset is closed, given the script and opened, which runs it. tx.commit() is reached
    // only when nothing before it threw.
    ui::runGuarded([dm] {
        Transaction tx(dm->ADO_DB);
        dm->Control.close();
        dm->Control.setSql(QString::fromUtf8(kClearScript));
        dm->Control.open();
        tx.commit();
    });
}

namespace {
// Registers Form1 with the screens registry during static initialisation, which is how start-up
// and login reach it through screens::get<Form1>().
const screens::Registration<Form1> registration;
} // namespace
