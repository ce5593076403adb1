// A new issue's post sorted by what a second Create may do, and the look on the server for the
// issue that a post without answer may have made, judged by the server's clock.

#include "FakeOwner.h"
#include "Replies.h"
#include "redmine/Redmine.h"
#include "support/ScriptedHttpServer.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <QUrlQuery>

using namespace std::chrono_literals;
using namespace Quorvel;
using Quorvel::Testing::ScriptedHttpServer;
using Quorvel::Testing::ScriptedReply;

Q_DECLARE_METATYPE(ScriptedReply)
Q_DECLARE_METATYPE(IssueCreation::Outcome)

namespace {

// Spins the Qt event loop until the future finishes, for at most 20000 ms, so the scripted server
// and the client can exchange data on this one thread; a call still pending after that ends the
// whole run with qFatal instead of reading a result that is not there.
template <class T> T WaitFor(QFuture<T> future)
{
    if (!QTest::qWaitFor([&] { return future.isFinished(); }, 20000))
        qFatal("the call did not finish");
    return future.result();
}

// Converts to UTC and formats in the C locale, so day and month names stay English whatever the
// machine's locale is, as an HTTP Date header needs; the trailing GMT is literal text.
QString HttpDate(const QDateTime& time)
{
    return QLocale::c().toString(time.toUTC(), QStringLiteral("ddd, dd MMM yyyy HH:mm:ss 'GMT'"));
}

// Converting to UTC first makes the ISO text carry the UTC marker, so the client reads created_on
// on the same clock as the Date header.
QString IsoTime(const QDateTime& time)
{
    return time.toUTC().toString(Qt::ISODate);
}

// One issue as the fake server lists it; createdOn is meant on the server's clock, so tests set it
// as an offset back from the faked Date.
struct Found
{
    int id;
    int projectId;
    QString subject;
    QDateTime createdOn;
};

// An issues reply as Redmine writes it, with the server's Date header.
ScriptedReply IssuesReply(const QList<Found>& issues, const QDateTime& serverNow)
{
    // Each Found becomes one issue object; updated_on just repeats created_on, and the project
    // name is fixed because the checks use only the project id.
    QJsonArray list;
    for (const Found& found : issues)
        list.append(QJsonObject { { "id", found.id },
            { "project", QJsonObject { { "id", found.projectId }, { "name", "Web" } } },
            { "subject", found.subject }, { "created_on", IsoTime(found.createdOn) },
            { "updated_on", IsoTime(found.createdOn) } });
    // total_count equals the list's size, with offset 0 and limit 100, so the reply reads as one
    // complete page.
    const QJsonObject body { { "issues", list }, { "total_count", list.size() }, { "offset", 0 },
        { "limit", 100 } };
    ScriptedReply reply = ScriptedReply::Json(200, QJsonDocument(body).toJson(QJsonDocument::Compact));
    // An invalid serverNow leaves the Date header out.
    if (serverNow.isValid())
        reply.Headers.append({ "Date", HttpDate(serverNow).toLatin1() });
    return reply;
}

} // namespace

// One scripted server and one owner serve every slot; each test sets the server's next reply, then
// builds a fresh Redmine client that reaches the server through m_owner.
class IssueCreationTest : public QObject
{
    Q_OBJECT

    ScriptedHttpServer m_server;
    // Clients get this owner's address through SetOwner, and it holds the server URL and key set
    // in initTestCase.
    FakeOwner m_owner;

private slots:
    // Runs once before all slots; 10 s is the timeout that sortedOutcomes lowers for its own call
    // and then puts back.
    void initTestCase()
    {
        Redmine::SetRequestTimeout(10s);
        m_owner.SetAccess(m_server.Url(), "creation-key");
    }

