// From the main window's construction until every panel is complete, and then one refresh of the
// list, against a Redmine of tests/redmine/server/start.sh: the way the panels get their data now
// (the logged total from the list's spent_hours, nothing else; the memberships wait for a dialog)
// beside the earlier way, replayed in the same run by the bench itself: each panel's time entries
// (/time_entries.json?issue_id=N) and details (include=allowed_statuses,watchers) and each
// project's memberships at the fill, each panel's time entries again and the user's own list at
// every refresh. Beside them the
// requests the server received and the server time they took (from its log), and the earlier
// per-panel requests sent by curl alone.
//
// The bench seeds its own project ("fill-bench") with 110 issues, one time entry each, on its
// first run against a server (later runs find them). The list shown is all issues, newest first:
// the server's first page, the bench's own when nothing else writes to that server.
//
//     tests/redmine/server/start.sh --state /tmp/rm --info /tmp/rm/info.json
//     QT_QPA_PLATFORM=offscreen build/bench/shell/PanelFillBench /tmp/rm/info.json [rounds]
//
// Targets: the fill in at most 0.2 of the earlier time, with at most the start-up chain (its
// lists' later pages included) and one request per project; a refresh with at most the chain from
// the projects on (7 requests and the later pages) and at most 0.2 of the earlier server time.

#include "records/SettingsFile.h"
#include "redmine/HttpTransport.h"
#include "redmine/Redmine.h"
#include "redmine/SharedGets.h"
#include "shell/IssuePanel.h"
#include "shell/IssuePanelViewModel.h"
#include "shell/MainWindow.h"
#include "shell/SettingsStore.h"
#include "support/RestCall.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <limits>
#include <vector>

using Quorvel::Testing::RestCall;
using Quorvel::Testing::RestReply;

using namespace Quorvel;

namespace {

constexpr int seededIssues = 110;

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// The bench's project with its issues; made on the first run against a server.
bool Seed(const QString& url, const QString& key, const QJsonObject& info)
{
    RestReply found = RestCall("GET", url + "/projects/fill-bench.json", key);
    if (found.Status == 404) {
        QJsonArray trackers;
        for (const auto& project : info["projects"].toArray())
            if (project.toObject()["identifier"].toString() == "web")
                trackers = project.toObject()["tracker_ids"].toArray();
        RestReply made = RestCall("POST", url + "/projects.json", key,
            QJsonObject { { "project",
                QJsonObject { { "name", "Fill bench" }, { "identifier", "fill-bench" }, { "is_public", true },
                    { "tracker_ids", trackers } } } });
        if (made.Status != 201) {
            std::fprintf(stderr, "could not create the project: %d %s\n", made.Status, made.Body.constData());
            return false;
        }
        found = RestCall("GET", url + "/projects/fill-bench.json", key);
    }
    const int projectId = found.Json["project"].toObject()["id"].toInt();
    const RestReply existing = RestCall(
        "GET", url + QString("/issues.json?project_id=%1&limit=1&status_id=*").arg(projectId), key);
    const int have = existing.Json["total_count"].toInt();
    const int activity = info["activities"].toObject()["Development"].toInt();
    for (int i = have; i < seededIssues; ++i) {
        const RestReply issue = RestCall("POST", url + "/issues.json", key,
            QJsonObject { { "issue",
                QJsonObject { { "project_id", projectId },
                    { "subject", QString("Fill bench issue %1").arg(i) },
                    { "description", "Seeded by the fill benchmark." } } } });
        if (issue.Status != 201) {
            std::fprintf(stderr, "could not create an issue: %d %s\n", issue.Status, issue.Body.constData());
            return false;
        }
        RestCall("POST", url + "/time_entries.json", key,
            QJsonObject { { "time_entry",
                QJsonObject { { "issue_id", issue.Json["issue"].toObject()["id"].toInt() }, { "hours", 0.5 },
                    { "activity_id", activity } } } });
    }
    return true;
}

struct Round
{
    double ms = 0;
    double builtMs = 0; // until the panels stood in the list
    int panels = 0;
    int projects = 0;
    int requests = 0;
    double serverMs = 0;
    // The pages of the chain's lists after their first (Redmine answers 100 records at a time).
    int laterPages = 0;
    // One refresh of the same window, from the projects request to the list rebuilt (and, the
    // earlier way, every panel's time entries in).
    double refreshMs = 0;
    int refreshRequests = 0;
    double refreshServerMs = 0;
};

// Requests logged since `offset` bytes of the server's log, and their summed server time.
void CountRequests(const QString& log, qint64 offset, int& requests, double& serverMs)
{
    QFile file(log);
    if (!file.open(QIODevice::ReadOnly) || !file.seek(offset))
        return;
    static const QRegularExpression completed(QStringLiteral("Completed \\d+ .* in (\\d+)ms"));
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (line.contains("] Started "))
            ++requests;
        const auto match = completed.match(QString::fromUtf8(line));
        if (match.hasMatch())
            serverMs += match.captured(1).toDouble();
    }
}

