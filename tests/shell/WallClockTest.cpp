// The status-bar clock: its text at fixed times and locales, its beat on the wall clock's whole
// seconds on the UI thread that stops when cancelled, and its sleep while its window is off
// screen.

#include "shell/WallClock.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QTest>
#include <QThread>
#include <QWindow>

using Quorvel::WallClock;

class WallClockTest : public QObject
{
    Q_OBJECT

private slots:
    void format_data();
    void format();
    void showsEverySecondOnTheUiThread();
    void stopsWhenCancelled();
    void stoppedTokenNeverStarts();
    void destroyedGuardIsNotShown();
    void sleepsWhileItsWindowIsOffScreen_data();
    void sleepsWhileItsWindowIsOffScreen();
    void followsARunsSeconds();
};

void WallClockTest::format_data()
{
    QTest::addColumn<QTime>("time");
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("expected");
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    QTest::newRow("afternoon") << QTime(14, 5, 9) << english << "02:05:09 PM";
    QTest::newRow("midnight") << QTime(0, 0, 0) << english << "12:00:00 AM";
    QTest::newRow("noon") << QTime(12, 0, 1) << english << "12:00:01 PM";
    QTest::newRow("morning") << QTime(9, 59, 59) << english << "09:59:59 AM";
    QTest::newRow("British English") << QTime(23, 1, 2) << QLocale(QLocale::English, QLocale::UnitedKingdom)
                                     << QStringLiteral("11:01:02 ")
            + QLocale(QLocale::English, QLocale::UnitedKingdom).pmText();
    // The designator is the locale's own text, not an English one.
    QTest::newRow("Korean designator") << QTime(14, 5, 9) << QLocale(QLocale::Korean, QLocale::SouthKorea)
                                       << QStringLiteral("02:05:09 ") + QLocale(QLocale::Korean).pmText();
}

void WallClockTest::format()
{
    QFETCH(QTime, time);
    QFETCH(QLocale, locale);
    QFETCH(QString, expected);
    QCOMPARE(WallClock::Format(time, locale), expected);
}

void WallClockTest::showsEverySecondOnTheUiThread()
{
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    QObject guard;
    std::stop_source cancel;
    QStringList shown;
    QList<qint64> at;
    QList<int> wallMs;
    bool offThread = false;
    QElapsedTimer elapsed;
    elapsed.start();
    {
        WallClock clock;
        clock.Start(
            cancel.get_token(), &guard,
            [&](const QString& text) {
                offThread = offThread || QThread::currentThread() != QCoreApplication::instance()->thread();
                shown << text;
                at << elapsed.elapsed();
                wallMs << QTime::currentTime().msec();
            },
            [] { return QTime(14, 5, 9); });
        QTRY_COMPARE_WITH_TIMEOUT(shown.size(), 3, 5000);
        cancel.request_stop();
    }
    QLocale::setDefault(previous);
    QVERIFY(!offThread);
    QCOMPARE(shown.first(), QStringLiteral("02:05:09 PM"));
    // At once: sooner after the start than a cycle lasts. Both are measured on this machine
    // as loaded as it is, so a slow start of the thread alone does not fail it.
    QVERIFY2(at[0] < at[1] - at[0],
        qPrintable(QStringLiteral("the first time is shown at once: at %1 ms, then %2 ms later")
                       .arg(at[0])
                       .arg(at[1] - at[0])));
    // Then on the wall clock's whole seconds: the next one within a second, a second apart, each
    // just past the turn of its second (the margin is for a loaded machine).
    QVERIFY2(at[1] - at[0] <= 1100 && at[2] - at[1] >= 900,
        qPrintable(QStringLiteral("shown at %1, %2 and %3 ms").arg(at[0]).arg(at[1]).arg(at[2])));
    QVERIFY2(wallMs[1] < 250 && wallMs[2] < 250,
        qPrintable(QStringLiteral("shown %1 and %2 ms past the second").arg(wallMs[1]).arg(wallMs[2])));
}

void WallClockTest::stopsWhenCancelled()
{
    QObject guard;
    std::stop_source cancel;
    int shown = 0;
    WallClock clock;
    clock.Start(cancel.get_token(), &guard, [&](const QString&) { ++shown; });
    QTRY_COMPARE_WITH_TIMEOUT(shown, 1, 2000);
    cancel.request_stop();
    QTest::qWait(1500);
    QCOMPARE(shown, 1);
}

