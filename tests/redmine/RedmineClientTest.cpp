// The client against the real Redmine of this test run (the "redmine" fixture).
#include "FakeOwner.h"
#include "records/EditIssueBody.h"
#include "records/NewIssueBody.h"
#include "redmine/Redmine.h"
#include "support/ConsoleCapture.h"
#include "support/RedmineServerInfo.h"
#include "support/RestCall.h"

#include <QDate>
#include <QDateTime>
#include <QJsonArray>
#include <QSet>
#include <QTest>
#include <QThread>
#include <atomic>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <tuple>

using namespace std::chrono_literals;
using namespace Quorvel;
using Quorvel::ProjectsEventArgs;
using Quorvel::TimeEntries;
using Quorvel::Testing::ConsoleCapture;
using Quorvel::Testing::RedmineServerInfo;
using Quorvel::Testing::RestCall;
using Quorvel::Testing::RestReply;

namespace {

// Runs `work` on a separate thread, the way the program's background threads use the client, and
// tells whether it ended within `timeoutMs`. The flag is what thread checkers see of the end,
// since QThread::wait orders it inside Qt. A thread that does not end is left running, so that
// the test fails instead of the process.
bool EndsOnAThreadOfItsOwn(std::function<void()> work, int timeoutMs)
{
    // The flag is shared rather than local, so a thread that is left running after a timeout still
    // writes to live memory once it ends.
    auto ended = std::make_shared<std::atomic<bool>>(false);
    std::unique_ptr<QThread> thread(QThread::create([work = std::move(work), ended] {
        work();
        ended->store(true, std::memory_order_release);
    }));
    thread->start();
    // On a timeout the QThread object is deliberately not destroyed, because destroying a QThread
    // while it still runs ends the whole process.
    if (!thread->wait(timeoutMs)) {
        thread.release();
        return false;
    }
    // After a successful wait this reads true; the release store and acquire load make the end of
    // the work visible to this thread.
    return ended->load(std::memory_order_acquire);
}

void WaitFor(QFuture<void> future)
{
    // QTRY_VERIFY_WITH_TIMEOUT runs the event loop while it polls, so results and events queued to
    // the main thread are delivered during the wait. On a timeout it records a failure and
    // returns.
    QTRY_VERIFY_WITH_TIMEOUT(future.isFinished(), 60000);
}

// A write's sorted outcome; an unfinished one reads as a failed result.
template <class Outcome> Outcome WaitFor(QFuture<Outcome> future)
{
    // The macro is wrapped in a lambda because its failure path returns void, which this non-void
    // function cannot do. A timeout is still recorded as a failure, and control goes on to the
    // finished check below.
    [&] { QTRY_VERIFY_WITH_TIMEOUT(future.isFinished(), 60000); }();
    if (future.isFinished())
        return future.result();
    // A default Outcome with an error message makes callers that check ErrorMessage or Data fail
    // with readable text instead of reading an unfinished future.
    Outcome unfinished;
    unfinished.Response.ErrorMessage = QStringLiteral("no result");
    return unfinished;
}

// What a call that hands its outcome to a callback gives, asked from a thread of its own as the
// booking threads ask, and waited for there; nothing when it did not end in time.
template <class T, class Start> std::optional<T> HandedBackOnAThreadOfItsOwn(Start start)
{
    std::optional<T> outcome;
    const bool ended = EndsOnAThreadOfItsOwn(
        [&] {
            // The promise blocks the worker thread until the callback fires, whichever thread that
            // is, so the booking is awaited the way a blocking background caller would await it.
            std::promise<T> handed;
            start([&handed](const T& value) { handed.set_value(value); });
            outcome = handed.get_future().get();
        },
        60000);
    // The captured outcome is read only when the worker is known to have finished writing it;
    // otherwise nullopt reports the timeout.
    return ended ? outcome : std::nullopt;
}

std::optional<TimeEntryBooking> BookOnAThreadOfItsOwn(
    Redmine& client, int issueId, int userId, int activityId, qint64 seconds)
{
    // Passing an invalid QDate leaves the day to the client; booksTimeEntries checks that the
    // entry lands on the current date.
    return HandedBackOnAThreadOfItsOwn<TimeEntryBooking>(
        [&](auto done) { client.BookTimeEntry(issueId, userId, activityId, seconds, QDate(), done); });
}

// The user's entries of the issue on that day, as the booking looks for them.
ApiResponse<TimeEntries> FindOnAThreadOfItsOwn(Redmine& client, int issueId, int userId, QDate day)
{
    // A call that did not end in time becomes status -1 with the message "not run". Callers that
    // assert an empty ErrorMessage then fail and print why.
    return HandedBackOnAThreadOfItsOwn<ApiResponse<TimeEntries>>([&](auto done) {
        client.FindTimeEntries(issueId, userId, day, done);
    }).value_or(ApiResponse<TimeEntries> { nullptr, -1, "not run" });
}

int IdValue(int id)
{
    return id;
}

QSet<int> IdsOf(const QJsonArray& values)
{
    // Duplicate ids collapse into one element, so only membership is compared, never counts or
    // order.
    QSet<int> ids;
    for (const auto& value : values)
        ids.insert(value.toInt());
    return ids;
}

template <class List> QSet<int> IdsOf(const List& list)
{
    QSet<int> ids;
    // A null list yields an empty set. A null item is recorded as -1 rather than skipped, so a
    // missing element still breaks an equality comparison.
    if (list)
        for (const auto& item : *list)
            ids.insert(item ? IdValue(item->id) : -1);
    return ids;
}

} // namespace

