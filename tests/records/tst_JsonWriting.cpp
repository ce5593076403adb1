// Written texts: compact, members in declaration order, nothing left out, nulls,
// escapes, and doubles in the shortest form that reads back the same.

#include "records/EditIssueBody.h"
#include "records/NewIssueBody.h"
#include "records/NewTimeEntryBody.h"
#include "records/ReplyContracts.h"

#include <QJsonDocument>
#include <QtTest>
#include <cmath>

using namespace Quorvel;

// Qt Test suite: each private slot runs as one test function, and a slot ending in _data fills the
// rows that the slot of the same name then reads with QFETCH.
class JsonWriting : public QObject
{
    Q_OBJECT

private slots:
    void defaultSettingsText();
    void settingsRoundTripKeepsEveryValue();
    void settingsCloneSharesNothing();
    void newTimeEntryBody();
    void shortestDoubles_data();
    void shortestDoubles();
    void newIssueBodies();
    void editIssueBody();
    void stringEscapes_data();
    void stringEscapes();
    void serverRecordWritesEveryMember();
};

// The expected texts show the shape of the writer's output: no spaces, every member present, the
// intervals defaulting to 60 and a new Timer's Submitted defaulting to true.
void JsonWriting::defaultSettingsText()
{
    // A default Settings holds empty but non-null strings, so RedmineUrl and ApiKey come out as ""
    // rather than null.
    Settings settings;
    settings.IssueTime = std::make_shared<Timer>();
    QCOMPARE(SettingsContract::Default().Settings.Write(settings),
        QByteArray(R"({"RedmineUrl":"","ApiKey":"","ShowAllIssues":false,"ShowWatcher":false,)"
                   R"("IssueListUpdateInterval":60,"TimeEntryInterval":60,"LastIssue":0,)"
                   R"("IssueTime":{"Issue":0,"UserID":0,"Activity":0,"Seconds":0,"Submitted":true}})"));

    // Without a Timer, and with strings that hold nothing, the members are still there.
    Settings bare;
    // Assigning QString() makes the string null, and the writer turns a null QString into JSON
    // null, unlike the empty "" above; the absent Timer likewise becomes null.
    bare.ApiKey = QString();
    QCOMPARE(SettingsContract::Default().Settings.Write(bare),
        QByteArray(R"({"RedmineUrl":"","ApiKey":null,"ShowAllIssues":false,"ShowWatcher":false,)"
                   R"("IssueListUpdateInterval":60,"TimeEntryInterval":60,"LastIssue":0,"IssueTime":null})"));
}

// Writes unusual values, reads them back through the same contract and checks each member, then
// writes again to compare the bytes.
void JsonWriting::settingsRoundTripKeepsEveryValue()
{
    Settings settings;
    // A null string has to survive the trip as null, not come back as an empty string (checked
    // with isNull below).
    settings.RedmineUrl = QString();
    // A quote and a backslash, both of which must be escaped in the text and unescaped on reading.
    settings.ApiKey = "k\"e\\y";
    settings.ShowAllIssues = true;
    // A negative value and the largest 32-bit int cover both ends of the interval members.
    settings.IssueListUpdateInterval = -5;
    settings.TimeEntryInterval = 2147483647;
    settings.LastIssue = 42;
    settings.IssueTime = std::make_shared<Timer>();
    settings.IssueTime->Issue = 7;
    settings.IssueTime->UserID = 3;
    settings.IssueTime->Activity = 9;
    // 5000000000 is larger than any 32-bit integer, so this checks that Seconds keeps all 64 bits
    // through writing and reading.
    settings.IssueTime->Seconds = 5000000000LL;
    settings.IssueTime->Submitted = false;

    const auto& contract = SettingsContract::Default().Settings;
    QByteArray text = contract.Write(settings);
    auto read = contract.Read(text);
    QVERIFY2(read.Ok(), qPrintable(read.Error));
    const Settings& back = *read.Record;
    QVERIFY(back.RedmineUrl.isNull());
    QCOMPARE(back.ApiKey, settings.ApiKey);
    QCOMPARE(back.ShowAllIssues, true);
    QCOMPARE(back.ShowWatcher, false);
    QCOMPARE(back.IssueListUpdateInterval, -5);
    QCOMPARE(back.TimeEntryInterval, 2147483647);
    QCOMPARE(back.LastIssue, 42);
    QCOMPARE(back.IssueTime->Issue, 7);
    QCOMPARE(back.IssueTime->UserID, 3);
    QCOMPARE(back.IssueTime->Activity, 9);
    QCOMPARE(back.IssueTime->Seconds, 5000000000LL);
    QCOMPARE(back.IssueTime->Submitted, false);
    // Writing the record that was read gives the same bytes, so reading lost nothing and writing
    // depends only on the values.
    QCOMPARE(contract.Write(back), text);
}

