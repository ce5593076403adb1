// The small records by which a reply names another object (its project, tracker,
// author, status, a member's roles, ...) and the time entry that two replies carry: at
// every place they sit, each reads and writes the same members with the same rules.

#include "records/ReplyContracts.h"

#include <QFile>
#include <QtTest>

using namespace Quorvel;

namespace {

// Outcome of one read-then-write: a failed read fills error and leaves written empty; a successful
// one does the reverse.
struct ReadBack
{
    QString error;
    QByteArray written;
};

// Reads text as T with the shared reply options, then writes the record with the same options'
// type info for T, so reading and writing use one configuration.
template <class T> ReadBack ReadAndWrite(const QByteArray& text)
{
    const auto& options = ReplyContracts::Options();
    auto result = options.Read<T>(text);
    if (!result.Ok())
        return { result.Error, {} };
    // A read that reports success but yields no record still counts as a failure, so written is
    // never filled from nothing.
    if (!result.Record)
        return { QStringLiteral("no record"), {} };
    return { {}, options.TypeInfo<T>()->Write(*result.Record) };
}

// Reads text as the named reply and writes what was read back out.
ReadBack ReadAndWrite(const QString& kind, const QByteArray& text)
{
    using Reader = ReadBack (*)(const QByteArray&);
    // Built once, on the first call; it maps the kind names used in the data rows to the template
    // instantiations.
    static const QHash<QString, Reader> readers {
        { "Projects", &ReadAndWrite<Projects> },
        { "Issues", &ReadAndWrite<Issues> },
        { "IssueRoot", &ReadAndWrite<IssueRoot> },
        { "IssueHistoryReply", &ReadAndWrite<IssueHistoryReply> },
        { "Trackers", &ReadAndWrite<Trackers> },
        { "Memberships", &ReadAndWrite<Memberships> },
        { "TimeEntries", &ReadAndWrite<TimeEntries> },
        { "NewTimeEntryResponse", &ReadAndWrite<NewTimeEntryResponse> },
        { "CreatedIssue", &ReadAndWrite<CreatedIssue> },
    };
    // QHash::value returns a null pointer for an unknown name, and qFatal then stops the run, so a
    // misspelt kind in a row cannot pass silently.
    const Reader reader = readers.value(kind);
    if (!reader)
        qFatal("unknown kind %s", qPrintable(kind));
    return reader(text);
}

// The fixture folder comes from the QUORVEL_FIXTURES macro; a file that will not open stops the
// run.
QByteArray Fixture(const char* name)
{
    QFile file(QStringLiteral(QUORVEL_FIXTURES "/redmine-replies/") + name);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", name);
    return file.readAll();
}

// Replaces every @ in the frame with the reference; for example, {"projects":[{"parent":@}]} with
// {"id":7} becomes {"projects":[{"parent":{"id":7}}]}. The frame is taken by value, so the
// caller's copy is left unchanged.
QByteArray Placed(QByteArray frame, const QByteArray& reference)
{
    return frame.replace("@", reference);
}

} // namespace

// Checks, for every reply type that holds them, that a reference record and a time entry are read
// and written by the same rules wherever they sit.
class ReferenceMembers : public QObject
{
    Q_OBJECT

private slots:
    void readAndWrittenAlikeEverywhere_data();
    void readAndWrittenAlikeEverywhere();
    void statusAlikeEverywhere_data();
    void statusAlikeEverywhere();
    void timeEntryAlikeInBothReplies();
};