// Each test builds its own Redmine client against the server described by m_info. Tests that
// change data create fresh issues, so they do not disturb the seeded data that other tests compare
// against.
class RedmineClientTest : public QObject
{
    Q_OBJECT

    RedmineServerInfo m_info;
    // Base URL of the server, read once in initTestCase; connectionTest appends a path to it.
    QString m_url;
    QJsonObject m_admin;
    QJsonObject m_member;
    // Supplies the URL and API key to every client through SetOwner. init resets it to the admin
    // key because some tests switch keys.
    FakeOwner m_owner;

    QJsonObject Project(const QString& identifier) const
    {
        for (const auto& value : m_info.Json()["projects"].toArray())
            if (value.toObject()["identifier"].toString() == identifier)
                return value.toObject();
        // An empty object when the identifier is absent, so a lookup of ["id"] on it gives 0 and a
        // caller's id > 0 check fails.
        return {};
    }

    // An issue of its own for a test that changes data.
    int CreateIssue(Redmine& client, const QString& subject)
    {
        // The issue goes into the "web" project with the Bug tracker, the New status and the
        // default priority, all taken from the seeded server description.
        const QJsonObject web = Project("web");
        NewIssue request;
        request.issue = std::make_shared<NewIssueFields>();
        request.issue->project_id = web["id"].toInt();
        request.issue->tracker_id = m_info.Json()["trackers"]["Bug"].toInt();
        request.issue->status_id = m_info.Json()["statuses"]["New"].toInt();
        request.issue->priority_id = m_info.Json()["default_priority_id"].toInt();
        request.issue->subject = subject;
        request.issue->description = "Made by the client test";
        request.issue->assigned_to_id = m_admin["id"].toInt();
        // The request is serialized through the contract's writer, the same path the program uses,
        // before the client sends it.
        const auto created
            = WaitFor(client.CreateIssue(NewIssueContract::Default().NewIssue.Write(request))).Response;
        // Any failure, including a reply without an issue object, returns 0, so callers assert id
        // > 0 rather than checking error details.
        if (!created.ErrorMessage.isEmpty() || !created.Data || !created.Data->issue)
            return 0;
        return created.Data->issue->id;
    }

private slots:
    void initTestCase()
    {
        m_info = RedmineServerInfo::Load();
        QVERIFY2(m_info.Ok(), qPrintable(m_info.Error()));
        m_url = m_info.String("url");
        m_admin = m_info.Json()["users"]["admin"].toObject();
        m_member = m_info.Json()["users"]["member"].toObject();
        QVERIFY(!m_url.isEmpty());
        QVERIFY(!m_admin["api_key"].toString().isEmpty());
        // The request timeout matches the 60-second waits used by WaitFor, so a slow server fails
        // the request before the test gives up waiting.
        Redmine::SetRequestTimeout(60s);
    }

