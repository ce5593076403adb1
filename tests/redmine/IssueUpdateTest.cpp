// An issue's update sorted by what a second Update may do, the read-back of the issue with its
// history that decides whether a lost update's note is already there, judged by the server's
// clock, and the words naming the fields a server stored otherwise than asked.

#include "FakeOwner.h"
#include "records/CreatedIssueReply.h"
#include "records/IssueReplies.h"
#include "redmine/IssueFieldCheck.h"
#include "redmine/Redmine.h"
#include "support/ScriptedHttpServer.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace std::chrono_literals;
using namespace Quorvel;
using Quorvel::Testing::ScriptedHttpServer;
using Quorvel::Testing::ScriptedReply;

Q_DECLARE_METATYPE(ScriptedReply)
Q_DECLARE_METATYPE(IssueUpdate::Outcome)
Q_DECLARE_METATYPE(Quorvel::IssueFieldCheck::Fields)

namespace {

// Spins the Qt event loop until the future finishes, for at most 20000 ms, since client and
// scripted server share this thread; a call still pending after that ends the run with qFatal.
template <class T> T WaitFor(QFuture<T> future)
{
    if (!QTest::qWaitFor([&] { return future.isFinished(); }, 20000))
        qFatal("the call did not finish");
    return future.result();
}

// The C locale keeps day and month names English, as an HTTP Date header needs, whatever the
// machine's locale is.
QString HttpDate(const QDateTime& time)
{
    return QLocale::c().toString(time.toUTC(), QStringLiteral("ddd, dd MMM yyyy HH:mm:ss 'GMT'"));
}

// One journal entry of the issue: userId is who wrote it, and createdOn is meant on the server's
// clock, set as an offset back from the faked Date.
struct Entry
{
    int id;
    int userId;
    QString notes;
    QDateTime createdOn;
};

// An issue with its journals as Redmine writes it, with the server's Date header.
ScriptedReply HistoryReply(const QList<Entry>& entries, const QDateTime& serverNow)
{
    // Each entry becomes a journal with its note, its UTC time and one fixed status_id detail, so
    // it carries a change besides the note, like a real history entry.
    QJsonArray journals;
    for (const Entry& entry : entries)
        journals.append(QJsonObject { { "id", entry.id },
            { "user", QJsonObject { { "id", entry.userId }, { "name", "Someone" } } },
            { "notes", entry.notes }, { "created_on", entry.createdOn.toUTC().toString(Qt::ISODate) },
            { "private_notes", false },
            { "details",
                QJsonArray { QJsonObject { { "property", "attr" }, { "name", "status_id" },
                    { "old_value", "1" }, { "new_value", QJsonValue::Null } } } } });
    // The issue is always #42 in project 10 with tracker Bug, which the read-back test compares.
    const QJsonObject issue { { "id", 42 }, { "project", QJsonObject { { "id", 10 }, { "name", "Web" } } },
        { "tracker", QJsonObject { { "id", 1 }, { "name", "Bug" } } }, { "is_private", false },
        { "journals", journals } };
    ScriptedReply reply = ScriptedReply::Json(
        200, QJsonDocument(QJsonObject { { "issue", issue } }).toJson(QJsonDocument::Compact));
    // An invalid serverNow leaves the Date header out, which the no-Date row relies on.
    if (serverNow.isValid())
        reply.Headers.append({ "Date", HttpDate(serverNow).toLatin1() });
    return reply;
}

// Builds a Choice from an id and a name, keeping the field rows short.
IssueFieldCheck::Choice Named(int id, const QString& name)
{
    return IssueFieldCheck::Choice { id, name };
}

} // namespace

// One scripted server and one owner serve every slot; each test sets the server's next reply, then
// makes a fresh Redmine client that reaches the server through m_owner.
class IssueUpdateTest : public QObject
{
    Q_OBJECT

    ScriptedHttpServer m_server;
    FakeOwner m_owner;

private slots:
    // Runs once before all slots; 10 s is the timeout that sortedOutcomes lowers for its own call
    // and then restores.
    void initTestCase()
    {
        Redmine::SetRequestTimeout(10s);
        m_owner.SetAccess(m_server.Url(), "update-key");
    }

