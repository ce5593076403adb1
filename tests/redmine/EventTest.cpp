#include "redmine/Event.h"

#include <QObject>
#include <QTest>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

using Quorvel::App_Data::Event;

namespace {

struct Sender
{
    int id = 0;
};

struct Args
{
    int value = 0;
};

// Starts `count` threads that each run `body`; the caller waits for them.
std::vector<std::unique_ptr<QThread>> StartThreads(int count, const std::function<void()>& body)
{
    std::vector<std::unique_ptr<QThread>> threads;
    for (int t = 0; t < count; ++t) {
        threads.emplace_back(QThread::create(body));
        threads.back()->start();
    }
    return threads;
}

} // namespace

class EventTest : public QObject
{
    Q_OBJECT

private slots:
    void raisingWithoutHandlersDoesNothing()
    {
        Event<Sender, Args> event;
        QVERIFY(event.empty());
        Sender sender;
        event.raise(&sender, Args { 1 });
    }

    void handlersRunInOrderWithSenderAndArgs()
    {
        Event<Sender, Args> event;
        std::vector<int> calls;
        Sender sender { 7 };
        for (int i = 0; i < 3; ++i)
            event.add(
                [&calls, i](Sender* s, const Args& a) { calls.push_back(i * 1000 + s->id * 10 + a.value); });
        QVERIFY(!event.empty());

        event.raise(&sender, Args { 3 });
        QCOMPARE(calls, (std::vector<int> { 73, 1073, 2073 }));
    }

    void sameHandlerAddedTwiceRunsTwice()
    {
        Event<Sender, Args> event;
        int calls = 0;
        const Event<Sender, Args>::Handler handler = [&calls](Sender*, const Args&) { ++calls; };
        event.add(handler);
        event.add(handler);
        Sender sender;
        event.raise(&sender, Args {});
        QCOMPARE(calls, 2);
    }

    void throwingHandlerEndsThatRaiseOnly()
    {
        Event<Sender, Args> event;
        std::vector<int> calls;
        event.add([&calls](Sender*, const Args& a) { calls.push_back(1 + a.value); });
        event.add([](Sender*, const Args& a) {
            if (a.value == 0)
                throw std::runtime_error("handler failed");
        });
        event.add([&calls](Sender*, const Args& a) { calls.push_back(3 + a.value); });
        Sender sender;

        event.raise(&sender, Args { 0 });
        QCOMPARE(calls, (std::vector<int> { 1 }));

        // The next raise calls every handler again.
        event.raise(&sender, Args { 10 });
        QCOMPARE(calls, (std::vector<int> { 1, 11, 13 }));
    }

    void handlerAddedDuringRaiseWaitsForTheNextRaise()
    {
        Event<Sender, Args> event;
        int lateCalls = 0;
        event.add(
            [&](Sender*, const Args&) { event.add([&lateCalls](Sender*, const Args&) { ++lateCalls; }); });
        Sender sender;
        event.raise(&sender, Args {});
        QCOMPARE(lateCalls, 0);
        event.raise(&sender, Args {});
        QCOMPARE(lateCalls, 1);
    }

    void addsFromManyThreadsAreAllKept()
    {
        Event<Sender, Args> event;
        std::atomic<int> calls { 0 };
        constexpr int threadCount = 8;
        constexpr int addsPerThread = 200;
        const auto threads = StartThreads(threadCount, [&] {
            for (int i = 0; i < addsPerThread; ++i)
                event.add([&calls](Sender*, const Args&) { ++calls; });
        });
        // Raising while the lists are being replaced must stay safe.
        Sender sender;
        for (int i = 0; i < 50; ++i)
            event.raise(&sender, Args {});
        for (auto& thread : threads)
            QVERIFY(thread->wait(10000));

        calls = 0;
        event.raise(&sender, Args {});
        QCOMPARE(calls.load(), threadCount * addsPerThread);
    }
    void destroyedSubscriberIsGoneAndOthersStillRaiseInOrder()
    {
        Event<Sender, Args> event;
        std::vector<int> calls;
        auto second = std::make_unique<QObject>();
        auto third = std::make_unique<QObject>();
        event.add([&calls](Sender*, const Args& a) { calls.push_back(10 + a.value); });
        event.add(second.get(), [&calls](Sender*, const Args& a) { calls.push_back(20 + a.value); });
        event.add(third.get(), [&calls](Sender*, const Args& a) { calls.push_back(30 + a.value); });
        event.add([&calls](Sender*, const Args& a) { calls.push_back(40 + a.value); });
        Sender sender;

        second.reset();
        event.raise(&sender, Args { 1 });
        QCOMPARE(calls, (std::vector<int> { 11, 31, 41 }));

        third.reset();
        calls.clear();
        event.raise(&sender, Args { 2 });
        QCOMPARE(calls, (std::vector<int> { 12, 42 }));
        QVERIFY(!event.empty());
    }

