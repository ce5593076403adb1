// Real replies of a Redmine 5.0.4 server decode through the combined configuration,
// and the configuration finds each contract in its first describing set.

#include "records/EditIssueBody.h"
#include "records/NewIssueBody.h"
#include "records/NewTimeEntryBody.h"
#include "records/ReplyContracts.h"

#include <QFile>
#include <QtTest>
#include <thread>

using namespace Quorvel;

namespace {

// Reads a captured reply whole. A fixture that cannot be opened stops the entire test run through
// qFatal, not just the current slot, because every later comparison would be meaningless without
// it.
QByteArray Fixture(const char* name)
{
    // QUORVEL_FIXTURES must expand to a string literal so that it joins the following literal at
    // compile time; the name is appended as given, so it is relative to the redmine-replies
    // directory.
    QFile file(QStringLiteral(QUORVEL_FIXTURES "/redmine-replies/") + name);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", name);
    return file.readAll();
}

// Decodes a fixture through the combined configuration, the same path the client's replies take.
// The warning puts the decoder's error text in the log, because the callers' QVERIFY on the
// returned pointer would otherwise report only that it is null.
template <class T> std::shared_ptr<T> ReadFixture(const char* name)
{
    auto result = ReplyContracts::Options().Read<T>(Fixture(name));
    if (!result.Ok())
        qWarning("%s: %s", name, qPrintable(result.Error));
    return result.Record;
}

} // namespace

// Each slot decodes one or more captured replies and compares chosen fields, so a contract that
// renames, retypes or drops a member shows up as a failed comparison or a null record.
class ServerReplies : public QObject
{
    Q_OBJECT

private slots:
    // QtTest runs slots in declaration order, so placing this one first makes its threads the
    // first users of ReplyContracts::Options() in this process.
    void concurrentFirstUseAndReads();
    void account();
    void projects();
    void issueLists();
    void singleIssue();
    void enumerations();
    void memberships();
    void timeEntries();
    void postReplies();
    void userWithNullPasswordDateFailsAsAccount();
    void requestBodiesAreNotReadable();
    void firstDescribingSetSuppliesTheContract();
};

void ServerReplies::account()
{
    auto account = ReadFixture<Account>("my-account.json");
    QVERIFY(account && account->user);
    const User& user = *account->user;
    QCOMPARE(user.id, 1);
    QCOMPARE(user.login, QString("admin"));
    QCOMPARE(user.admin, true);
    QCOMPARE(user.firstname, QString("Redmine"));
    QCOMPARE(user.lastname, QString("Admin"));
    QCOMPARE(user.created_on.ToIsoText(), QByteArray("2026-12-16T04:57:12Z"));
    // An absent member leaves the field at its default-constructed value rather than failing the
    // read.
    QCOMPARE(user.updated_on, DateTime {}); // not in this reply
    // last_login_on is optional, so an absent or null member leaves it empty instead of holding a
    // default date.
    QVERIFY(!user.last_login_on.has_value());
    // Only the key's length is checked, so the test does not depend on the captured key's
    // contents.
    QCOMPARE(user.api_key.size(), 40);
}

void ServerReplies::projects()
{
    auto projects = ReadFixture<Projects>("projects.json");
    QVERIFY(projects && projects->projects);
    QCOMPARE(projects->projects->size(), 1);
    const Project& web = *projects->projects->at(0);
    QCOMPARE(web.id, 1);
    QCOMPARE(web.name, QString("Web"));
    QCOMPARE(web.identifier, QString("web"));
    // A JSON null is checked as a null QString, which is distinct from an empty one; compare the
    // empty comments at 208.
    QVERIFY(web.description.isNull());
    QCOMPARE(web.status, 1);
    QCOMPARE(web.is_public, true);
    QCOMPARE(web.trackers->size(), 3);
    // List elements keep the order of the reply, so index 1 is the second tracker the server sent.
    QCOMPARE(web.trackers->at(1)->name, QString("Feature"));
    QCOMPARE(web.time_entry_activities->size(), 2);
    QCOMPARE(web.time_entry_activities->at(1)->id, 9);
    QCOMPARE(web.time_entry_activities->at(1)->name, QString("Development"));
    // A project without a parent decodes to a null pointer rather than to an empty record.
    QVERIFY(!web.parent);
    // total_count and limit come from the envelope around the list, not from the list itself.
    QCOMPARE(projects->total_count, 1);
    QCOMPARE(projects->limit, 100);
}