    // A 204, or a 200 with any JSON body, is Updated; plain refusals (422, 403, 409, 302) are
    // NotUpdated; 5xx, a cut connection and silence are MayBeUpdated, and their cause is a piece
    // that Cause must contain.
    void sortedOutcomes_data()
    {
        using Outcome = IssueUpdate::Outcome;
        QTest::addColumn<ScriptedReply>("script");
        QTest::addColumn<Outcome>("outcome");
        QTest::addColumn<QString>("cause"); // a part of what the user is told, for MayBeUpdated
        QTest::newRow("204") << ScriptedReply::Empty(204) << Outcome::Updated << "";
        QTest::newRow("200 with text") << ScriptedReply::Json(200, "{}") << Outcome::Updated << "";
        QTest::newRow("422 with reasons")
            << ScriptedReply::Json(422, R"({"errors":["Subject cannot be blank"]})") << Outcome::NotUpdated
            << "";
        QTest::newRow("403") << ScriptedReply::Empty(403) << Outcome::NotUpdated << "";
        QTest::newRow("409") << ScriptedReply::Empty(409) << Outcome::NotUpdated << "";
        QTest::newRow("302") << ScriptedReply::Html(302, "<html>moved</html>") << Outcome::NotUpdated << "";
        QTest::newRow("500") << ScriptedReply::Html(500, "<html>oops</html>") << Outcome::MayBeUpdated
                             << "500";
        QTest::newRow("502") << ScriptedReply::Html(502, "<html>proxy</html>") << Outcome::MayBeUpdated
                             << "502";
        // The headers arrive but the connection closes before a full answer, so the update may
        // have been saved.
        QTest::newRow("headers, then closed") << ScriptedReply::Truncated(200, "{\"issue\":{}}",
            3) << Outcome::MayBeUpdated << "before the server's answer arrived";
        QTest::newRow("closed after the request")
            << ScriptedReply::Closed() << Outcome::MayBeUpdated << "before the server's answer arrived";
        QTest::newRow("silence") << ScriptedReply::Silent() << Outcome::MayBeUpdated
                                 << "did not answer in time";
    }