    // readsTheAccount and connectionTest change the access, so it is restored before every test
    // function.
    void init() { m_owner.SetAccess(m_url, m_admin["api_key"].toString()); }

    void readsTheAccount()
    {
        Redmine client;
        client.SetOwner(&m_owner);
        // The member's key is used so the test can check that admin is false for a non-admin
        // account.
        m_owner.SetAccess(m_url, m_member["api_key"].toString());
        std::shared_ptr<Account> account;
        client.GetAccountLoaded.Add([&](Redmine* sender, const AccountEventArgs& args) {
            QCOMPARE(sender, &client);
            // The loaded event must be raised on the application thread, even though the request
            // itself may complete elsewhere.
            QCOMPARE(QThread::currentThread(), qApp->thread());
            account = args.Account;
        });
        WaitFor(client.GetAccount());
        QVERIFY(account && account->user);
        QCOMPARE(account->user->id, m_member["id"].toInt());
        QCOMPARE(account->user->login, m_member["login"].toString());
        QCOMPARE(account->user->firstname, m_member["firstname"].toString());
        QCOMPARE(account->user->lastname, m_member["lastname"].toString());
        QCOMPARE(account->user->admin, false);

        // A wrong key is refused: nothing is raised.
        account.reset();
        m_owner.SetAccess(m_url, QString(40, '0'));
        WaitFor(client.GetAccount());
        // The handler stays attached from the first call, so a raised event for the refused key
        // would have set account again.
        QVERIFY(!account);
    }

    void readsProjectsStatusesPrioritiesAndTrackers()
    {
        Redmine client;
        client.SetOwner(&m_owner);
        std::shared_ptr<Quorvel::Projects> projects;
        std::shared_ptr<IssueStatuses> statuses;
        std::shared_ptr<IssuePriorities> priorities;
        std::shared_ptr<Trackers> trackers;
        // Each handler only stores the shared pointer; the assertions run after all four requests
        // have finished.
        client.GetProjectsLoaded.Add([&](Redmine*, const ProjectsEventArgs& a) { projects = a.Projects; });
        client.GetIssueStatusesLoaded.Add(
            [&](Redmine*, const IssueStatusesEventArgs& a) { statuses = a.IssueStatuses; });
        client.GetIssuePrioritiesLoaded.Add(
            [&](Redmine*, const IssuePrioritiesEventArgs& a) { priorities = a.IssuePriorities; });
        client.GetTrackersLoaded.Add([&](Redmine*, const TrackersEventArgs& a) { trackers = a.Trackers; });

        WaitFor(client.GetProjects());
        WaitFor(client.GetIssueStatuses());
        WaitFor(client.GetIssuePriorities());
        WaitFor(client.GetTrackers());

        QVERIFY(projects && projects->projects);
        for (const auto& expectedValue : m_info.Json()["projects"].toArray()) {
            const QJsonObject expected = expectedValue.toObject();
            std::shared_ptr<Quorvel::Project> found;
            // Projects are matched by id, and the last match wins; a seeded project missing from
            // the reply fails with its identifier as the message.
            for (const auto& p : *projects->projects)
                if (p->id == expected["id"].toInt())
                    found = p;
            QVERIFY2(found, qPrintable(expected["identifier"].toString()));
            QCOMPARE(found->name, expected["name"].toString());
            // Tracker and activity ids are compared as sets, so only which ones a project has
            // matters, not their order.
            QCOMPARE(IdsOf(found->trackers), IdsOf(expected["tracker_ids"].toArray()));
            QCOMPARE(IdsOf(found->time_entry_activities), IdsOf(expected["activity_ids"].toArray()));
        }

        const auto namesToIds = [](const QJsonObject& object) {
            QMap<QString, int> map;
            for (auto it = object.begin(); it != object.end(); ++it)
                map.insert(it.key(), it.value().toInt());
            return map;
        };
        QVERIFY(statuses && statuses->issue_statuses);
        QMap<QString, int> statusIds;
        for (const auto& s : *statuses->issue_statuses)
            statusIds.insert(s->name, s->id);
        // QMap equality is exact: a status on the server that is not in the seed, or a renamed
        // one, fails the comparison.
        QCOMPARE(statusIds, namesToIds(m_info.Json()["statuses"].toObject()));

        QVERIFY(priorities && priorities->issue_priorities);
        QMap<QString, int> priorityIds;
        for (const auto& p : *priorities->issue_priorities)
            priorityIds.insert(p->name, p->id);
        QCOMPARE(priorityIds, namesToIds(m_info.Json()["priorities"].toObject()));

        QVERIFY(trackers && trackers->trackers);
        QMap<QString, int> trackerIds;
        for (const auto& t : *trackers->trackers)
            trackerIds.insert(t->name, t->id);
        QCOMPARE(trackerIds, namesToIds(m_info.Json()["trackers"].toObject()));
    }