void ServerReplies::issueLists()
{
    auto issues = ReadFixture<Issues>("issues.json");
    QVERIFY(issues && issues->issues);
    QCOMPARE(issues->issues->size(), 4);
    QCOMPARE(issues->total_count, 4);
    const Issue& unassigned = *issues->issues->at(0);
    QCOMPARE(unassigned.id, 4);
    // The expected subject holds non-ASCII characters, so this checks that the reply's UTF-8 text
    // is decoded into the QString intact.
    QCOMPARE(unassigned.subject, QString::fromUtf8("Unassigned: \u00fcberpr\u00fcfen"));
    QVERIFY(unassigned.description.isNull());
    QVERIFY(!unassigned.assigned_to);
    // In this record author's id is an optional<int>, so the comparison needs the wrapped type.
    QCOMPARE(unassigned.author->id, std::optional<int>(1));
    // List replies carry neither watchers nor allowed statuses; the single-issue reply at 141 and
    // 143 does.
    QVERIFY(!unassigned.watchers.has_value());
    QVERIFY(!unassigned.allowed_statuses.has_value());

    // The multi-value custom field sends an array, the string field a string or null.
    const Issue& withFields = *issues->issues->at(1);
    QCOMPARE(withFields.custom_fields->size(), 2);
    QCOMPARE(withFields.custom_fields->at(0)->name, QString("Browsers"));
    // A custom field's value is kept as its raw JSON text, so an array stays as its bracketed
    // source.
    QCOMPARE(withFields.custom_fields->at(0)->value->Text, QByteArray(R"(["Firefox","Safari"])"));
    // A string value keeps its quotes, because Text holds the JSON token and not the decoded
    // string.
    QCOMPARE(withFields.custom_fields->at(1)->value->Text, QByteArray(R"("T-77")"));
    // The second custom field of the first issue is null in the reply and so decodes to an empty
    // optional.
    QVERIFY(!issues->issues->at(0)->custom_fields->at(1)->value.has_value());
    QCOMPARE(withFields.assigned_to->id, 1);
    // is_private is optional in the list record, so a present false must be compared as a wrapped
    // value.
    QCOMPARE(withFields.is_private, std::optional<bool>(false));
    QVERIFY(!withFields.estimated_hours.has_value());
    QCOMPARE(withFields.spent_hours, std::optional<double>(0.25));
    QCOMPARE(withFields.updated_on->ToIsoText(), QByteArray("2026-12-16T05:16:31Z"));

    const Issue& inProgress = *issues->issues->at(3);
    QCOMPARE(inProgress.status->name, QString("In Progress"));
    QCOMPARE(inProgress.done_ratio, 30);
    // QCOMPARE compares doubles with qFuzzyCompare, so the decoded hours and the computed sum need
    // only agree to that precision.
    QCOMPARE(*inProgress.spent_hours, 1.0 + 0.36);

    // The watched list comes from a different fixture; its last element, at index 2, is issue 1.
    auto watched = ReadFixture<Issues>("issues-watched.json");
    QVERIFY(watched && watched->issues);
    QCOMPARE(watched->issues->size(), 3);
    QCOMPARE(watched->issues->at(2)->id, 1);
}

void ServerReplies::singleIssue()
{
    // IssueRoot wraps one issue under an "issue" member, as the single-issue reply sends it.
    auto root = ReadFixture<IssueRoot>("issue-2.json");
    QVERIFY(root && root->issue);
    const Issue& issue = *root->issue;
    QCOMPARE(issue.id, 2);
    QCOMPARE(issue.project->name, QString("Web"));
    QCOMPARE(issue.tracker->name, QString("Bug"));
    QCOMPARE(issue.priority->name, QString("Low"));
    QCOMPARE(issue.watchers->size(), 1);
    // Watcher ids are optional<int>, like the author id in the list reply.
    QCOMPARE(issue.watchers->at(0)->id, std::optional<int>(1));
    QCOMPARE(issue.allowed_statuses->size(), 6);
    QCOMPARE(issue.allowed_statuses->at(4)->name, QString("Closed"));
    // is_closed decodes as a bool from the status record of the allowed list.
    QCOMPARE(issue.allowed_statuses->at(4)->is_closed, true);
}

void ServerReplies::enumerations()
{
    auto statuses = ReadFixture<IssueStatuses>("issue-statuses.json");
    QVERIFY(statuses && statuses->issue_statuses);
    QCOMPARE(statuses->issue_statuses->size(), 6);
    QCOMPARE(statuses->issue_statuses->at(5)->name, QString("Rejected"));
    QCOMPARE(statuses->issue_statuses->at(5)->is_closed, true);
    // An absent description leaves the optional empty.
    QVERIFY(!statuses->issue_statuses->at(0)->description.has_value());

    auto priorities = ReadFixture<IssuePriorities>("issue-priorities.json");
    QVERIFY(priorities && priorities->issue_priorities);
    QCOMPARE(priorities->issue_priorities->size(), 5);
    QCOMPARE(priorities->issue_priorities->at(1)->name, QString("Normal"));
    QCOMPARE(priorities->issue_priorities->at(1)->is_default, true);
    QCOMPARE(priorities->issue_priorities->at(4)->active, true);

    auto trackers = ReadFixture<Trackers>("trackers.json");
    QVERIFY(trackers && trackers->trackers);
    QCOMPARE(trackers->trackers->size(), 3);
    const Tracker& bug = *trackers->trackers->at(0);
    QCOMPARE(bug.default_status->name, QString("New"));
    QVERIFY(!bug.description.has_value());
    QCOMPARE(bug.enabled_standard_fields->size(), 9);
    // enabled_standard_fields decodes to a list of strings in reply order, so last() is the final
    // name sent.
    QCOMPARE(bug.enabled_standard_fields->last(), QString("description"));
}

