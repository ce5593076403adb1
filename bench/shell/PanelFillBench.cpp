// From the main window's construction until every panel is complete (logged total, details and
// memberships in), against a Redmine of tests/redmine/server/start.sh, with the sharing of
// identical GETs in flight switched on and off in alternating rounds of one run; beside it the
// requests the server received per round and the server time they took (from its log); and,
// in the same rounds, the same per-panel requests sent by curl alone: the floor the server sets.
// The fill is split at the moment the panels stand in the list (the start-up chain before it,
// the panels' own requests after it), so the second part can be held against that floor.
//
// The bench seeds its own project ("fill-bench") with 110 issues, one time entry each, on its
// first run against a server (later runs find them). The list shown is all issues, newest first:
// the server's first page of 100, the bench's own when nothing else writes to that server.
//
//     tests/redmine/server/start.sh --state /tmp/rm --info /tmp/rm/info.json
//     QT_QPA_PLATFORM=offscreen build/bench/shell/PanelFillBench /tmp/rm/info.json [rounds]
//
// Targets (sharing on): at most 2 requests per listed issue and 1 per project on top of the
// start-up chain, and at most 0.75 of the time taken with the sharing off.

#include "records/Settings.h"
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
#include <vector>

using namespace Quorvel;
using namespace Quorvel::App_Data;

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
    if (found.status == 404) {
        QJsonArray trackers;
        for (const auto& project : info["projects"].toArray())
            if (project.toObject()["identifier"].toString() == "web")
                trackers = project.toObject()["tracker_ids"].toArray();
        RestReply made = RestCall("POST", url + "/projects.json", key,
            QJsonObject { { "project",
                QJsonObject { { "name", "Fill bench" }, { "identifier", "fill-bench" }, { "is_public", true },
                    { "tracker_ids", trackers } } } });
        if (made.status != 201) {
            std::fprintf(stderr, "could not create the project: %d %s\n", made.status, made.body.constData());
            return false;
        }
        found = RestCall("GET", url + "/projects/fill-bench.json", key);
    }
    const int projectId = found.json["project"].toObject()["id"].toInt();
    const RestReply existing = RestCall(
        "GET", url + QString("/issues.json?project_id=%1&limit=1&status_id=*").arg(projectId), key);
    const int have = existing.json["total_count"].toInt();
    const int activity = info["activities"].toObject()["Development"].toInt();
    for (int i = have; i < seededIssues; ++i) {
        const RestReply issue = RestCall("POST", url + "/issues.json", key,
            QJsonObject { { "issue",
                QJsonObject { { "project_id", projectId },
                    { "subject", QString("Fill bench issue %1").arg(i) },
                    { "description", "Seeded by the fill benchmark." } } } });
        if (issue.status != 201) {
            std::fprintf(stderr, "could not create an issue: %d %s\n", issue.status, issue.body.constData());
            return false;
        }
        RestCall("POST", url + "/time_entries.json", key,
            QJsonObject { { "time_entry",
                QJsonObject { { "issue_id", issue.json["issue"].toObject()["id"].toInt() }, { "hours", 0.5 },
                    { "activity_id", activity } } } });
    }
    return true;
}

bool Complete(IssuePanel& panel)
{
    return panel.TimeEntries() && panel.TimeEntries()->time_entries && panel.Memberships
        && panel.Memberships->memberships && panel.Issue->allowed_statuses;
}

struct Round
{
    double ms = 0;
    double builtMs = 0; // until the panels stood in the list
    int panels = 0;
    int projects = 0;
    int requests = 0;
    double serverMs = 0;
};

// Requests logged since `offset` bytes of the server's log, and their summed server time.
void CountRequests(const QString& log, qint64 offset, Round& round)
{
    QFile file(log);
    if (!file.open(QIODevice::ReadOnly) || !file.seek(offset))
        return;
    static const QRegularExpression completed(QStringLiteral("Completed \\d+ .* in (\\d+)ms"));
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (line.contains("] Started "))
            ++round.requests;
        const auto match = completed.match(QString::fromUtf8(line));
        if (match.hasMatch())
            round.serverMs += match.captured(1).toDouble();
    }
}

