// The status-bar clock: its text at fixed times and locales, and its one-second cycle that
// shows through the UI thread and stops when cancelled.

#include "shell/WallClock.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QThread>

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
    QVERIFY2(at[1] - at[0] >= 900 && at[2] - at[1] >= 900, "one cycle lasts a second");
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

QTEST_GUILESS_MAIN(WallClockTest)
#include "WallClockTest.moc"
