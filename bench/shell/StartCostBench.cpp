// What the start costs a user of 5, 50 and 200 projects: the requests the server received and the
// time from the main window's construction to a full window (every list in, every panel in the
// list), against a Redmine of tests/redmine/server/start.sh. The way it works now (the issue
// dialogs ask for a project's memberships when they need them) beside the earlier way, replayed
// in the same run by the bench itself: the memberships of every project with a listed issue, asked
// at the fill, the window full once they are all in.
//
// On its first run against a server the bench seeds 200 private projects ("start-bench-NNN") with
// one issue each, and three users who belong to the first 5, 50 and 200 of them; later runs find
// them. Each user's window shows all issues they may see.
//
//     tests/redmine/server/start.sh --state /tmp/rm --info /tmp/rm/info.json
//     QT_QPA_PLATFORM=offscreen build/bench/shell/StartCostBench /tmp/rm/info.json [rounds]
//
// Target: now, the start-up chain alone (with the later pages of its lists), whatever the number
// of projects.

#include "records/SettingsFile.h"
#include "redmine/Redmine.h"
#include "shell/IssuePanel.h"
#include "shell/IssuePanelViewModel.h"
#include "shell/MainWindow.h"
#include "shell/SettingsStore.h"
#include "support/RestCall.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

using Quorvel::Testing::RestCall;
using Quorvel::Testing::RestReply;

using namespace Quorvel;

namespace {

constexpr int SeededProjects = 200;
const int MemberOf[] = { 5, 50, 200 };

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

QString Login(int projects)
{
    return QStringLiteral("start-bench-%1").arg(projects);
}

// The user's API key, the user made on the first run.
QString SeedUser(const QString& url, const QString& key, int projects)
{
    const RestReply found = RestCall("GET", url + "/users.json?name=" + Login(projects), key);
    int id = 0;
    for (const QJsonValue user : found.Json["users"].toArray())
        if (user["login"].toString() == Login(projects))
            id = user["id"].toInt();
    if (id == 0) {
        const QJsonObject user { { "login", Login(projects) }, { "firstname", "Start" },
            { "lastname", QStringLiteral("Bench %1").arg(projects) },
            { "mail", Login(projects) + "@example.net" }, { "password", "start-bench-password" } };
        const RestReply made = RestCall("POST", url + "/users.json", key, { { "user", user } });
        id = made.Json["user"].toObject()["id"].toInt();
    }
    const RestReply shown = RestCall("GET", url + QStringLiteral("/users/%1.json").arg(id), key);
    return shown.Json["user"].toObject()["api_key"].toString();
}

bool Seed(const QString& url, const QString& key, const QJsonObject& info, QHash<int, QString>& keys)
{
    for (int projects : MemberOf) {
        keys[projects] = SeedUser(url, key, projects);
        if (keys[projects].size() != 40) {
            std::fprintf(stderr, "could not make the user of %d projects\n", projects);
            return false;
        }
    }
    if (RestCall("GET", url + QStringLiteral("/projects/start-bench-%1.json").arg(SeededProjects - 1), key)
            .Status
        == 200)
        return true;
    QJsonArray trackers;
    for (const QJsonValue project : info["projects"].toArray())
        if (project["identifier"].toString() == "web")
            trackers = project["tracker_ids"].toArray();
    int developer = 0;
    const RestReply roles = RestCall("GET", url + "/roles.json", key);
    for (const QJsonValue role : roles.Json["roles"].toArray())
        if (role["name"].toString() == "Developer")
            developer = role["id"].toInt();
    QHash<int, int> userIds;
    for (int projects : MemberOf) {
        const RestReply found = RestCall("GET", url + "/users.json?name=" + Login(projects), key);
        userIds[projects] = found.Json["users"].toArray().first()["id"].toInt();
    }
    std::fprintf(stderr, "seeding %d projects...\n", SeededProjects);
    for (int i = 0; i < SeededProjects; ++i) {
        const QString identifier = QStringLiteral("start-bench-%1").arg(i, 3, 10, QLatin1Char('0'));
        RestReply project = RestCall("GET", url + "/projects/" + identifier + ".json", key);
        if (project.Status == 404)
            project = RestCall("POST", url + "/projects.json", key,
                { { "project",
                    QJsonObject {
                        { "name", QStringLiteral("Start bench %1").arg(i, 3, 10, QLatin1Char('0')) },
                        { "identifier", identifier }, { "is_public", false },
                        { "tracker_ids", trackers } } } });
        const int projectId = project.Json["project"].toObject()["id"].toInt();
        if (projectId == 0) {
            std::fprintf(stderr, "could not make a project: %s\n", project.Body.constData());
            return false;
        }
        for (int projects : MemberOf)
            if (i < projects)
                RestCall("POST", url + QStringLiteral("/projects/%1/memberships.json").arg(projectId), key,
                    { { "membership",
                        QJsonObject {
                            { "user_id", userIds[projects] }, { "role_ids", QJsonArray { developer } } } } });
        RestCall("POST", url + "/issues.json", key,
            { { "issue",
                QJsonObject { { "project_id", projectId },
                    { "subject", QStringLiteral("Start bench issue %1").arg(i) } } } });
    }
    return true;
}

// The requests made with `login` after `offset` bytes of the server's log.
int CountRequests(const QString& log, qint64 offset, const QString& login)
{
    QFile file(log);
    if (!file.open(QIODevice::ReadOnly) || !file.seek(offset))
        return 0;
    static const QRegularExpression currentUser(QStringLiteral("\\] \\s*Current user: (\\S+)"));
    int requests = 0;
    for (const QByteArray& line : file.readAll().split('\n')) {
        const auto match = currentUser.match(QString::fromUtf8(line));
        if (match.hasMatch() && match.captured(1) == login)
            ++requests;
    }
    return requests;
}

void Settle()
{
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 1000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
}

void RunUntil(const std::function<bool()>& done)
{
    QElapsedTimer watch;
    watch.start();
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done() || watch.elapsed() > 180000)
            loop.quit();
    });
    poll.start(2);
    loop.exec();
}