void ServerReplies::memberships()
{
    auto memberships = ReadFixture<Memberships>("memberships.json");
    QVERIFY(memberships && memberships->memberships);
    QCOMPARE(memberships->memberships->size(), 2);
    const Membership& person = *memberships->memberships->at(0);
    QCOMPARE(person.user->id, 1);
    QCOMPARE(person.user->name, QString("Redmine Admin"));
    QCOMPARE(person.roles->at(0)->name, QString("Manager"));
    // A group membership has no user.
    QVERIFY(!memberships->memberships->at(1)->user);
    QCOMPARE(memberships->memberships->at(1)->roles->at(0)->id, 5);
}

void ServerReplies::timeEntries()
{
    auto entries = ReadFixture<TimeEntries>("time-entries.json");
    QVERIFY(entries && entries->time_entries);
    const TimeEntry& entry = *entries->time_entries->at(0);
    QCOMPARE(entry.hours, 0.25);
    QCOMPARE(entry.issue->id, 2);
    QCOMPARE(entry.activity->name, QString("Design"));
    // The reply's null comments decode to a null QString.
    QVERIFY(entry.comments.isNull());
    QCOMPARE(entry.spent_on, QString("2026-12-16"));
    QCOMPARE(entry.created_on.ToIsoText(), QByteArray("2026-12-16T05:16:31Z"));
    // GetTotalTime turns the summed hours into minutes: the single 0.25 h entry gives 15 minutes.
    QCOMPARE(entries->GetTotalTime(), std::chrono::minutes(15));
}

void ServerReplies::postReplies()
{
    // The reply to a posted time entry wraps the created entry under time_entry.
    auto posted = ReadFixture<NewTimeEntryResponse>("time-entry-created.json");
    QVERIFY(posted && posted->time_entry);
    QCOMPARE(posted->time_entry->id, 3);
    QCOMPARE(posted->time_entry->hours, 0.5);
    // Here the server sent an empty string, which must stay non-null and empty, unlike the null at
    // 196.
    QVERIFY(!posted->time_entry->comments.isNull() && posted->time_entry->comments.isEmpty());
    QCOMPARE(posted->time_entry->spent_on, QString("2026-12-16"));
    QCOMPARE(posted->time_entry->activity->id, 9);

    // An issue-creation reply decodes into its own record type, whose fields are optional where
    // Issue's are plain.
    auto created = ReadFixture<CreatedIssue>("issue-created.json");
    QVERIFY(created && created->issue);
    const CreatedIssueDetails& issue = *created->issue;
    QCOMPARE(issue.id, 5);
    QCOMPARE(issue.author->id, 1);
    // done_ratio is an optional<int> here, while Issue's done_ratio at 123 is compared as a plain
    // int.
    QCOMPARE(issue.done_ratio, std::optional<int>(0));
    QCOMPARE(issue.estimated_hours, std::optional<double>(3.0));
    // A date-only member decodes to midnight, and ToIsoText then writes it without a zone suffix.
    QCOMPARE(issue.start_date->ToIsoText(), QByteArray("2026-12-16T00:00:00"));
    // An empty multi-value field keeps its raw text of an empty array.
    QCOMPARE(issue.custom_fields->at(0)->value->Text, QByteArray("[]"));
    QVERIFY(!issue.custom_fields->at(1)->value.has_value());
    QVERIFY(!issue.description.isNull() && issue.description.isEmpty());
}

void ServerReplies::userWithNullPasswordDateFailsAsAccount()
{
    // /users/current.json of the same server sends "passwd_changed_on": null, which a
    // plain date-time refuses.
    auto result = ReplyContracts::Options().Read<Account>(Fixture("users-current.json"));
    // A failed read yields no record, whatever part of the reply did decode.
    QVERIFY(!result.Record);
    // The error names the JSON path of the member that failed, which is what makes a contract
    // failure traceable.
    QVERIFY2(result.Error.contains("$.user.passwd_changed_on"), qPrintable(result.Error));
}