void ReferenceMembers::readAndWrittenAlikeEverywhere_data()
{
    // frame: the reply with @ where the reference stands; written: the same place in
    // the text written back; where: the path a failed read names; nullableId: whether
    // JSON null is taken as an id (the users an issue and its history name).
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QByteArray>("frame");
    QTest::addColumn<QByteArray>("written");
    QTest::addColumn<QString>("where");
    QTest::addColumn<bool>("nullableId");

    // Adds one row; the columns follow the order of the parameters.
    auto row = [](const char* name, const char* kind, const char* frame, const char* written,
                   const char* where, bool nullableId) {
        QTest::newRow(name) << QString(kind) << QByteArray(frame) << QByteArray(written) << QString(where)
                            << nullableId;
    };
    row("project parent", "Projects", R"({"projects":[{"parent":@}]})", R"("parent":@)",
        "$.projects[0].parent", false);
    row("project tracker", "Projects", R"({"projects":[{"trackers":[@]}]})", R"("trackers":[@])",
        "$.projects[0].trackers[0]", false);
    // The empty {} before @ puts the reference at index 1, and its written form shows that an
    // empty reference becomes id 0 and name null.
    row("project activity", "Projects", R"({"projects":[{"time_entry_activities":[{},@]}]})",
        R"("time_entry_activities":[{"id":0,"name":null},@])", "$.projects[0].time_entry_activities[1]",
        false);
    row("project module", "Projects", R"({"projects":[{"enabled_modules":[@]}]})", R"("enabled_modules":[@])",
        "$.projects[0].enabled_modules[0]", false);

    row("listed issue project", "Issues", R"({"issues":[{"project":@}]})", R"("project":@)",
        "$.issues[0].project", false);
    row("listed issue tracker", "Issues", R"({"issues":[{"tracker":@}]})", R"("tracker":@)",
        "$.issues[0].tracker", false);
    row("listed issue priority", "Issues", R"({"issues":[{"priority":@}]})", R"("priority":@)",
        "$.issues[0].priority", false);
    row("listed issue assignee", "Issues", R"({"issues":[{"assigned_to":@}]})", R"("assigned_to":@)",
        "$.issues[0].assigned_to", false);
    // Only the users named by listed and single issues, their watchers and history journals accept
    // a null id; the created issue's author does not.
    row("listed issue author", "Issues", R"({"issues":[{"author":@}]})", R"("author":@)",
        "$.issues[0].author", true);
    row("listed issue watcher", "Issues", R"({"issues":[{"watchers":[@]}]})", R"("watchers":[@])",
        "$.issues[0].watchers[0]", true);
    row("single issue project", "IssueRoot", R"({"issue":{"project":@}})", R"("project":@)",
        "$.issue.project", false);
    row("single issue author", "IssueRoot", R"({"issue":{"author":@}})", R"("author":@)", "$.issue.author",
        true);

    row("history project", "IssueHistoryReply", R"({"issue":{"project":@}})", R"("project":@)",
        "$.issue.project", false);
    row("history tracker", "IssueHistoryReply", R"({"issue":{"tracker":@}})", R"("tracker":@)",
        "$.issue.tracker", false);
    row("history priority", "IssueHistoryReply", R"({"issue":{"priority":@}})", R"("priority":@)",
        "$.issue.priority", false);
    row("history assignee", "IssueHistoryReply", R"({"issue":{"assigned_to":@}})", R"("assigned_to":@)",
        "$.issue.assigned_to", false);
    row("history journal user", "IssueHistoryReply", R"({"issue":{"journals":[{"user":@}]}})", R"("user":@)",
        "$.issue.journals[0].user", true);

    row("tracker default status", "Trackers", R"({"trackers":[{"default_status":@}]})",
        R"("default_status":@)", "$.trackers[0].default_status", false);

    row("membership project", "Memberships", R"({"memberships":[{"project":@}]})", R"("project":@)",
        "$.memberships[0].project", false);
    row("membership user", "Memberships", R"({"memberships":[{"user":@}]})", R"("user":@)",
        "$.memberships[0].user", false);
    row("membership role", "Memberships", R"({"memberships":[{"roles":[@]}]})", R"("roles":[@])",
        "$.memberships[0].roles[0]", false);

    row("listed entry project", "TimeEntries", R"({"time_entries":[{"project":@}]})", R"("project":@)",
        "$.time_entries[0].project", false);
    row("listed entry user", "TimeEntries", R"({"time_entries":[{"user":@}]})", R"("user":@)",
        "$.time_entries[0].user", false);
    row("listed entry activity", "TimeEntries", R"({"time_entries":[{"activity":@}]})", R"("activity":@)",
        "$.time_entries[0].activity", false);
    row("posted entry project", "NewTimeEntryResponse", R"({"time_entry":{"project":@}})", R"("project":@)",
        "$.time_entry.project", false);
    row("posted entry user", "NewTimeEntryResponse", R"({"time_entry":{"user":@}})", R"("user":@)",
        "$.time_entry.user", false);
    row("posted entry activity", "NewTimeEntryResponse", R"({"time_entry":{"activity":@}})",
        R"("activity":@)", "$.time_entry.activity", false);

    row("created issue project", "CreatedIssue", R"({"issue":{"project":@}})", R"("project":@)",
        "$.issue.project", false);
    row("created issue tracker", "CreatedIssue", R"({"issue":{"tracker":@}})", R"("tracker":@)",
        "$.issue.tracker", false);
    row("created issue priority", "CreatedIssue", R"({"issue":{"priority":@}})", R"("priority":@)",
        "$.issue.priority", false);
    row("created issue author", "CreatedIssue", R"({"issue":{"author":@}})", R"("author":@)",
        "$.issue.author", false);
    row("created issue assignee", "CreatedIssue", R"({"issue":{"assigned_to":@}})", R"("assigned_to":@)",
        "$.issue.assigned_to", false);
}