Round Fill(const QString& url, const QString& key, const QString& log)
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
    const qint64 offset = QFileInfo(log).size();
    QElapsedTimer watch;
    watch.start();
    {
        MainWindow window(nullptr);
        QEventLoop loop;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
            const auto& panels = window.IssuePanelViewModel()->IssuePanels();
            if (round.builtMs == 0 && !panels.isEmpty())
                round.builtMs = watch.nsecsElapsed() / 1e6;
            const bool done = window.IssuesLoaded() && !panels.isEmpty()
                && std::all_of(
                    panels.begin(), panels.end(), [](const auto& panel) { return Complete(*panel); });
            if (done || watch.elapsed() > 120000) {
                round.ms = watch.nsecsElapsed() / 1e6;
                round.panels = int(panels.size());
                QSet<int> projects;
                for (const auto& panel : panels)
                    projects.insert(panel->Project->id);
                round.projects = int(projects.size());
                loop.quit();
            }
        });
        poll.start(2);
        loop.exec();
    }
    // Whatever was still on its way has been answered or dropped with the window.
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 500)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    CountRequests(log, offset, round);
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
    for (const auto& value : listed.json["issues"].toArray()) {
        const QJsonObject issue = value.toObject();
        const int id = issue["id"].toInt();
        projects.insert(issue["project"].toObject()["id"].toInt());
        config.write(QStringLiteral("url = \"%1/issues/%2.json?include=allowed_statuses,watchers\"\noutput = \"/dev/null\"\n"
                                    "url = \"%1/time_entries.json?issue_id=%2&limit=100\"\noutput = \"/dev/null\"\n")
                         .arg(url)
                         .arg(id)
                         .toUtf8());
    }
    for (const int project : projects)
        config.write(QStringLiteral("url = \"%1/projects/%2/memberships.json?limit=200\"\noutput = \"/dev/null\"\n")
                         .arg(url)
                         .arg(project)
                         .toUtf8());
    config.close();
    QProcess curl;
    QElapsedTimer watch;
    watch.start();
    curl.start(QStringLiteral("curl"),
        { QStringLiteral("-s"), QStringLiteral("--parallel"), QStringLiteral("--parallel-max"), QStringLiteral("6"),
            QStringLiteral("-H"), QStringLiteral("X-Redmine-API-Key: ") + key, QStringLiteral("-K"),
            config.fileName() });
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

    Fill(url, key, log); // the server's caches and the client warm up
    std::vector<double> times[2], built[2], afterBuilt[2], requests[2], server[2], floor;
    Round last[2];
    for (int round = 0; round < rounds; ++round) {
        for (int i = 0; i < 2; ++i) {
            const bool sharing = (round + i) % 2 == 0;
            SharedGets::SetEnabled(sharing);
            const Round r = Fill(url, key, log);
            times[sharing].push_back(r.ms);
            built[sharing].push_back(r.builtMs);
            afterBuilt[sharing].push_back(r.ms - r.builtMs);
            requests[sharing].push_back(r.requests);
            server[sharing].push_back(r.serverMs);
            last[sharing] = r;
        }
        if (const double ms = CurlFloor(url, key); ms >= 0)
            floor.push_back(ms);
    }
    SharedGets::SetEnabled(true);

    std::printf("start to every panel complete, %d rounds each way, alternating (medians)\n", rounds);
    std::printf("                                   sharing off  sharing on   on/off  target\n");
    std::printf("panels (projects)                  %6d (%d)   %6d (%d)\n", last[0].panels, last[0].projects,
        last[1].panels, last[1].projects);
    std::printf("start to every panel complete (ms) %11.0f  %10.0f  %7.2f  <= 0.75\n", Median(times[0]),
        Median(times[1]), Median(times[1]) / std::max(1.0, Median(times[0])));
    std::printf("start to the panels in the list (ms) %9.0f  %10.0f\n", Median(built[0]), Median(built[1]));
    std::printf("then to every panel complete (ms)  %11.0f  %10.0f  %7.2f\n", Median(afterBuilt[0]),
        Median(afterBuilt[1]), Median(afterBuilt[1]) / std::max(1.0, Median(afterBuilt[0])));
    std::printf(
        "requests received                  %11.0f  %10.0f  %7.2f  <= 2 per panel + 1 per project + chain\n",
        Median(requests[0]), Median(requests[1]), Median(requests[1]) / std::max(1.0, Median(requests[0])));
    std::printf("server time summed (ms)            %11.0f  %10.0f  %7.2f\n", Median(server[0]),
        Median(server[1]), Median(server[1]) / std::max(1.0, Median(server[0])));
    // What no client of these requests can go below on this server; the fill adds the start-up
    // chain and the window's own work to it.
    // Its ratio to the fill with the sharing off is the least on/off that any client making
    // these requests could reach here, before its start-up chain.
    if (!floor.empty()) {
        std::printf("the panels' requests alone, curl 6 at a time (ms) %6.0f  fill with sharing on / this %.2f,"
                    " after the panels are in the list %.2f\n",
            Median(floor), Median(times[1]) / std::max(1.0, Median(floor)),
            Median(afterBuilt[1]) / std::max(1.0, Median(floor)));
        std::printf("the least on/off these requests allow here: curl alone / sharing off %.2f\n",
            Median(floor) / std::max(1.0, Median(times[0])));
    }
    return 0;
}
