// The reservation decision for one order line, as a table of cases: what is refused, what is
// asked, and what the answers lead to. No database: the figures are the line's as its list
// shows them and what has been made for it already.

#include "form48_decision.h"

#include <QtTest>

using namespace reservation;

namespace {

// A painted product: 10 to make, 2.5 of blank and 0.4 of paint each, made from an in-house
// blank; plenty of both in stock, nothing made for it yet.
Line paintedLine()
{
    // The baseline needs 10 × 2.5 = 25 of blank and 10 × 0.4 = 4 of paint, against 100 and 50 in
    // stock, so with no change it plans only the issue and asks nothing.
    Line l;
    l.id = 7;
    l.orderId = 3;
    l.cntDone = 10;
    l.gdsNeed = 25;
    l.stkGds = 100;
    l.massaPerPiece = 2.5;
    l.ralNeed = 4;
    l.stkRal = 50;
    l.ralConsPerPiece = 0.4;
    l.blankId = 11;
    l.blankType = 1;
    l.paintId = 12;
    return l;
}

// The plan as one text: "issue", "order 15", "another 25", "purchase 15", "paint 4", or "-".
QString planText(const Plan &p)
{
    // The order of the checks fixes the order of words in a combined plan, as in "order 15 paint
    // 3"; ordering, purchasing and another sub-order all print the same blankShortfall.
    QStringList parts;
    if (p.openIssue)
        parts << QStringLiteral("issue");
    if (p.blanks == Plan::Blanks::Order)
        parts << QStringLiteral("order %1").arg(p.blankShortfall);
    if (p.blanks == Plan::Blanks::Purchase)
        parts << QStringLiteral("purchase %1").arg(p.blankShortfall);
    if (p.anotherOrder)
        parts << QStringLiteral("another %1").arg(p.blankShortfall);
    if (p.paint)
        parts << QStringLiteral("paint %1").arg(p.paintShortfall);
    // "-" is what the rows expect when the decision refuses or declines and plans nothing at all.
    return parts.isEmpty() ? QStringLiteral("-") : parts.join(QLatin1Char(' '));
}

// What a case changes of the painted line and of what exists for it.
using Change = std::function<void(Line &, Existing &)>;

} // namespace

// Registering the std::function type lets QTest::addColumn<Change> and QFETCH carry each row's
// lambda.
Q_DECLARE_METATYPE(Change)

