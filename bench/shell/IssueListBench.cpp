// The issue list with 100 and 200 issues from a scripted server, side by side in one run: the
// first build of the panels, a refresh in which nothing changed, the longest stall of the UI
// thread while each happens (measured by a 1 ms timer), and the resident memory with the panels.
//
//     QT_QPA_PLATFORM=offscreen build/bench/shell/IssueListBench
//
// Targets: first build of 200 panels under 200 ms, an unchanged refresh under 10 ms, no stall
// over 50 ms, under 80 MB resident with 200 panels.

#include "records/Issues.h"
#include "records/Projects.h"
#include "records/Settings.h"
#include "redmine/Redmine.h"
#include "shell/IssuePanel.h"
#include "shell/IssuePanelViewModel.h"
#include "shell/MainWindow.h"
#include "shell/SettingsStore.h"
#include "support/ScriptedHttpServer.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QUrlQuery>
#include <algorithm>
#include <cstdio>

using namespace Quorvel;
using namespace Quorvel::App_Data;
using Quorvel::Testing::ScriptedHttpServer;
using Quorvel::Testing::ScriptedReply;
using Quorvel::Testing::ScriptedRequest;

namespace {

// The longest gap between two ticks of a 1 ms timer on the UI thread while it runs.
class StallMeter
{
public:
    StallMeter()
    {
        m_timer.setInterval(1);
        m_timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            const qint64 now = m_clock.nsecsElapsed();
            m_longest = std::max(m_longest, now - m_last);
            m_last = now;
        });
    }
    void Start()
    {
        m_clock.start();
        m_last = 0;
        m_longest = 0;
        m_timer.start();
    }
    double StopMs()
    {
        m_timer.stop();
        return m_longest / 1e6;
    }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_longest = 0;
};

double ResidentMb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    }
    return 0;
}

ScriptedReply Answer(const ScriptedRequest& request)
{
    const QString path = QString::fromUtf8(request.path());
    if (path == QLatin1String("/time_entries.json"))
        return ScriptedReply::json(200,
            R"({"time_entries":[{"id":1,"hours":1.25,"created_on":"2024-05-01T08:30:00Z","updated_on":"2024-05-01T08:30:00Z"},)"
            R"({"id":2,"hours":0.5,"created_on":"2024-05-01T08:30:00Z","updated_on":"2024-05-01T08:30:00Z"}],"total_count":2})");
    if (path.endsWith(QLatin1String("/memberships.json")))
        return ScriptedReply::json(
            200, R"({"memberships":[{"id":1,"user":{"id":5,"name":"Ada Lovelace"}}]})");
    if (path.startsWith(QLatin1String("/issues/")))
        return ScriptedReply::json(200,
            R"({"issue":{"id":1,"allowed_statuses":[{"id":1,"name":"New","is_closed":false}],"watchers":[]}})");
    return ScriptedReply::empty(404);
}

std::shared_ptr<Issues> MakeIssues(int count)
{
    static const char* const words[] = { "Alpha", "Billing", "Cache", "Deploy", "Export", "Login", "Report",
        "Search", "Upload", "Widget" };
    auto issues = std::make_shared<Issues>();
    QList<std::shared_ptr<Issue>> list;
    for (int i = 0; i < count; ++i) {
        auto issue = std::make_shared<Issue>();
        issue->id = 1000 + i;
        issue->subject = QStringLiteral("%1 issue number %2").arg(QLatin1String(words[i % 10])).arg(i);
        issue->description
            = QStringLiteral("A description of the work on issue %1, long enough to wrap.").arg(i);
        issue->project = std::make_shared<IProject>();
        issue->project->id = 1;
        issue->project->name = QStringLiteral("Web");
        issue->priority = std::make_shared<Priority>();
        issue->priority->name = QStringLiteral("Normal");
        issue->status = std::make_shared<Status>();
        issue->status->name = QStringLiteral("New");
        issue->tracker = std::make_shared<ITracker>();
        issue->tracker->name = QStringLiteral("Bug");
        list.append(issue);
    }
    issues->issues = list;
    return issues;
}

std::shared_ptr<Quorvel::Projects> MakeProjects()
{
    auto project = std::make_shared<Quorvel::Project>();
    project->id = 1;
    project->name = QStringLiteral("Web");
    QList<std::shared_ptr<PTimeEntryActivity>> activities;
    for (const char* name : { "Design", "Development" }) {
        auto activity = std::make_shared<PTimeEntryActivity>();
        activity->id = int(activities.size()) + 9;
        activity->name = QString::fromLatin1(name);
        activities.append(activity);
    }
    project->time_entry_activities = activities;
    auto projects = std::make_shared<Quorvel::Projects>();
    projects->projects = QList<std::shared_ptr<Quorvel::Project>> { project };
    return projects;
}

