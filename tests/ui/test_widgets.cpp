// Edit controls, styles and the form builder.

#include "datepicker.h"
#include "dialog.h"
#include "formbuilder.h"
#include "keyfilters.h"
#include "lookupbox.h"
#include "pictures.h"
#include "styles.h"
#include "testkit.h"
#include "typing.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QClipboard>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QStyle>
#include <QTemporaryDir>
#include <QWheelEvent>
#include <QtTest>

using namespace ui;
using ui::testing::ScriptedMessages;

// Registers the filter's mode enum with the meta-type system so that QTest::addColumn<Mode> and
// QFETCH can carry it through the data rows of numberKeys.
Q_DECLARE_METATYPE(ui::NumberKeyFilter::Mode)

namespace {

using Mode = NumberKeyFilter::Mode;

// Sends one wheel event with the given vertical delta to a widget.
void wheel(QWidget *target, int delta)
{
    // Aims at the widget's centre so the event lands inside it; the same point, mapped to screen
    // coordinates, is passed as the global position.
    const QPointF pos(target->width() / 2.0, target->height() / 2.0);
    // Pixel delta stays empty and only the vertical angle delta is set; 120 is one standard wheel
    // notch, and a negative value scrolls down.
    QWheelEvent e(pos, target->mapToGlobal(pos), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                  Qt::NoScrollPhase, false);
    // sendEvent delivers synchronously, so a check on the next line already sees the effect of the
    // wheel.
    QApplication::sendEvent(target, &e);
}

// On an open failure it returns a marker text instead of an empty string, so a missing file can
// never match an expected content.
QString readAll(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QStringLiteral("<missing>");
    return QString::fromUtf8(f.readAll());
}

} // namespace

// QtTest runs the private slots in declaration order, and each slot_data fills the rows its slot
// is run with; application state such as the style therefore carries over from one slot to the
// next.
class TestWidgets : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void numberKeys_data();
    void numberKeys();
    void numberKeysPasteOnlyAllowedCharacters();

    void lookupKeyAndCaption();
    void lookupWheelMovesOneEntry();
    void datePickerFormat();

    void styleNamesAndApply();
    void unknownStyleIsReportedAndLookStays();
    void styleFile_data();
    void styleFile();

    void builderLabelsAndTabOrder();
    void builderValueLabelsReadAsTheirValues();
};

// Each row is a mode, the text typed key by key, and what must remain: in Decimal, "12a,3.4-e"
// keeps digits, comma and point and drops the letters and minus, giving "12,3.4".
void TestWidgets::numberKeys_data()
{
    QTest::addColumn<Mode>("mode");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("expected");

    QTest::newRow("digits drop everything else") << Mode::Digits << "1a2,3.4 -5" << "12345";
    QTest::newRow("decimal keeps comma and point") << Mode::Decimal << "12a,3.4-e" << "12,3.4";
    QTest::newRow("decimal comma turns point") << Mode::DecimalComma << "12.5" << "12,5";
    QTest::newRow("decimal comma keeps comma") << Mode::DecimalComma << "1,2.3x" << "1,2,3";
    QTest::newRow("cyrillic letters refused") << Mode::Decimal << "7бю8" << "78";
}

void TestWidgets::numberKeys()
{
    QFETCH(Mode, mode);
    QFETCH(QString, typed);
    QFETCH(QString, expected);

    QLineEdit edit;
    // The filter is installed on a plain QLineEdit, so every refused key is the filter's doing and
    // not a validator's.
    NumberKeyFilter::install(&edit, mode);
    typeText(&edit, typed);
    QCOMPARE(edit.text(), expected);

    // Editing and navigation keys still work: Backspace, Home, Delete, End.
    QTest::keyClick(&edit, Qt::Key_Backspace);
    // Backspace at the end drops the last kept character, for example "12345" becomes "1234".
    QCOMPARE(edit.text(), expected.chopped(1));
    QTest::keyClick(&edit, Qt::Key_Home);
    QTest::keyClick(&edit, Qt::Key_Delete);
    // Home then Delete removes the first character: "1234" becomes "234", and in DecimalComma
    // "12,5" goes to "12," then "2,".
    QCOMPARE(edit.text(), expected.chopped(1).mid(1));
    QTest::keyClick(&edit, Qt::Key_End);
    QTest::keyClicks(&edit, QStringLiteral("9"));
    // Only the ending is checked, since End must place the cursor after the text in every mode
    // before the digit goes in.
    QVERIFY(edit.text().endsWith(QLatin1Char('9')));
}