class TestReservationDecision : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void decision_data()
    {
        // change: what differs from paintedLine(); answers: "y"/"n" to the questions in turn;
        // dialogue: "?question" and "!refusal" in the order met; plan: planText().
        QTest::addColumn<Change>("change");
        QTest::addColumn<QString>("answers");
        QTest::addColumn<QStringList>("dialogue");
        QTest::addColumn<QString>("plan");
        // The '?' and '!' prefixes match what decision() records, so questions and refusals can be
        // told apart in one list.
        const QString qB = QLatin1Char('?') + kAskBlanks, qP = QLatin1Char('?') + kAskPaint,
                      qA = QLatin1Char('?') + kAskAnother;
        auto refused = [](const QString &t) { return QLatin1Char('!') + t; };

        QTest::newRow("enough stock") << Change([](Line &, Existing &) {}) << "" << QStringList{} << "issue";
        // With no paint, the paint need and stock are zeroed too, and the line still goes straight
        // to the issue without a question.
        QTest::newRow("no paint needed") << Change([](Line &l, Existing &) { l.paintId = 0; l.ralNeed = 0; l.stkRal = 0; })
                                         << "" << QStringList{} << "issue";
        QTest::newRow("reserved already")
            << Change([](Line &l, Existing &) { l.accepted = true; }) << "" << QStringList{refused(kInWork)} << "-";
        QTest::newRow("no blank need") << Change([](Line &l, Existing &) { l.gdsNeed = 0; }) << ""
                                       << QStringList{refused(kZeroBlankNeed)} << "-";
        // The paint stays set while its need is 0, which the decision refuses instead of planning
        // an issue.
        QTest::newRow("painted without paint need") << Change([](Line &l, Existing &) { l.ralNeed = 0; }) << ""
                                                    << QStringList{refused(kZeroPaintNeed)} << "-";

        // some blanks free, not enough
        QTest::newRow("short of blanks, yes to both")
            << Change([](Line &l, Existing &) { l.stkGds = 10; l.stkRal = 1; }) << "yy" << QStringList{qB, qP}
            << "order 15 paint 3";
        // With 10 blanks free, the shortfall is 25 − 10 = 15, as in "order 15" above; with 1 of
        // paint, it is 4 − 1 = 3. Answering "n" to the blanks question falls back to the issue.
        QTest::newRow("short of blanks, no: the issue after all")
            << Change([](Line &l, Existing &) { l.stkGds = 10; }) << "n" << QStringList{qB} << "issue";
        QTest::newRow("short of both, no to both") << Change([](Line &l, Existing &) { l.stkGds = 10; l.stkRal = 1; })
                                                   << "nn" << QStringList{qB, qP} << "issue";
        // Only paint is short, so only the paint question is met, and a "y" plans the paint
        // purchase without the issue.
        QTest::newRow("short of paint only, yes") << Change([](Line &l, Existing &) { l.stkRal = 1; }) << "y"
                                                  << QStringList{qP} << "paint 3";
        // A blankType of 0 turns the same 15 short into a purchase instead of a sub-order.
        QTest::newRow("short of bought blanks, yes")
            << Change([](Line &l, Existing &) { l.stkGds = 10; l.blankType = 0; }) << "y" << QStringList{qB}
            << "purchase 15";
        // The blanks question is still asked, but after the "y" an existing sub-order refuses it;
        // the paint question then follows, so only paint 3 remains.
        QTest::newRow("short of blanks with a sub-order already: refused, paint still asked")
            << Change([](Line &l, Existing &e) { l.stkGds = 10; l.stkRal = 1; e.blanksOrder = true; }) << "yy"
            << QStringList{qB, refused(kBlanksOrderExists), qP} << "paint 3";

        // no blanks free
        QTest::newRow("none, made in-house") << Change([](Line &l, Existing &) { l.stkGds = 0; l.stkRal = 1; }) << ""
                                             << QStringList{} << "order 25 paint 3";
        // With none free, nothing is asked; negative stock adds to the shortfall, 25 − (−2) = 27.
        QTest::newRow("none, bought") << Change([](Line &l, Existing &) { l.stkGds = -2; l.blankType = 0; }) << ""
                                      << QStringList{} << "purchase 27";
        // An existing sub-order is refused first, and only then is another one offered; a "y"
        // plans another of the full 25.
        QTest::newRow("none, sub-order exists, one more")
            << Change([](Line &l, Existing &e) { l.stkGds = 0; e.blanksOrder = true; }) << "y"
            << QStringList{refused(kBlanksOrderExists), qA} << "another 25";
        // Declining another sub-order leaves no plan, not even the issue.
        QTest::newRow("none, sub-order exists, no more")
            << Change([](Line &l, Existing &e) { l.stkGds = 0; e.blanksOrder = true; }) << "n"
            << QStringList{refused(kBlanksOrderExists), qA} << "-";
        // Even after a "y", a blank without a process gives no plan, and no further refusal is
        // recorded.
        QTest::newRow("none, sub-order exists, one more but the blank has no process")
            << Change([](Line &l, Existing &e) { l.stkGds = 0; e.blanksOrder = true; e.blankHasProcess = false; }) << "y"
            << QStringList{refused(kBlanksOrderExists), qA} << "-";
        // Without an existing sub-order, the missing process is itself the refusal.
        QTest::newRow("none, the blank has no process")
            << Change([](Line &l, Existing &e) { l.stkGds = 0; e.blankHasProcess = false; }) << ""
            << QStringList{refused(kNoBlankProcess)} << "-";
        // The refused blank purchase does not stop the paint, planned at the full 4 since its
        // stock is 0.
        QTest::newRow("none, bought, purchase line exists; the paint's is made")
            << Change([](Line &l, Existing &e) { l.stkGds = 0; l.blankType = 0; l.stkRal = 0; e.blankPurchase = true; })
            << "" << QStringList{refused(kBlankPurchaseExists)} << "paint 4";
        // The refused paint purchase leaves the blanks sub-order of the full 25 in place.
        QTest::newRow("none, paint purchase line exists")
            << Change([](Line &l, Existing &e) { l.stkGds = 0; l.stkRal = 0; e.paintPurchase = true; }) << ""
            << QStringList{refused(kPaintPurchaseExists)} << "order 25";

        // shortfalls rounded to 4 places, halves to even
        QTest::newRow("blank shortfall rounding to 0") << Change([](Line &l, Existing &) { l.stkGds = 24.99996; }) << ""
                                                       << QStringList{} << "issue";
        // 4 − 3.99995 = 0.00005 is a half at the fourth place; it rounds to the even 0.0000, so
        // there is no shortfall. The row above does the same with 25 − 24.99996 = 0.00004.
        QTest::newRow("paint shortfall of a half rounding to 0")
            << Change([](Line &l, Existing &) { l.stkRal = 3.99995; }) << "" << QStringList{} << "issue";
        // 4 − 3.99985 = 0.00015 rounds to the even 0.0002, which is still a shortfall and is asked
        // about.
        QTest::newRow("paint shortfall of a half rounding up to even")
            << Change([](Line &l, Existing &) { l.stkRal = 3.99985; }) << "y" << QStringList{qP} << "paint 0.0002";
    }
    // Each row starts from paintedLine() and default Existing, and its change is applied before
    // deciding. The ask callback hands out the answers in turn and says no once they run out; the
    // notify callback only records the refusal.
    void decision()
    {
        QFETCH(Change, change);
        QFETCH(QString, answers);
        QFETCH(QStringList, dialogue);
        QFETCH(QString, plan);
        Line line = paintedLine();
        Existing existing;
        change(line, existing);
        QStringList met;
        int answered = 0;
        const Plan result = decide(
            line, existing,
            [&](const QString &q) {
                met << QLatin1Char('?') + q;
                // answered advances only while answers remain, so a question beyond the supplied
                // answers is recorded in met and shows up in the dialogue comparison.
                return answered < answers.size() && answers.at(answered++) == QLatin1Char('y');
            },
            [&](const QString &m) { met << QLatin1Char('!') + m; });
        QCOMPARE(met, dialogue);
        // A row supplying more answers than the questions actually asked fails here.
        QCOMPARE(answered, answers.size());
        QCOMPARE(planText(result), plan);
    }

    // Halves go to the even last digit in both signs: 0.00005 → 0, 0.00015 → 0.0002, 2.50025 →
    // 2.5002, 6.125 → 6.12; anything past a half, such as 6.1251, rounds up.
    void roundingHalvesToEven_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("places");
        QTest::addColumn<double>("expected");
        QTest::newRow("below half") << 0.00004 << 4 << 0.0;
        QTest::newRow("half to even 0") << 0.00005 << 4 << 0.0;
        QTest::newRow("half to even 2") << 0.00015 << 4 << 0.0002;
        QTest::newRow("half of a larger value") << 2.50025 << 4 << 2.5002;
        QTest::newRow("negative half") << -0.00015 << 4 << -0.0002;
        QTest::newRow("two places") << 6.125 << 2 << 6.12;
        QTest::newRow("above half") << 6.1251 << 2 << 6.13;
        // The double difference is not exactly 0.00005, yet the row expects it to round like that
        // half, to 0.
        QTest::newRow("a difference with binary noise") << (25.1 - 25.09995) << 4 << 0.0;
    }
    void roundingHalvesToEven()
    {
        QFETCH(double, value);
        QFETCH(int, places);
        QFETCH(double, expected);
        QCOMPARE(roundHalfEven(value, places), expected);
    }
};

// No application object is created, since only the decision functions are exercised.
QTEST_APPLESS_MAIN(TestReservationDecision)
#include "test_reservation_decision.moc"