    void readsIssuesWatchedIssuesAndOneIssue()
    {
        Redmine client;
        client.SetOwner(&m_owner);
        std::shared_ptr<Issues> all;
        std::shared_ptr<Issues> watched;
        std::shared_ptr<Issue> one;
        client.GetIssuesLoaded.Add([&](Redmine*, const IssuesEventArgs& a) { all = a.Issues; });
        client.GetIssuesWatchersLoaded.Add([&](Redmine*, const IssuesEventArgs& a) { watched = a.Issues; });
        client.GetIssueLoaded.Add([&](Redmine*, const IssueEventArgs& a) { one = a.Issue; });

        WaitFor(client.GetIssues());
        WaitFor(client.GetIssuesWatchers());

        const int adminId = m_admin["id"].toInt();
        QSet<int> seededOpen;
        QSet<int> watchedByAdmin;
        QJsonObject withFields;
        for (const auto& value : m_info.Json()["issues"].toArray()) {
            const QJsonObject issue = value.toObject();
            const int status = issue["status_id"].toInt();
            // Closed and Rejected issues are left out of the expected set, since only the other
            // seeded issues are required in the GetIssues list.
            if (status != m_info.Json()["statuses"]["Closed"].toInt()
                && status != m_info.Json()["statuses"]["Rejected"].toInt())
                seededOpen.insert(issue["id"].toInt());
            if (IdsOf(issue["watcher_ids"].toArray()).contains(adminId))
                watchedByAdmin.insert(issue["id"].toInt());
            // The first seeded issue with a "Browsers" custom field is kept for the single-issue
            // checks below.
            if (issue["custom_fields"].toObject().contains("Browsers") && withFields.isEmpty())
                withFields = issue;
        }
        QVERIFY(all && all->issues);
        // QSet::contains with a set checks for a subset, so extra issues created by other tests do
        // not fail this check.
        QVERIFY2(IdsOf(all->issues).contains(seededOpen), "every seeded issue is in the list");
        QVERIFY(watched && watched->issues);
        QVERIFY(!watchedByAdmin.isEmpty());
        QVERIFY(IdsOf(watched->issues).contains(watchedByAdmin));
        // Only issues that appear in the seed are compared, so issues made by other tests are
        // ignored here.
        for (const auto& issue : *all->issues)
            for (const auto& value : m_info.Json()["issues"].toArray())
                if (value.toObject()["id"].toInt() == issue->id)
                    QCOMPARE(
                        issue->subject, value.toObject()["subject"].toString()); // unicode subjects survive

        QVERIFY(!withFields.isEmpty());
        // The issue alone carries no lists; its details, asked for by the edit dialog, carry the
        // statuses it may move to.
        WaitFor(client.GetIssue(withFields["id"].toInt()));
        QVERIFY(one);
        QCOMPARE(one->id, withFields["id"].toInt());
        // GetIssue must not fill allowed_statuses; only the details call below is expected to
        // carry it.
        QVERIFY(!one->allowed_statuses);
        one.reset();
        WaitFor(client.GetIssueDetails(withFields["id"].toInt()));
        QVERIFY(one);
        QCOMPARE(one->id, withFields["id"].toInt());
        QCOMPARE(one->subject, withFields["subject"].toString());
        QVERIFY(one->allowed_statuses && !one->allowed_statuses->isEmpty());
        QVERIFY(one->custom_fields);
        bool browsersSeen = false;
        for (const auto& field : *one->custom_fields)
            if (field->name == "Browsers")
                browsersSeen = true;
        QVERIFY(browsersSeen);
    }