// Clone has to give a deep copy: the Timer behind the shared_ptr is duplicated, not shared.
void JsonWriting::settingsCloneSharesNothing()
{
    Settings live;
    live.RedmineUrl = "https://r.example";
    live.IssueTime = std::make_shared<Timer>();
    live.IssueTime->Seconds = 10;

    Settings snapshot = live.Clone();
    QVERIFY(snapshot.IssueTime);
    // Different pointers prove Clone made a new Timer instead of copying the shared_ptr.
    QVERIFY(snapshot.IssueTime != live.IssueTime);
    // Changing the live settings after cloning must leave the snapshot at 10 seconds and the old
    // URL.
    live.IssueTime->Seconds = 20;
    live.RedmineUrl = "changed";
    QCOMPARE(snapshot.IssueTime->Seconds, qint64(10));
    QCOMPARE(snapshot.RedmineUrl, QString("https://r.example"));

    Settings withoutTimer;
    // A missing Timer stays missing in the copy, and the default non-null empty URL stays
    // non-null.
    QVERIFY(!withoutTimer.Clone().IssueTime);
    QVERIFY(!withoutTimer.Clone().RedmineUrl.isNull());
}

void JsonWriting::newTimeEntryBody()
{
    NewTimeEntry body;
    body.time_entry = std::make_shared<NewTimeEntry::TimeEntry>();
    body.time_entry->hours = 1.5;
    body.time_entry->spent_on = "2024-05-01";
    body.time_entry->activity_id = 9;
    // An empty comment is written as "" and, below, a null one as null: the writer keeps the two
    // apart.
    body.time_entry->comments = "";
    body.time_entry->user_id = 5;
    body.time_entry->issue_id = 1234;
    QCOMPARE(NewTimeEntryContract::Default().NewTimeEntry.Write(body),
        QByteArray(R"({"time_entry":{"hours":1.5,"spent_on":"2024-05-01","activity_id":9,"comments":"",)"
                   R"("user_id":5,"issue_id":1234}})"));

    body.time_entry->comments = QString();
    QVERIFY(NewTimeEntryContract::Default().NewTimeEntry.Write(body).contains(R"("comments":null)"));
    // A body with no time_entry object writes just the one member as null.
    QCOMPARE(NewTimeEntryContract::Default().NewTimeEntry.Write(NewTimeEntry {}),
        QByteArray(R"({"time_entry":null})"));
}

void JsonWriting::shortestDoubles_data()
{
    QTest::addColumn<double>("hours");
    QTest::addColumn<QByteArray>("written");

    QTest::newRow("2") << 2.0 << QByteArray("2");
    QTest::newRow("0") << 0.0 << QByteArray("0");
    QTest::newRow("1.5") << 1.5 << QByteArray("1.5");
    QTest::newRow("0.25") << 0.25 << QByteArray("0.25");
    QTest::newRow("0.98") << 0.98 << QByteArray("0.98");
    QTest::newRow("1.33") << 1.33 << QByteArray("1.33");
    // The sum is not the double nearest 1.36, so its shortest exact form needs seventeen
    // significant digits; writing "1.36" would read back as a different value.
    QTest::newRow("1 + 0.36") << 1.0 + 0.36 << QByteArray("1.3599999999999999");
    QTest::newRow("0.1 + 0.2") << 0.1 + 0.2 << QByteArray("0.30000000000000004");
    QTest::newRow("-2.75") << -2.75 << QByteArray("-2.75");
    // Negative zero must keep its sign through the round trip, which shortestDoubles checks with
    // std::signbit; the expected text keeps a fraction part, -0.0.
    QTest::newRow("-0") << -0.0 << QByteArray("-0.0");
    // Large magnitudes switch to exponent form, and the exponent carries an explicit plus sign.
    QTest::newRow("1e21") << 1e21 << QByteArray("1e+21");
    // The smallest positive subnormal double, written with its exponent.
    QTest::newRow("5e-324") << 5e-324 << QByteArray("5e-324");
    // Whole numbers past the 64-bit integer range must not be written as bare digits,
    // which a reader takes for an integer literal it cannot hold.
    QTest::newRow("2^63") << 9223372036854775808.0 << QByteArray("9.223372036854776e+18");
    QTest::newRow("10 * 2^63") << 92233720368547758080.0 << QByteArray("9.223372036854776e+19");
    QTest::newRow("-10 * 2^63") << -92233720368547758080.0 << QByteArray("-9.223372036854776e+19");
    // About 1.2e17 lies inside the 64-bit integer range, so plain digits are expected here.
    QTest::newRow("below 1e18") << 123456789012345680.0 << QByteArray("123456789012345680");
}