void TestWidgets::numberKeysPasteOnlyAllowedCharacters()
{
    QLineEdit edit;
    decimalCommaKeys(&edit);
    // Letters, a space inside the number and a decimal point are mixed together, so pasting has to
    // drop the letters and spaces and turn the point into a comma, giving "1234,50".
    QApplication::clipboard()->setText(QStringLiteral("цена: 1 234.50 руб"));
    // Some platforms, such as headless ones, keep no clipboard text; the test is skipped rather
    // than failed there.
    if (QApplication::clipboard()->text().isEmpty())
        QSKIP("no clipboard on this platform");
    // The standard paste shortcut goes through the same key filter as typed keys.
    QTest::keySequence(&edit, QKeySequence::Paste);
    QCOMPARE(edit.text(), QStringLiteral("1234,50"));
}

void TestWidgets::lookupKeyAndCaption()
{
    LookupBox box;
    // Keys 10, 20 and 30 are kept apart from the row indexes 0 to 2, so every check below tells a
    // key from a row.
    box.setEntries({{10, QStringLiteral("Склад ГП")}, {20, QStringLiteral("Склад заготовок")}, {30, QStringLiteral("Склад сырья")}});
    QSignalSpy changed(&box, &LookupBox::keyChanged);

    // With no entry chosen the key is -1 and the text is empty.
    QCOMPARE(box.keyValue(), -1);
    QCOMPARE(box.currentText(), QString());

    box.setKeyValue(20);
    QCOMPARE(box.keyValue(), 20);
    QCOMPARE(box.currentText(), QStringLiteral("Склад заготовок"));
    QVERIFY(box.hasEntry());

    // A key that is not among the entries is kept, but nothing is shown.
    box.setKeyValue(99);
    QCOMPARE(box.keyValue(), 99);
    QVERIFY(!box.hasEntry());
    QCOMPARE(box.currentText(), QString());

    box.setKeyValue(-1);
    QCOMPARE(box.keyValue(), -1);
    QCOMPARE(box.currentText(), QString());
    // The three setKeyValue calls above, with 20, 99 and -1, each change the key, so each emits
    // keyChanged once.
    QCOMPARE(changed.size(), 3);

    // The user's choice sets the key.
    box.setCurrentIndex(2);
    QCOMPARE(box.keyValue(), 30);
    // The signal's first argument carries the new key.
    QCOMPARE(changed.last().first().toInt(), 30);

    // Free text: the key follows the entry the typed text names, -1 for any other text.
    box.setFreeText(true);
    box.lineEdit()->clear();
    typeText(box.lineEdit(), QStringLiteral("склад гп"));
    QCOMPARE(box.keyValue(), 10);
    // The "!" is appended, making "склад гп!", which names no entry, so the key falls back to -1.
    typeText(box.lineEdit(), QStringLiteral("!"));
    QCOMPARE(box.keyValue(), -1);
}

void TestWidgets::lookupWheelMovesOneEntry()
{
    LookupBox box;
    QList<QPair<int, QString>> entries;
    // Keys run from 1 to 30, so the row of key k is k - 1.
    for (int i = 0; i < 30; ++i)
        entries.append({i + 1, QStringLiteral("Позиция %1").arg(i + 1)});
    box.setEntries(entries);
    // Ten visible rows is fewer than thirty entries, so the popup list has to scroll.
    box.setDropDownRows(10);
    box.setKeyValue(5);

    wheel(&box, -120); // down: next entry
    QCOMPARE(box.keyValue(), 6);
    wheel(&box, 120); // up: previous entry
    QCOMPARE(box.keyValue(), 5);
    // Wheel deltas add up: two half notches of -60 make one full step, moving the key from 5 to 6
    // only on the second.
    wheel(&box, -60); // half a notch: nothing yet
    QCOMPARE(box.keyValue(), 5);
    wheel(&box, -60);
    QCOMPARE(box.keyValue(), 6);
    box.setKeyValue(1);
    // At the first entry a step up is clamped, not wrapped around.
    wheel(&box, 120); // at the first entry it stays
    QCOMPARE(box.keyValue(), 1);

    // Dropped down: the wheel moves the list's selection by one row per notch, like the
    // arrow keys, and the box's value waits for the choice.
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    // Key 10 is the tenth entry, so the popup opens on row 9.
    box.setKeyValue(10);
    box.showPopup();
    QAbstractItemView *list = box.view();
    QTRY_VERIFY(list->isVisible());
    QCOMPARE(list->currentIndex().row(), 9);
    wheel(list->viewport(), -120);
    QCOMPARE(list->currentIndex().row(), 10);
    wheel(list->viewport(), -120);
    // A step down and a step up cancel out, leaving row 10.
    wheel(list->viewport(), 120);
    QCOMPARE(list->currentIndex().row(), 10);
    // While the popup is open the wheel moves only the list's current row; the key changes only
    // when Return picks row 10, which is key 11.
    QCOMPARE(box.keyValue(), 10);
    QTest::keyClick(list, Qt::Key_Return);
    QCOMPARE(box.keyValue(), 11);
    box.hidePopup();
}

