// The ISO 8601 forms that date-time members accept, and those that fail a read.

#include "records/DateTime.h"
#include "records/ReplyContracts.h"

#include <QtTest>

using namespace Quorvel;

class DateTimeForms : public QObject
{
    Q_OBJECT

private slots:
    void accepted_data();
    void accepted();
    void rejected_data();
    void rejected();
    void offsetGivesTheInstant();
    void readThroughAMemberAfterEscapes();
};

// Each row pairs accepted text with what ToIsoText writes for it. Missing seconds become ":00",
// and a bare date gains "T00:00:00". An hours-only offset gains ":00", and an offset of +00:00 is
// written as "Z".
void DateTimeForms::accepted_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("normalized"); // fields as kept, in ToIsoText form

    QTest::newRow("date") << QByteArray("2024-05-01") << QByteArray("2024-05-01T00:00:00");
    QTest::newRow("minutes") << QByteArray("2024-05-01T08:30") << QByteArray("2024-05-01T08:30:00");
    QTest::newRow("seconds") << QByteArray("2024-05-01T08:30:15") << QByteArray("2024-05-01T08:30:15");
    QTest::newRow("Z") << QByteArray("2024-05-01T08:30:00Z") << QByteArray("2024-05-01T08:30:00Z");
    QTest::newRow("Z after minutes") << QByteArray("2024-05-01T08:30Z") << QByteArray("2024-05-01T08:30:00Z");
    QTest::newRow("fraction and offset")
        << QByteArray("2024-05-01T08:30:00.123+02:00") << QByteArray("2024-05-01T08:30:00.123+02:00");
    QTest::newRow("offset hours only")
        << QByteArray("2024-05-01T08:30+02") << QByteArray("2024-05-01T08:30:00+02:00");
    QTest::newRow("negative offset") << QByteArray("2024-05-01T08:30:00-05:30")
                                     << QByteArray("2024-05-01T08:30:00-05:30");
    QTest::newRow("offset +14:00") << QByteArray("2024-05-01T08:30:00+14:00")
                                   << QByteArray("2024-05-01T08:30:00+14:00");
    QTest::newRow("offset -14") << QByteArray("2024-05-01T08:30-14")
                                << QByteArray("2024-05-01T08:30:00-14:00");
    // A zero offset is written as "Z", the same as an input that used "Z".
    QTest::newRow("offset +00:00") << QByteArray("2024-05-01T08:30:00+00:00")
                                   << QByteArray("2024-05-01T08:30:00Z");
    QTest::newRow("seven fraction digits")
        << QByteArray("2024-05-01T08:30:00.1234567Z") << QByteArray("2024-05-01T08:30:00.1234567Z");
    // The extra digits are dropped, not rounded: rounding at the eighth digit, an 8, would have
    // given .1234568, but the kept value is .1234567.
    QTest::newRow("sixteen fraction digits, seven count")
        << QByteArray("2024-05-01T08:30:00.1234567899999999Z") << QByteArray("2024-05-01T08:30:00.1234567Z");
    QTest::newRow("one fraction digit")
        << QByteArray("2024-05-01T08:30:00.5") << QByteArray("2024-05-01T08:30:00.5");
    QTest::newRow("leap day") << QByteArray("2024-02-29") << QByteArray("2024-02-29T00:00:00");
    QTest::newRow("leap day 2000") << QByteArray("2000-02-29T23:59:59") << QByteArray("2000-02-29T23:59:59");
    // 0001-01-01 is the earliest accepted date and also what a default DateTime writes.
    QTest::newRow("earliest") << QByteArray("0001-01-01") << QByteArray("0001-01-01T00:00:00");
    QTest::newRow("latest") << QByteArray("9999-12-31T23:59:59.9999999")
                            << QByteArray("9999-12-31T23:59:59.9999999");
    QTest::newRow("31 December") << QByteArray("2023-12-31") << QByteArray("2023-12-31T00:00:00");
}

// Besides the written form, the value read back from that written form must compare equal to the
// first one, so ToIsoText never produces text that FromIsoText refuses or reads differently.
void DateTimeForms::accepted()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, normalized);

    std::optional<DateTime> value = DateTime::FromIsoText(text.toStdString());
    QVERIFY(value.has_value());
    QCOMPARE(value->ToIsoText(), normalized);
    // The written form is itself accepted and means the same.
    QCOMPARE(DateTime::FromIsoText(normalized.toStdString()), value);
}

