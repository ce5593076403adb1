/*
 * Gives canned JSON answers for the paths a freshly started program asks its issue server for, so
 * a test can run the real program against a ScriptedHttpServer. The constructor builds the
 * issue-list body once from a count, and Answer maps each request path either to a fixed body or
 * to that stored list, with 404 for anything else. QuietSettings writes a settings file that
 * points the program at the server's URL with hour-long refresh intervals. WaitUntilFilled reads
 * the server's request log from outside and says when the issue list was fetched and the traffic
 * then stopped.
 */
#include "ScriptedRedmine.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QTest>
#include <algorithm>

namespace Quorvel::Testing {

namespace {

// Builds a body with `count` issues whose ids start at 1000. For example, count 3 gives ids 1000,
// 1001 and 1002, with subjects "Alpha issue number 0", "Billing issue number 1" and "Cache issue
// number 2".
QByteArray IssuesJson(int count)
{
    // Ten subject words are used in turn by i % 10, so issue 12 takes "Cache" again.
    static const char* const words[] = { "Alpha", "Billing", "Cache", "Deploy", "Export", "Login", "Report",
        "Search", "Upload", "Widget" };
    QStringList issues;
    // The index marker appears twice, in the subject and in the description, and QString::arg
    // fills every occurrence of the lowest marker, so both carry the same i.
    for (int i = 0; i < count; ++i)
        issues.append(
            QStringLiteral(R"({"id":%1,"project":{"id":1,"name":"Web"},"tracker":{"id":1,"name":"Bug"},)"
                           R"("status":{"id":1,"name":"New"},"priority":{"id":2,"name":"Normal"},)"
                           R"("subject":"%2 issue number %3","description":"A description of the work )"
                           R"(on issue %3, long enough to wrap.","spent_hours":1.5,)"
                           R"("created_on":"2024-05-01T08:30:00Z","updated_on":"2024-05-01T08:30:00Z"})")
                .arg(1000 + i)
                .arg(QLatin1String(words[i % 10]))
                .arg(i));
    // total_count echoes `count`, so count 0 yields an empty array with total_count 0 rather than
    // an error.
    return QStringLiteral(R"({"issues":[%1],"total_count":%2,"offset":0,"limit":200})")
        .arg(issues.join(u','))
        .arg(count)
        .toUtf8();
}

} // namespace

// The body is built once here, so every issue-list request during the run gets the same bytes.
ScriptedRedmine::ScriptedRedmine(int issueCount)
    : m_issues(IssuesJson(issueCount))
{
}

QByteArray ScriptedRedmine::QuietSettings(const QString& url)
{
    return QStringLiteral(R"({"RedmineUrl":"%1","ApiKey":"0123456789abcdef",)"
                          R"("IssueListUpdateInterval":3600,"TimeEntryInterval":3600})")
        .arg(url)
        .toUtf8();
}

// `heard` starts at -1, so the first poll always counts as new traffic and restarts the quiet
// clock. Any later change in the request count restarts it again. The wait succeeds only once an
// /issues.json request appears after index `since` and more than 3000 ms have passed since the
// count last changed. A `timeout` under about 3 s therefore cannot succeed. If `since` is beyond
// the log, mid() yields an empty list and the check stays false.
bool ScriptedRedmine::WaitUntilFilled(const ScriptedHttpServer& server, int since, int timeout)
{
    int heard = -1;
    QElapsedTimer quiet;
    quiet.start();
    return QTest::qWaitFor(
        [&] {
            if (server.RequestCount() != heard) {
                heard = server.RequestCount();
                quiet.restart();
            }
            const QList<ScriptedRequest> requests = server.Requests().mid(since);
            const bool lists = std::any_of(requests.begin(), requests.end(),
                [](const ScriptedRequest& request) { return request.Path() == "/issues.json"; });
            return lists && quiet.elapsed() > 3000;
        },
        timeout);
}

// Only the path is compared, exactly and case-sensitively. The request method is never looked at.
ScriptedReply ScriptedRedmine::Answer(const ScriptedRequest& request) const
{
    const QString path = QString::fromUtf8(request.Path());
    // Both account paths return the same user. Its id 5 is the one the memberships reply lists, so
    // the program sees itself as a project member.
    if (path == QLatin1String("/users/current.json") || path == QLatin1String("/my/account.json"))
        return ScriptedReply::Json(200,
            R"({"user":{"id":5,"login":"ada","firstname":"Ada","lastname":"Lovelace","api_key":"0123456789abcdef"}})");
    if (path == QLatin1String("/projects.json"))
        return ScriptedReply::Json(200,
            R"({"projects":[{"id":1,"name":"Web","identifier":"web","time_entry_activities":)"
            R"([{"id":9,"name":"Design"},{"id":10,"name":"Development"}],)"
            R"("trackers":[{"id":1,"name":"Bug"}]}],"total_count":1})");
    if (path == QLatin1String("/issues.json"))
        return ScriptedReply::Json(200, m_issues);
    if (path == QLatin1String("/issue_statuses.json"))
        return ScriptedReply::Json(200, R"({"issue_statuses":[{"id":1,"name":"New","is_closed":false}]})");
    if (path == QLatin1String("/enumerations/issue_priorities.json"))
        return ScriptedReply::Json(
            200, R"({"issue_priorities":[{"id":2,"name":"Normal","is_default":true}]})");
    if (path == QLatin1String("/trackers.json"))
        return ScriptedReply::Json(200, R"({"trackers":[{"id":1,"name":"Bug"}]})");
    if (path == QLatin1String("/time_entries.json"))
        return ScriptedReply::Json(200, R"({"time_entries":[],"total_count":0,"offset":0,"limit":100})");
    // The patterns are static, so they are compiled once and shared by every call. The anchors
    // keep a longer path that merely contains a match from being answered.
    static const QRegularExpression memberships(QStringLiteral("^/projects/\\d+/memberships\\.json$"));
    if (memberships.match(path).hasMatch())
        return ScriptedReply::Json(
            200, R"({"memberships":[{"id":1,"user":{"id":5,"name":"Ada Lovelace"}}],"total_count":1})");
    // The issue detail echoes the requested id digits, so any id, listed or not, gets a one-status
    // issue with no watchers.
    static const QRegularExpression issue(QStringLiteral("^/issues/(\\d+)\\.json$"));
    if (const auto match = issue.match(path); match.hasMatch())
        return ScriptedReply::Json(200,
            QStringLiteral(R"({"issue":{"id":%1,"spent_hours":1.5,"allowed_statuses":)"
                           R"([{"id":1,"name":"New","is_closed":false}],"watchers":[]}})")
                .arg(match.captured(1))
                .toUtf8());
    // Any path not matched above falls through to an empty 404.
    return ScriptedReply::Empty(404);
}

} // namespace Quorvel::Testing
