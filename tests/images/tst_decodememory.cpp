// The memory budget that large decodes share: what fits beside the others is taken at once, what
// does not waits until enough is given back, one decode larger than the whole budget runs alone,
// and a stop ends a wait with nothing taken.

#include "images/DecodeMemory.h"

#include <QTest>

#include <atomic>
#include <optional>
#include <thread>

class TestDecodeMemory : public QObject {
    Q_OBJECT

private slots:
    void takesWhatFits_data();
    void takesWhatFits();
    void waitEndsWhenEnoughIsGiven();
    void stopEndsAWaitWithNothingTaken();
    void holdGivesBackOnce();
};

void TestDecodeMemory::takesWhatFits_data()
{
    QTest::addColumn<qint64>("held");
    QTest::addColumn<qint64>("asked");
    QTest::addColumn<bool>("taken");
    // The budget is 1000.
    QTest::newRow("nothing held, within") << qint64(0) << qint64(400) << true;
    QTest::newRow("beside what is held") << qint64(600) << qint64(400) << true;
    QTest::newRow("one byte too many") << qint64(600) << qint64(401) << false;
    QTest::newRow("more than all, nothing held: alone") << qint64(0) << qint64(5000) << true;
    QTest::newRow("more than all, something held") << qint64(1) << qint64(5000) << false;
}

void TestDecodeMemory::takesWhatFits()
{
    QFETCH(qint64, held);
    QFETCH(qint64, asked);
    QFETCH(bool, taken);
    DecodeMemory memory(1000);
    if (held > 0)
        QVERIFY(memory.TryTake(held));
    QCOMPARE(memory.TryTake(asked), taken);
    QCOMPARE(memory.Held(), held + (taken ? asked : 0));
}

void TestDecodeMemory::waitEndsWhenEnoughIsGiven()
{
    DecodeMemory memory(1000);
    QVERIFY(memory.TryTake(800));
    std::atomic<bool> took{false};
    std::optional<DecodeMemory::Hold> hold;
    std::thread waiter([&] {
        hold = memory.Take(500);
        took = hold.has_value();
    });
    // Not enough is given back yet: whatever the waiter has seen, it cannot have taken.
    memory.Give(100);
    QCOMPARE(memory.Held(), qint64(700));
    memory.Give(700);
    waiter.join();
    QVERIFY(took);
    QCOMPARE(memory.Held(), qint64(500));
}

void TestDecodeMemory::stopEndsAWaitWithNothingTaken()
{
    DecodeMemory memory(1000);
    QVERIFY(memory.TryTake(1000));
    std::atomic<bool> stop{false};
    std::atomic<bool> took{true};
    std::thread waiter([&] { took = memory.Take(10, [&] { return stop.load(); }).has_value(); });
    stop = true;
    waiter.join();
    QVERIFY(!took);
    QCOMPARE(memory.Held(), qint64(1000));
}

void TestDecodeMemory::holdGivesBackOnce()
{
    DecodeMemory memory(1000);
    QVERIFY(memory.TryTake(300));
    {
        DecodeMemory::Hold first(memory, 300);
        DecodeMemory::Hold moved(std::move(first));
        DecodeMemory::Hold other;
        other = std::move(moved);
        QCOMPARE(memory.Held(), qint64(300));
    }
    QCOMPARE(memory.Held(), qint64(0));
}

QTEST_GUILESS_MAIN(TestDecodeMemory)
#include "tst_decodememory.moc"