void TestWidgets::datePickerFormat()
{
    DatePicker picker;
    QVERIFY(picker.calendarPopup());
    QCOMPARE(picker.date(), QDate::currentDate());
    picker.setDate(QDate(2024, 3, 5));
    // The text shows day.month.year with leading zeros, so 5 March 2024 reads "05.03.2024".
    QCOMPARE(picker.text(), QStringLiteral("05.03.2024"));
    QCOMPARE(picker.calendarWidget()->firstDayOfWeek(), Qt::Monday);
}

void TestWidgets::styleNamesAndApply()
{
    // The list mixes Qt style names and named colour schemes and must come out sorted without
    // regard to case.
    const QStringList names = styles::names();
    for (const char *n : {"Windows", "Fusion", "Carbon", "Sky", "Sand", "Olive", "Graphite"})
        QVERIFY2(names.contains(QLatin1String(n)), n);
    QStringList sorted = names;
    sorted.sort(Qt::CaseInsensitive);
    QCOMPARE(names, sorted);

    QVERIFY(styles::apply(QStringLiteral("Carbon")));
    QCOMPARE(styles::current(), QStringLiteral("Carbon"));
    // Carbon is drawn with the Fusion style plus its own palette, which is why the window colour
    // is saved for the next check.
    QCOMPARE(QApplication::style()->name().toLower(), QStringLiteral("fusion"));
    const QColor carbonWindow = QApplication::palette().color(QPalette::Window);

    QVERIFY(styles::apply(QStringLiteral("sky"))); // names are matched without regard to case
    QCOMPARE(styles::current(), QStringLiteral("Sky"));
    // Sky runs on the same base style, so only a different palette tells it apart from Carbon.
    QVERIFY(QApplication::palette().color(QPalette::Window) != carbonWindow);

    QVERIFY(styles::apply(QStringLiteral("Windows")));
    QCOMPARE(styles::current(), QStringLiteral("Windows"));
    QCOMPARE(QApplication::style()->name().toLower(), QStringLiteral("windows"));
}

void TestWidgets::unknownStyleIsReportedAndLookStays()
{
    QVERIFY(styles::apply(QStringLiteral("Olive")));
    QStyle *before = QApplication::style();
    const QPalette palette = QApplication::palette();

    // Scripted messages take the place of real message boxes, so the error can be counted and read
    // without blocking the test.
    ScriptedMessages messages;
    messages.expect(QStringLiteral("Aqua Light Slate"));
    QVERIFY(!styles::apply(QStringLiteral("Aqua Light Slate")));
    QCOMPARE(messages.count(), 1);
    QCOMPARE(messages.last().caption, QStringLiteral("Ошибка"));
    QVERIFY(messages.last().text.contains(QStringLiteral("Aqua Light Slate")));
    // The very same style object and an equal palette show that a failed apply changes nothing,
    // and current() still names Olive.
    QCOMPARE(QApplication::style(), before);
    QCOMPARE(QApplication::palette(), palette);
    QCOMPARE(styles::current(), QStringLiteral("Olive"));
}