void ServerReplies::requestBodiesAreNotReadable()
{
    const auto& options = ReplyContracts::Options();
    // Each request-body kind read from an empty object must fail, because the combined
    // configuration holds no contract for it.
    for (const QString& error : { options.Read<NewIssue>("{}").Error, options.Read<EditIssue>("{}").Error,
             options.Read<NewTimeEntry>("{}").Error, options.Read<NewIssueFields>("{}").Error,
             options.Read<NewTimeEntry::TimeEntry>("{}").Error }) {
        QVERIFY(!error.isEmpty());
        QVERIFY2(error.contains("does not describe"), qPrintable(error));
    }
    QVERIFY(!options.Read<NewIssue>("{}").Record);
    // TypeInfo yields a null value for a kind that no set in the configuration describes.
    QVERIFY(!options.TypeInfo<IssueChanges>());
    // Describes is known without reading anything, so a request type versus a reply type can be
    // told apart at compile time.
    QVERIFY(!ReplyContracts::Describes<NewTimeEntry>);
    QVERIFY(ReplyContracts::Describes<NewTimeEntryResponse>);

    // A set answers only for its own kinds.
    QVERIFY(!NewIssueContract::Default().TypeInfo<Issue>());
    QVERIFY(NewIssueContract::Default().TypeInfo<NewIssueFields>());
    QVERIFY(!IssuesContract::Default().TypeInfo<IssueRoot>());
    QVERIFY(!IssueRootContract::Default().TypeInfo<Issues>());
}

void ServerReplies::firstDescribingSetSuppliesTheContract()
{
    const auto& options = ReplyContracts::Options();
    // User is described by both the account and the users sets; the combined configuration hands
    // out the account set's description, identical by value.
    QCOMPARE(options.TypeInfo<User>(), AccountContract::Default().TypeInfo<User>());
    QVERIFY(options.TypeInfo<User>() != UsersContract::Default().TypeInfo<User>());
    // Issue is described by both the list and the single-issue sets; the list set's description
    // wins.
    QCOMPARE(options.TypeInfo<Issue>(), IssuesContract::Default().TypeInfo<Issue>());
    QVERIFY(options.TypeInfo<Issue>() != IssueRootContract::Default().TypeInfo<Issue>());
    QCOMPARE(options.TypeInfo<IssueRoot>(), IssueRootContract::Default().TypeInfo<IssueRoot>());
    QCOMPARE(options.TypeInfo<Settings>(), SettingsContract::Default().TypeInfo<Settings>());
    QCOMPARE(options.TypeInfo<CreatedIssue>(), CreatedIssueContract::Default().TypeInfo<CreatedIssue>());

    // Either description of a shared kind reads the same.
    QByteArray issue = Fixture("issue-2.json");
    // Drops the 9 bytes of the opening {"issue": and the closing brace, which holds only while the
    // fixture has no whitespace before the member and nothing after the final brace.
    issue = issue.mid(9, issue.size() - 10); // the object inside {"issue": ... }
    const auto& fromIssues = IssuesContract::Default().Issue;
    const auto& fromRoot = IssueRootContract::Default().Issue;
    auto a = fromIssues.Read(issue);
    auto b = fromRoot.Read(issue);
    QVERIFY2(a.Ok() && b.Ok(), qPrintable(a.Error + b.Error));
    // Writing both records back and comparing the bytes checks that the two descriptions read
    // every member the same way.
    QCOMPARE(fromIssues.Write(*a.Record), fromRoot.Write(*b.Record));
}

void ServerReplies::concurrentFirstUseAndReads()
{
    // Threads reach the configuration and their per-thread readers at the same moment;
    // every read must see whole, equal records.
    const QByteArray text = Fixture("issues.json");
    // Reading through IssuesContract directly leaves the combined configuration unused, so its
    // first use still happens inside the threads.
    const QByteArray expected
        = IssuesContract::Default().Issues.Write(*IssuesContract::Default().Issues.Read(text).Record);
    // Counted atomically because all eight threads increment it at once.
    std::atomic<int> failures = 0;
    std::vector<std::thread> threads;
    // Eight threads of fifty reads make 400 reads that race on the configuration's first use and
    // on the readers each thread holds.
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 50; ++i) {
                auto result = ReplyContracts::Options().Read<Issues>(text);
                // A read that fails or that writes back differently from the single-threaded
                // result counts as one failure.
                if (!result.Ok() || IssuesContract::Default().Issues.Write(*result.Record) != expected)
                    ++failures;
            }
        });
    // All threads are joined before the counter is read, so every increment is visible.
    for (auto& thread : threads)
        thread.join();
    QCOMPARE(failures.load(), 0);
}

// Runs the slots under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(ServerReplies)
#include "tst_ServerReplies.moc"
