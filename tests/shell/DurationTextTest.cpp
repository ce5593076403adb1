#include "shell/DurationText.h"

#include <QTest>

using Quorvel::DurationText;

class DurationTextTest : public QObject
{
    Q_OBJECT

private slots:
    void texts_data();
    void texts();
};

void DurationTextTest::texts_data()
{
    QTest::addColumn<qint64>("seconds");
    QTest::addColumn<QString>("hoursMinutes");
    QTest::addColumn<QString>("hoursMinutesSeconds");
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

QTEST_GUILESS_MAIN(DurationTextTest)
#include "DurationTextTest.moc"
