/*
 * Runs the Redmine client against local scripted HTTP servers and checks what each call sends,
 * which event it raises, on which thread, and how it fails. Each test builds a ScriptedHttpServer,
 * points a FakeOwner at its URL with a key, gives that owner to a fresh Redmine client through
 * SetOwner, subscribes a Recorder or FailureRecorder to the client's events, then starts a call
 * and waits on its future or callback. CannedReply answers with captured server replies by path,
 * while PagedReply and ListReply build collections of a chosen size. The Call and ReadCall
 * wrappers turn reads, writes, bookings and connection tests into one string outcome, so that
 * data-driven rows can mix them. The request time-out and the sharing of GETs are process-wide
 * switches: initTestCase sets the time-out, and any test that changes either one puts it back with
 * a scope guard.
 */
#include "FakeOwner.h"
#include "Replies.h"
#include "redmine/Redmine.h"
#include "support/ScriptedHttpServer.h"

#include <QDate>
#include <QScopeGuard>
#include <QSet>
#include <QTest>
#include <QThread>
#include <functional>
#include <stdexcept>

using namespace std::chrono_literals;
using namespace Quorvel;
using Quorvel::ProjectsEventArgs;
using Quorvel::Testing::ScriptedHttpServer;
using Quorvel::Testing::ScriptedReply;
using Quorvel::Testing::ScriptedRequest;

namespace {

using Operation = std::function<QFuture<void>(Redmine&)>;

// QTRY_VERIFY_WITH_TIMEOUT runs the event loop while it waits, which lets replies handed to the UI
// thread be delivered. On a 15-second time-out it fails the test and returns from WaitFor only, so
// the calling slot goes on and fails at its own checks.
void WaitFor(QFuture<void> future)
{
    QTRY_VERIFY_WITH_TIMEOUT(future.isFinished(), 15000);
}

// Serves the captured Redmine replies by path.
ScriptedReply CannedReply(const ScriptedRequest& request)
{
    // Path() holds no query, so the query is looked at separately, for example to tell the watched
    // list apart.
    const QByteArray path = request.Path();
    // Every match is on the end of the path, so a server URL with a path prefix such as /redmine/
    // still reaches the same replies.
    if (path.endsWith("/my/account.json"))
        return ScriptedReply::Json(200, RedmineReply("my-account.json"));
    if (path.endsWith("/issues.json"))
        return ScriptedReply::Json(200,
            RedmineReply(request.Query().contains("watcher_id=me") ? "issues-watched.json" : "issues.json"));
    // Any single-issue path, whatever its id, gets issue 2's reply, which is why the tests expect
    // "Issue:2:..." after asking for issue 42 or 5.
    if (path.contains("/issues/"))
        return ScriptedReply::Json(200, RedmineReply("issue-2.json"));
    if (path.endsWith("/projects.json"))
        return ScriptedReply::Json(200, RedmineReply("projects.json"));
    if (path.endsWith("/issue_statuses.json"))
        return ScriptedReply::Json(200, RedmineReply("issue-statuses.json"));
    if (path.endsWith("/memberships.json"))
        return ScriptedReply::Json(200, RedmineReply("memberships.json"));
    if (path.endsWith("/trackers.json"))
        return ScriptedReply::Json(200, RedmineReply("trackers.json"));
    if (path.endsWith("/enumerations/issue_priorities.json"))
        return ScriptedReply::Json(200, RedmineReply("issue-priorities.json"));
    if (path.endsWith("/time_entries.json"))
        return ScriptedReply::Json(200, RedmineReply("time-entries.json"));
    // Paths with no captured reply get an empty 404.
    return ScriptedReply::Empty(404);
}

// Records every event the client raises, as "Event:detail", with the thread it came on.
struct Recorder
{
    // Guards the three lists, because events can be raised on worker threads while the test thread
    // reads them.
    std::mutex mutex;
    // events, threads and senders grow together, so index i of each belongs to the same raise.
    QStringList events;
    QList<QThread*> threads;
    QList<Redmine*> senders;

    // Appends all three records under one lock, so a reader never sees an event without its thread
    // and sender.
    void Note(Redmine* sender, const QString& what)
    {
        std::lock_guard lock(mutex);
        events.append(what);
        threads.append(QThread::currentThread());
        senders.append(sender);
    }

    // Returns a copy taken under the lock, so that callers can compare it while raises go on.
    QStringList Seen()
    {
        std::lock_guard lock(mutex);
        return events;
    }

    // Subscribes one handler to every load event. Each handler writes the list's size, or -1 when
    // the record or its list is null, so a null record shows up in the text instead of crashing
    // the handler.
    void SubscribeAll(Redmine& client)
    {
        client.GetAccountLoaded.Add([this](Redmine* s, const AccountEventArgs& a) {
            Note(
                s, QString("Account:%1").arg(a.Account && a.Account->user ? a.Account->user->login : "null"));
        });
        client.GetIssuesLoaded.Add([this](Redmine* s, const IssuesEventArgs& a) {
            Note(s, QString("Issues:%1").arg(a.Issues && a.Issues->issues ? a.Issues->issues->size() : -1));
        });
        client.GetIssuesWatchersLoaded.Add([this](Redmine* s, const IssuesEventArgs& a) {
            Note(s, QString("Watched:%1").arg(a.Issues && a.Issues->issues ? a.Issues->issues->size() : -1));
        });
        client.GetIssuesAssignedLoaded.Add([this](Redmine* s, const IssuesEventArgs& a) {
            Note(s, QString("Assigned:%1").arg(a.Issues && a.Issues->issues ? a.Issues->issues->size() : -1));
        });
        // Writes the issue's id and subject, or -1 and an empty subject without an issue.
        client.GetIssueLoaded.Add([this](Redmine* s, const IssueEventArgs& a) {
            Note(s,
                QString("Issue:%1:%2").arg(a.Issue ? a.Issue->id : -1).arg(a.Issue ? a.Issue->subject : ""));
        });
        client.GetProjectsLoaded.Add([this](Redmine* s, const ProjectsEventArgs& a) {
            Note(s,
                QString("Projects:%1")
                    .arg(a.Projects && a.Projects->projects ? a.Projects->projects->size() : -1));
        });
        client.GetIssueStatusesLoaded.Add([this](Redmine* s, const IssueStatusesEventArgs& a) {
            Note(s,
                QString("Statuses:%1")
                    .arg(a.IssueStatuses && a.IssueStatuses->issue_statuses
                            ? a.IssueStatuses->issue_statuses->size()
                            : -1));
        });
        // Writes the project id the call asked for, then the member ids in reply order, for
        // example "Memberships:7:1,2".
        client.GetMembershipsLoaded.Add([this](Redmine* s, const MembershipsEventArgs& a) {
            QStringList ids;
            if (a.Memberships && a.Memberships->memberships)
                for (const auto& m : *a.Memberships->memberships)
                    ids << QString::number(m->id);
            Note(s, QString("Memberships:%1:%2").arg(a.ProjectId).arg(ids.join(',')));
        });
        client.GetTrackersLoaded.Add([this](Redmine* s, const TrackersEventArgs& a) {
            Note(s,
                QString("Trackers:%1")
                    .arg(a.Trackers && a.Trackers->trackers ? a.Trackers->trackers->size() : -1));
        });
        client.GetIssuePrioritiesLoaded.Add([this](Redmine* s, const IssuePrioritiesEventArgs& a) {
            Note(s,
                QString("Priorities:%1")
                    .arg(a.IssuePriorities && a.IssuePriorities->issue_priorities
                            ? a.IssuePriorities->issue_priorities->size()
                            : -1));
        });
    }
};

// A collection of `total` records served as Redmine serves one: at most 100 per request from the
// request's offset, with the total_count beside them. `repeatAtPage` > 0 makes the page from
// that offset start with the record before it again, as when the list moved between requests.
ScriptedReply PagedReply(
    const ScriptedRequest& request, const QByteArray& member, int total, int repeatAtPage = 0)
{
    // Without offset or limit in the query the page starts at 0 and holds 25 records.
    int offset = 0;
    int limit = 25;
    // mid(7) and mid(6) skip the "offset=" and "limit=" prefixes; a value that is not a number
    // reads as 0.
    for (const QByteArray& pair : request.Query().split('&')) {
        if (pair.startsWith("offset="))
            offset = pair.mid(7).toInt();
        if (pair.startsWith("limit="))
            limit = pair.mid(6).toInt();
    }
    // Clamps the page size to 1..100, so limit=0 serves one record and limit=500 serves 100.
    limit = qBound(1, limit, 100);
    // From `repeatAtPage` on, the list has moved down by one (a record slid onto the next page),
    // as Redmine's own pages do when a record changes between two requests.
    const int first = repeatAtPage > 0 && offset >= repeatAtPage ? offset - 1 : offset;
    QByteArrayList records;
    // Ids run from first+1 to the smaller of total and first+limit: offset 200 with limit 100 and
    // total 250 serves 201 to 250.
    for (int id = first + 1; id <= qMin(total, first + limit); ++id)
        records.append(QByteArray(R"({"id":)") + QByteArray::number(id) + R"(,"name":"R)"
            + QByteArray::number(id) + R"(","subject":"S)" + QByteArray::number(id) + "\"}");
    // The reply echoes the requested offset and the clamped limit, and total_count is always the
    // whole collection.
    return ScriptedReply::Json(200,
        "{\"" + member + "\":[" + records.join(',') + "],\"total_count\":" + QByteArray::number(total)
            + ",\"offset\":" + QByteArray::number(offset) + ",\"limit\":" + QByteArray::number(limit) + "}");
}