void DateTimeForms::rejected_data()
{
    QTest::addColumn<QByteArray>("text");

    // The rows include impossible calendar dates (1900 is not a leap year, since it is divisible
    // by 100 but not by 400), year 0000, and lowercase "t" or "z". They also include hour 24,
    // offsets beyond ±14:00 or without a colon, and surrounding spaces. Seventeen fraction digits
    // are refused while sixteen are accepted. QTest needs a printable row name, so the empty text
    // is listed as "(empty)".
    for (const char* text : { "01/05/2024", "2024-05-01 08:30:00", "2024-02-30", "2023-02-29", "1900-02-29",
             "2024-04-31", "2024-13-01", "2024-00-10", "2024-05-00", "0000-01-01", "2024-5-01", "2024-05-1",
             "24-05-01", "2024/05/01", "2024-05-01t08:30", "2024-05-01T08:30:00z", "2024-05-01T24:00",
             "2024-05-01T08:60", "2024-05-01T08:30:60", "2024-05-01T8:30", "2024-05-01T08", "2024-05-01T08:3",
             "2024-05-01T", "2024-05-01T08:30:", "2024-05-01T08:30:00.",
             "2024-05-01T08:30:00.12345678901234567", "2024-05-01T08:30.5", "2024-05-01T08:30:00+14:01",
             "2024-05-01T08:30:00+15:00", "2024-05-01T08:30:00+02:60", "2024-05-01T08:30:00+0200",
             "2024-05-01T08:30:00+2", "2024-05-01T08:30:00+02:", "2024-05-01T08:30:00ZZ",
             "2024-05-01T08:30:00Z ", " 2024-05-01", "2024-05-01 ", "", "2024-05-01T08:30:00.123 +02:00",
             "2024-05-01T08:30:00,5", "\xef\xbc\x92\x30\x32\x34-05-01", "2024-05-01T08:30:00UTC" })
        QTest::newRow(text[0] ? text : "(empty)") << QByteArray(text);
}

// A refused form must fail both on its own and inside a record member, and the record read must
// report the JSON path of the failing member.
void DateTimeForms::rejected()
{
    QFETCH(QByteArray, text);

    QVERIFY(!DateTime::FromIsoText(text.toStdString()).has_value());
    // The text is pasted into the JSON unescaped; this works because none of the rejected forms
    // contains a quote or backslash.
    QByteArray json = R"({"issues":[{"start_date":")" + text + R"("}]})";
    auto result = ReplyContracts::Options().Read<Issues>(json);
    QVERIFY(!result.Ok());
    QVERIFY(!result.Record);
    QVERIFY2(result.Error.contains("$.issues[0].start_date"), qPrintable(result.Error));
}

// 08:30:00.123 at +02:00 is the same instant as 06:30:00.123Z, so both give the same milliseconds
// since the epoch. A value with no offset or "Z" becomes local time with its clock fields
// unchanged.
void DateTimeForms::offsetGivesTheInstant()
{
    QDateTime withOffset = DateTime::FromIsoText("2024-05-01T08:30:00.123+02:00")->ToQDateTime();
    QDateTime utc = DateTime::FromIsoText("2024-05-01T06:30:00.123Z")->ToQDateTime();
    QCOMPARE(withOffset.toMSecsSinceEpoch(), utc.toMSecsSinceEpoch());
    QDateTime local = DateTime::FromIsoText("2024-05-01T08:30")->ToQDateTime();
    QCOMPARE(local.timeSpec(), Qt::LocalTime);
    QCOMPARE(local.time(), QTime(8, 30));
}

void DateTimeForms::readThroughAMemberAfterEscapes()
{
    auto result = ReplyContracts::Options().Read<Account>(
        R"({"user":{"created_on":"2024\u002d05-01T08:30:00Z","last_login_on":"2024-05-01"}})");
    QVERIFY2(result.Ok(), qPrintable(result.Error));
    QCOMPARE(result.Record->user->created_on.ToIsoText(), QByteArray("2024-05-01T08:30:00Z"));
    // last_login_on is an optional member here, and a date-only value keeps day 1 from
    // "2024-05-01".
    QCOMPARE(result.Record->user->last_login_on->day, 1);
}

QTEST_GUILESS_MAIN(DateTimeForms)
#include "tst_DateTime.moc"