    // Three groups: a 201 carrying the issue is Created; replies that plainly refused (422, 401,
    // 403, 404, 302) are NotCreated; any reply after which the issue may exist unconfirmed (a 200
    // HTML page, an empty 201, 5xx, a cut connection, silence) is MayBeCreated, and its cause is a
    // piece that Cause must contain.
    void sortedOutcomes_data()
    {
        using Outcome = IssueCreation::Outcome;
        QTest::addColumn<ScriptedReply>("script");
        QTest::addColumn<Outcome>("outcome");
        QTest::addColumn<QString>("cause"); // a part of what the user is told, for MayBeCreated
        QTest::newRow("201 with the issue")
            << ScriptedReply::Json(201, RedmineReply("issue-created.json")) << Outcome::Created << "";
        QTest::newRow("422 with reasons")
            << ScriptedReply::Json(422, R"({"errors":["Subject cannot be blank"]})") << Outcome::NotCreated
            << "";
        QTest::newRow("401") << ScriptedReply::Empty(401) << Outcome::NotCreated << "";
        QTest::newRow("403") << ScriptedReply::Empty(403) << Outcome::NotCreated << "";
        QTest::newRow("404") << ScriptedReply::Html(404, "<html>none</html>") << Outcome::NotCreated << "";
        QTest::newRow("302") << ScriptedReply::Html(302, "<html>moved</html>") << Outcome::NotCreated << "";
        QTest::newRow("200 HTML") << ScriptedReply::Html(200, "<html>Sign in</html>") << Outcome::MayBeCreated
                                  << "200 OK without the created issue";
        QTest::newRow("201 without body")
            << ScriptedReply::Empty(201) << Outcome::MayBeCreated << "without the created issue";
        QTest::newRow("500") << ScriptedReply::Html(500, "<html>oops</html>") << Outcome::MayBeCreated
                             << "500";
        QTest::newRow("502") << ScriptedReply::Html(502, "<html>proxy</html>") << Outcome::MayBeCreated
                             << "502";
        QTest::newRow("503") << ScriptedReply::Empty(503) << Outcome::MayBeCreated << "503";
        // The headers announce 201 but the connection closes before a full answer, so the issue
        // may exist and is reported as MayBeCreated.
        QTest::newRow("headers, then closed") << ScriptedReply::Truncated(201, "{\"issue\":{}}",
            3) << Outcome::MayBeCreated << "before the server's answer arrived";
        QTest::newRow("closed after the request")
            << ScriptedReply::Closed() << Outcome::MayBeCreated << "before the server's answer arrived";
        // The server never answers; with the 500 ms limit set in sortedOutcomes the call ends as
        // timed out instead of waiting 10 s.
        QTest::newRow("silence") << ScriptedReply::Silent() << Outcome::MayBeCreated
                                 << "did not answer in time";
    }

    void sortedOutcomes()
    {
        QFETCH(ScriptedReply, script);
        QFETCH(IssueCreation::Outcome, outcome);
        QFETCH(QString, cause);
        m_server.SetReply(script);
        // The short limit lets the silent row finish quickly; it is restored right after the call
        // and before any check, so a failed check cannot leave it in force for later slots.
        Redmine::SetRequestTimeout(500ms);
        Redmine client;
        client.SetOwner(&m_owner);
        // SentAt must fall between this steady-clock reading and one taken after the call, showing
        // it is read on the steady clock while the post is in flight.
        const auto before = std::chrono::steady_clock::now();

        const IssueCreation creation = WaitFor(client.CreateIssue(R"({"issue":{"subject":"New"}})"));
        Redmine::SetRequestTimeout(10s);

        QCOMPARE(creation.Result, outcome);
        // An ErrorMessage is expected on every outcome except Created, so MayBeCreated reports a
        // failure just as NotCreated does.
        QCOMPARE(creation.Response.ErrorMessage.isEmpty(), outcome == IssueCreation::Outcome::Created);
        // An empty cause matches any Cause, because every string contains the empty string.
        QVERIFY2(creation.Cause.contains(cause), qPrintable(creation.Cause));
        QVERIFY(creation.SentAt >= before);
        QVERIFY(creation.SentAt <= std::chrono::steady_clock::now());
        // The issue id is read only for Created, the one outcome where a parsed issue is expected.
        if (outcome == IssueCreation::Outcome::Created)
            QVERIFY(creation.Response.Data->issue->id > 0);
        // Only the 422 row has a body with reasons, so only there is the Errors list compared.
        if (QTest::currentDataTag() == QByteArray("422 with reasons"))
            QCOMPARE(creation.Response.Errors, QStringList { "Subject cannot be blank" });
    }