void Settle()
{
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 500)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
}

// Runs the event loop until `done` holds (or two minutes have passed).
void RunUntil(const std::function<bool()>& done)
{
    QElapsedTimer watch;
    watch.start();
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done() || watch.elapsed() > 120000)
            loop.quit();
    });
    poll.start(2);
    loop.exec();
}

// `earlier`: the bench adds the requests the panels and the chain used to make.
Round Fill(const QString& url, const QString& key, const QString& log, bool earlier)
{
    QTemporaryDir home;
    qputenv("HOME", QFile::encodeName(home.path()));
    Settings settings;
    settings.RedmineUrl = url;
    settings.ApiKey = key;
    settings.ShowAllIssues = true;
    settings.IssueListUpdateInterval = 3600;
    settings.IssueTime = std::make_shared<Quorvel::Timer>();
    if (!SettingsStore(SettingsStore::EnsureSettingsFolder(home.path())).Save(settings))
        qFatal("The settings file could not be written");

    Round round;
    HttpTransport transport;
    std::vector<QFuture<void>> replays;
    std::vector<QFuture<ApiResponse<IssueRoot>>> details;
    // The earlier way read each panel's time entries as well.
    std::vector<QFuture<ApiResponse<TimeEntries>>> entries;
    const auto entriesOf = [&](int issueId) {
        return Redmine::RedmineHelper<TimeEntries>(transport).MakeGetCallResponseAsJson(
            url + QStringLiteral("/time_entries.json?issue_id=%1&limit=100").arg(issueId), key);
    };
    const auto replaysDone = [&] {
        const auto finished = [](const auto& futures) {
            return std::all_of(futures.begin(), futures.end(), [](const auto& f) { return f.isFinished(); });
        };
        return finished(replays) && finished(details) && finished(entries);
    };
    qint64 offset = QFileInfo(log).size();
    QElapsedTimer watch;
    watch.start();
    {
        MainWindow window(nullptr);
        Redmine& client = window.Redmine();
        if (earlier)
            client.GetIssuesAssigned();
        QSet<int> replayed;
        QSet<int> replayedProjects;
        RunUntil([&] {
            const auto& panels = window.IssuePanelViewModel()->IssuePanels();
            if (round.builtMs == 0 && !panels.isEmpty())
                round.builtMs = watch.nsecsElapsed() / 1e6;
            if (earlier) {
                for (const auto& panel : panels) {
                    const int id = panel->Issue()->id;
                    if (replayed.contains(id))
                        continue;
                    replayed.insert(id);
                    entries.push_back(entriesOf(id));
                    const int project = panel->Issue()->project ? panel->Issue()->project->id : 0;
                    if (!replayedProjects.contains(project)) {
                        replayedProjects.insert(project);
                        replays.push_back(client.GetMemberships(project));
                    }
                    details.push_back(Redmine::RedmineHelper<IssueRoot>(transport).MakeGetCallResponseAsJson(
                        url + QStringLiteral("/issues/%1.json?include=allowed_statuses,watchers").arg(id),
                        key));
                }
            }
            return window.IssuesLoaded() && !panels.isEmpty() && replaysDone();
        });
        round.ms = watch.nsecsElapsed() / 1e6;
        const auto& panels = window.IssuePanelViewModel()->IssuePanels();
        round.panels = int(panels.size());
        QSet<int> projects;
        for (const auto& panel : panels)
            projects.insert(panel->Issue()->project->id);
        round.projects = int(projects.size());
        const auto pagesAfterTheFirst
            = [](int total, int most) { return std::max(0, (std::min(total, most) - 1) / 100); };
        round.laterPages
            = pagesAfterTheFirst(int(window.Projects()->projects->size()), std::numeric_limits<int>::max())
            + pagesAfterTheFirst(window.Issues()->total_count, Redmine::IssueListLength)
            + pagesAfterTheFirst(window.IssuesWatchers()->total_count, Redmine::IssueListLength);
        Settle();
        CountRequests(log, offset, round.requests, round.serverMs);

        // One refresh, as "UpdateProjectThread" starts it.
        replays.clear();
        details.clear();
        entries.clear();
        bool rebuilt = false;
        QObject::connect(window.IssuePanelViewModel(), &IssuePanelViewModel::Reconciled, &window, [&] {
            if (rebuilt)
                return;
            rebuilt = true;
            if (earlier)
                for (const auto& panel : window.IssuePanelViewModel()->IssuePanels())
                    entries.push_back(entriesOf(panel->Issue()->id));
        });
        offset = QFileInfo(log).size();
        watch.restart();
        client.GetProjects();
        if (earlier)
            client.GetIssuesAssigned();
        RunUntil([&] { return rebuilt && replaysDone(); });
        round.refreshMs = watch.nsecsElapsed() / 1e6;
        Settle();
        CountRequests(log, offset, round.refreshRequests, round.refreshServerMs);
    }
    // Whatever was still on its way has been answered or dropped with the window.
    Settle();
    return round;
}