    void everySubscriptionOfAContextEndsWithIt()
    {
        Event<Sender, Args> first;
        Event<Sender, Args> second;
        int calls = 0;
        auto context = std::make_unique<QObject>();
        first.add(context.get(), [&calls](Sender*, const Args&) { ++calls; });
        first.add(context.get(), [&calls](Sender*, const Args&) { ++calls; });
        second.add(context.get(), [&calls](Sender*, const Args&) { ++calls; });
        Sender sender;
        first.raise(&sender, Args {});
        second.raise(&sender, Args {});
        QCOMPARE(calls, 3);

        context.reset();
        QVERIFY(first.empty());
        QVERIFY(second.empty());
        first.raise(&sender, Args {});
        second.raise(&sender, Args {});
        QCOMPARE(calls, 3);
    }

    // Search after search builds and drops the panels; the list holds only the living ones.
    void churnLeavesOnlyLivingSubscribers()
    {
        Event<Sender, Args> event;
        int calls = 0;
        std::vector<std::unique_ptr<QObject>> living;
        for (int round = 0; round < 50; ++round) {
            living.clear();
            for (int i = 0; i < 20; ++i) {
                living.push_back(std::make_unique<QObject>());
                event.add(living.back().get(), [&calls](Sender*, const Args&) { ++calls; });
            }
        }
        Sender sender;
        event.raise(&sender, Args {});
        QCOMPARE(calls, 20);
        living.clear();
        QVERIFY(event.empty());
    }

    void subscriberDestroyedDuringARaiseIsSkipped_data()
    {
        QTest::addColumn<bool>("destroyOwnContext");
        QTest::newRow("a later handler's context") << false;
        QTest::newRow("the handler's own context") << true;
    }

    void subscriberDestroyedDuringARaiseIsSkipped()
    {
        QFETCH(bool, destroyOwnContext);
        Event<Sender, Args> event;
        std::vector<int> calls;
        auto first = std::make_unique<QObject>();
        auto second = std::make_unique<QObject>();
        event.add(first.get(), [&](Sender*, const Args&) {
            calls.push_back(1);
            if (destroyOwnContext)
                first.reset();
            else
                second.reset();
        });
        event.add(second.get(), [&calls](Sender*, const Args&) { calls.push_back(2); });
        event.add([&calls](Sender*, const Args&) { calls.push_back(3); });
        Sender sender;

        event.raise(&sender, Args {});
        const std::vector<int> expected
            = destroyOwnContext ? std::vector<int> { 1, 2, 3 } : std::vector<int> { 1, 3 };
        QCOMPARE(calls, expected);

        calls.clear();
        event.raise(&sender, Args {});
        QCOMPARE(calls, destroyOwnContext ? (std::vector<int> { 2, 3 }) : (std::vector<int> { 1, 3 }));
    }

    void throwingSubscriberWithAContextStillEndsTheRaise()
    {
        Event<Sender, Args> event;
        std::vector<int> calls;
        QObject context;
        event.add(&context, [](Sender*, const Args&) { throw std::runtime_error("handler failed"); });
        event.add(&context, [&calls](Sender*, const Args&) { calls.push_back(2); });
        Sender sender;
        event.raise(&sender, Args {});
        QVERIFY(calls.empty());
    }

    void contextThatOutlivesTheEventIsLeftAlone()
    {
        auto context = std::make_unique<QObject>();
        {
            Event<Sender, Args> event;
            event.add(context.get(), [](Sender*, const Args&) {});
        }
        // Under AddressSanitizer a handler left behind by the event would be a use after free here.
        context.reset();
    }

    void missingContextAddsNothing()
    {
        Event<Sender, Args> event;
        QTest::ignoreMessage(QtWarningMsg, "Event::add: a handler without its context object is not added");
        event.add(nullptr, [](Sender*, const Args&) {});
        QVERIFY(event.empty());
    }

    // Subscribers come and go on other threads while this one raises.
    void subscribersEndingOnOtherThreadsAreGone()
    {
        Event<Sender, Args> event;
        std::atomic<int> calls { 0 };
        constexpr int threadCount = 4;
        constexpr int roundsPerThread = 200;
        const auto threads = StartThreads(threadCount, [&] {
            for (int i = 0; i < roundsPerThread; ++i) {
                auto context = std::make_unique<QObject>();
                event.add(context.get(), [&calls](Sender*, const Args&) { ++calls; });
            }
        });
        Sender sender;
        const auto allFinished = [&threads] {
            return std::all_of(
                threads.begin(), threads.end(), [](const auto& thread) { return thread->isFinished(); });
        };
        while (!allFinished())
            event.raise(&sender, Args {});
        for (auto& thread : threads)
            QVERIFY(thread->wait(10000));
        QVERIFY(event.empty());
        calls = 0;
        event.raise(&sender, Args {});
        QCOMPARE(calls.load(), 0);
    }
};

QTEST_GUILESS_MAIN(EventTest)
#include "EventTest.moc"