    void readsMembershipsAndTimeEntriesWithTheirIds()
    {
        Redmine client;
        client.SetOwner(&m_owner);
        // The handler can run on the background thread that issues the requests, so the map is
        // guarded by a mutex.
        std::mutex mutex;
        QMap<int, QSet<int>> membershipsByProject;
        client.GetMembershipsLoaded.Add([&](Redmine*, const MembershipsEventArgs& a) {
            std::lock_guard lock(mutex);
            // A second load of the same project would replace the earlier set. A null Memberships
            // object becomes nullopt, which IdsOf turns into an empty set.
            membershipsByProject.insert(
                a.ProjectId, IdsOf(a.Memberships ? a.Memberships->memberships : std::nullopt));
        });

        QMap<int, QSet<int>> expectedMemberships;
        for (const auto& value : m_info.Json()["memberships"].toArray())
            expectedMemberships[value.toObject()["project_id"].toInt()].insert(
                value.toObject()["id"].toInt());
        // By issue, user and day: what the booking asks for.
        QMap<std::tuple<int, int, QString>, QSet<int>> expectedEntries;
        for (const auto& value : m_info.Json()["time_entries"].toArray()) {
            const QJsonObject entry = value.toObject();
            // The day stays an ISO string in the key and is parsed back to a QDate only when the
            // lookup is made.
            expectedEntries[{ entry["issue_id"].toInt(), entry["user_id"].toInt(),
                                entry["spent_on"].toString() }]
                .insert(entry["id"].toInt());
        }
        QVERIFY(!expectedMemberships.isEmpty());
        QVERIFY(!expectedEntries.isEmpty());

        // From a background thread, as the panels' reloads after a booking do.
        QVERIFY(EndsOnAThreadOfItsOwn(
            [&] {
                // Each request is awaited in turn on the worker thread, so the 120-second limit
                // covers all of the projects together.
                for (int projectId : expectedMemberships.keys())
                    client.GetMemberships(projectId).waitForFinished();
            },
            120000));
        {
            std::lock_guard lock(mutex);
            QCOMPARE(membershipsByProject, expectedMemberships);
        }
        for (auto it = expectedEntries.begin(); it != expectedEntries.end(); ++it) {
            const auto& [issueId, userId, day] = it.key();
            const auto found
                = FindOnAThreadOfItsOwn(client, issueId, userId, QDate::fromString(day, Qt::ISODate));
            QVERIFY2(found.ErrorMessage.isEmpty(), qPrintable(found.ErrorMessage));
            // Found must be a superset of the seeded ids for that issue, user and day. Entries
            // made by other tests on the same day do not fail it.
            QVERIFY2(IdsOf(found.Data->time_entries).contains(it.value()),
                qPrintable(QString("issue %1, user %2, %3").arg(issueId).arg(userId).arg(day)));
        }
    }