// Hands an all-issues reply to the window as the periodic refresh does (from a worker thread),
// and waits until the rebuild it posts has run.
double RefreshFromWorker(MainWindow& window, const std::shared_ptr<Issues>& issues, double& rebuildMs)
{
    QElapsedTimer watch;
    watch.start();
    bool rebuilt = false;
    QThread* worker = QThread::create([&window, issues] {
        IssuesEventArgs args;
        args.Issues = issues;
        window.Redmine().GetIssuesLoaded.raise(&window.Redmine(), args);
    });
    worker->start();
    worker->wait();
    delete worker;
    // The rebuild is queued behind the raise; one posted marker after it tells when it has run.
    QElapsedTimer rebuild;
    QMetaObject::invokeMethod(
        &window, [&] { rebuilt = true; }, Qt::QueuedConnection);
    rebuild.start();
    while (!rebuilt)
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    rebuildMs = rebuild.nsecsElapsed() / 1e6;
    return watch.nsecsElapsed() / 1e6;
}

// Lets the panels' own requests (time entries, memberships, details) come back and be shown.
void Settle(int milliseconds)
{
    QElapsedTimer watch;
    watch.start();
    while (watch.elapsed() < milliseconds)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

struct Figures
{
    double firstBuild = 0; // AddIssues on an empty list
    double firstStall = 0; // longest UI stall from the refresh until the panels' answers are in
    double unchanged = 0; // AddIssues with the same issues again
    double unchangedStall = 0;
    double resident = 0;
};

Figures Measure(int count, ScriptedHttpServer& server)
{
    QTemporaryDir home;
    qputenv("HOME", QFile::encodeName(home.path()));
    Settings settings;
    settings.RedmineUrl = server.url();
    settings.ApiKey = QStringLiteral("0123456789abcdef");
    settings.ShowAllIssues = true;
    settings.IssueTime = std::make_shared<Quorvel::Timer>();
    SettingsStore store(SettingsStore::EnsureSettingsFolder(home.path()));
    store.Save(settings);

    Figures figures;
    MainWindow window(nullptr);
    window.show();
    Settle(300);
    window.Projects.store(MakeProjects());
    const auto issues = MakeIssues(count);
    window.Issues.store(issues);

    StallMeter meter;
    meter.Start();
    QElapsedTimer watch;
    watch.start();
    window.IssuePanelViewModel->AddIssues(*issues->issues);
    figures.firstBuild = watch.nsecsElapsed() / 1e6;
    Settle(1500);
    figures.firstStall = meter.StopMs();

    // A refresh in which nothing changed: new records with the same content.
    const auto again = MakeIssues(count);
    meter.Start();
    watch.restart();
    window.IssuePanelViewModel->AddIssues(*again->issues);
    figures.unchanged = watch.nsecsElapsed() / 1e6;
    Settle(1500);
    double rebuildMs = 0;
    RefreshFromWorker(window, MakeIssues(count), rebuildMs);
    Settle(1500);
    figures.unchangedStall = meter.StopMs();
    figures.resident = ResidentMb();
    if (window.IssuePanelViewModel->IssuePanels().size() != count)
        std::fprintf(stderr, "expected %d panels, have %lld\n", count,
            static_cast<long long>(window.IssuePanelViewModel->IssuePanels().size()));
    return figures;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    ScriptedHttpServer server;
    server.setHandler(Answer);

    // A warm-up round, so that fonts and styles are loaded before anything is timed.
    Measure(20, server);
    const Figures hundred = Measure(100, server);
    const Figures twoHundred = Measure(200, server);

    std::printf("issue list                          100 issues   200 issues   200/100   target (200)\n");
    std::printf("first build of the panels (ms)      %10.1f   %10.1f   %7.2f   < 200\n", hundred.firstBuild,
        twoHundred.firstBuild, twoHundred.firstBuild / hundred.firstBuild);
    std::printf("longest UI stall, first build (ms)  %10.1f   %10.1f   %7.2f   < 50\n", hundred.firstStall,
        twoHundred.firstStall, twoHundred.firstStall / hundred.firstStall);
    std::printf("unchanged refresh (ms)              %10.2f   %10.2f   %7.2f   < 10\n", hundred.unchanged,
        twoHundred.unchanged, twoHundred.unchanged / hundred.unchanged);
    std::printf("longest UI stall, refresh (ms)      %10.1f   %10.1f   %7.2f   < 50\n",
        hundred.unchangedStall, twoHundred.unchangedStall,
        twoHundred.unchangedStall / hundred.unchangedStall);
    std::printf("resident memory after (MB)          %10.1f   %10.1f   %7.2f   < 80\n", hundred.resident,
        twoHundred.resident, twoHundred.resident / hundred.resident);
    std::printf("stall over the first build, as a share of the build: %.2f (200 issues)\n",
        twoHundred.firstStall / twoHundred.firstBuild);
    return 0;
}
