/*
 * Tests Event<Sender, Args>, a list of handlers that Raise calls in order with a sender pointer
 * and arguments. Handlers may be added bare or tied to a QObject context; destroying the context
 * removes its handlers, even during a raise or on another thread. When a raise runs off the UI
 * thread, a handler of a UI-thread context is queued to the UI thread. A handler that throws ends
 * that raise only and leaves a console line, and adds and raises from several threads at once must
 * keep every handler.
 */
#include "redmine/Event.h"

#include "support/ConsoleCapture.h"

#include <QCoreApplication>
#include <QObject>
#include <QTest>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <vector>

using Quorvel::Event;
using Quorvel::Testing::ConsoleCapture;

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
        // QThread::create copies body into each thread, and the returned unique_ptrs own the
        // threads. Destroying a QThread that is still running is fatal in Qt, so callers wait on
        // each one before the vector goes out of scope.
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
    // Raise on an empty event must neither crash nor throw, and Empty is true before any Add.
    void raisingWithoutHandlersDoesNothing()
    {
        Event<Sender, Args> event;
        QVERIFY(event.Empty());
        Sender sender;
        event.Raise(&sender, Args { 1 });
    }

    void handlersRunInOrderWithSenderAndArgs()
    {
        Event<Sender, Args> event;
        std::vector<int> calls;
        Sender sender { 7 };
        for (int i = 0; i < 3; ++i)
            event.Add(
                [&calls, i](Sender* s, const Args& a) { calls.push_back(i * 1000 + s->id * 10 + a.value); });
        QVERIFY(!event.Empty());

        event.Raise(&sender, Args { 3 });
        // Each value encodes handler index, sender id and argument: handler 1 with id 7 and value
        // 3 gives 1*1000 + 7*10 + 3 = 1073. The order 73, 1073, 2073 proves insertion order and
        // that sender and args reach each call.
        QCOMPARE(calls, (std::vector<int> { 73, 1073, 2073 }));
    }

    void sameHandlerAddedTwiceRunsTwice()
    {
        Event<Sender, Args> event;
        int calls = 0;
        const Event<Sender, Args>::Handler handler = [&calls](Sender*, const Args&) { ++calls; };
        // Add keeps duplicates, so the same handler added twice is called twice per raise.
        event.Add(handler);
        event.Add(handler);
        Sender sender;
        event.Raise(&sender, Args {});
        QCOMPARE(calls, 2);
    }

    void throwingHandlerEndsThatRaiseOnly()
    {
        Event<Sender, Args> event;
        std::vector<int> calls;
        event.Add([&calls](Sender*, const Args& a) { calls.push_back(1 + a.value); });
        event.Add([](Sender*, const Args& a) {
            if (a.value == 0)
                throw std::runtime_error("handler failed");
        });
        event.Add([&calls](Sender*, const Args& a) { calls.push_back(3 + a.value); });
        Sender sender;

        event.Raise(&sender, Args { 0 });
        // With value 0 the second handler throws: the first has already pushed 1 and the third is
        // skipped, yet the exception does not leave Raise.
        QCOMPARE(calls, (std::vector<int> { 1 }));

        // The next raise calls every handler again.
        event.Raise(&sender, Args { 10 });
        // With value 10 nothing throws, so the handlers push 1+10 and 3+10.
        QCOMPARE(calls, (std::vector<int> { 1, 11, 13 }));
    }

    void throwingHandlerIsToldOnTheConsole_data()
    {
        QTest::addColumn<bool>("standard"); // a std::exception, or something else
        QTest::addColumn<QString>("told"); // what the line says about it
        QTest::newRow("std::exception") << true << QStringLiteral("handler failed");
        QTest::newRow("anything else") << false << QStringLiteral("unknown type");
    }

    void throwingHandlerIsToldOnTheConsole()
    {
        QFETCH(bool, standard);
        QFETCH(QString, told);
        Event<Sender, Args> event;
        event.Add([standard](Sender*, const Args&) {
            if (standard)
                throw std::runtime_error("handler failed");
            throw 7;
        });
        Sender sender;
        const auto raised = Quorvel::Testing::ConsoleCapture::During([&] {
            event.Raise(&sender, Args {});
            return true;
        });
        // Exactly one console line per throw. It names the exception's message for a
        // std::exception, or "unknown type" otherwise, and includes the words "event handler".
        QCOMPARE(raised.Lines.size(), 1);
        QVERIFY2(raised.Lines.first().contains(told), qPrintable(raised.Lines.first()));
        QVERIFY2(
            raised.Lines.first().contains(QStringLiteral("event handler")), qPrintable(raised.Lines.first()));
    }

    void handlerAddedDuringRaiseWaitsForTheNextRaise()
    {
        Event<Sender, Args> event;
        int lateCalls = 0;
        // The first handler adds another during the raise, and the added one is not called in that
        // raise. Raise walks the list as it stood when the raise began, so after two raises only
        // the first late handler has run once.
        event.Add(
            [&](Sender*, const Args&) { event.Add([&lateCalls](Sender*, const Args&) { ++lateCalls; }); });
        Sender sender;
        event.Raise(&sender, Args {});
        QCOMPARE(lateCalls, 0);
        event.Raise(&sender, Args {});
        QCOMPARE(lateCalls, 1);
    }

    void addsFromManyThreadsAreAllKept()
    {
        Event<Sender, Args> event;
        std::atomic<int> calls { 0 };
        constexpr int threadCount = 8;
        constexpr int addsPerThread = 200;
        // 8 threads each add 200 handlers, 1600 in all, while this thread raises 50 times.
        const auto threads = StartThreads(threadCount, [&] {
            for (int i = 0; i < addsPerThread; ++i)
                event.Add([&calls](Sender*, const Args&) { ++calls; });
        });
        // Raising while the lists are being replaced must stay safe.
        Sender sender;
        for (int i = 0; i < 50; ++i)
            event.Raise(&sender, Args {});
        for (auto& thread : threads)
            QVERIFY(thread->wait(10000));

        // Calls made by the raises during the adds vary, so the count restarts. One raise after
        // every thread has ended must reach all 1600 handlers.
        calls = 0;
        event.Raise(&sender, Args {});
        QCOMPARE(calls.load(), threadCount * addsPerThread);
    }
    void destroyedSubscriberIsGoneAndOthersStillRaiseInOrder()
    {
        Event<Sender, Args> event;
        std::vector<int> calls;
        auto second = std::make_unique<QObject>();
        auto third = std::make_unique<QObject>();
        event.Add([&calls](Sender*, const Args& a) { calls.push_back(10 + a.value); });
        event.Add(second.get(), [&calls](Sender*, const Args& a) { calls.push_back(20 + a.value); });
        event.Add(third.get(), [&calls](Sender*, const Args& a) { calls.push_back(30 + a.value); });
        event.Add([&calls](Sender*, const Args& a) { calls.push_back(40 + a.value); });
        Sender sender;

        // Destroying a context removes only its own handler, and the others keep their order: 11,
        // 31, 41 now, then 12, 42 after the third context goes.
        second.reset();
        event.Raise(&sender, Args { 1 });
        QCOMPARE(calls, (std::vector<int> { 11, 31, 41 }));

        third.reset();
        calls.clear();
        event.Raise(&sender, Args { 2 });
        QCOMPARE(calls, (std::vector<int> { 12, 42 }));
        // The two context-free handlers stay.
        QVERIFY(!event.Empty());
    }

    void everySubscriptionOfAContextEndsWithIt()
    {
        Event<Sender, Args> first;
        Event<Sender, Args> second;
        int calls = 0;
        auto context = std::make_unique<QObject>();
        // One context may hold several subscriptions across events, and its destruction must end
        // all three.
        first.Add(context.get(), [&calls](Sender*, const Args&) { ++calls; });
        first.Add(context.get(), [&calls](Sender*, const Args&) { ++calls; });
        second.Add(context.get(), [&calls](Sender*, const Args&) { ++calls; });
        Sender sender;
        first.Raise(&sender, Args {});
        second.Raise(&sender, Args {});
        QCOMPARE(calls, 3);

        context.reset();
        QVERIFY(first.Empty());
        QVERIFY(second.Empty());
        first.Raise(&sender, Args {});
        second.Raise(&sender, Args {});
        QCOMPARE(calls, 3);
    }

    // Search after search builds and drops the panels; the list holds only the living ones.
    void churnLeavesOnlyLivingSubscribers()
    {
        Event<Sender, Args> event;
        int calls = 0;
        std::vector<std::unique_ptr<QObject>> living;
        // Each round destroys the previous 20 contexts and adds 20 new ones, 1000 adds in all.
        // Only the last round's 20 are alive when the event is raised.
        for (int round = 0; round < 50; ++round) {
            living.clear();
            for (int i = 0; i < 20; ++i) {
                living.push_back(std::make_unique<QObject>());
                event.Add(living.back().get(), [&calls](Sender*, const Args&) { ++calls; });
            }
        }
        Sender sender;
        event.Raise(&sender, Args {});
        QCOMPARE(calls, 20);
        living.clear();
        // Destroying the last contexts leaves the event empty, so no entry outlived its context.
        QVERIFY(event.Empty());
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
        // The first handler destroys either its own context or the second's while the raise is
        // running.
        event.Add(first.get(), [&](Sender*, const Args&) {
            calls.push_back(1);
            if (destroyOwnContext)
                first.reset();
            else
                second.reset();
        });
        event.Add(second.get(), [&calls](Sender*, const Args&) { calls.push_back(2); });
        event.Add([&calls](Sender*, const Args&) { calls.push_back(3); });
        Sender sender;

        event.Raise(&sender, Args {});
        // Destroying a later handler's context skips it in this raise: 1, 3. Destroying the
        // running handler's own context lets the rest go on: 1, 2, 3. On the next raise that first
        // handler is gone and only 2, 3 run.
        const std::vector<int> expected
            = destroyOwnContext ? std::vector<int> { 1, 2, 3 } : std::vector<int> { 1, 3 };
        QCOMPARE(calls, expected);

        calls.clear();
        event.Raise(&sender, Args {});
        QCOMPARE(calls, destroyOwnContext ? (std::vector<int> { 2, 3 }) : (std::vector<int> { 1, 3 }));
    }

    void throwingSubscriberWithAContextStillEndsTheRaise()
    {
        Event<Sender, Args> event;
        std::vector<int> calls;
        QObject context;
        event.Add(&context, [](Sender*, const Args&) { throw std::runtime_error("handler failed"); });
        event.Add(&context, [&calls](Sender*, const Args&) { calls.push_back(2); });
        Sender sender;
        event.Raise(&sender, Args {});
        // The throw from the first handler ends the raise before the second runs, even with both
        // tied to one context.
        QVERIFY(calls.empty());
    }

    void contextThatOutlivesTheEventIsLeftAlone()
    {
        auto context = std::make_unique<QObject>();
        {
            Event<Sender, Args> event;
            event.Add(context.get(), [](Sender*, const Args&) {});
        }
        // Under AddressSanitizer a handler left behind by the event would be a use after free here.
        context.reset();
    }

    void missingContextAddsNothing()
    {
        Event<Sender, Args> event;
        // ignoreMessage also fails the test if this exact warning is not printed.
        QTest::ignoreMessage(QtWarningMsg, "Event::Add: a handler without its context object is not added");
        event.Add(nullptr, [](Sender*, const Args&) {});
        QVERIFY(event.Empty());
    }

    void aRaiseOffTheUiThreadReachesAWidgetOnTheUiThread_data()
    {
        QTest::addColumn<QString>("afterTheRaise");
        QTest::newRow("context still there") << "nothing";
        QTest::newRow("context gone before its turn") << "context gone";
        QTest::newRow("event ended before its turn") << "event cleared";
        QTest::newRow("handler throws") << "nothing";
    }

    // A handler of a UI-thread context is queued to the UI thread; one without a context, or of
    // another thread's context, runs where the raise does, in its turn.
    void aRaiseOffTheUiThreadReachesAWidgetOnTheUiThread()
    {
        QFETCH(QString, afterTheRaise);
        // The "handler throws" row shares "nothing" with the first row, so its data tag tells the
        // two apart.
        const bool throws = QTest::currentDataTag() == QByteArray("handler throws");
        Event<Sender, Args> event;
        std::mutex mutex;
        std::vector<std::pair<int, QThread*>> calls;
        // Each call records handler * 100 + value and its thread; with value 7, handler 2 records
        // 207.
        const auto note = [&](int handler, int value) {
            std::lock_guard lock(mutex);
            calls.push_back({ handler * 100 + value, QThread::currentThread() });
        };
        // Made on the test's thread, which is the application's thread, so its handler is the one
        // queued.
        auto widget = std::make_unique<QObject>();
        event.Add([&](Sender*, const Args& a) { note(1, a.value); });
        event.Add(widget.get(), [&](Sender*, const Args& a) {
            note(2, a.value);
            if (throws)
                throw std::runtime_error("the widget's handler failed");
        });
        Sender sender;
        QThread* worker = nullptr;
        const auto threads = StartThreads(1, [&] {
            {
                std::lock_guard lock(mutex);
                worker = QThread::currentThread();
            }
            // Made on the worker, so this context belongs to the worker's thread and its handler
            // runs inline during the raise.
            auto workerContext = std::make_unique<QObject>();
            event.Add(workerContext.get(), [&](Sender*, const Args& a) { note(3, a.value); });
            event.Raise(&sender, Args { 7 });
        });
        QVERIFY(threads.front()->wait(10000));
        {
            std::lock_guard lock(mutex);
            // The raise has returned; the widget's turn waits for the UI thread's loop.
            QCOMPARE(calls.size(), size_t(2));
            // Handlers 1 and 3 ran on the worker in their turns, while handler 2's turn was
            // queued.
            QCOMPARE(calls[0], std::make_pair(107, worker));
            QCOMPARE(calls[1], std::make_pair(307, worker));
        }
        if (afterTheRaise == "context gone")
            widget.reset();
        else if (afterTheRaise == "event cleared")
            event.Clear();

        // Only the "nothing" rows expect delivery. When the context was destroyed or the event
        // cleared, the queued call must do nothing.
        const bool delivered = afterTheRaise == "nothing";
        ConsoleCapture console;
        // Spins the event loop until the queued call runs; for the rows with no delivery the
        // condition is true at once.
        QTRY_VERIFY_WITH_TIMEOUT(
            !delivered ||
                [&] {
                    std::lock_guard lock(mutex);
                    return calls.size() == 3;
                }(),
            5000);
        // One more pass of the event loop lets a queued call that should have been dropped run, so
        // the count check below would catch it.
        QCoreApplication::processEvents();
        std::lock_guard lock(mutex);
        QCOMPARE(calls.size(), size_t(delivered ? 3 : 2));
        if (delivered)
            QCOMPARE(calls[2], std::make_pair(207, QCoreApplication::instance()->thread()));
        // A throw inside the queued call is reported on the console like any other handler's.
        QCOMPARE(console.Lines().join('|').contains("the widget's handler failed"), throws);
    }

    // On the UI thread the widget's handler is called in its turn, before the raise returns.
    void aRaiseOnTheUiThreadCallsEveryHandlerInItsTurn()
    {
        Event<Sender, Args> event;
        std::vector<int> calls;
        QObject widget;
        event.Add([&calls](Sender*, const Args&) { calls.push_back(1); });
        event.Add(&widget, [&calls](Sender*, const Args&) { calls.push_back(2); });
        event.Add([&calls](Sender*, const Args&) { calls.push_back(3); });
        Sender sender;
        event.Raise(&sender, Args {});
        QCOMPARE(calls, (std::vector<int> { 1, 2, 3 }));
    }

    // Subscribers come and go on other threads while this one raises.
    void subscribersEndingOnOtherThreadsAreGone()
    {
        Event<Sender, Args> event;
        std::atomic<int> calls { 0 };
        constexpr int threadCount = 4;
        constexpr int roundsPerThread = 200;
        // 4 threads × 200 = 800 contexts, each destroyed at the end of its own loop step.
        const auto threads = StartThreads(threadCount, [&] {
            for (int i = 0; i < roundsPerThread; ++i) {
                auto context = std::make_unique<QObject>();
                event.Add(context.get(), [&calls](Sender*, const Args&) { ++calls; });
            }
        });
        Sender sender;
        const auto allFinished = [&threads] {
            return std::all_of(
                threads.begin(), threads.end(), [](const auto& thread) { return thread->isFinished(); });
        };
        // Raises keep running for as long as contexts are being added and destroyed on the other
        // threads.
        while (!allFinished())
            event.Raise(&sender, Args {});
        for (auto& thread : threads)
            QVERIFY(thread->wait(10000));
        // With every context gone the event is empty, and a raise calls nothing.
        QVERIFY(event.Empty());
        calls = 0;
        event.Raise(&sender, Args {});
        QCOMPARE(calls.load(), 0);
    }
};

QTEST_GUILESS_MAIN(EventTest)
#include "EventTest.moc"