// Places every accepted and every refused reference at the row's position and checks both the text
// written back and the error path.
void ReferenceMembers::readAndWrittenAlikeEverywhere()
{
    QFETCH(QString, kind);
    QFETCH(QByteArray, frame);
    QFETCH(QByteArray, written);
    QFETCH(QString, where);
    QFETCH(bool, nullableId);

    // Exactly id and name, in that order; members the record lacks are dropped.
    QList<std::pair<QByteArray, QByteArray>> readBack {
        { R"({"name":"Web","extra":[1,{"id":2}],"id":7})", R"({"id":7,"name":"Web"})" },
        { R"({"id":7})", R"({"id":7,"name":null})" },
        { R"({"id":7,"name":""})", R"({"id":7,"name":""})" },
        { "null", "null" },
        { R"({"name":"Web"})", nullableId ? R"({"id":null,"name":"Web"})" : R"({"id":0,"name":"Web"})" },
    };
    // A quoted id is refused, and so is 2147483648, which is one more than the largest 32-bit
    // integer.
    QList<QByteArray> refused { R"({"id":"7","name":"Web"})", R"({"id":2147483648})" };
    // An explicit null id reads back as null in the nullable places and is refused everywhere
    // else.
    if (nullableId)
        readBack.append(
            std::pair<QByteArray, QByteArray>(R"({"id":null,"name":"Web"})", R"({"id":null,"name":"Web"})"));
    else
        refused.append(R"({"id":null,"name":"Web"})");

    for (const auto& [reference, expected] : readBack) {
        const ReadBack back = ReadAndWrite(kind, Placed(frame, reference));
        QVERIFY2(back.error.isEmpty(), qPrintable(back.error));
        // contains rather than an exact match, because the written reply also holds the frame's
        // other members.
        QVERIFY2(back.written.contains(Placed(written, expected)), back.written.constData());
    }
    for (const QByteArray& reference : refused) {
        const ReadBack back = ReadAndWrite(kind, Placed(frame, reference));
        QVERIFY2(back.written.isEmpty(), back.written.constData());
        // The error names the full path to the id, for example $.projects[0].parent.id, and says a
        // 32-bit integer was expected.
        QVERIFY2(back.error.contains(where + ".id"), qPrintable(back.error));
        QVERIFY2(back.error.contains("a 32-bit integer"), qPrintable(back.error));
    }
}

void ReferenceMembers::statusAlikeEverywhere_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QByteArray>("frame");
    QTest::addColumn<QString>("where");

    QTest::newRow("listed issue") << "Issues" << QByteArray(R"({"issues":[{"status":@}]})")
                                  << "$.issues[0].status";
    QTest::newRow("single issue") << "IssueRoot" << QByteArray(R"({"issue":{"status":@}})")
                                  << "$.issue.status";
    QTest::newRow("history") << "IssueHistoryReply" << QByteArray(R"({"issue":{"status":@}})")
                             << "$.issue.status";
    QTest::newRow("created issue") << "CreatedIssue" << QByteArray(R"({"issue":{"status":@}})")
                                   << "$.issue.status";
}