void TestWidgets::styleFile_data()
{
    QTest::addColumn<bool>("exists");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("style");
    QTest::addColumn<QByteArray>("afterwards");

    // Columns: whether the file exists, its bytes, what read() returns, and the file's bytes after
    // that read; a missing file, an empty one and an empty first line all give Windows and rewrite
    // the file as "Windows\n".
    QTest::newRow("first start: no file") << false << QByteArray() << "Windows" << QByteArray("Windows\n");
    QTest::newRow("empty file") << true << QByteArray() << "Windows" << QByteArray("Windows\n");
    QTest::newRow("empty first line") << true << QByteArray("\nSky\n") << "Windows" << QByteArray("Windows\n");
    // Otherwise only the first line counts, and the file is left byte for byte, with extra lines,
    // a missing line end, Windows line ends and unknown names all kept.
    QTest::newRow("first line counts") << true << QByteArray("Sky\nCarbon\n") << "Sky" << QByteArray("Sky\nCarbon\n");
    QTest::newRow("no line end") << true << QByteArray("Carbon") << "Carbon" << QByteArray("Carbon");
    QTest::newRow("windows line ends") << true << QByteArray("Sand\r\n") << "Sand" << QByteArray("Sand\r\n");
    QTest::newRow("unknown name is read as is") << true << QByteArray("Nope\n") << "Nope" << QByteArray("Nope\n");
}