    void createsAndUpdatesAnIssue()
    {
        Redmine client;
        client.SetOwner(&m_owner);
        // The millisecond timestamp keeps subjects distinct across runs. The non-ASCII characters
        // check that text survives the round trip unchanged.
        const QString subject
            = QString("Client test issue %1 – Größe 日本 😀").arg(QDateTime::currentMSecsSinceEpoch());
        const int id = CreateIssue(client, subject);
        QVERIFY(id > 0);

        std::shared_ptr<Issue> loaded;
        client.GetIssueLoaded.Add([&](Redmine*, const IssueEventArgs& a) {
            // The handler ignores other issues, in case another load event arrives on the same
            // client.
            if (a.Issue && a.Issue->id == id)
                loaded = a.Issue;
        });
        WaitFor(client.GetIssue(id));
        QVERIFY(loaded);
        QCOMPARE(loaded->subject, subject);
        QVERIFY(loaded->assigned_to);
        QCOMPARE(loaded->assigned_to->id, m_admin["id"].toInt());

        EditIssue edit;
        edit.issue = std::make_shared<IssueChanges>();
        // Project, tracker and priority are copied from the loaded issue, so only the fields
        // asserted afterwards actually change.
        edit.issue->project_id = loaded->project->id;
        edit.issue->tracker_id = loaded->tracker->id;
        edit.issue->status_id = m_info.Json()["statuses"]["In Progress"].toInt();
        edit.issue->priority_id = loaded->priority->id;
        edit.issue->subject = subject + " (edited)";
        edit.issue->description = "Changed by the client test";
        edit.issue->done_ratio = 40;
        edit.issue->assigned_to_id = m_member["id"].toInt();
        edit.issue->notes = "A note from the client test";
        const auto updated
            = WaitFor(client.UpdateIssue(id, EditIssueContract::Default().EditIssue.Write(edit))).Response;
        QCOMPARE(updated.ErrorMessage, QString(""));
        QVERIFY(updated.StatusCode >= 200 && updated.StatusCode <= 299);

        loaded.reset();
        WaitFor(client.GetIssue(id));
        QVERIFY(loaded);
        QCOMPARE(loaded->subject, subject + " (edited)");
        QCOMPARE(loaded->description, QString("Changed by the client test"));
        QCOMPARE(loaded->status->id, edit.issue->status_id);
        QCOMPARE(loaded->done_ratio, 40);
        QCOMPARE(loaded->assigned_to->id, m_member["id"].toInt());
    }

    void booksTimeEntries_data()
    {
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<double>("hours");
        // 5400 s / 3600 = 1.5 h exactly.
        QTest::newRow("1 h 30 min") << qint64(5400) << 1.5;
        // 4920 s is 82 min, or 1.3667 h, yet the row expects 1.36, not 1.37, so the booked hours
        // are cut to two decimals rather than rounded.
        QTest::newRow("1 h 22 min") << qint64(4920) << 1.36;
        // 91800 s / 3600 = 25.5 h; a booking longer than a day keeps all its hours.
        QTest::newRow("25 h 30 min: every hour") << qint64(91800) << 25.5;
    }