    // A post that never left cannot have made anything.
    void unreachableIsNotCreated()
    {
        // Port 1 on the local host is expected to refuse the connection, so the post never reaches
        // a server and must be NotCreated while still carrying an error message.
        FakeOwner nowhere("http://127.0.0.1:1", "creation-key");
        Redmine client;
        client.SetOwner(&nowhere);
        const IssueCreation creation = WaitFor(client.CreateIssue(R"({"issue":{"subject":"New"}})"));
        QCOMPARE(creation.Result, IssueCreation::Outcome::NotCreated);
        QVERIFY(!creation.Response.ErrorMessage.isEmpty());
    }

    // The server is asked for the user's issues of the project with that subject.
    void theLookAsksForTheUsersIssuesOfTheProjectWithTheSubject()
    {
        // An empty list with a Date header: the look succeeds, so Searched is set, yet it finds no
        // issue.
        m_server.SetReply(IssuesReply({}, QDateTime::currentDateTimeUtc()));
        Redmine client;
        client.SetOwner(&m_owner);
        // m_server is shared by all slots, so counting first lets Requests().mid(before) keep only
        // this test's requests.
        const int before = m_server.RequestCount();
        const CreatedIssueSearch search = WaitFor(client.FindCreatedIssue(
            12, QStringLiteral(" Login & logout #3 100% "), std::chrono::steady_clock::now()));
        QVERIFY(search.Searched);
        QVERIFY(!search.IssueId);
        const auto requests = m_server.Requests().mid(before);
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests.first().Method, QByteArray("GET"));
        QCOMPARE(requests.first().Path(), QByteArray("/issues.json"));
        const QUrlQuery query(QUrl::fromEncoded(requests.first().Target).query());
        QCOMPARE(query.queryItemValue("project_id"), QStringLiteral("12"));
        QCOMPARE(query.queryItemValue("author_id"), QStringLiteral("me"));
        QCOMPARE(query.queryItemValue("status_id"), QStringLiteral("*"));
        QCOMPARE(
            query.queryItemValue("subject", QUrl::FullyDecoded), QStringLiteral("~Login & logout #3 100%"));
    }

    // Which issue counts as made by the post: the server's Date, less the time since the post on
    // the steady clock, is when the post reached it; the client's wall clock plays no part, so
    // a server clock an hour off either way changes nothing.
    void theServersClockTellsWhichIssueThePostMade_data()
    {
        QTest::addColumn<int>("serverOffsetMinutes"); // the server's clock against the client's
        QTest::addColumn<int>("sentSecondsAgo"); // the post went out this long before the look
        QTest::addColumn<int>("createdSecondsAgo"); // by the server's clock, before its Date
        QTest::addColumn<int>("projectId");
        QTest::addColumn<QString>("subject");
        QTest::addColumn<int>("expected"); // 0: none
        const QString subject = QStringLiteral("Printer jams");
        // The server's Date is S and the post went out 20 s before the look, so it reached the
        // server at S−20; an issue made at S−15 came after it, so 77 is named.
        QTest::newRow("made after the post") << 0 << 20 << 15 << 10 << subject << 77;
        QTest::newRow("server an hour behind") << -60 << 20 << 15 << 10 << subject << 77;
        QTest::newRow("server an hour ahead") << 60 << 20 << 15 << 10 << subject << 77;
        // Made exactly at S−20, when the post arrived: the bound is inclusive, so 77 still counts.
        QTest::newRow("made as the post arrived") << 0 << 20 << 20 << 10 << subject << 77;
        // Made at S−40, before the post arrived, so the equal issue is not taken as the post's.
        QTest::newRow("an equal issue made before the post") << 0 << 20 << 40 << 10 << subject << 0;
        QTest::newRow("the server behind, an older issue") << -60 << 20 << 40 << 10 << subject << 0;
        // The subject only contains the one looked for, so the match must be exact and not just
        // containment.
        QTest::newRow("another subject containing it") << 0 << 20 << 15 << 10 << subject + " again" << 0;
        // An issue of project 13 does not count for a look in project 10.
        QTest::newRow("a subproject's issue") << 0 << 20 << 15 << 13 << subject << 0;
    }

    void theServersClockTellsWhichIssueThePostMade()
    {
        QFETCH(int, serverOffsetMinutes);
        QFETCH(int, sentSecondsAgo);
        QFETCH(int, createdSecondsAgo);
        QFETCH(int, projectId);
        QFETCH(QString, subject);
        QFETCH(int, expected);
        // Both the Date header and created_on derive from serverNow, so only the server's own
        // clock relates them; shifting it an hour either way must not change the answer.
        const QDateTime serverNow = QDateTime::currentDateTimeUtc().addSecs(serverOffsetMinutes * 60);
        m_server.SetReply(
            IssuesReply({ { 77, projectId, subject, serverNow.addSecs(-createdSecondsAgo) } }, serverNow));
        Redmine client;
        client.SetOwner(&m_owner);
        // The sent time is a steady-clock point sentSecondsAgo before now, as if the post had gone
        // out that long before the look.
        const CreatedIssueSearch search = WaitFor(client.FindCreatedIssue(10, QStringLiteral("Printer jams"),
            std::chrono::steady_clock::now() - std::chrono::seconds(sentSecondsAgo)));
        QVERIFY2(search.Searched, qPrintable(search.Cause));
        // value_or(0) turns no issue into 0, the expected column's value for none.
        QCOMPARE(search.IssueId.value_or(0), expected);
    }

    // The first of several made since the post is the one named.
    void theFirstIssueMadeSinceThePostIsNamed()
    {
        const QDateTime serverNow = QDateTime::currentDateTimeUtc();
        // Issue 70 is 600 s older than the Date, before a post sent 10 s ago; 81 and 82 are 5 and
        // 4 s old, both after it, and the earlier, 81, must be named.
        m_server.SetReply(IssuesReply({ { 70, 10, "Printer jams", serverNow.addSecs(-600) },
                                          { 81, 10, "Printer jams", serverNow.addSecs(-5) },
                                          { 82, 10, "Printer jams", serverNow.addSecs(-4) } },
            serverNow));
        Redmine client;
        client.SetOwner(&m_owner);
        const CreatedIssueSearch search = WaitFor(client.FindCreatedIssue(
            10, QStringLiteral("Printer jams"), std::chrono::steady_clock::now() - std::chrono::seconds(10)));
        QCOMPARE(search.IssueId.value_or(0), 81);
    }

    // A look that fails tells so: the caller cannot know, and must not send the issue again.
    void aFailedLookIsNoAnswer_data()
    {
        QTest::addColumn<ScriptedReply>("script");
        // A server error, a cut connection, an HTML page and an empty 200 body all fail to give an
        // issue list.
        QTest::newRow("500") << ScriptedReply::Html(500, "<html>oops</html>");
        QTest::newRow("closed") << ScriptedReply::Closed();
        QTest::newRow("not a list") << ScriptedReply::Html(200, "<html>Sign in</html>");
        QTest::newRow("blank") << ScriptedReply::Empty(200);
    }

    void aFailedLookIsNoAnswer()
    {
        QFETCH(ScriptedReply, script);
        m_server.SetReply(script);
        Redmine client;
        client.SetOwner(&m_owner);
        const CreatedIssueSearch search = WaitFor(
            client.FindCreatedIssue(10, QStringLiteral("Printer jams"), std::chrono::steady_clock::now()));
        // Searched false, with no IssueId and a non-empty Cause, tells "could not look" apart from
        // "looked and found none".
        QVERIFY(!search.Searched);
        QVERIFY(!search.IssueId);
        QVERIFY(!search.Cause.isEmpty());
    }
};

QTEST_MAIN(IssueCreationTest)
#include "IssueCreationTest.moc"