void TestWidgets::styleFile()
{
    QFETCH(bool, exists);
    QFETCH(QByteArray, content);
    QFETCH(QString, style);
    QFETCH(QByteArray, afterwards);

    QTemporaryDir dir;
    // The folder itself may be missing on a first start.
    const StyleFile file(dir.filePath(QStringLiteral("config/orvane")));
    QCOMPARE(QFileInfo(file.path()).fileName(), QStringLiteral("t_style.txt"));
    if (exists) {
        // The folder is made only for rows where the file must already exist.
        QDir().mkpath(QFileInfo(file.path()).absolutePath());
        QFile f(file.path());
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    QCOMPARE(file.read(), style);
    QCOMPARE(readAll(file.path()).toUtf8(), afterwards);

    // Writing replaces the whole content, so "Sky\nCarbon\n" also ends up as "Graphite\n".
    QVERIFY(file.write(QStringLiteral("Graphite")));
    QCOMPARE(readAll(file.path()), QStringLiteral("Graphite\n"));
    QCOMPARE(file.read(), QStringLiteral("Graphite"));
}

void TestWidgets::builderLabelsAndTabOrder()
{
    // Styles are application-wide, and the previous slot left Olive applied, so the look is reset
    // before the form is built and pictured.
    styles::apply(QStringLiteral("Windows"));
    Dialog form;
    form.setWindowTitle(QStringLiteral("Работники"));
    auto *surname = named<QLineEdit>(QStringLiteral("Edit1"));
    auto *name = named<QLineEdit>(QStringLiteral("Edit2"));
    auto *patronymic = named<QLineEdit>(QStringLiteral("Edit3"));
    auto *position = named<LookupBox>(QStringLiteral("LCB_staffpos"));
    position->setEntries({{1, QStringLiteral("Маляр")}, {2, QStringLiteral("Сборщик")}});
    position->setKeyValue(2);
    auto *hired = named<DatePicker>(QStringLiteral("DateT"));
    auto *pick = button(QStringLiteral("..."), QStringLiteral("pickButton"));
    auto *active = named<QCheckBox>(QStringLiteral("CheckBox1"), QStringLiteral("Активен"));
    auto *save = button(QStringLiteral("Записать"), QStringLiteral("Button1"));
    auto *cancel = button(QStringLiteral("Отмена"), QStringLiteral("Button2"));
    {
        FormBuilder b(&form);
        // A row with two widgets shares one caption, so the lookup and its "..." button sit on one
        // line; the check box's row has no caption because the box shows its own text.
        b.group(QStringLiteral("Данные о работнике"))
            .row(QStringLiteral("Фамилия"), surname)
            .row(QStringLiteral("Имя"), name)
            .row(QStringLiteral("Отчество"), patronymic)
            .row(QStringLiteral("Должность"), {position, pick})
            .row(QStringLiteral("Дата приёма"), hired)
            .row(active);
        b.bar().stretch().add(save).add(cancel);
    }
    form.setDefaultButton(save);
    form.setCancelButton(cancel);
    surname->setText(QStringLiteral("Иванов"));

    // Every input is named by its label, and the label is its buddy.
    const QList<QPair<QWidget *, QString>> labelled = {{surname, "Фамилия"},        {name, "Имя"},
                                                       {patronymic, "Отчество"},     {position, "Должность"},
                                                       {hired, "Дата приёма"},       {active, "Активен"}};
    // Each input's accessible name is the caption text of its row; the check box takes the name
    // from its own text.
    for (const auto &[widget, text] : labelled)
        QCOMPARE(widget->accessibleName(), text);
    // Every non-empty label must have a buddy, apart from one carrying the check box's text.
    for (QLabel *label : form.findChildren<QLabel *>())
        if (!label->text().isEmpty() && label->text() != QStringLiteral("Активен"))
            QVERIFY2(label->buddy(), qPrintable(label->text()));
    QCOMPARE(form.findChild<QGroupBox *>()->title(), QStringLiteral("Данные о работнике"));

    form.show();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    surname->setFocus();
    // Focus starts on the surname edit; eight Tab presses then visit the other eight named
    // widgets.
    QStringList visited{QApplication::focusWidget()->objectName()};
    for (int i = 0; i < 8; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget *w = QApplication::focusWidget();
        // The date box hands its focus to its inner edit.
        while (w && w->objectName().isEmpty())
            w = w->parentWidget();
        visited << (w ? w->objectName() : QString());
    }
    // Tab order follows the rows top to bottom, then the buttons of the bar.
    QCOMPARE(visited, (QStringList{"Edit1", "Edit2", "Edit3", "LCB_staffpos", "pickButton", "DateT", "CheckBox1",
                                   "Button1", "Button2"}));

    QVERIFY(savePicture(form, QStringLiteral("form_builder")));
}

// A label that shows a figure is read out as the figure, also after it changes; its caption
// describes it and stays its buddy. Inputs keep their caption as their name.
void TestWidgets::builderValueLabelsReadAsTheirValues()
{
    Dialog form;
    auto *quantity = named<QLineEdit>(QStringLiteral("quantityBox"));
    auto *unit = named<QLabel>(QStringLiteral("Label2"), QStringLiteral("шт"));
    auto *cost = named<QLabel>(QStringLiteral("costLabel"));
    auto *total = named<QLabel>(QStringLiteral("totalLabel"), QStringLiteral("0"));
    {
        FormBuilder b(&form);
        b.group(QStringLiteral("Строка"))
            .row(QStringLiteral("Количество:"), {quantity, unit})
            .row(QStringLiteral("Себестоимость (с НДС):"), cost);
        // The bar's caption carries a mnemonic ampersand, which the caption label keeps but the
        // value's description drops.
        b.bar().add(QStringLiteral("&Итого:"), total);
    }
    cost->setText(QStringLiteral("1 234,50"));
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));

    // Reads the name through the accessibility interface, which is what assistive tools see, not
    // only the widget's accessibleName property.
    auto nameOf = [](QWidget *w) { return QAccessible::queryAccessibleInterface(w)->text(QAccessible::Name); };
    // Returns the text of the first label whose buddy is the widget, or an empty string when none
    // is.
    auto captionOf = [&form](QWidget *w) {
        for (QLabel *l : form.findChildren<QLabel *>())
            if (l->buddy() == w)
                return l->text();
        return QString();
    };
    QCOMPARE(nameOf(quantity), QStringLiteral("Количество:"));
    QCOMPARE(nameOf(unit), QStringLiteral("шт"));
    // A value label is named by the text it shows, here set after the form was built, not by its
    // caption.
    QCOMPARE(nameOf(cost), QStringLiteral("1 234,50"));
    QCOMPARE(nameOf(total), QStringLiteral("0"));
    QCOMPARE(cost->accessibleDescription(), QStringLiteral("Себестоимость (с НДС):"));
    QCOMPARE(total->accessibleDescription(), QStringLiteral("Итого:"));
    QCOMPARE(captionOf(cost), QStringLiteral("Себестоимость (с НДС):"));
    QCOMPARE(captionOf(total), QStringLiteral("&Итого:"));
    // The caption is the value's label for assistive technology too.
    const auto labelledBy = QAccessible::queryAccessibleInterface(cost)->relations(QAccessible::Label);
    QStringList labels; // the caption, and the group box around it
    for (const auto &[label, relation] : labelledBy)
        labels << label->text(QAccessible::Name);
    QVERIFY2(labels.contains(QStringLiteral("Себестоимость (с НДС):")), qPrintable(labels.join(" | ")));

    cost->setText(QStringLiteral("980"));
    total->setText(QStringLiteral("12"));
    // Names follow later changes to the shown values too.
    QCOMPARE(nameOf(cost), QStringLiteral("980"));
    QCOMPARE(nameOf(total), QStringLiteral("12"));
}

// QTEST_MAIN creates the QApplication the widgets need and runs the slots; the moc include is
// needed because the Q_OBJECT class is declared in this file.
QTEST_MAIN(TestWidgets)
#include "test_widgets.moc"