// Inclusive at both ends: IdsFrom(1, 3) gives "1,2,3", matching the Memberships event text.
QString IdsFrom(int first, int last)
{
    QStringList ids;
    for (int id = first; id <= last; ++id)
        ids.append(QString::number(id));
    return ids.join(',');
}

// One call of any kind, run to its end: "success" when it took the answer as one, else what it
// tells of the failure (a result's message, a connection test's cause, a booking's reason;
// "not raised" for a read, which tells nobody).
using Call = std::function<QString(Redmine&, Recorder&)>;

// The outcome every Call returns when its answer counts as a success; any other text is the
// failure it reported.
const QString Success = QStringLiteral("success");

// For a write's sorted outcome, the message of the result it holds.
template <class T> QString MessageOf(QFuture<T> future)
{
    // Wrapped in a lambda because the macro returns from the enclosing function on time-out, and
    // this function must return a QString.
    [&] { QTRY_VERIFY_WITH_TIMEOUT(future.isFinished(), 15000); }();
    // After a time-out the outcome is a text that differs from Success, so callers comparing with
    // Success still see a failure.
    if (!future.isFinished())
        return QStringLiteral("unfinished");
    // An empty error message in the result's response counts as success.
    const QString message = future.result().Response.ErrorMessage;
    return message.isEmpty() ? Success : message;
}

// A read hands back only a QFuture<void>, so whether it succeeded is judged by whether the
// Recorder saw any event.
Call ReadCall(Operation operation)
{
    return [operation](Redmine& client, Recorder& recorder) {
        WaitFor(operation(client));
        return recorder.Seen().isEmpty() ? QStringLiteral("not raised") : Success;
    };
}

// Waits on the calling (UI) thread's loop for `start`'s callback.
template <class T, class Start> std::optional<T> HandedBack(Start start)
{
    // Shared with the callback so that a callback arriving after a time-out writes into live
    // memory rather than into this function's finished frame.
    auto result = std::make_shared<std::optional<T>>();
    start([result](const T& value) { *result = value; });
    // In a lambda for the same reason as in MessageOf: on time-out the macro returns, and the
    // optional is returned still empty.
    [&] { QTRY_VERIFY_WITH_TIMEOUT(result->has_value(), 15000); }();
    return *result;
}

// A list reply of `count` entries {"id":1}, {"id":2}, ... under `member`.
QByteArray ListReply(const QByteArray& member, int count)
{
    // ListReply("projects", 3) gives {"projects":[{"id":1},{"id":2},{"id":3}],"total_count":3}; it
    // carries no offset or limit, so every request gets the same list.
    QByteArrayList entries;
    for (int id = 1; id <= count; ++id)
        entries.append("{\"id\":" + QByteArray::number(id) + '}');
    return "{\"" + member + "\":[" + entries.join(',') + "],\"total_count\":" + QByteArray::number(count)
        + '}';
}

// Gives the same text as IdsFrom(1, count).
QString IdList(int count)
{
    QStringList ids;
    for (int id = 1; id <= count; ++id)
        ids.append(QString::number(id));
    return ids.join(u',');
}

// The failures the client told, each "cause | detail", with the read's number.
struct FailureRecorder
{
    // Guards the list, because failures can be told from other threads.
    std::mutex mutex;
    QList<ReadFailedEventArgs> failures;

    // Subscribes to ReadFailed only; each told failure is kept whole, with its read, cause and
    // detail.
    void Subscribe(Redmine& client)
    {
        client.ReadFailed.Add([this](Redmine*, const ReadFailedEventArgs& args) {
            std::lock_guard lock(mutex);
            failures.append(args);
        });
    }
    QList<ReadFailedEventArgs> Seen()
    {
        std::lock_guard lock(mutex);
        return failures;
    }
};

} // namespace

// Needed for QTest::addColumn and QFETCH to carry std::function values and ScriptedReply through
// the data tables.
Q_DECLARE_METATYPE(Operation)
Q_DECLARE_METATYPE(Call)
Q_DECLARE_METATYPE(ScriptedReply)

class ClientOperationsTest : public QObject
{
    Q_OBJECT

private slots:
    // The time-out is set on the class, so it applies to every client that later tests create.
    void initTestCase() { Redmine::SetRequestTimeout(10s); }

    // Each row pairs a reading operation with the exact target it must send, path and query in
    // order, and the single event it must raise.
    void readingOperations_data()
    {
        QTest::addColumn<Operation>("operation");
        QTest::addColumn<QByteArray>("target");
        QTest::addColumn<QString>("event");

        // A member function pointer fits Operation because std::function calls it on the Redmine&
        // argument.
        QTest::newRow("account") << Operation(&Redmine::GetAccount) << QByteArray("/my/account.json")
                                 << "Account:admin";
        QTest::newRow("issues")
            << Operation(&Redmine::GetIssues)
            << QByteArray("/issues.json?offset=0&limit=100&include=attachments&sort=updated_on:desc")
            << "Issues:4";
        QTest::newRow("watched issues")
            << Operation(&Redmine::GetIssuesWatchers)
            << QByteArray(
                   "/issues.json?watcher_id=me&offset=0&limit=100&include=attachments,watchers,journals&sort="
                   "updated_on:desc")
            << "Watched:3";
        // The user's own issues: the all-issues request with the server's filter in front.
        QTest::newRow("assigned issues") << Operation(&Redmine::GetIssuesAssigned)
                                         << QByteArray("/issues.json?assigned_to_id=me&offset=0&limit=100&"
                                                       "include=attachments&sort=updated_on:desc")
                                         << "Assigned:4";
        // The issue alone (its logged hours after a booking), and with its statuses for editing.
        QTest::newRow("issue") << Operation([](Redmine& r) { return r.GetIssue(42); })
                               << QByteArray("/issues/42.json") << "Issue:2:Issue 1 report";
        QTest::newRow("issue details")
            << Operation([](Redmine& r) { return r.GetIssueDetails(42); })
            << QByteArray("/issues/42.json?include=allowed_statuses") << "Issue:2:Issue 1 report";
        QTest::newRow("projects")
            << Operation(&Redmine::GetProjects)
            << QByteArray("/projects.json?include=time_entry_activities,trackers,enabled_modules&limit=100")
            << "Projects:1";
        QTest::newRow("statuses") << Operation(&Redmine::GetIssueStatuses)
                                  << QByteArray("/issue_statuses.json?limit=100") << "Statuses:6";
        // The 7 in the event text comes from the call's project id, and the ids 1,2 from the
        // captured memberships.
        QTest::newRow("memberships") << Operation([](Redmine& r) { return r.GetMemberships(7); })
                                     << QByteArray("/projects/7/memberships.json?limit=100")
                                     << "Memberships:7:1,2";
        QTest::newRow("trackers") << Operation(&Redmine::GetTrackers)
                                  << QByteArray("/trackers.json?limit=100") << "Trackers:3";
        QTest::newRow("priorities") << Operation(&Redmine::GetIssuePriorities)
                                    << QByteArray("/enumerations/issue_priorities.json?limit=100")
                                    << "Priorities:5";
    }

