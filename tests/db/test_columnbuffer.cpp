#include "columnbuffer.h"

#include <QtTest>
#include <numeric>
#include <vector>

// The dataset's column storage: values appended in chunks of any size stay as written, across
// as many growths of the storage as it takes; copies and moves are independent of the source.
class TestColumnBuffer : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void valuesSurviveGrowth_data()
    {
        QTest::addColumn<int>("chunk");
        QTest::addColumn<int>("total");
        QTest::newRow("one by one, within a page") << 1 << 300;
        QTest::newRow("one by one, many pages") << 1 << 200000;
        QTest::newRow("chunks of 200") << 200 << 1000000;
        QTest::newRow("odd chunks over page edges") << 4099 << 300000;
        QTest::newRow("one chunk") << 500000 << 500000;
    }
    void valuesSurviveGrowth()
    {
        QFETCH(int, chunk);
        QFETCH(int, total);
        ColumnBuffer<qint64> ints;
        ColumnBuffer<char16_t> text;
        for (int at = 0; at < total; at += chunk) {
            const int n = std::min(chunk, total - at);
            ints.reserve(ints.size() + size_t(n));
            for (int i = at; i < at + n; ++i) {
                ints.push_back(qint64(i) * 7919 - 3);
                // Room for three units written, one given back: as text decoded in place.
                char16_t *out = text.extend(3);
                out[0] = char16_t(i % 60000);
                out[1] = u'|';
                text.truncate(text.size() - 1);
            }
        }
        QCOMPARE(ints.size(), size_t(total));
        QCOMPARE(text.size(), size_t(total) * 2);
        QVERIFY(ints.capacity() >= ints.size());
        for (int i = 0; i < total; ++i) {
            if (ints[size_t(i)] != qint64(i) * 7919 - 3 || text[size_t(i) * 2] != char16_t(i % 60000)
                || text[size_t(i) * 2 + 1] != u'|')
                QFAIL(qPrintable(QStringLiteral("value %1 changed").arg(i)));
        }
        QCOMPARE(std::accumulate(ints.begin(), ints.end(), qint64(0)),
                 qint64(total) * (total - 1) / 2 * 7919 - 3 * qint64(total));
    }

    void copiesAndMovesAreIndependent()
    {
        ColumnBuffer<double> a;
        for (int i = 0; i < 10000; ++i)
            a.push_back(i / 4.0);
        ColumnBuffer<double> copy = a;
        a[0] = -1;
        QCOMPARE(copy.size(), size_t(10000));
        QCOMPARE(copy[0], 0.0);
        QCOMPARE(copy[9999], 9999 / 4.0);

        ColumnBuffer<double> moved = std::move(a);
        QCOMPARE(moved[0], -1.0);
        QCOMPARE(a.size(), size_t(0)); // a moved-from buffer is empty and usable
        a.push_back(5);
        QCOMPARE(a[0], 5.0);
        QCOMPARE(moved.size(), size_t(10000));

        copy = moved; // over a buffer that already holds values
        QCOMPARE(copy[0], -1.0);
        copy = ColumnBuffer<double>();
        QVERIFY(copy.empty());

        // Folded texts are appended from a string's units.
        ColumnBuffer<char16_t> folded;
        const QString s = QStringLiteral("ёлка");
        folded.insert(folded.end(), s.utf16(), s.utf16() + s.size());
        folded.insert(folded.end(), s.utf16(), s.utf16());
        QCOMPARE(QStringView(folded.data(), qsizetype(folded.size())), QStringView(s));
        folded.clear();
        QVERIFY(folded.empty());
        QVERIFY(folded.capacity() > 0);
    }
};

QTEST_APPLESS_MAIN(TestColumnBuffer)
#include "test_columnbuffer.moc"
