/*
 * Tests DurationText, which formats second counts as zero-padded "hh:mm" and "hh:mm:ss" with hours
 * that never wrap at 24 and may grow past two digits. NearestMinutes turns an hour total from the
 * server into whole-minute seconds, which are then formatted.
 */
#include "shell/DurationText.h"

#include <QTest>
#include <chrono>
#include <cmath>

using Quorvel::DurationText;

class DurationTextTest : public QObject
{
    Q_OBJECT

private slots:
    void texts_data();
    void texts();
    void serverTotalsToTheNearestMinute_data();
    void serverTotalsToTheNearestMinute();
};

void DurationTextTest::texts_data()
{
    QTest::addColumn<qint64>("seconds");
    QTest::addColumn<QString>("hoursMinutes");
    QTest::addColumn<QString>("hoursMinutesSeconds");
    // HoursMinutes truncates seconds instead of rounding: 5401 s is 1 h 30 min 1 s and shows
    // "01:30", and 23:59:59 still shows "23:59".
    QTest::newRow("zero") << qint64(0) << "00:00"
                          << "00:00:00";
    QTest::newRow("one second") << qint64(1) << "00:00"
                                << "00:00:01";
    QTest::newRow("45 minutes") << qint64(45 * 60) << "00:45"
                                << "00:45:00";
    QTest::newRow("1:30 plus a second") << qint64(5401) << "01:30"
                                        << "01:30:01";
    QTest::newRow("just under a day") << qint64(23 * 3600 + 59 * 60 + 59) << "23:59"
                                      << "23:59:59";
    // Hours are not taken modulo 24: 90000 s shows "24:00".
    QTest::newRow("a full day keeps its hours") << qint64(24 * 3600) << "24:00"
                                                << "24:00:00";
    QTest::newRow("25:30 is not 01:30") << qint64(25 * 3600 + 30 * 60) << "25:30"
                                        << "25:30:00";
    QTest::newRow("25:30:01") << qint64(25 * 3600 + 30 * 60 + 1) << "25:30"
                              << "25:30:01";
    QTest::newRow("three digit hours") << qint64(123 * 3600 + 4 * 60 + 5) << "123:04"
                                       << "123:04:05";
}

void DurationTextTest::texts()
{
    QFETCH(qint64, seconds);
    QFETCH(QString, hoursMinutes);
    QFETCH(QString, hoursMinutesSeconds);
    QCOMPARE(DurationText::HoursMinutes(seconds), hoursMinutes);
    QCOMPARE(DurationText::HoursMinutesSeconds(seconds), hoursMinutesSeconds);
}

void DurationTextTest::serverTotalsToTheNearestMinute_data()
{
    QTest::addColumn<double>("hours");
    QTest::addColumn<QString>("shown");
    // Floating sums just below a whole number of minutes: a cut-off fraction would lose one.
    QTest::newRow("84.99999999999993 h, Redmine's 85.00") << 84.99999999999993 << "85:00";
    // 2.33 h is 139.8 min, nearest 140, shown "02:20"; 0.53 h is 31.8 min, giving 32.
    QTest::newRow("2.33 h") << 2.33 << "02:20";
    QTest::newRow("0.53 h") << 0.53 << "00:32";
    QTest::newRow("4.35 h") << 4.35 << "04:21";
    // The same three terms summed in two orders may differ in their last bits; both must still
    // give one hour.
    QTest::newRow("0.1 + 0.2 + 0.7 h") << 0.1 + 0.2 + 0.7 << "01:00";
    QTest::newRow("0.7 + 0.2 + 0.1 h") << 0.7 + 0.2 + 0.1 << "01:00";
    // Nearest, both ways.
    QTest::newRow("1.999 h, up to the hour") << 1.999 << "02:00";
    // 0.0084 h is 30.24 s, rounded up to a minute; 0.008 h is 28.8 s, rounded down to none.
    QTest::newRow("0.0084 h, half a minute and more") << 0.0084 << "00:01";
    QTest::newRow("0.008 h, less than half a minute") << 0.008 << "00:00";
    QTest::newRow("0.25 h") << 0.25 << "00:15";
    QTest::newRow("25.5 h keeps its hours") << 25.5 << "25:30";
    QTest::newRow("zero") << 0.0 << "00:00";
    // Negative and NaN totals are expected to show as zero.
    QTest::newRow("negative") << -1.5 << "00:00";
    QTest::newRow("not a number") << std::nan("") << "00:00";
}

void DurationTextTest::serverTotalsToTheNearestMinute()
{
    QFETCH(double, hours);
    QFETCH(QString, shown);
    // NearestMinutes must already round, since HoursMinutes would cut off any leftover seconds:
    // 1.999 h is 119.94 min, giving 7200 s and "02:00".
    const std::chrono::seconds seconds = DurationText::NearestMinutes(hours);
    QCOMPARE(DurationText::HoursMinutes(seconds.count()), shown);
}

QTEST_GUILESS_MAIN(DurationTextTest)
#include "DurationTextTest.moc"