struct Round
{
    double ms = 0;
    int requests = 0;
    int panels = 0;
    int projects = 0;
    // The pages of the chain's lists after their first.
    int laterPages = 0;
};

Round Start(const QString& url, const QString& key, const QString& login, const QString& log, bool earlier)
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
    std::vector<QFuture<void>> replays;
    QElapsedTimer watch;
    watch.start();
    {
        MainWindow window(nullptr);
        QSet<int> projects;
        RunUntil([&] {
            const auto issues = window.Issues();
            const auto& panels = window.IssuePanelViewModel()->IssuePanels();
            if (!issues || !issues->issues || !window.IssuesWatchers() || !window.IssueStatuses()
                || !window.IssuePriorities() || !window.Trackers() || panels.size() != issues->issues->size())
                return false;
            if (earlier)
                for (const auto& panel : panels) {
                    const int project = panel->Issue()->project ? panel->Issue()->project->id : 0;
                    if (!projects.contains(project)) {
                        projects.insert(project);
                        replays.push_back(window.Redmine().GetMemberships(project));
                    }
                }
            return std::all_of(replays.begin(), replays.end(), [](const auto& f) { return f.isFinished(); });
        });
        round.ms = watch.nsecsElapsed() / 1e6;
        round.panels = int(window.IssuePanelViewModel()->IssuePanels().size());
        QSet<int> listed;
        for (const auto& panel : window.IssuePanelViewModel()->IssuePanels())
            listed.insert(panel->Issue()->project ? panel->Issue()->project->id : 0);
        round.projects = int(listed.size());
        const auto pagesAfterTheFirst
            = [](int total, int most) { return std::max(0, (std::min(total, most) - 1) / 100); };
        round.laterPages = pagesAfterTheFirst(int(window.Projects()->projects->size()), SeededProjects * 10)
            + pagesAfterTheFirst(window.Issues()->total_count, Redmine::IssueListLength)
            + pagesAfterTheFirst(window.IssuesWatchers()->total_count, Redmine::IssueListLength);
        Settle();
    }
    Settle();
    round.requests = CountRequests(log, offset, login);
    return round;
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
    const QString adminKey = info["users"].toObject()["admin"].toObject()["api_key"].toString();
    const QString log = info["log"].toString();
    Redmine::SetRequestTimeout(std::chrono::seconds(120));
    QHash<int, QString> keys;
    if (!Seed(url, adminKey, info, keys))
        return 1;

    // The start-up chain: the connection test, the account, the projects and the five lists.
    constexpr int chain = 1 + 1 + 1 + 5;
    std::printf(
        "%d rounds each way, alternating (medians); a full window: every list in, every panel\n", rounds);
    std::printf(
        "user of  panels (projects)   requests earlier  now   target          full window (ms) earlier  "
        "now  now/earlier\n");
    for (int projects : MemberOf) {
        const QString login = Login(projects);
        Start(url, keys[projects], login, log, false); // the server's caches warm up
        std::vector<double> times[2], requests[2];
        Round last;
        for (int round = 0; round < rounds; ++round)
            for (int i = 0; i < 2; ++i) {
                // Index 1: now; 0: the earlier way. Alternating which goes first.
                const bool now = (round + i) % 2 == 0;
                const Round r = Start(url, keys[projects], login, log, !now);
                times[now].push_back(r.ms);
                requests[now].push_back(r.requests);
                if (now)
                    last = r;
            }
        const int pages = last.laterPages;
        std::printf(
            "%4d     %6d (%3d)        %9.0f %6.0f   <= %d (chain %d + %d pages)   %9.0f %6.0f  %7.2f\n",
            projects, last.panels, last.projects, Median(requests[0]), Median(requests[1]), chain + pages,
            chain, pages, Median(times[0]), Median(times[1]),
            Median(times[1]) / std::max(1.0, Median(times[0])));
        std::fflush(stdout);
    }
    return 0;
}