void WallClockTest::stoppedTokenNeverStarts()
{
    QObject guard;
    std::stop_source cancel;
    cancel.request_stop();
    int shown = 0;
    {
        WallClock clock;
        clock.Start(cancel.get_token(), &guard, [&](const QString&) { ++shown; });
        QTest::qWait(300);
    }
    QCOMPARE(shown, 0);
}

void WallClockTest::destroyedGuardIsNotShown()
{
    auto guard = std::make_unique<QObject>();
    std::stop_source cancel;
    int shown = 0;
    WallClock clock;
    clock.Start(cancel.get_token(), guard.get(), [&](const QString&) { ++shown; });
    QTRY_COMPARE_WITH_TIMEOUT(shown, 1, 2000);
    guard.reset();
    QTest::qWait(1300);
    QCOMPARE(shown, 1);
}

void WallClockTest::sleepsWhileItsWindowIsOffScreen_data()
{
    QTest::addColumn<QString>("away");
    QTest::newRow("hidden") << QStringLiteral("hidden");
    QTest::newRow("minimised") << QStringLiteral("minimised");
    QTest::newRow("unexposed") << QStringLiteral("unexposed");
}

void WallClockTest::sleepsWhileItsWindowIsOffScreen()
{
    QFETCH(QString, away);
    QWidget window;
    auto* label = new QLabel(&window);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    std::stop_source cancel;
    WallClock clock;
    int ticked = 0;
    QObject::connect(&clock, &WallClock::Ticked, &window, [&] { ++ticked; });
    clock.Start(cancel.get_token(), label, [label](const QString& text) { label->setText(text); });
    clock.WatchWindow(&window);
    QVERIFY(clock.Beating());
    QTRY_VERIFY_WITH_TIMEOUT(clock.Beats() >= 2, 3000);

    if (away == QLatin1String("hidden"))
        window.hide();
    else if (away == QLatin1String("minimised"))
        window.showMinimized();
    else
        window.windowHandle()->hide(); // unmapped behind the widget's back, as another program may
    QCoreApplication::processEvents();
    QVERIFY(!clock.Beating());
    const quint64 asleep = clock.Beats();
    const int tickedAsleep = ticked;
    label->setText(QString());
    QTest::qWait(2200);
    QCOMPARE(clock.Beats(), asleep);
    QCOMPARE(ticked, tickedAsleep);
    QVERIFY(label->text().isEmpty());

    // Back on screen: the time is there at once, not a second later.
    window.showNormal();
    if (away == QLatin1String("unexposed"))
        window.windowHandle()->show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(clock.Beats(), asleep + 1);
    QVERIFY(!label->text().isEmpty());
    QVERIFY(clock.Beating());
    QTRY_VERIFY_WITH_TIMEOUT(clock.Beats() >= asleep + 2, 2000);
    cancel.request_stop();
}

void WallClockTest::followsARunsSeconds()
{
    // A run whose seconds are 300 ms long, started 100 ms ago: its beats come at 200 ms, 500 ms,
    // 800 ms from now, then back on the wall clock's seconds once it is no longer followed.
    std::stop_source cancel;
    WallClock clock;
    QObject owner;
    QList<qint64> at;
    QElapsedTimer elapsed;
    clock.Start(cancel.get_token(), &owner, [](const QString&) {});
    QObject::connect(&clock, &WallClock::Ticked, &owner, [&] { at << elapsed.elapsed(); });
    elapsed.start();
    clock.Follow(&owner, std::chrono::steady_clock::now() - std::chrono::milliseconds(100),
        std::chrono::milliseconds(300));
    QTRY_VERIFY_WITH_TIMEOUT(at.size() >= 3, 3000);
    QVERIFY2(at[0] >= 199 && at[1] - at[0] >= 250 && at[1] - at[0] <= 350,
        qPrintable(QStringLiteral("beats at %1 and %2 ms").arg(at[0]).arg(at[1])));
    // Another owner's end leaves the run alone.
    QObject stranger;
    clock.Unfollow(&stranger);
    const qint64 before = at.size();
    QTest::qWait(700);
    QVERIFY(at.size() >= before + 2);
    clock.Unfollow(&owner);
    at.clear();
    QList<int> wallMs;
    QObject::connect(&clock, &WallClock::Ticked, &owner, [&] { wallMs << QTime::currentTime().msec(); });
    QTRY_VERIFY_WITH_TIMEOUT(wallMs.size() >= 2, 3000);
    QVERIFY2(wallMs[0] < 250 && wallMs[1] < 250, qPrintable(QString::number(wallMs[1])));
    cancel.request_stop();
}

QTEST_MAIN(WallClockTest)
#include "WallClockTest.moc"