    // The logged total is Redmine's own sum, in the lists and in the issue alone: past the first
    // hundred entries, which is all one page of time entries holds.
    void spentHoursPastAHundredEntries()
    {
        Redmine client;
        client.SetOwner(&m_owner);
        const int issueId
            = CreateIssue(client, QString("Long-running %1").arg(QDateTime::currentMSecsSinceEpoch()));
        QVERIFY(issueId > 0);
        const int activityId = m_info.Json()["activities"]["Development"].toInt();
        // 105 entries of 0.25 h add up to 26.25 h, which is 26 h 15 min, and that is more than one
        // page of 100 can hold.
        constexpr int Entries = 105;
        for (int i = 0; i < Entries; ++i) {
            // The entries are posted directly over REST, not through the client, so only the
            // reading of the total is under test here.
            const RestReply booked
                = RestCall("POST", m_url + "/time_entries.json", m_admin["api_key"].toString(),
                    { { "time_entry",
                        QJsonObject {
                            { "issue_id", issueId }, { "hours", 0.25 }, { "activity_id", activityId } } } });
            QVERIFY2(booked.Status == 201, booked.Body.constData());
        }
        std::shared_ptr<Issues> all;
        std::shared_ptr<Issue> one;
        client.GetIssuesLoaded.Add([&](Redmine*, const IssuesEventArgs& a) { all = a.Issues; });
        client.GetIssueLoaded.Add([&](Redmine*, const IssueEventArgs& a) { one = a.Issue; });
        WaitFor(client.GetIssues());
        QVERIFY(all && all->issues);
        std::optional<double> listed;
        for (const auto& issue : *all->issues)
            if (issue && issue->id == issueId)
                listed = issue->spent_hours;
        // The total listed for the issue must be the full 105 × 0.25, not the sum of one page.
        QCOMPARE(listed, std::optional<double>(Entries * 0.25));
        WaitFor(client.GetIssue(issueId));
        QVERIFY(one);
        QCOMPARE(one->spent_hours, std::optional<double>(Entries * 0.25));
        // A page of time entries, what the total was summed from before, stops at a hundred.
        TimeEntries page;
        page.time_entries.emplace();
        for (const QJsonValue& value :
            RestCall("GET", m_url + QString("/time_entries.json?issue_id=%1&limit=100").arg(issueId),
                m_admin["api_key"].toString())
                .Json["time_entries"]
                .toArray()) {
            auto entry = std::make_shared<Quorvel::TimeEntry>();
            entry->hours = value.toObject()["hours"].toDouble();
            page.time_entries->append(entry);
        }
        // The server caps the page at 100 entries, while 105 were booked.
        QCOMPARE(page.time_entries->size(), 100);
        // 100 × 0.25 = 25 h, which is less than the 26.25 h the server reports.
        QVERIFY(page.GetTotalTime() < TimeEntries::TotalTimeOf(*one->spent_hours));
        // 26 × 60 + 15 = 1575 minutes, the same as 26.25 h.
        QCOMPARE(TimeEntries::TotalTimeOf(*one->spent_hours), std::chrono::minutes(26 * 60 + 15));
    }

    void booksTimeEntries()
    {
        QFETCH(qint64, seconds);
        QFETCH(double, hours);
        Redmine client;
        client.SetOwner(&m_owner);
        const int issueId
            = CreateIssue(client, QString("Booking test %1").arg(QDateTime::currentMSecsSinceEpoch()));
        QVERIFY(issueId > 0);
        const int activityId = m_info.Json()["activities"]["Development"].toInt();
        const int userId = m_admin["id"].toInt();

        // The date is read before and after the booking, so a run that crosses midnight accepts
        // either day.
        const QString dayBefore = QDate::currentDate().toString("yyyy-MM-dd");
        const auto booking = BookOnAThreadOfItsOwn(client, issueId, userId, activityId, seconds);
        const QString dayAfter = QDate::currentDate().toString("yyyy-MM-dd");
        QVERIFY(booking);
        QCOMPARE(booking->Result, TimeEntryBooking::Outcome::Booked);
        const ApiResponse<NewTimeEntryResponse>& result = booking->Response;

        QCOMPARE(result.ErrorMessage, QString(""));
        QCOMPARE(result.StatusCode, 201);
        QVERIFY(result.Data && result.Data->time_entry);
        const auto& entry = *result.Data->time_entry;
        // Since an invalid date was passed, the entry must fall on the current day as seen on
        // either side of the call.
        QVERIFY(entry.spent_on == dayAfter || entry.spent_on == dayBefore);
        QVERIFY(qAbs(entry.hours - hours) < 1e-9);
        QCOMPARE(entry.activity->id, activityId);
        QCOMPARE(entry.user->id, userId);
        QCOMPARE(entry.issue->id, issueId);
        // The booking sends no comment, so the server stores an empty one.
        QCOMPARE(entry.comments, QString(""));

        // The user's entries of the issue on that day now hold it.
        const auto found
            = FindOnAThreadOfItsOwn(client, issueId, userId, QDate::fromString(entry.spent_on, Qt::ISODate));
        QVERIFY2(found.ErrorMessage.isEmpty(), qPrintable(found.ErrorMessage));
        const auto& entries = found.Data;
        QVERIFY(entries && entries->time_entries);
        // The issue was created by this test, so exactly one entry by this user can exist on that
        // day.
        QCOMPARE(entries->time_entries->size(), 1);
        QCOMPARE(entries->time_entries->first()->id, entry.id);
        QVERIFY(qAbs(entries->time_entries->first()->hours - hours) < 1e-9);
    }

