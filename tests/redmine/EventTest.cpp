#include "redmine/Event.h"

#include <QTest>
#include <QThread>
#include <atomic>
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
        std::vector<std::unique_ptr<QThread>> threads;
        for (int t = 0; t < threadCount; ++t) {
            threads.emplace_back(QThread::create([&] {
                for (int i = 0; i < addsPerThread; ++i)
                    event.add([&calls](Sender*, const Args&) { ++calls; });
            }));
            threads.back()->start();
        }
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
};

QTEST_GUILESS_MAIN(EventTest)
#include "EventTest.moc"