    // Runs one operation against CannedReply, then runs it again against a refused key.
    void readingOperations()
    {
        QFETCH(Operation, operation);
        QFETCH(QByteArray, target);
        QFETCH(QString, event);
        ScriptedHttpServer server;
        server.SetHandler(CannedReply);
        FakeOwner owner(server.Url(), "the-key");
        Redmine client;
        client.SetOwner(&owner);
        Recorder recorder;
        recorder.SubscribeAll(client);

        WaitFor(operation(client));

        // Exactly one event, with the expected content.
        QCOMPARE(recorder.Seen(), QStringList { event });
        // The event's sender is the client that made the call.
        QCOMPARE(recorder.senders.value(0), &client);
        // A call made on the UI thread raises its event on the UI thread.
        QCOMPARE(recorder.threads.value(0), qApp->thread());
        const auto requests = server.Requests();
        // A single request, so the read asked for no extra pages.
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests[0].Method, QByteArray("GET"));
        QCOMPARE(requests[0].Target, target);
        // The key travels in a request header taken from the owner.
        QCOMPARE(requests[0].Header("X-Redmine-API-Key"), QByteArray("the-key"));

        // A refused key: the same call raises nothing.
        server.SetReply(ScriptedReply::Empty(401));
        WaitFor(operation(client));
        // The refused call raises no second event.
        QCOMPARE(recorder.Seen().size(), 1);
        // It still sent its request, so the refusal came from the server and not from the client.
        QCOMPARE(server.RequestCount(), 2);
    }

    // issuePages builds one issue-list target per offset, with the filter in front and include and
    // sort behind; pages builds a first target without an offset and adds "&offset=N" for each
    // later page.
    void collectionsAreReadPageByPage_data()
    {
        QTest::addColumn<Operation>("operation");
        QTest::addColumn<QByteArray>("member");
        QTest::addColumn<int>("total");
        QTest::addColumn<QString>("event");
        QTest::addColumn<QByteArrayList>("targets");
        const auto issuePages = [](const QByteArray& filter, const QByteArray& include, QList<int> offsets) {
            QByteArrayList targets;
            for (int offset : offsets)
                targets.append("/issues.json?" + filter + "offset=" + QByteArray::number(offset)
                    + "&limit=100&include=" + include + "&sort=updated_on:desc");
            return targets;
        };
        const auto pages = [](const QByteArray& first, const QByteArray& separator, QList<int> offsets) {
            QByteArrayList targets { first };
            for (int offset : offsets)
                targets.append(first + separator + "offset=" + QByteArray::number(offset));
            return targets;
        };
        // A list of issues stops at the 200 it shows, and asks no page past its total.
        QTest::newRow("issues, 250 on the server")
            << Operation(&Redmine::GetIssues) << QByteArray("issues") << 250 << "Issues:200"
            << issuePages("", "attachments", { 0, 100 });
        // 150 issues: the second page brings 50, and since the total is reached no third request
        // follows.
        QTest::newRow("issues, 150 on the server")
            << Operation(&Redmine::GetIssues) << QByteArray("issues") << 150 << "Issues:150"
            << issuePages("", "attachments", { 0, 100 });
        // A total of exactly 100 is reached by the first page, so only one request goes out.
        QTest::newRow("issues, 100 on the server")
            << Operation(&Redmine::GetIssues) << QByteArray("issues") << 100 << "Issues:100"
            << issuePages("", "attachments", { 0 });
        QTest::newRow("watched issues, 250 on the server")
            << Operation(&Redmine::GetIssuesWatchers) << QByteArray("issues") << 250 << "Watched:200"
            << issuePages("watcher_id=me&", "attachments,watchers,journals", { 0, 100 });
        QTest::newRow("assigned issues, 250 on the server")
            << Operation(&Redmine::GetIssuesAssigned) << QByteArray("issues") << 250 << "Assigned:200"
            << issuePages("assigned_to_id=me&", "attachments", { 0, 100 });
        // The other collections are read whole.
        QTest::newRow("projects, 250")
            << Operation(&Redmine::GetProjects) << QByteArray("projects") << 250 << "Projects:250"
            << pages("/projects.json?include=time_entry_activities,trackers,enabled_modules&limit=100", "&",
                   { 100, 200 });
        QTest::newRow("memberships, 250")
            << Operation([](Redmine& r) { return r.GetMemberships(7); }) << QByteArray("memberships") << 250
            << "Memberships:7:" + IdsFrom(1, 250)
            << pages("/projects/7/memberships.json?limit=100", "&", { 100, 200 });
        QTest::newRow("statuses, 250")
            << Operation(&Redmine::GetIssueStatuses) << QByteArray("issue_statuses") << 250 << "Statuses:250"
            << pages("/issue_statuses.json?limit=100", "&", { 100, 200 });
        // 101 trackers need a second request that brings the single last record.
        QTest::newRow("trackers, 101") << Operation(&Redmine::GetTrackers) << QByteArray("trackers") << 101
                                       << "Trackers:101" << pages("/trackers.json?limit=100", "&", { 100 });
        QTest::newRow("priorities, 250")
            << Operation(&Redmine::GetIssuePriorities) << QByteArray("issue_priorities") << 250
            << "Priorities:250" << pages("/enumerations/issue_priorities.json?limit=100", "&", { 100, 200 });
    }

    // Redmine answers at most 100 records a request: a collection is asked page by page from the
    // offsets the pages before it reached, and raised once, whole.
    void collectionsAreReadPageByPage()
    {
        QFETCH(Operation, operation);
        QFETCH(QByteArray, member);
        QFETCH(int, total);
        QFETCH(QString, event);
        QFETCH(QByteArrayList, targets);
        ScriptedHttpServer server;
        // The client always asks limit=100, so PagedReply's default page size of 25 is never used
        // here.
        server.SetHandler(
            [member, total](const ScriptedRequest& request) { return PagedReply(request, member, total); });
        FakeOwner owner(server.Url(), "the-key");
        Redmine client;
        client.SetOwner(&owner);
        Recorder recorder;
        recorder.SubscribeAll(client);

        WaitFor(operation(client));

        // One event for the whole collection, not one per page.
        QCOMPARE(recorder.Seen(), QStringList { event });
        QCOMPARE(recorder.threads.value(0), qApp->thread());
        QByteArrayList sent;
        for (const ScriptedRequest& request : server.Requests())
            sent.append(request.Target);
        QCOMPARE(sent, targets);
    }

    // The list moved between two pages: the issue that slid onto the second page is listed once,
    // and the list still holds the 101st to the 200th.
    void anIssueOnTwoPagesIsListedOnce()
    {
        ScriptedHttpServer server;
        // With repeatAtPage 100 the second page serves ids 100 to 199, so id 100 arrives twice.
        server.SetHandler(
            [](const ScriptedRequest& request) { return PagedReply(request, "issues", 250, 100); });
        FakeOwner owner(server.Url(), "key");
        Redmine client;
        client.SetOwner(&owner);
        QList<int> ids;
        int raised = 0;
        // A null element would be listed as -1 and break the comparison below.
        client.GetIssuesLoaded.Add([&](Redmine*, const IssuesEventArgs& args) {
            ++raised;
            if (args.Issues && args.Issues->issues)
                for (const auto& issue : *args.Issues->issues)
                    ids.append(issue ? issue->id : -1);
        });

        WaitFor(client.GetIssues());

        // The pages together raise a single event.
        QCOMPARE(raised, 1);
        QList<int> expected;
        for (int id = 1; id <= 200; ++id)
            expected.append(id);
        // Ids 1 to 200 exactly once each, in order: the repeated 100 is dropped, and 200 is still
        // reached.
        QCOMPARE(ids, expected);
    }

    // A page that fails fails the whole read: nothing is raised, so the list loaded before stays.
    void aFailedLaterPageRaisesNothing()
    {
        ScriptedHttpServer server;
        server.SetHandler([](const ScriptedRequest& request) {
            // The first page of 100 succeeds, and the request for the second page is answered with
            // 500.
            if (request.Query().contains("offset=100"))
                return ScriptedReply::Empty(500);
            return PagedReply(request, "projects", 150);
        });
        FakeOwner owner(server.Url(), "key");
        Redmine client;
        client.SetOwner(&owner);
        Recorder recorder;
        recorder.SubscribeAll(client);

        WaitFor(client.GetProjects());

        // Two requests: the failed page is not asked again and no third page follows.
        QCOMPARE(server.RequestCount(), 2);
        QVERIFY(recorder.Seen().isEmpty());
    }

    // A server that sends more entries than the request's `limit` asked for (a proxy, a broken
    // server) has its list cut to that many: no reply makes more panels than a list holds.
    void listsLongerThanAskedForAreCut_data()
    {
        // Every request gets a list of 2000 entries, far more than the 100 asked for.
        QTest::addColumn<Operation>("operation");
        QTest::addColumn<QByteArray>("member");
        QTest::addColumn<QString>("event");
        // Each page is cut to the 100 it asked for; the next page brings nothing new and ends
        // the read.
        const QString issues = QString::number(100);
        QTest::newRow("issues") << Operation(&Redmine::GetIssues) << QByteArray("issues")
                                << "Issues:" + issues;
        QTest::newRow("watched issues")
            << Operation(&Redmine::GetIssuesWatchers) << QByteArray("issues") << "Watched:" + issues;
        QTest::newRow("assigned issues")
            << Operation(&Redmine::GetIssuesAssigned) << QByteArray("issues") << "Assigned:" + issues;
        QTest::newRow("projects") << Operation(&Redmine::GetProjects) << QByteArray("projects")
                                  << QStringLiteral("Projects:100");
        QTest::newRow("statuses") << Operation(&Redmine::GetIssueStatuses) << QByteArray("issue_statuses")
                                  << QStringLiteral("Statuses:100");
        QTest::newRow("trackers") << Operation(&Redmine::GetTrackers) << QByteArray("trackers")
                                  << QStringLiteral("Trackers:100");
        // Memberships raise the ids 1 to 100, in the same text form the Recorder writes.
        QTest::newRow("memberships") << Operation([](Redmine& r) { return r.GetMemberships(7); })
                                     << QByteArray("memberships") << "Memberships:7:" + IdList(100);
    }

    // The fixed reply ignores offset and limit, so every page repeats ids 1 to 2000 with a
    // total_count of 2000.
    void listsLongerThanAskedForAreCut()
    {
        QFETCH(Operation, operation);
        QFETCH(QByteArray, member);
        QFETCH(QString, event);
        ScriptedHttpServer server;
        // Far more than any request asks for.
        server.SetReply(ScriptedReply::Json(200, ListReply(member, 2000)));
        FakeOwner owner(server.Url(), "key");
        Redmine client;
        client.SetOwner(&owner);
        Recorder recorder;
        recorder.SubscribeAll(client);

        WaitFor(operation(client));

        QCOMPARE(recorder.Seen(), QStringList { event });
        // A server that answers every page with the same records is not asked again and again.
        QVERIFY2(server.RequestCount() <= 2, qPrintable(QString::number(server.RequestCount())));
    }

    // A read that brings nothing to raise says which read failed and why, in words fit for the
    // status bar, and the whole of it for the console.
    void failedReadsAreTold_data()
    {
        // The read column holds the enum as an int, since that is the type the data table carries;
        // cause and detail are prefixes.
        QTest::addColumn<Operation>("operation");
        QTest::addColumn<ScriptedReply>("script");
        QTest::addColumn<int>("read");
        QTest::addColumn<QString>("cause"); // the beginning of it
        QTest::addColumn<QString>("detail"); // the beginning of it
        using Read = ReadFailedEventArgs::Read;
        const QString issues = QStringLiteral("The issue list could not be read: ");
        const QString tooLarge = QStringLiteral("The server's answer is larger than 32 MB");
        // The second id is one past the largest signed 64-bit integer, so the issue list fails to
        // decode.
        QTest::newRow("an issue id of 2^63")
            << Operation(&Redmine::GetIssues)
            << ScriptedReply::Json(200, R"({"issues":[{"id":1},{"id":9223372036854775808}]})")
            << int(Read::Issues) << issues << issues;
        // The hours arrive as a string where a number is expected.
        QTest::newRow("spent hours of \"NaN\"")
            << Operation(&Redmine::GetIssuesWatchers)
            << ScriptedReply::Json(200, R"({"issues":[{"id":1,"spent_hours":"NaN"}]})")
            << int(Read::IssuesWatchers) << issues << issues;
        // A reply holding only total_count has no list, and the cause says so after the common
        // prefix.
        QTest::newRow("no list in the reply")
            << Operation(&Redmine::GetIssuesAssigned) << ScriptedReply::Json(200, R"({"total_count":3})")
            << int(Read::IssuesAssigned) << issues + "the reply holds no list" << issues;
        // The body opens an object and never ends, so the size limit's message is both cause and
        // detail.
        QTest::newRow("issues without end")
            << Operation(&Redmine::GetIssues) << ScriptedReply::Endless(200, "{") << int(Read::Issues)
            << tooLarge << tooLarge;
        // The trickled reply is cut by the 1500 ms time-out set below; the cause is the connection
        // failure and the detail names the project list.
        QTest::newRow("projects cut by the time-out")
            << Operation(&Redmine::GetProjects) << ScriptedReply::Trickled(200, ListReply("projects", 3), 100)
            << int(Read::Projects) << QStringLiteral("Cannot reach the server")
            << QStringLiteral("The project list could not be read: ");
        // A 200 that carries an HTML sign-in page instead of JSON still fails the account read.
        QTest::newRow("a sign-in page for the account")
            << Operation(&Redmine::GetAccount)
            << ScriptedReply::Html(200, R"(<html><form id="login-form">"user"</form></html>)")
            << int(Read::Account) << QStringLiteral("The account could not be read: ")
            << QStringLiteral("The account could not be read: ");
        // Valid JSON that holds a users list but no user member is a failure with its own words.
        QTest::newRow("an account without its user")
            << Operation(&Redmine::GetAccount) << ScriptedReply::Json(200, R"({"users":[]})")
            << int(Read::Account) << QStringLiteral("The account could not be read: the reply holds no user")
            << QStringLiteral("The account could not be read: the reply holds no user");
        // A 503 with an empty body gives the generic request failure under the statuses prefix.
        QTest::newRow("statuses refused")
            << Operation(&Redmine::GetIssueStatuses) << ScriptedReply::Empty(503) << int(Read::IssueStatuses)
            << QStringLiteral("The list of statuses could not be read: Request failed")
            << QStringLiteral("The list of statuses could not be read: Request failed");
    }

    // Checks that a failed read raises no load event and tells exactly one failure, naming the
    // read and starting with the expected words.
    void failedReadsAreTold()
    {
        QFETCH(Operation, operation);
        QFETCH(ScriptedReply, script);
        QFETCH(int, read);
        QFETCH(QString, cause);
        QFETCH(QString, detail);
        ScriptedHttpServer server;
        server.SetReply(script);
        FakeOwner owner(server.Url(), "key");
        Redmine client;
        client.SetOwner(&owner);
        Recorder recorder;
        recorder.SubscribeAll(client);
        FailureRecorder failures;
        failures.Subscribe(client);
        // Short enough for the trickled reply to be cut, long enough for the endless one to pass
        // the size limit first on a slow (sanitized, loaded) machine.
        Redmine::SetRequestTimeout(
            QTest::currentDataTag() == QLatin1String("projects cut by the time-out") ? 1500ms : 60s);
        // Puts back the 10-second time-out even when a check below returns early, since the
        // setting is process-wide.
        const auto restore = qScopeGuard([] { Redmine::SetRequestTimeout(10s); });

        WaitFor(operation(client));

        QVERIFY(recorder.Seen().isEmpty());
        const QList<ReadFailedEventArgs> told = failures.Seen();
        // One failure per failed read.
        QCOMPARE(told.size(), 1);
        // The enum is compared as an int, the type the data column holds.
        QCOMPARE(int(told[0].Failed), read);
        QVERIFY2(told[0].Cause.startsWith(cause), qPrintable(told[0].Cause));
        QVERIFY2(told[0].Detail.startsWith(detail), qPrintable(told[0].Detail));
        // After the words that say which read failed comes why.
        if (detail.endsWith(QStringLiteral(": ")))
            QVERIFY2(told[0].Detail.size() > detail.size() + 2, qPrintable(told[0].Detail));
    }

    // The client joins the server URL and the path without merging slashes, so a URL ending in "/"
    // gives a double slash.
    void trailingSlashOfTheServerUrlDoubles()
    {
        ScriptedHttpServer server;
        server.SetHandler(CannedReply);
        FakeOwner owner(server.Url() + "/redmine/", "key");
        Redmine client;
        client.SetOwner(&owner);
        WaitFor(client.GetTrackers());
        // "/redmine/" followed by "/trackers.json" gives exactly this target.
        QCOMPARE(server.Requests().value(0).Target, QByteArray("/redmine//trackers.json?limit=100"));
    }

    // The owner is asked for its URL and key at each call, so a change between two calls takes
    // effect at once.
    void settingsAreReadAtEveryCall()
    {
        ScriptedHttpServer first;
        ScriptedHttpServer second;
        first.SetHandler(CannedReply);
        second.SetHandler(CannedReply);
        FakeOwner owner(first.Url(), "key-1");
        Redmine client;
        client.SetOwner(&owner);
        WaitFor(client.GetTrackers());
        // Both the server and the key change between the two calls.
        owner.SetAccess(second.Url(), "key-2");
        WaitFor(client.GetTrackers());
        QCOMPARE(first.RequestCount(), 1);
        QCOMPARE(second.RequestCount(), 1);
        // The second call went to the new server and carried the new key.
        QCOMPARE(second.Requests()[0].Header("X-Redmine-API-Key"), QByteArray("key-2"));
    }

    // Builds every call kind against every kind of empty 2xx reply: 13 calls times 3 replies give
    // 39 rows named "call, reply".
    void repliesWithoutARecordAreFailures_data()
    {
        QTest::addColumn<Call>("call");
        QTest::addColumn<ScriptedReply>("script");
        const struct
        {
            const char* name;
            Call call;
        } calls[] = {
            { "account", ReadCall(&Redmine::GetAccount) },
            { "issues", ReadCall(&Redmine::GetIssues) },
            { "watched issues", ReadCall(&Redmine::GetIssuesWatchers) },
            { "assigned issues", ReadCall(&Redmine::GetIssuesAssigned) },
            { "issue", ReadCall([](Redmine& r) { return r.GetIssue(2); }) },
            { "projects", ReadCall(&Redmine::GetProjects) },
            { "statuses", ReadCall(&Redmine::GetIssueStatuses) },
            { "memberships", ReadCall([](Redmine& r) { return r.GetMemberships(3); }) },
            { "trackers", ReadCall(&Redmine::GetTrackers) },
            { "priorities", ReadCall(&Redmine::GetIssuePriorities) },
            { "time entries of a day",
                [](Redmine& client, Recorder&) {
                    // The day's time entries come back through a callback with an ApiResponse, not
                    // through an event.
                    const auto found = HandedBack<ApiResponse<Quorvel::TimeEntries>>([&](auto done) {
                        client.FindTimeEntries(42, 5, QDate(2026, 3, 2), std::move(done));
                    });
                    if (!found)
                        return QStringLiteral("unfinished");
                    // An empty error message counts as success, the same rule MessageOf applies to
                    // writes.
                    return found->ErrorMessage.isEmpty() ? Success : found->ErrorMessage;
                } },
            { "create issue",
                [](Redmine& client, Recorder&) {
                    // Issue creation reports through its future's result, which MessageOf waits
                    // for.
                    return MessageOf(client.CreateIssue(R"({"issue":{"subject":"New"}})"));
                } },
            { "booking",
                [](Redmine& client, Recorder&) {
                    const auto booking = HandedBack<TimeEntryBooking>(
                        [&](auto done) { client.BookTimeEntry(42, 5, 9, 1800, QDate(), std::move(done)); });
                    if (!booking)
                        return QStringLiteral("unfinished");
                    // A reply without the created entry keeps the time for later.
                    return booking->Result == TimeEntryBooking::Outcome::Kept ? booking->Reason : Success;
                } },
        };
        const struct
        {
            const char* name;
            ScriptedReply script;
        } replies[] = {
            { "JSON null", ScriptedReply::Json(200, "null") },
            { "blank 200", ScriptedReply::Empty(200) },
            { "blank 204", ScriptedReply::Empty(204) },
        };
        // addRow formats the row name from both parts, so each row's name is unique.
        for (const auto& call : calls)
            for (const auto& reply : replies)
                QTest::addRow("%s, %s", call.name, reply.name) << call.call << reply.script;
    }

    // A 2xx whose body is null or nothing where a record is expected is no success: no read
    // raises its event (so nothing loaded before is replaced), and the others fail.
    void repliesWithoutARecordAreFailures()
    {
        QFETCH(Call, call);
        QFETCH(ScriptedReply, script);
        ScriptedHttpServer server;
        server.SetReply(script);
        FakeOwner owner(server.Url(), "key");
        Redmine client;
        client.SetOwner(&owner);
        Recorder recorder;
        recorder.SubscribeAll(client);

        // The Call waits for its own end, so the outcome is final here.
        const QString told = call(client, recorder);

        // On failure the message lists any events that were raised.
        QVERIFY2(told != Success, qPrintable(recorder.Seen().join(',')));
        QVERIFY(recorder.Seen().isEmpty());
        // At least one request reached the server, so the failure came from its reply.
        QVERIFY(server.RequestCount() >= 1);
    }

    void noRedirectIsFollowed_data()
    {
        // toldWhere is false for reads, because a read's outcome has no text in which to name the
        // Location.
        QTest::addColumn<Call>("call");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("toldWhere"); // the failure names the Location (reads tell nobody)
        // A connection test reports through its callback: success when connected, otherwise its
        // cause.
        const Call connectionTest = [](Redmine& client, Recorder&) {
            const auto result = HandedBack<ConnectionTestResult>(
                [&](auto done) { client.StartConnectionTest(std::move(done)); });
            // Nested conditionals: no result means unfinished, a connected result means Success,
            // anything else gives the cause.
            return !result ? QStringLiteral("unfinished") : result->Connected ? Success : result->Cause;
        };
        const Call dayEntries = [](Redmine& client, Recorder&) {
            const auto found = HandedBack<ApiResponse<Quorvel::TimeEntries>>(
                [&](auto done) { client.FindTimeEntries(42, 5, QDate(2026, 3, 2), std::move(done)); });
            if (!found)
                return QStringLiteral("unfinished");
            return found->ErrorMessage.isEmpty() ? Success : found->ErrorMessage;
        };
        // The four reads use the four redirect codes 301, 302, 307 and 308 between them.
        QTest::newRow("account, 302") << ReadCall(&Redmine::GetAccount) << 302 << false;
        QTest::newRow("projects, 301") << ReadCall(&Redmine::GetProjects) << 301 << false;
        QTest::newRow("issues, 307") << ReadCall(&Redmine::GetIssues) << 307 << false;
        QTest::newRow("issue, 308") << ReadCall([](Redmine& r) { return r.GetIssue(2); }) << 308 << false;
        QTest::newRow("time entries of a day, 302") << dayEntries << 302 << true;
        QTest::newRow("time entries of a day, 303") << dayEntries << 303 << true;
        QTest::newRow("connection test, 302") << connectionTest << 302 << true;
        QTest::newRow("connection test, 301") << connectionTest << 301 << true;
        QTest::newRow("connection test, 307") << connectionTest << 307 << true;
        QTest::newRow("update issue, 302") << Call([](Redmine& client, Recorder&) {
            return MessageOf(client.UpdateIssue(42, R"({"issue":{"notes":"n"}})"));
        }) << 302 << true;
        QTest::newRow("create issue, 307") << Call([](Redmine& client, Recorder&) {
            return MessageOf(client.CreateIssue(R"({"issue":{"subject":"New"}})"));
        }) << 307 << true;
    }

    // A redirect is a failure of its request, whatever the method: nothing reaches the host it
    // points to, least of all the key, and the failure says where the server pointed.
    void noRedirectIsFollowed()
    {
        QFETCH(Call, call);
        QFETCH(int, status);
        QFETCH(bool, toldWhere);
        // The other server answers like the real one, so a followed redirect would succeed there.
        ScriptedHttpServer other;
        other.SetHandler(CannedReply);
        ScriptedHttpServer server;
        const QByteArray otherUrl = other.Url().toUtf8();
        // Every request gets the chosen status with a Location on the other server at the same
        // target.
        server.SetHandler([otherUrl, status](const ScriptedRequest& request) {
            ScriptedReply moved = ScriptedReply::Html(status, "<html>moved</html>");
            moved.Headers.append(qMakePair(QByteArray("Location"), otherUrl + request.Target));
            return moved;
        });
        FakeOwner owner(server.Url(), "the-key");
        Redmine client;
        client.SetOwner(&owner);
        Recorder recorder;
        recorder.SubscribeAll(client);

        const QString told = call(client, recorder);

        QVERIFY2(told != Success, qPrintable(told));
        QVERIFY(recorder.Seen().isEmpty());
        QVERIFY(server.RequestCount() >= 1);
        const ScriptedRequest first = server.Requests().first();
        if (toldWhere) {
            // The expected text names the full Location of the first request.
            const QString where
                = QStringLiteral("The server points to ") + QString::fromUtf8(otherUrl + first.Target);
            QVERIFY2(told.contains(where), qPrintable(told));
        }
        // Give a followed redirect the time to show up.
        QTest::qWait(200);
        // No request ever reached the other server.
        QCOMPARE(other.RequestCount(), 0);
        for (const ScriptedRequest& request : other.Requests())
            QVERIFY(request.Header("X-Redmine-API-Key").isEmpty());
    }

    // Each row is a server URL that is not an absolute http or https one.
    void getAccountNeedsAnHttpServerUrl_data()
    {
        QTest::addColumn<QString>("url");
        QTest::newRow("empty") << "";
        QTest::newRow("blank") << "   ";
        QTest::newRow("relative") << "redmine/path";
        // The %1 is replaced with the scripted server's port, so this URL differs from a working
        // one only in its scheme.
        QTest::newRow("other scheme") << "ftp://127.0.0.1:%1";
    }

    // Checks that an account read with such a URL sends nothing and raises nothing.
    void getAccountNeedsAnHttpServerUrl()
    {
        QFETCH(QString, url);
        ScriptedHttpServer server;
        server.SetHandler(CannedReply);
        FakeOwner owner(url.contains("%1") ? url.arg(server.Port()) : url, "key");
        Redmine client;
        client.SetOwner(&owner);
        Recorder recorder;
        recorder.SubscribeAll(client);

        // The future is already finished when GetAccount returns, so it never waited on a request.
        QFuture<void> future = client.GetAccount();
        QVERIFY(future.isFinished());
        WaitFor(client.GetProjects()); // the others send anyway and fail
        // Gives any stray request time to arrive before counting.
        QTest::qWait(50);
        // Neither the account read nor the project read reached the server.
        QCOMPARE(server.RequestCount(), 0);
        QVERIFY(recorder.Seen().isEmpty());
    }

    // Rows show that the scheme is matched without regard to case, that a single-label host is
    // accepted, and that a URL without a scheme, or with any scheme other than http or https, is
    // refused.
    void validateUrl_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("valid");
        QTest::newRow("http") << "http://redmine.example.com" << true;
        QTest::newRow("https with path") << "https://example.com/redmine/" << true;
        QTest::newRow("scheme in capitals") << "HTTPS://example.com" << true;
        QTest::newRow("single label") << "http://redmine" << true;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("blank") << " \t" << false;
        QTest::newRow("relative") << "/projects.json" << false;
        QTest::newRow("bare host") << "redmine.example.com" << false;
        QTest::newRow("other scheme") << "ftp://example.com" << false;
        QTest::newRow("file") << "file:///etc/passwd" << false;
    }

    void validateUrl()
    {
        QFETCH(QString, url);
        QFETCH(bool, valid);
        // ValidateUrl is static, so it needs no client or owner.
        QCOMPARE(Redmine::ValidateUrl(url), valid);
    }

    // Handlers run in the order they were added; one that throws stops the rest for that raise,
    // and the exception does not reach the test.
    void handlersRunInOrderAndAThrowingOneEndsTheRaise()
    {
        ScriptedHttpServer server;
        server.SetHandler(CannedReply);
        FakeOwner owner(server.Url(), "key");
        Redmine client;
        client.SetOwner(&owner);
        QStringList calls;
        bool failFirst = true;
        // Throws on the first raise only, while failFirst is true.
        client.GetIssuesLoaded.Add([&](Redmine*, const IssuesEventArgs&) {
            calls << "rebuild";
            if (failFirst)
                throw std::runtime_error("rebuild failed");
        });
        client.GetIssuesLoaded.Add([&](Redmine*, const IssuesEventArgs&) { calls << "store"; });

        WaitFor(client.GetIssues());
        // The throw kept the second handler from running.
        QCOMPARE(calls, QStringList { "rebuild" });

        failFirst = false;
        WaitFor(client.GetIssues());
        // The next raise runs both handlers, in the order they were added.
        QCOMPARE(calls, (QStringList { "rebuild", "rebuild", "store" }));
    }

    // A handler added after the request went out but before its reply still hears that reply, so
    // handlers are looked up at raise time.
    void aHandlerAddedWhileInFlightHearsTheReply()
    {
        ScriptedHttpServer server;
        // The 200 ms delay leaves time to add the handler while the request is under way.
        server.SetHandler([](const ScriptedRequest& r) { return CannedReply(r).Delayed(200); });
        FakeOwner owner(server.Url(), "key");
        Redmine client;
        client.SetOwner(&owner);
        QFuture<void> future = client.GetProjects();
        // Adds the handler only once the request has reached the server.
        QTRY_COMPARE(server.RequestCount(), 1);
        int calls = 0;
        client.GetProjectsLoaded.Add([&](Redmine*, const ProjectsEventArgs&) { ++calls; });
        WaitFor(future);
        // The late handler ran exactly once.
        QCOMPARE(calls, 1);
    }

    // Events follow the order in which replies arrive, not the order of the calls.
    void repliesAreReportedInTheOrderTheyArrive()
    {
        ScriptedHttpServer server;
        server.SetHandler([](const ScriptedRequest& r) {
            auto reply = CannedReply(r);
            // Only issue 1 is delayed by 400 ms, so the trackers reply arrives first.
            return r.Path() == "/issues/1.json" ? reply.Delayed(400) : reply;
        });
        FakeOwner owner(server.Url(), "key");
        Redmine client;
        client.SetOwner(&owner);
        Recorder recorder;
        recorder.SubscribeAll(client);
        auto slow = client.GetIssue(1);
        auto fast = client.GetTrackers();
        WaitFor(slow);
        WaitFor(fast);
        // Trackers first even though they were asked for second.
        QCOMPARE(recorder.Seen(), (QStringList { "Trackers:3", "Issue:2:Issue 1 report" }));
    }

    // A call made on a worker thread that blocks on its future raises on a thread that is neither
    // the UI thread nor the caller.
    void callsFromAWorkerThreadRaiseOnAWorkerThread()
    {
        ScriptedHttpServer server;
        server.SetHandler(CannedReply);
        FakeOwner owner(server.Url(), "key");
        Redmine client;
        client.SetOwner(&owner);
        Recorder recorder;
        recorder.SubscribeAll(client);

        // Set by the worker thread and read only after the join, which the atomic below orders.
        QThread* caller = nullptr;
        // QThread::wait's own hand-over lies inside Qt; this one a thread checker sees.
        std::atomic<bool> ended { false };
        std::unique_ptr<QThread> thread(QThread::create([&] {
            caller = QThread::currentThread();
            // Waiting here is what the background threads do; it needs nothing from the UI thread.
            client.GetProjects().waitForFinished();
            client.GetMemberships(1).waitForFinished();
            ended.store(true, std::memory_order_release);
        }));
        thread->start();
        // The UI thread is blocked here, so neither call can depend on the UI event loop to
        // finish.
        QVERIFY(thread->wait(15000)); // the UI thread does not run its event loop meanwhile
        QVERIFY(ended.load(std::memory_order_acquire));

        // Both events arrived, in call order.
        QCOMPARE(recorder.Seen(), (QStringList { "Projects:1", "Memberships:1:1,2" }));
        for (QThread* raisedOn : recorder.threads) {
            QVERIFY(raisedOn != qApp->thread());
            // Each raise ran on a third thread, neither the UI thread nor the calling worker.
            QVERIFY(raisedOn != caller);
        }
    }

    // A client destroyed while its requests are under way lets their futures finish but raises
    // nothing.
    void aClientDestroyedMidRequestRaisesNothing()
    {
        ScriptedHttpServer server;
        server.SetHandler([](const ScriptedRequest& r) { return CannedReply(r).Delayed(300); });
        FakeOwner owner(server.Url(), "key");
        QFuture<void> uiCall;
        QFuture<void> workerCall;
        int calls = 0;
        {
            Redmine client;
            client.SetOwner(&owner);
            client.GetProjectsLoaded.Add([&](Redmine*, const ProjectsEventArgs&) { ++calls; });
            uiCall = client.GetProjects();
            std::atomic<bool> ended { false }; // seen by thread checkers, unlike QThread::wait
            std::unique_ptr<QThread> thread(QThread::create([&] {
                // A second identical call from a worker thread joins the UI thread's request.
                workerCall = client.GetProjects();
                ended.store(true, std::memory_order_release);
            }));
            thread->start();
            QVERIFY(thread->wait(5000));
            QVERIFY(ended.load(std::memory_order_acquire));
            // The two calls are identical, so they share one request.
            QTRY_COMPARE(server.RequestCount(), 1);
        }
        // Both futures finish even though their client is gone.
        WaitFor(uiCall);
        WaitFor(workerCall);
        // 400 ms outlasts the 300 ms delay, so any late raise would have happened by now.
        QTest::qWait(400);
        // The handler never ran.
        QCOMPARE(calls, 0);
    }

    // Identical GETs under way at once go out as one request; every caller still gets its own
    // record and its own raise, on its own kind of thread, in the order the replies arrive.
    void identicalGetsInFlightShareOneRequest()
    {
        ScriptedHttpServer server;
        server.SetHandler([](const ScriptedRequest& r) {
            // Project 2 answers after project 1, so the order of the raises is known.
            return CannedReply(r).Delayed(r.Path().contains("/projects/2/") ? 600 : 300);
        });
        FakeOwner owner(server.Url(), "key");
        Redmine client;
        client.SetOwner(&owner);
        Recorder recorder;
        recorder.SubscribeAll(client);
        std::mutex recordsMutex;
        QList<std::shared_ptr<Memberships>> records; // kept, so that no address is used twice
        client.GetMembershipsLoaded.Add([&](Redmine*, const MembershipsEventArgs& a) {
            std::lock_guard lock(recordsMutex);
            records.append(a.Memberships);
        });

        // Three calls for project 1 and one for project 2 from the UI thread; with the worker's
        // call that makes four callers for project 1.
        QList<QFuture<void>> calls { client.GetMemberships(1), client.GetMemberships(2),
            client.GetMemberships(1), client.GetMemberships(1) };
        std::atomic<bool> ended { false };
        QFuture<void> workerCall;
        std::unique_ptr<QThread> thread(QThread::create([&] {
            workerCall = client.GetMemberships(1);
            // The worker blocks on its own future, so its raise comes on some other thread.
            workerCall.waitForFinished();
            ended.store(true, std::memory_order_release);
        }));
        thread->start();
        for (const auto& call : calls)
            WaitFor(call);
        QVERIFY(thread->wait(15000));
        QVERIFY(ended.load(std::memory_order_acquire));

        // Counts requests by path only, ignoring the query.
        auto requestsFor = [&server](const QByteArray& path) {
            int count = 0;
            for (const auto& request : server.Requests())
                count += request.Path() == path ? 1 : 0;
            return count;
        };
        // Four callers of project 1 caused one request.
        QCOMPARE(requestsFor("/projects/1/memberships.json"), 1);
        QCOMPARE(requestsFor("/projects/2/memberships.json"), 1);

        // Four raises for project 1 (one on a worker thread), then the one for project 2.
        const QStringList seen = recorder.Seen();
        QCOMPARE(seen,
            (QStringList { "Memberships:1:1,2", "Memberships:1:1,2", "Memberships:1:1,2", "Memberships:1:1,2",
                "Memberships:2:1,2" }));
        int onWorker = 0;
        for (QThread* raisedOn : recorder.threads)
            onWorker += raisedOn != qApp->thread() ? 1 : 0;
        // Exactly one of the five raises ran off the UI thread: the worker's.
        QCOMPARE(onWorker, 1);
        // Each raise carries a record of its own.
        QSet<const Memberships*> distinct;
        for (const auto& record : records)
            distinct.insert(record.get());
        // Five distinct addresses: each caller received a record of its own, even from one shared
        // reply.
        QCOMPARE(distinct.size(), 5);

        // Nothing is kept: the next call asks again.
        WaitFor(client.GetMemberships(1));
        // Once the shared request is over, a new call sends a second request.
        QCOMPARE(requestsFor("/projects/1/memberships.json"), 2);
    }

    // One row changes the key between two identical calls while sharing is on; the other keeps the
    // key and turns sharing off.
    void getsThatDifferShareNothing_data()
    {
        QTest::addColumn<bool>("otherKey");
        QTest::addColumn<bool>("sharingOn");
        QTest::newRow("another key") << true << true;
        QTest::newRow("sharing switched off") << false << false;
    }

    // Either way the two calls send two requests, each with the key current at its call.
    void getsThatDifferShareNothing()
    {
        QFETCH(bool, otherKey);
        QFETCH(bool, sharingOn);
        ScriptedHttpServer server;
        server.SetHandler([](const ScriptedRequest& r) { return CannedReply(r).Delayed(200); });
        FakeOwner owner(server.Url(), "key");
        Redmine client;
        client.SetOwner(&owner);
        Recorder recorder;
        recorder.SubscribeAll(client);
        // SetEnabled is a process-wide switch, so the guard below puts it back for later tests.
        SharedGets::SetEnabled(sharingOn);
        const auto restore = qScopeGuard([] { SharedGets::SetEnabled(true); });

        auto first = client.GetIssue(5);
        // Changing the key makes the second call a different GET, so it cannot join the first.
        if (otherKey)
            owner.SetAccess(server.Url(), "other key");
        auto second = client.GetIssue(5);
        WaitFor(first);
        WaitFor(second);
        QCOMPARE(server.RequestCount(), 2);
        const auto requests = server.Requests();
        QCOMPARE(requests.at(0).Header("X-Redmine-API-Key"), QByteArray("key"));
        // The second request carries whichever key was current when it was made.
        QCOMPARE(requests.at(1).Header("X-Redmine-API-Key"),
            otherKey ? QByteArray("other key") : QByteArray("key"));
        // Both calls raise, each with issue 2's reply.
        QCOMPARE(recorder.Seen(), (QStringList { "Issue:2:Issue 1 report", "Issue:2:Issue 1 report" }));
    }

    // Rows pair a write with whether its answer is awaited before the second read, and the number
    // of issue reads expected.
    void aReadAfterAWriteSharesNoEarlierRead_data()
    {
        QTest::addColumn<QString>("write");
        QTest::addColumn<bool>("answered");
        QTest::addColumn<int>("reads");
        // Without a write in between, the second read joins the first.
        QTest::newRow("no write") << QStringLiteral("none") << true << 1;
        // Even a booking still under way keeps the second read from joining the first.
        QTest::newRow("booking answered") << QStringLiteral("booking") << true << 2;
        QTest::newRow("booking under way") << QStringLiteral("booking") << false << 2;
        QTest::newRow("update answered") << QStringLiteral("update") << true << 2;
        QTest::newRow("creation answered") << QStringLiteral("creation") << true << 2;
    }

    // A read of the issue still on its way when a time entry is booked holds the total from
    // before the booking: the reload after it must be a request of its own.
    void aReadAfterAWriteSharesNoEarlierRead()
    {
        QFETCH(QString, write);
        QFETCH(bool, answered);
        QFETCH(int, reads);
        ScriptedHttpServer server;
        server.SetHandler([](const ScriptedRequest& r) {
            // The booking's POST is answered after 300 ms with a created entry.
            if (r.Method == "POST" && r.Path().endsWith("/time_entries.json"))
                return ScriptedReply::Json(201, R"({"time_entry":{"id":1,"hours":0.5}})").Delayed(300);
            // Any other POST is an issue creation, answered with 201.
            if (r.Method == "POST")
                return ScriptedReply::Json(201, R"({"issue":{"id":9}})");
            // An issue update's PUT is answered with an empty 204.
            if (r.Method == "PUT")
                return ScriptedReply::Empty(204);
            // The first read stays on its way past the write's answer.
            return CannedReply(r).Delayed(1500);
        });
        FakeOwner owner(server.Url(), "key");
        Redmine client;
        client.SetOwner(&owner);
        Recorder recorder;
        recorder.SubscribeAll(client);

        // This read stays pending for 1500 ms, past the write's answer.
        auto first = client.GetIssue(5);
        // The write starts only after the first read has reached the server.
        QTRY_COMPARE(server.RequestCount(), 1);
        std::atomic<bool> writeDone { false };
        // Without a write there is nothing to wait for, so the flag starts set.
        if (write == QLatin1String("none"))
            writeDone = true;
        else if (write == QLatin1String("booking"))
            client.BookTimeEntry(
                5, 1, 9, 1800, QDate(), [&writeDone](const TimeEntryBooking&) { writeDone = true; });
        else if (write == QLatin1String("update"))
            client.UpdateIssue(5, "{}").then([&writeDone](const IssueUpdate&) { writeDone = true; });
        else
            client.CreateIssue("{}").then([&writeDone](const IssueCreation&) { writeDone = true; });
        // In the rows marked answered, the write's reply arrives before the second read starts;
        // the booking under way is left pending.
        if (answered)
            QTRY_VERIFY_WITH_TIMEOUT(writeDone.load(), 5000);
        // The first read is still pending, so the second one could have shared it.
        QVERIFY(!first.isFinished());
        auto second = client.GetIssue(5);
        WaitFor(first);
        WaitFor(second);
        // The callbacks capture writeDone by reference, so the test waits for them before the flag
        // goes out of scope.
        QTRY_VERIFY_WITH_TIMEOUT(writeDone.load(), 5000);
        int issueReads = 0;
        // Only GETs of issue 5 count; the write's own requests are left out.
        for (const ScriptedRequest& request : server.Requests())
            issueReads += request.Method == "GET" && request.Path() == "/issues/5.json" ? 1 : 0;
        QCOMPARE(issueReads, reads);
        // Both reads raise their event, whether they shared a request or not.
        QCOMPARE(recorder.Seen().count(QStringLiteral("Issue:2:Issue 1 report")), 2);
    }

    // A shared request that fails fails for every caller: nobody raises, every call ends.
    void aFailedSharedGetRaisesForNobody()
    {
        ScriptedHttpServer server;
        // The 200 ms delay keeps the first request open long enough for the second call to join
        // it.
        server.SetHandler([](const ScriptedRequest&) { return ScriptedReply::Empty(404).Delayed(200); });
        FakeOwner owner(server.Url(), "key");
        Redmine client;
        client.SetOwner(&owner);
        Recorder recorder;
        recorder.SubscribeAll(client);
        auto first = client.GetIssue(9);
        auto second = client.GetIssue(9);
        WaitFor(first);
        WaitFor(second);
        // One request served both calls.
        QCOMPARE(server.RequestCount(), 1);
        QVERIFY(recorder.Seen().isEmpty());
    }

    // Checks the outcomes, status codes, targets, bodies and content type of an issue creation and
    // an issue update.
    void createAndUpdateHandTheirResultBack()
    {
        ScriptedHttpServer server;
        server.SetHandler([](const ScriptedRequest& r) {
            // POSTs get the captured creation reply with 201; everything else gets an empty 204.
            if (r.Method == "POST")
                return ScriptedReply::Json(201, RedmineReply("issue-created.json"));
            return ScriptedReply::Empty(204);
        });
        // The base URL ends in "/redmine/", so both targets start "/redmine//".
        FakeOwner owner(server.Url() + "/redmine/", "key");
        Redmine client;
        client.SetOwner(&owner);

        auto created = client.CreateIssue(R"({"issue":{"subject":"New"}})");
        auto updated = client.UpdateIssue(42, R"({"issue":{"notes":"n"}})");
        // Both writes are in flight at once, and the test waits for both.
        QTRY_VERIFY(created.isFinished() && updated.isFinished());

        // The result holds both the sorted outcome and the raw response.
        const ApiResponse<CreatedIssue> creation = created.result().Response;
        QCOMPARE(created.result().Result, IssueCreation::Outcome::Created);
        QCOMPARE(creation.StatusCode, 201);
        // A successful write carries an empty, not a null-only, error message.
        QCOMPARE(creation.ErrorMessage, QString(""));
        QVERIFY(creation.Data && creation.Data->issue);
        const ApiResponse<QString> update = updated.result().Response;
        QCOMPARE(updated.result().Result, IssueUpdate::Outcome::Updated);
        QCOMPARE(update.StatusCode, 204);
        QCOMPARE(update.ErrorMessage, QString(""));
        // A 204 brings no body, so the update's response has no data.
        QVERIFY(!update.Data);

        const auto requests = server.Requests();
        QCOMPARE(requests.size(), 2);
        // The two requests may arrive in either order, so each is checked by its method.
        for (const auto& request : requests) {
            if (request.Method == "POST") {
                QCOMPARE(request.Target, QByteArray("/redmine//issues.json"));
                // The body is sent exactly as passed to the call.
                QCOMPARE(request.Body, QByteArray(R"({"issue":{"subject":"New"}})"));
            } else {
                QCOMPARE(request.Method, QByteArray("PUT"));
                QCOMPARE(request.Target, QByteArray("/redmine//issues/42.json"));
                QCOMPARE(request.Body, QByteArray(R"({"issue":{"notes":"n"}})"));
            }
            // Both writes send JSON as UTF-8.
            QCOMPARE(request.Header("Content-Type"), QByteArray("application/json; charset=utf-8"));
        }
    }
};

// Runs the slots under a QCoreApplication, whose event loop the QTRY macros and qWait turn.
QTEST_GUILESS_MAIN(ClientOperationsTest)
#include "ClientOperationsTest.moc"

#include <atomic>
#include <memory>
#include <mutex>