    void aRefusedBookingIsReported()
    {
        Redmine client;
        client.SetOwner(&m_owner);
        // Picks the first seeded issue in the "docs" project, or 0 when there is none, which the
        // check below fails on.
        const int docsIssue = [&] {
            for (const auto& value : m_info.Json()["issues"].toArray())
                if (value.toObject()["project_id"].toInt() == Project("docs")["id"].toInt())
                    return value.toObject()["id"].toInt();
            return 0;
        }();
        QVERIFY(docsIssue > 0);
        // Docs has no active activities: the server refuses the entry.
        const auto booking = BookOnAThreadOfItsOwn(client, docsIssue, m_admin["id"].toInt(),
            m_info.Json()["activities"]["Development"].toInt(), 3600);
        QVERIFY(booking);
        // A server refusal must come back as Refused with the 422 status and message kept, not as
        // a thrown error or a silent success.
        QCOMPARE(booking->Result, TimeEntryBooking::Outcome::Refused);
        const ApiResponse<NewTimeEntryResponse>& result = booking->Response;
        QCOMPARE(result.StatusCode, 422);
        QCOMPARE(result.ErrorMessage, QString("Request failed with status code: UnprocessableEntity"));
    }

    void connectionTest_data()
    {
        QTest::addColumn<QString>("path"); // added to the server URL
        // The "admin" placeholder is turned into the real admin key when the row runs, since the
        // key is not known while rows are defined.
        QTest::addColumn<QString>("key"); // "admin", or the key itself
        QTest::addColumn<bool>("connected");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("good key") << ""
                                  << "admin" << true << QStringList();
        // Slashes appended to the base URL must not change the endpoint the client reaches.
        QTest::newRow("good key, trailing slashes") << "//"
                                                    << "admin" << true << QStringList();
        QTest::newRow("wrong key") << "" << QString(40, 'f') << false
                                   << QStringList { "Invalid API key or insufficient permissions" };
        QTest::newRow("wrong base path")
            << "/redmine"
            << "admin" << false << QStringList { "Redmine endpoint not found. Check base URL" };
    }

    void connectionTest()
    {
        QFETCH(QString, path);
        QFETCH(QString, key);
        QFETCH(bool, connected);
        QFETCH(QStringList, lines);
        // This overrides the access that init set, for this one client only.
        m_owner.SetAccess(m_url + path, key == "admin" ? m_admin["api_key"].toString() : key);
        Redmine client;
        client.SetOwner(&m_owner);

        // Output is captured for the whole test, and the printed lines are compared exactly, so a
        // successful connection must print nothing.
        const auto [result, printed] = ConsoleCapture::During([&] {
            std::optional<ConnectionTestResult> outcome;
            client.StartConnectionTest([&outcome](const ConnectionTestResult& r) { outcome = r; });
            // The wrapping lambda lets the macro's failure return leave only the lambda, so a
            // timeout still yields the "unfinished" result below.
            [&] { QTRY_VERIFY_WITH_TIMEOUT(outcome.has_value(), 60000); }();
            return outcome.value_or(ConnectionTestResult { false, QStringLiteral("unfinished") });
        });
        QCOMPARE(result.Connected, connected);
        QCOMPARE(printed, lines);
    }
};

// Creates a QCoreApplication without a GUI, whose event loop the QTRY waits spin to deliver the
// client's queued events.
QTEST_GUILESS_MAIN(RedmineClientTest)
#include "RedmineClientTest.moc"