// The floor the server sets: the same per-panel requests (each issue's details and time entries,
// each project's memberships) sent by curl, six at a time as Qt sends them to one host, without
// any window; wall time in ms, or a negative value when curl could not be run.
double CurlFloor(const QString& url, const QString& key)
{
    const RestReply listed = RestCall(
        "GET", url + "/issues.json?offset=0&limit=100&include=attachments&sort=updated_on:desc", key);
    QTemporaryFile config;
    if (!config.open())
        return -1;
    QSet<int> projects;
    for (const auto& value : listed.Json["issues"].toArray()) {
        const QJsonObject issue = value.toObject();
        const int id = issue["id"].toInt();
        projects.insert(issue["project"].toObject()["id"].toInt());
        config.write(QStringLiteral(
            "url = \"%1/issues/%2.json?include=allowed_statuses,watchers\"\noutput = \"/dev/null\"\n"
            "url = \"%1/time_entries.json?issue_id=%2&limit=100\"\noutput = \"/dev/null\"\n")
                         .arg(url)
                         .arg(id)
                         .toUtf8());
    }
    for (const int project : projects)
        config.write(
            QStringLiteral("url = \"%1/projects/%2/memberships.json?limit=100\"\noutput = \"/dev/null\"\n")
                .arg(url)
                .arg(project)
                .toUtf8());
    config.close();
    QProcess curl;
    QElapsedTimer watch;
    watch.start();
    curl.start(QStringLiteral("curl"),
        { QStringLiteral("-s"), QStringLiteral("--parallel"), QStringLiteral("--parallel-max"),
            QStringLiteral("6"), QStringLiteral("-H"), QStringLiteral("X-Redmine-API-Key: ") + key,
            QStringLiteral("-K"), config.fileName() });
    if (!curl.waitForFinished(120000) || curl.exitCode() != 0)
        return -1;
    return watch.nsecsElapsed() / 1e6;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <redmine info file> [rounds]\n", argv[0]);
        return 2;
    }
    const int rounds = argc > 2 ? std::max(1, atoi(argv[2])) : 3;
    QFile infoFile(QString::fromLocal8Bit(argv[1]));
    if (!infoFile.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 2;
    }
    const QJsonObject info = QJsonDocument::fromJson(infoFile.readAll()).object();
    const QString url = info["url"].toString();
    const QString key = info["users"].toObject()["admin"].toObject()["api_key"].toString();
    const QString log = info["log"].toString();
    if (!Seed(url, key, info))
        return 1;

    Fill(url, key, log, false); // the server's caches and the client warm up
    std::vector<double> times[2], built[2], requests[2], server[2], refresh[2], refreshRequests[2],
        refreshServer[2], floor;
    Round last[2];
    for (int round = 0; round < rounds; ++round) {
        for (int i = 0; i < 2; ++i) {
            // Index 1: now; 0: the earlier way. Alternating which goes first.
            const bool now = (round + i) % 2 == 0;
            const Round r = Fill(url, key, log, !now);
            times[now].push_back(r.ms);
            built[now].push_back(r.builtMs);
            requests[now].push_back(r.requests);
            server[now].push_back(r.serverMs);
            refresh[now].push_back(r.refreshMs);
            refreshRequests[now].push_back(r.refreshRequests);
            refreshServer[now].push_back(r.refreshServerMs);
            last[now] = r;
        }
        if (const double ms = CurlFloor(url, key); ms >= 0)
            floor.push_back(ms);
    }

    // The start-up chain: the connection test, the account, the projects and the five lists.
    constexpr int chain = 1 + 1 + 1 + 5;
    std::printf("%d rounds each way, alternating (medians)\n", rounds);
    std::printf("                                     earlier        now   now/earlier  target\n");
    std::printf("panels (projects)                  %6d (%d)   %6d (%d)\n", last[0].panels, last[0].projects,
        last[1].panels, last[1].projects);
    std::printf("fill: start to every panel (ms)    %11.0f  %9.0f  %7.2f      <= 0.20\n", Median(times[0]),
        Median(times[1]), Median(times[1]) / std::max(1.0, Median(times[0])));
    std::printf(
        "fill: start to the panels in the list (ms) %3.0f  %9.0f\n", Median(built[0]), Median(built[1]));
    std::printf("fill: requests received           %11.0f  %9.0f  %7.2f      <= %d (chain %d + %d later "
                "pages + %d per project)\n",
        Median(requests[0]), Median(requests[1]), Median(requests[1]) / std::max(1.0, Median(requests[0])),
        chain + last[1].laterPages + last[1].projects, chain, last[1].laterPages, 1);
    std::printf("fill: server time summed (ms)     %11.0f  %9.0f  %7.2f\n", Median(server[0]),
        Median(server[1]), Median(server[1]) / std::max(1.0, Median(server[0])));
    std::printf("refresh: to the list rebuilt (ms) %11.0f  %9.0f  %7.2f\n", Median(refresh[0]),
        Median(refresh[1]), Median(refresh[1]) / std::max(1.0, Median(refresh[0])));
    std::printf("refresh: requests received        %11.0f  %9.0f  %7.2f      <= %d (the chain from the "
                "projects on, %d later pages)\n",
        Median(refreshRequests[0]), Median(refreshRequests[1]),
        Median(refreshRequests[1]) / std::max(1.0, Median(refreshRequests[0])), 7 + last[1].laterPages,
        last[1].laterPages);
    std::printf("refresh: server time summed (ms)  %11.0f  %9.0f  %7.2f      <= 0.20\n",
        Median(refreshServer[0]), Median(refreshServer[1]),
        Median(refreshServer[1]) / std::max(1.0, Median(refreshServer[0])));
    // What no client can go below for the earlier per-panel requests on this server.
    if (!floor.empty())
        std::printf("the earlier per-panel requests alone, curl 6 at a time (ms) %6.0f\n", Median(floor));
    return 0;
}