// Puts each row's value into an otherwise default entry, so the rest of the text is fixed: unset
// strings are null and the ids are 0.
void JsonWriting::shortestDoubles()
{
    QFETCH(double, hours);
    QFETCH(QByteArray, written);

    NewTimeEntry body;
    body.time_entry = std::make_shared<NewTimeEntry::TimeEntry>();
    body.time_entry->hours = hours;
    QByteArray text = NewTimeEntryContract::Default().NewTimeEntry.Write(body);
    QCOMPARE(text,
        R"({"time_entry":{"hours":)" + written
            + R"(,"spent_on":null,"activity_id":0,"comments":null,)"
              R"("user_id":0,"issue_id":0}})");
    // Reads back as the very same double.
    auto read = NewTimeEntryContract::Default().NewTimeEntry.Read(text);
    QVERIFY2(read.Ok(), qPrintable(read.Error));
    QCOMPARE(read.Record->time_entry->hours, hours);
    // -0.0 and 0.0 compare equal, so only signbit tells whether the sign was lost.
    QCOMPARE(std::signbit(read.Record->time_entry->hours), std::signbit(hours));
}

// Covers the null body, the default fields, every member set, and an assignee cleared to nullopt.
void JsonWriting::newIssueBodies()
{
    const auto& contract = NewIssueContract::Default().NewIssue;
    NewIssue body;
    QCOMPARE(contract.Write(body), QByteArray(R"({"issue":null})"));

    // Default fields write 0 for the ids and false for is_private; subject, description,
    // watcher_user_ids and estimated_hours write null, while assigned_to_id writes 0 until it is
    // cleared below.
    body.issue = std::make_shared<NewIssueFields>();
    QCOMPARE(contract.Write(body),
        QByteArray(R"({"issue":{"project_id":0,"tracker_id":0,"status_id":0,"priority_id":0,"subject":null,)"
                   R"("description":null,"assigned_to_id":0,"watcher_user_ids":null,"is_private":false,)"
                   R"("estimated_hours":null}})"));

    NewIssueFields& issue = *body.issue;
    issue.project_id = 1;
    issue.tracker_id = 2;
    issue.status_id = 3;
    issue.priority_id = 4;
    issue.subject = "Fix \"it\"";
    issue.description = "";
    issue.assigned_to_id = 5;
    // An empty list is written as [], which differs from the unset list written as null.
    issue.watcher_user_ids = QList<int>();
    issue.is_private = true;
    // An estimated_hours that holds zero is written as 0, not null.
    issue.estimated_hours = 0;
    QCOMPARE(contract.Write(body),
        QByteArray(
            R"({"issue":{"project_id":1,"tracker_id":2,"status_id":3,"priority_id":4,"subject":"Fix \"it\"",)"
            R"("description":"","assigned_to_id":5,"watcher_user_ids":[],"is_private":true,)"
            R"("estimated_hours":0}})"));

    issue.watcher_user_ids = QList<int> { 7 };
    // A whole number of hours is written without a fraction, as 8.
    issue.estimated_hours = 8;
    QVERIFY(
        contract.Write(body).endsWith(R"("watcher_user_ids":[7],"is_private":true,"estimated_hours":8}})"));

    // Nobody to assign: null, which leaves the server's assignee empty.
    issue.assigned_to_id = std::nullopt;
    QVERIFY(
        contract.Write(body).contains(R"("description":"","assigned_to_id":null,"watcher_user_ids":[7],)"));
}