// A status is read and written the same way in all four replies that carry one.
void ReferenceMembers::statusAlikeEverywhere()
{
    QFETCH(QString, kind);
    QFETCH(QByteArray, frame);
    QFETCH(QString, where);

    // Written order is id, name, is_closed, and unknown members such as x are dropped; in an empty
    // object the missing is_closed defaults to false.
    const QList<std::pair<QByteArray, QByteArray>> readBack {
        { R"({"is_closed":true,"x":{"id":1},"name":"Closed","id":5})",
            R"({"id":5,"name":"Closed","is_closed":true})" },
        { "{}", R"({"id":0,"name":null,"is_closed":false})" },
        { "null", "null" },
    };
    for (const auto& [status, expected] : readBack) {
        const ReadBack back = ReadAndWrite(kind, Placed(frame, status));
        QVERIFY2(back.error.isEmpty(), qPrintable(back.error));
        QVERIFY2(back.written.contains(R"("status":)" + expected), back.written.constData());
    }
    // An explicit null for id or is_closed is refused, as is a string where a boolean is expected;
    // each error names the member's path.
    const QList<std::pair<QByteArray, QString>> refused {
        { R"({"id":null})", where + ".id" },
        { R"({"is_closed":null})", where + ".is_closed" },
        { R"({"is_closed":"no"})", where + ".is_closed" },
    };
    for (const auto& [status, path] : refused) {
        const ReadBack back = ReadAndWrite(kind, Placed(frame, status));
        QVERIFY2(back.written.isEmpty(), back.written.constData());
        QVERIFY2(back.error.contains(path), qPrintable(back.error));
    }
}

// Compares the time entry read from a list reply with the one read from a booking reply.
void ReferenceMembers::timeEntryAlikeInBothReplies()
{
    // The first entry of a real list reply, posted back as the reply to a booking.
    const ReadBack listed = ReadAndWrite("TimeEntries", Fixture("time-entries.json"));
    QVERIFY2(listed.error.isEmpty(), qPrintable(listed.error));
    const QByteArray entry
        = R"({"id":2,"project":{"id":1,"name":"Web"},"issue":{"id":2},"user":{"id":1,"name":"Redmine Admin"},)"
          R"("activity":{"id":8,"name":"Design"},"hours":0.25,"comments":null,"spent_on":"2026-12-16",)"
          R"("created_on":"2026-12-16T05:16:31Z","updated_on":"2026-12-16T05:16:31Z"})";
    // The first listed entry writes its issue as {"id":2}, with no name.
    QVERIFY2(listed.written.startsWith(R"({"time_entries":[)" + entry + ']'), listed.written.constData());

    // Fed back whole as a booking reply, the entry comes out byte for byte as it went in.
    const ReadBack posted = ReadAndWrite("NewTimeEntryResponse", R"({"time_entry":)" + entry + '}');
    QVERIFY2(posted.error.isEmpty(), qPrintable(posted.error));
    QCOMPARE(posted.written, R"({"time_entry":)" + entry + '}');

    // The same rules in both: an issue is named by its id alone, and a missing number
    // or date-time is refused, not defaulted.
    for (const char* kind : { "TimeEntries", "NewTimeEntryResponse" }) {
        const QByteArray frame
            = QByteArray(kind) == "TimeEntries" ? R"({"time_entries":[@]})" : R"({"time_entry":@})";
        // A name given with the issue is dropped, and only the id is written.
        const ReadBack issue = ReadAndWrite(kind, Placed(frame, R"({"issue":{"id":4,"name":"x"}})"));
        QVERIFY2(issue.written.contains(R"("issue":{"id":4},"user")"), issue.written.constData());
        // An explicit null for a number, a date-time or the issue id is refused, and so is a
        // number where the spent_on text is expected.
        for (const char* member : { R"({"hours":null})", R"({"id":null})", R"({"created_on":null})",
                 R"({"spent_on":7})", R"({"issue":{"id":null}})" }) {
            const ReadBack refused = ReadAndWrite(kind, Placed(frame, member));
            QVERIFY2(!refused.error.isEmpty(), refused.written.constData());
        }
        // An object with no members at all still reads: the numbers become 0, the references and
        // strings null, and the date-times the earliest value, 0001-01-01T00:00:00.
        const ReadBack empty = ReadAndWrite(kind, Placed(frame, "{}"));
        QVERIFY2(empty.written.contains(
                     R"({"id":0,"project":null,"issue":null,"user":null,"activity":null,)"
                     R"("hours":0,"comments":null,"spent_on":null,)"
                     R"("created_on":"0001-01-01T00:00:00","updated_on":"0001-01-01T00:00:00"})"),
            empty.written.constData());
    }
}

// Builds a main() that runs the suite with a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(ReferenceMembers)
#include "tst_ReferenceMembers.moc"
