// The logged total of an issue's time entries, truncated the way the panel shows it.

#include "records/TimeEntriesReply.h"

#include <QtTest>

using namespace Quorvel;

class TimeEntriesTotal : public QObject
{
    Q_OBJECT

private slots:
    void total_data();
    void total();
    void withoutListOrWithNullEntries();
};

void TimeEntriesTotal::total_data()
{
    QTest::addColumn<QList<double>>("hours");
    QTest::addColumn<int>("expectedHours");
    QTest::addColumn<int>("expectedMinutes");

    QTest::newRow("no entries") << QList<double> {} << 0 << 0;
    QTest::newRow("0.25 + 0.5") << QList<double> { 0.25, 0.5 } << 0 << 45;
    QTest::newRow("2.5 + 0.75") << QList<double> { 2.5, 0.75 } << 3 << 15;
    QTest::newRow("1.999") << QList<double> { 1.999 } << 1 << 59;
    QTest::newRow("4.35") << QList<double> { 4.35 } << 4 << 20;
    QTest::newRow("0.1 + 0.2") << QList<double> { 0.1, 0.2 } << 0 << 18;
    QTest::newRow("0.016") << QList<double> { 0.016 } << 0 << 0;
    QTest::newRow("24.5") << QList<double> { 24.5 } << 24 << 30;
    QTest::newRow("1 + 0.36") << QList<double> { 1, 0.36 } << 1 << 21;
    // Added in list order: the same three values give 1 h one way and 59 min the other.
    QTest::newRow("0.1 + 0.2 + 0.7") << QList<double> { 0.1, 0.2, 0.7 } << 1 << 0;
    QTest::newRow("0.7 + 0.2 + 0.1") << QList<double> { 0.7, 0.2, 0.1 } << 0 << 59;
}

void TimeEntriesTotal::total()
{
    QFETCH(QList<double>, hours);
    QFETCH(int, expectedHours);
    QFETCH(int, expectedMinutes);

    TimeEntries entries;
    entries.time_entries.emplace();
    for (double h : hours) {
        auto entry = std::make_shared<TimeEntry>();
        entry->hours = h;
        entries.time_entries->append(entry);
    }
    QCOMPARE(
        entries.GetTotalTime(), std::chrono::hours(expectedHours) + std::chrono::minutes(expectedMinutes));
}

void TimeEntriesTotal::withoutListOrWithNullEntries()
{
    TimeEntries entries;
    QCOMPARE(entries.GetTotalTime(), std::chrono::minutes(0));

    // A reply may hold a null element in its list; it adds nothing.
    entries.time_entries.emplace();
    entries.time_entries->append(nullptr);
    auto entry = std::make_shared<TimeEntry>();
    entry->hours = 1.5;
    entries.time_entries->append(entry);
    QCOMPARE(entries.GetTotalTime(), std::chrono::minutes(90));
}

QTEST_GUILESS_MAIN(TimeEntriesTotal)
#include "tst_TimeEntriesTotal.moc"