// The edit body writes its members in a fixed order; description was never set, so it stays null
// between subject and done_ratio.
void JsonWriting::editIssueBody()
{
    const auto& contract = EditIssueContract::Default().EditIssue;
    EditIssue body;
    QCOMPARE(contract.Write(body), QByteArray(R"({"issue":null})"));

    body.issue = std::make_shared<IssueChanges>();
    IssueChanges& issue = *body.issue;
    issue.project_id = 1;
    issue.tracker_id = 2;
    issue.status_id = 3;
    issue.priority_id = 4;
    issue.subject = "S";
    issue.done_ratio = 30;
    issue.assigned_to_id = 6;
    issue.is_private = true;
    issue.notes = "";
    // private_notes is written as the number 1.
    issue.private_notes = 1;
    QCOMPARE(contract.Write(body),
        QByteArray(R"({"issue":{"project_id":1,"tracker_id":2,"status_id":3,"priority_id":4,"subject":"S",)"
                   R"("description":null,"done_ratio":30,"assigned_to_id":6,"is_private":true,"notes":"",)"
                   R"("private_notes":1}})"));

    issue.assigned_to_id = std::nullopt;
    QVERIFY(contract.Write(body).contains(R"("done_ratio":30,"assigned_to_id":null,"is_private":true,)"));
}

void JsonWriting::stringEscapes_data()
{
    QTest::addColumn<QString>("subject");
    QTest::addColumn<QByteArray>("written");

    QTest::newRow("quotes and backslash") << QString("a \"b\" \\c") << QByteArray(R"("a \"b\" \\c")");
    QTest::newRow("line breaks and tab") << QString("l1\nl2\r\n\t") << QByteArray(R"("l1\nl2\r\n\t")");
    QTest::newRow("control characters")
        << QString::fromUtf16(u"\u0001\u001f\b\f") << QByteArray(R"("\u0001\u001f\b\f")");
    QTest::newRow("non-ASCII as UTF-8") << QString::fromUtf8("\u00fcber \u20ac \U0001F600")
                                        << QByteArray("\"\xC3\xBC"
                                                      "ber \xE2\x82\xAC \xF0\x9F\x98\x80\"");
    QTest::newRow("slash and NUL") << QString::fromUtf16(u"a/b\u0000c", 5) << QByteArray(R"("a/b\u0000c")");
}

void JsonWriting::stringEscapes()
{
    QFETCH(QString, subject);
    QFETCH(QByteArray, written);

    EditIssue body;
    body.issue = std::make_shared<IssueChanges>();
    body.issue->subject = subject;
    QByteArray text = EditIssueContract::Default().EditIssue.Write(body);
    // Looking for the value between "subject": and ,"description" checks that the escaped text
    // ends exactly where the next member begins.
    QVERIFY2(text.contains(R"("subject":)" + written + R"(,"description")"), text.constData());
    // Any JSON reader gets the same string back.
    QJsonParseError error;
    // Qt's own JSON parser reads the text independently of the contract and must find the original
    // string.
    QJsonDocument document = QJsonDocument::fromJson(text, &error);
    QCOMPARE(error.error, QJsonParseError::NoError);
    QCOMPARE(document["issue"]["subject"].toString(), subject);
    // The contract's own reader must also give back the original string.
    auto read = EditIssueContract::Default().EditIssue.Read(text);
    QCOMPARE(read.Record->issue->subject, subject);
}

// Reads a sparse reply with the shared reply options, then writes it with the IssueRoot contract,
// which fills in every member.
void JsonWriting::serverRecordWritesEveryMember()
{
    auto read = ReplyContracts::Options().Read<IssueRoot>(
        R"({"issue":{"id":2,"project":{"id":1,"name":"Web"},"start_date":"2024-05-01","created_on":"2024-05-01T08:30:00.5+02:00",)"
        R"("custom_fields":[{"id":1,"value":["a"]},null],"watchers":[],"estimated_hours":3.0}})");
    QVERIFY2(read.Ok(), qPrintable(read.Error));
    // In the expected text, missing members come out as null or 0, the date gains T00:00:00,
    // created_on keeps its fraction and offset, 3.0 becomes 3, the custom field gains "name":null,
    // and the null array element stays.
    QCOMPARE(IssueRootContract::Default().IssueRoot.Write(*read.Record),
        QByteArray(
            R"({"issue":{"id":2,"project":{"id":1,"name":"Web"},"tracker":null,"status":null,"priority":null,)"
            R"("author":null,"assigned_to":null,"subject":null,"description":null,)"
            R"("start_date":"2024-05-01T00:00:00","due_date":null,"done_ratio":0,"is_private":null,)"
            R"("estimated_hours":3,"total_estimated_hours":null,"spent_hours":null,"total_spent_hours":null,)"
            R"("custom_fields":[{"id":1,"name":null,"value":["a"]},null],)"
            R"("created_on":"2024-05-01T08:30:00.5+02:00","updated_on":null,"closed_on":null,)"
            R"("watchers":[],"allowed_statuses":null}})"));
}

// Builds a main() that runs the suite with a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(JsonWriting)
#include "tst_JsonWriting.moc"