    void sortedOutcomes()
    {
        QFETCH(ScriptedReply, script);
        QFETCH(IssueUpdate::Outcome, outcome);
        QFETCH(QString, cause);
        m_server.SetReply(script);
        // The 500 ms limit makes the silent row end quickly; it is restored before any check, so a
        // failed check cannot leave it in force.
        Redmine::SetRequestTimeout(500ms);
        Redmine client;
        client.SetOwner(&m_owner);
        const auto before = std::chrono::steady_clock::now();
        // m_server is shared, so counting first lets Requests().mid(sentBefore) keep only this
        // call's requests.
        const int sentBefore = m_server.RequestCount();

        const IssueUpdate update = WaitFor(client.UpdateIssue(42, R"({"issue":{"notes":"Seen"}})"));
        Redmine::SetRequestTimeout(10s);

        QCOMPARE(update.Result, outcome);
        // An ErrorMessage is expected on every outcome except Updated.
        QCOMPARE(update.Response.ErrorMessage.isEmpty(), outcome == IssueUpdate::Outcome::Updated);
        QVERIFY2(update.Cause.contains(cause), qPrintable(update.Cause));
        // Cause is filled for MayBeUpdated only and stays empty for the other two outcomes.
        QCOMPARE(update.Cause.isEmpty(), outcome != IssueUpdate::Outcome::MayBeUpdated);
        QVERIFY(update.SentAt >= before);
        QVERIFY(update.SentAt <= std::chrono::steady_clock::now());
        // Sent once, never again by the network layer on its own.
        const auto requests = m_server.Requests().mid(sentBefore);
        // Even for cut connections and silence there must be exactly one PUT to /issues/42.json,
        // with the body unchanged byte for byte.
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests.first().Method, QByteArray("PUT"));
        QCOMPARE(requests.first().Path(), QByteArray("/issues/42.json"));
        QCOMPARE(requests.first().Body, QByteArray(R"({"issue":{"notes":"Seen"}})"));
        // Only the 422 row has a body with reasons, so only there is the Errors list compared.
        if (QTest::currentDataTag() == QByteArray("422 with reasons"))
            QCOMPARE(update.Response.Errors, QStringList { "Subject cannot be blank" });
    }

    // An update that never left cannot have been saved.
    void unreachableIsNotUpdated()
    {
        // Port 1 on the local host is expected to refuse the connection, so the update never
        // leaves and must be NotUpdated while still carrying an error message.
        FakeOwner nowhere("http://127.0.0.1:1", "update-key");
        Redmine client;
        client.SetOwner(&nowhere);
        const IssueUpdate update = WaitFor(client.UpdateIssue(42, R"({"issue":{}})"));
        QCOMPARE(update.Result, IssueUpdate::Outcome::NotUpdated);
        QVERIFY(!update.Response.ErrorMessage.isEmpty());
    }

    void theReadBackAsksForTheIssueWithItsHistory()
    {
        // An issue with no journals but a Date header, so the read succeeds and Since can be set.
        m_server.SetReply(HistoryReply({}, QDateTime::currentDateTimeUtc()));
        Redmine client;
        client.SetOwner(&m_owner);
        const int before = m_server.RequestCount();
        // The client must ask once, with a GET for the issue including its journals, and parse the
        // tracker and id from the reply.
        const IssueReadBack readBack = WaitFor(client.ReadBackIssue(42, std::chrono::steady_clock::now()));
        QVERIFY2(readBack.Read, qPrintable(readBack.Cause));
        QVERIFY(readBack.Issue);
        QCOMPARE(readBack.Issue->id, 42);
        QCOMPARE(readBack.Issue->tracker->name, QStringLiteral("Bug"));
        // Since is valid here because the reply carries a Date header; the data-driven test ties
        // its validity to that header.
        QVERIFY(readBack.Since.isValid());
        const auto requests = m_server.Requests().mid(before);
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests.first().Method, QByteArray("GET"));
        QCOMPARE(requests.first().Target, QByteArray("/issues/42.json?include=journals"));
    }

    // Whether the lost update's note stands: the user's newest entry holds it, made since the
    // update went out by the server's clock (its Date, less the time since the update on the
    // steady clock). The client's wall clock plays no part.
    void theNoteStandsOnlyAsTheUsersNewestEntrySinceTheUpdate_data()
    {
        QTest::addColumn<int>("serverOffsetMinutes"); // the server's clock against the client's
        QTest::addColumn<bool>("withDate");
        QTest::addColumn<int>("sentSecondsAgo"); // the update went out this long before the look
        QTest::addColumn<QList<int>>("users"); // per entry, oldest first
        QTest::addColumn<QStringList>("notes");
        QTest::addColumn<QList<int>>("createdSecondsAgo"); // by the server's clock, before its Date
        QTest::addColumn<int>("expected"); // the entry's id (entries are 101, 102, ...); 0: none
        const QString note = QStringLiteral("Seen\non Sundays");
        // The server's Date is S and the update went out 20 s before the look, so it reached the
        // server at S−20; user 7's entry at S−15 holds the note, so entry 101 is found.
        QTest::newRow("saved after the update")
            << 0 << true << 20 << QList<int> { 7 } << QStringList { note } << QList<int> { 15 } << 101;
        QTest::newRow("server an hour behind")
            << -60 << true << 20 << QList<int> { 7 } << QStringList { note } << QList<int> { 15 } << 101;
        QTest::newRow("server an hour ahead")
            << 60 << true << 20 << QList<int> { 7 } << QStringList { note } << QList<int> { 15 } << 101;
        // The stored note uses CR LF line breaks and ends in a space, while the note looked for
        // starts with a space and ends in a line break, so notes must match after line breaks are
        // unified and outer whitespace trimmed.
        QTest::newRow("line breaks as CR LF")
            << 0 << true << 20 << QList<int> { 7 } << QStringList { "Seen\r\non Sundays " }
            << QList<int> { 15 } << 101;
        // The same note at S−60, before the update reached the server at S−20, so it is not taken
        // as the update's.
        QTest::newRow("the same note written before the update")
            << 0 << true << 20 << QList<int> { 7 } << QStringList { note } << QList<int> { 60 } << 0;
        QTest::newRow("another note of the user's")
            << 0 << true << 20 << QList<int> { 7 } << QStringList { "Seen\non Mondays" } << QList<int> { 15 }
            << 0;
        // User 7 wrote again at S−10, so the entry with the note is no longer the user's newest
        // and nothing is found.
        QTest::newRow("the user wrote again after it")
            << 0 << true << 20 << QList<int> { 7, 7 } << QStringList { note, "" } << QList<int> { 15, 10 }
            << 0;
        // A later entry by user 8 does not count against it; only user 7's entries are ranked, so
        // 101 is still found.
        QTest::newRow("someone else wrote after it")
            << 0 << true << 20 << QList<int> { 7, 8 } << QStringList { note, "Thanks" }
            << QList<int> { 15, 10 } << 101;
        // The note is there, but written by user 8, not by user 7 who is asked about.
        QTest::newRow("someone else's note")
            << 0 << true << 20 << QList<int> { 8 } << QStringList { note } << QList<int> { 15 } << 0;
        // Without a Date the time since the update cannot be judged, so the user's newest entry
        // with an equal note counts, even at 600 s old.
        QTest::newRow("no Date: an equal newest note counts")
            << 0 << false << 20 << QList<int> { 7 } << QStringList { note } << QList<int> { 600 } << 101;
        QTest::newRow("no history") << 0 << true << 20 << QList<int> {} << QStringList {} << QList<int> {}
                                    << 0;
    }

    void theNoteStandsOnlyAsTheUsersNewestEntrySinceTheUpdate()
    {
        QFETCH(int, serverOffsetMinutes);
        QFETCH(bool, withDate);
        QFETCH(int, sentSecondsAgo);
        QFETCH(QList<int>, users);
        QFETCH(QStringList, notes);
        QFETCH(QList<int>, createdSecondsAgo);
        QFETCH(int, expected);
        // Both the Date and each created_on derive from serverNow, so only the server's clock
        // relates them and an hour's shift either way changes nothing.
        const QDateTime serverNow = QDateTime::currentDateTimeUtc().addSecs(serverOffsetMinutes * 60);
        QList<Entry> entries;
        // Ids run 101, 102 and on in list order, so the first and oldest entry is 101, as the
        // expected column assumes.
        for (int i = 0; i < users.size(); ++i)
            entries.append(
                { 101 + i, users.at(i), notes.at(i), serverNow.addSecs(-createdSecondsAgo.at(i)) });
        m_server.SetReply(HistoryReply(entries, withDate ? serverNow : QDateTime()));
        Redmine client;
        client.SetOwner(&m_owner);
        const IssueReadBack readBack = WaitFor(client.ReadBackIssue(
            42, std::chrono::steady_clock::now() - std::chrono::seconds(sentSecondsAgo)));
        QVERIFY2(readBack.Read, qPrintable(readBack.Cause));
        // value_or(0) turns no match into 0, the expected column's value for none.
        QCOMPARE(readBack.JournalWithNote(7, QStringLiteral(" Seen\non Sundays\n")).value_or(0), expected);
        QCOMPARE(readBack.Since.isValid(), withDate);
    }

    // A read-back that fails tells so: the caller cannot know, and must not send the note again.
    void aFailedReadBackIsNoAnswer_data()
    {
        QTest::addColumn<ScriptedReply>("script");
        // Unlike the creation look, a 404 is listed here, along with a JSON null and an empty 200
        // body, neither of which holds an issue.
        QTest::newRow("500") << ScriptedReply::Html(500, "<html>oops</html>");
        QTest::newRow("404") << ScriptedReply::Empty(404);
        QTest::newRow("closed") << ScriptedReply::Closed();
        QTest::newRow("not an issue") << ScriptedReply::Html(200, "<html>Sign in</html>");
        QTest::newRow("null") << ScriptedReply::Json(200, "null");
        QTest::newRow("blank") << ScriptedReply::Empty(200);
    }

    void aFailedReadBackIsNoAnswer()
    {
        QFETCH(ScriptedReply, script);
        m_server.SetReply(script);
        Redmine client;
        client.SetOwner(&m_owner);
        const IssueReadBack readBack = WaitFor(client.ReadBackIssue(42, std::chrono::steady_clock::now()));
        QVERIFY(!readBack.Read);
        QVERIFY(!readBack.Cause.isEmpty());
        // A failed read-back gives no entry, whatever user and note are asked for.
        QVERIFY(!readBack.JournalWithNote(0, QStringLiteral("Seen")));
    }

    // Every field the server holds otherwise than asked is named, one sentence each; a field
    // not asked or not in the reply is not compared.
    void differencesAreNamedOneByOne_data()
    {
        using Fields = IssueFieldCheck::Fields;
        QTest::addColumn<Fields>("asked");
        QTest::addColumn<Fields>("stored");
        QTest::addColumn<QStringList>("told");
        // all asks for every field: tracker, status, priority, an assignee and private.
        Fields all;
        all.Tracker = Named(1, "Bug");
        all.Status = Named(2, "In Progress");
        all.Priority = Named(3, "Normal");
        // Assignee is an optional of an optional: outer empty means not asked or not in the reply,
        // inner empty means nobody is assigned.
        all.Assignee = std::optional<IssueFieldCheck::Choice>(Named(5, "Mia"));
        all.IsPrivate = true;
        QTest::newRow("all as asked") << all << all << QStringList {};

        Fields isPublic = all;
        isPublic.IsPrivate = false;
        // Turning private into public gets a reason about the user's role; the opposite case, made
        // private, only names both values.
        QTest::newRow("made public")
            << all << isPublic
            << QStringList { "Redmine created #163 as public: your role may not make issues private" };
        QTest::newRow("made private")
            << isPublic << all << QStringList { "Redmine created #163 as private, not public" };

        // Every field differs, and the sentences come in a fixed order: tracker, status, priority,
        // assignee, privacy.
        Fields overridden = isPublic;
        overridden.Tracker = Named(4, "Feature");
        overridden.Status = Named(1, "New");
        overridden.Priority = Named(2, "Low");
        overridden.Assignee = std::optional<IssueFieldCheck::Choice>();
        QTest::newRow("everything otherwise")
            << all << overridden
            << QStringList { "Redmine created #163 with the tracker Feature, not Bug",
                   "Redmine created #163 with the status New, not In Progress",
                   "Redmine created #163 with the priority Low, not Normal",
                   "Redmine created #163 assigned to nobody, not Mia",
                   "Redmine created #163 as public: your role may not make issues private" };

        // Asked for nobody, stored as Mia: the inner-empty assignee reads as unassigned in the
        // sentence.
        Fields nobody = all;
        nobody.Assignee = std::optional<IssueFieldCheck::Choice>();
        QTest::newRow("assigned though nobody was chosen")
            << nobody << all << QStringList { "Redmine created #163 assigned to Mia, not unassigned" };

        // A default Fields asks nothing, so even a wholly different stored record yields no
        // sentence.
        Fields unasked;
        QTest::newRow("nothing asked") << unasked << overridden << QStringList {};
        Fields noneChosen = all;
        // A tracker with id 0 and no name counts as none chosen, and IsPrivate set to nullopt
        // leaves privacy unasked, so neither the other tracker nor public is named.
        noneChosen.Tracker = Named(0, QString());
        noneChosen.IsPrivate = std::nullopt;
        Fields otherTracker = all;
        otherTracker.Tracker = Named(4, "Feature");
        otherTracker.IsPrivate = false;
        QTest::newRow("no tracker chosen, privacy undetermined")
            << noneChosen << otherTracker << QStringList {};
        // A stored record without fields gives nothing to compare, so nothing is named.
        QTest::newRow("a reply without the fields") << all << unasked << QStringList {};
    }

    void differencesAreNamedOneByOne()
    {
        QFETCH(IssueFieldCheck::Fields, asked);
        QFETCH(IssueFieldCheck::Fields, stored);
        QFETCH(QStringList, told);
        // The verb and issue number given here fill every sentence, as in "Redmine created #163
        // …".
        QCOMPARE(IssueFieldCheck::Differences(QStringLiteral("created"), 163, asked, stored), told);
    }

    // What the server's records hold, as compared: a missing assignee is nobody.
    void theStoredFieldsAreTakenFromTheReplies()
    {
        // From a created issue with no assignee, Assignee is present but empty inside (nobody),
        // and Priority stays absent because none was set.
        CreatedIssueDetails created;
        created.tracker = std::make_shared<NamedReference>(NamedReference { 4, "Feature" });
        created.status = std::make_shared<Status>(Status { 1, "New", false });
        created.is_private = false;
        const IssueFieldCheck::Fields fromCreated = IssueFieldCheck::Of(created);
        QCOMPARE(fromCreated.Tracker->Id, 4);
        QCOMPARE(fromCreated.Status->Name, QStringLiteral("New"));
        QVERIFY(!fromCreated.Priority);
        QVERIFY(fromCreated.Assignee.has_value() && !fromCreated.Assignee->has_value());
        QCOMPARE(fromCreated.IsPrivate, std::optional<bool>(false));

        // An IssueHistory given no is_private yields no IsPrivate, so privacy is not compared for
        // it.
        IssueHistory history;
        history.assigned_to = std::make_shared<NamedReference>(NamedReference { 5, "Mia" });
        history.priority = std::make_shared<NamedReference>(NamedReference { 2, "Low" });
        const IssueFieldCheck::Fields fromHistory = IssueFieldCheck::Of(history);
        QCOMPARE((*fromHistory.Assignee)->Id, 5);
        QCOMPARE(fromHistory.Priority->Name, QStringLiteral("Low"));
        QVERIFY(!fromHistory.IsPrivate);
    }
};

QTEST_MAIN(IssueUpdateTest)
#include "IssueUpdateTest.moc"
