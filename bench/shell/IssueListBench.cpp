// The issue list with 100 and 200 issues from a scripted server, side by side in one run: the
// first build of the panels, the time until the first of them is painted, a refresh in which
// nothing changed, the longest stall of the UI thread after each (measured by a 1 ms timer), and
// the resident memory with the panels. Each size is measured in a process of its own (the bench
// starts itself again), so that the resident memory is that of one window with its panels; times
// are the median of five rounds, as elapsed time and as CPU time of the UI thread (steadier on a
// busy machine).
//
// The stall after the build counts from the moment the build returns until the panels' answers
// are in: the first layout and paint of the new panels, then their answers. The build itself is
// its own row.
//
//     QT_QPA_PLATFORM=offscreen build/bench/shell/IssueListBench
//
// Targets: first build of 200 panels under 200 ms, an unchanged refresh under 10 ms, no stall
// over 50 ms, the stall after the build growing no faster than the number of panels (200/100 at
// most 2), under 80 MB resident with 200 panels.
//
// The same with one issue of each list carrying a description of 10 MB, as a pasted log makes it:
// the build, the stall after it and over a refresh, beside the ordinary lists' rows. Target: the
// build as with ordinary texts, no stall over 50 ms.
//
// Then search churn, in a process of its own: one window builds its 200 panels and clears the
// list again, 40 times over, each build's own requests answered before the list is cleared.
// Target: the 40th build within 1.2 times the first, since nothing of a cleared panel stays.

#include "records/IssueReplies.h"
#include "records/ProjectsReply.h"
#include "records/SettingsFile.h"
#include "redmine/Redmine.h"
#include "shell/IssuePanel.h"
#include "shell/IssuePanelViewModel.h"
#include "shell/MainWindow.h"
#include "shell/SettingsStore.h"
#include "support/ScriptedHttpServer.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QUrlQuery>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

using namespace Quorvel;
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

double ThreadCpuMs()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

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
    const QString path = QString::fromUtf8(request.Path());
    if (path == QLatin1String("/time_entries.json"))
        return ScriptedReply::Json(200,
            R"({"time_entries":[{"id":1,"hours":1.25,"created_on":"2024-05-01T08:30:00Z","updated_on":"2024-05-01T08:30:00Z"},)"
            R"({"id":2,"hours":0.5,"created_on":"2024-05-01T08:30:00Z","updated_on":"2024-05-01T08:30:00Z"}],"total_count":2})");
    if (path.endsWith(QLatin1String("/memberships.json")))
        return ScriptedReply::Json(
            200, R"({"memberships":[{"id":1,"user":{"id":5,"name":"Ada Lovelace"}}]})");
    // The issue asked for, as a panel checks the answer against its own.
    static const QRegularExpression issuePath(QStringLiteral("^/issues/(\\d+)\\.json$"));
    if (const auto match = issuePath.match(path); match.hasMatch())
        return ScriptedReply::Json(200,
            QStringLiteral(
                R"({"issue":{"id":%1,"allowed_statuses":[{"id":1,"name":"New","is_closed":false}],"watchers":[]}})")
                .arg(match.captured(1))
                .toUtf8());
    return ScriptedReply::Empty(404);
}

// About 10 MB of text in lines of words; a new copy on every call, as every reply brings one.
QString LongDescription()
{
    const QString line
        = QStringLiteral("2024-05-01 08:30:00 worker 7 finished the nightly export of the billing data\n");
    return line.repeated(10 * 1024 * 1024 / line.size());
}

// `count` issues; the first one's description is LongDescription() when `longText` is set.
std::shared_ptr<Issues> MakeIssues(int count, bool longText = false)
{
    static const char* const words[] = { "Alpha", "Billing", "Cache", "Deploy", "Export", "Login", "Report",
        "Search", "Upload", "Widget" };
    auto issues = std::make_shared<Issues>();
    QList<std::shared_ptr<Issue>> list;
    for (int i = 0; i < count; ++i) {
        auto issue = std::make_shared<Issue>();
        issue->id = 1000 + i;
        issue->subject = QStringLiteral("%1 issue number %2").arg(QLatin1String(words[i % 10])).arg(i);
        issue->description = longText && i == 0
            ? LongDescription()
            : QStringLiteral("A description of the work on issue %1, long enough to wrap.").arg(i);
        issue->project = std::make_shared<NamedReference>();
        issue->project->id = 1;
        issue->project->name = QStringLiteral("Web");
        issue->priority = std::make_shared<NamedReference>();
        issue->priority->name = QStringLiteral("Normal");
        issue->status = std::make_shared<Status>();
        issue->status->name = QStringLiteral("New");
        issue->tracker = std::make_shared<NamedReference>();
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
    QList<std::shared_ptr<NamedReference>> activities;
    for (const char* name : { "Design", "Development" }) {
        auto activity = std::make_shared<NamedReference>();
        activity->id = int(activities.size()) + 9;
        activity->name = QString::fromLatin1(name);
        activities.append(activity);
    }
    project->time_entry_activities = activities;
    auto projects = std::make_shared<Quorvel::Projects>();
    projects->projects = QList<std::shared_ptr<Quorvel::Project>> { project };
    return projects;
}

// Notes when a widget is first painted.
class FirstPaint : public QObject
{
public:
    explicit FirstPaint(QElapsedTimer& clock)
        : m_clock(clock)
    {
    }
    double Ms() const { return m_ms; }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && m_ms < 0)
            m_ms = m_clock.nsecsElapsed() / 1e6;
        return false;
    }

private:
    QElapsedTimer& m_clock;
    double m_ms = -1;
};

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
        window.Redmine().GetIssuesLoaded.Raise(&window.Redmine(), args);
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

// Lets whatever the build left to the event loop run.
void Settle(int milliseconds)
{
    QElapsedTimer watch;
    watch.start();
    while (watch.elapsed() < milliseconds)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

struct Figures
{
    double firstBuild = 0; // AddIssues on an empty list, elapsed
    double firstBuildCpu = 0; // the same, CPU time of the UI thread
    double firstPaint = 0; // from the start of the build until the first panel is painted
    double firstStall = 0; // longest UI stall from the end of the build until the answers are in
    double unchanged = 0; // AddIssues with the same issues again
    double unchangedCpu = 0;
    double unchangedStall = 0; // longest UI stall over an unchanged refresh and its answers
    double resident = 0;
};

// A shown window on the scripted server, with a home folder of its own and the projects and
// `issues` stored as the start-up chain leaves them; no panels yet.
std::unique_ptr<MainWindow> OpenWindow(
    ScriptedHttpServer& server, const QTemporaryDir& home, const std::shared_ptr<Issues>& issues)
{
    qputenv("HOME", QFile::encodeName(home.path()));
    Settings settings;
    settings.RedmineUrl = server.Url();
    settings.ApiKey = QStringLiteral("0123456789abcdef");
    settings.ShowAllIssues = true;
    settings.IssueTime = std::make_shared<Quorvel::Timer>();
    SettingsStore store(SettingsStore::EnsureSettingsFolder(home.path()));
    if (!store.Save(settings))
        qFatal("The settings file could not be written");

    auto window = std::make_unique<MainWindow>(nullptr);
    window->show();
    Settle(300);
    window->StoreProjects(MakeProjects());
    window->StoreIssues(issues);
    return window;
}

// One round: a new window, its first build of the panels, then an unchanged refresh.
Figures Round(int count, bool longText, ScriptedHttpServer& server)
{
    QTemporaryDir home;
    const auto issues = MakeIssues(count, longText);
    auto window = OpenWindow(server, home, issues);

    Figures figures;

    StallMeter meter;
    QElapsedTimer watch;
    watch.start();
    FirstPaint painted(watch);
    double cpu = ThreadCpuMs();
    window->IssuePanelViewModel()->AddIssues(*issues->issues);
    figures.firstBuildCpu = ThreadCpuMs() - cpu;
    figures.firstBuild = watch.nsecsElapsed() / 1e6;
    meter.Start();
    if (!window->IssuePanelViewModel()->IssuePanels().isEmpty())
        window->IssuePanelViewModel()->IssuePanels().first()->Panel()->installEventFilter(&painted);
    Settle(1500);
    figures.firstStall = meter.StopMs();
    figures.firstPaint = painted.Ms();

    // A refresh in which nothing changed, as the periodic refresh brings it: new records with
    // the same content, handed over from a worker thread. They are made before the meter runs.
    const auto again = MakeIssues(count, longText);
    const auto fromWorker = MakeIssues(count, longText);
    meter.Start();
    watch.restart();
    cpu = ThreadCpuMs();
    window->IssuePanelViewModel()->AddIssues(*again->issues);
    figures.unchangedCpu = ThreadCpuMs() - cpu;
    figures.unchanged = watch.nsecsElapsed() / 1e6;
    Settle(1000);
    double rebuildMs = 0;
    RefreshFromWorker(*window, fromWorker, rebuildMs);
    Settle(1000);
    figures.unchangedStall = meter.StopMs();
    figures.resident = ResidentMb();
    if (window->IssuePanelViewModel()->IssuePanels().size() != count)
        std::fprintf(stderr, "expected %d panels, have %lld\n", count,
            static_cast<long long>(window->IssuePanelViewModel()->IssuePanels().size()));
    return figures;
}

// Five rounds of one size in this process; prints one line of medians (and the largest stall).
int MeasureOne(int count, bool longText)
{
    ScriptedHttpServer server;
    server.SetHandler(Answer);
    Round(20, false, server); // fonts, styles and the connection warm up first
    std::vector<double> build, buildCpu, paint, firstStall, unchanged, unchangedCpu, unchangedStall;
    double resident = 0;
    for (int round = 0; round < 5; ++round) {
        const Figures f = Round(count, longText, server);
        build.push_back(f.firstBuild);
        buildCpu.push_back(f.firstBuildCpu);
        paint.push_back(f.firstPaint);
        firstStall.push_back(f.firstStall);
        unchanged.push_back(f.unchanged);
        unchangedCpu.push_back(f.unchangedCpu);
        unchangedStall.push_back(f.unchangedStall);
        if (round == 0)
            resident = f.resident;
    }
    std::printf("RESULT %f %f %f %f %f %f %f %f\n", Median(build), Median(buildCpu), Median(paint),
        Median(firstStall), Median(unchanged), Median(unchangedCpu), Median(unchangedStall), resident);
    return 0;
}

// Builds and clears the list of `count` panels `rounds` times in one window; prints the first and
// the last build, elapsed and as CPU time of the UI thread.
int MeasureChurn(int count, int rounds)
{
    ScriptedHttpServer server;
    server.SetHandler(Answer);
    QTemporaryDir home;
    const auto issues = MakeIssues(count);
    auto window = OpenWindow(server, home, issues);

    const auto buildAndClear = [&](const QList<std::shared_ptr<Issue>>& list, double& elapsed, double& cpu) {
        QElapsedTimer watch;
        watch.start();
        const double cpuBefore = ThreadCpuMs();
        window->IssuePanelViewModel()->AddIssues(list);
        cpu = ThreadCpuMs() - cpuBefore;
        elapsed = watch.nsecsElapsed() / 1e6;
        // A panel asks the server nothing until its Edit is pressed.
        Settle(100);
        window->IssuePanelViewModel()->AddIssues({});
        Settle(20);
    };

    double elapsed = 0, cpu = 0;
    buildAndClear(*MakeIssues(20)->issues, elapsed, cpu); // fonts, styles and the connection warm up first
    double firstBuild = 0, firstCpu = 0, lastBuild = 0, lastCpu = 0;
    for (int round = 1; round <= rounds; ++round) {
        buildAndClear(*issues->issues, elapsed, cpu);
        if (round == 1) {
            firstBuild = elapsed;
            firstCpu = cpu;
        }
        lastBuild = elapsed;
        lastCpu = cpu;
    }
    if (!window->IssuePanelViewModel()->IssuePanels().isEmpty())
        std::fprintf(stderr, "the list was not cleared\n");
    std::printf("RESULT %f %f %f %f\n", firstBuild, firstCpu, lastBuild, lastCpu);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if ((argc == 3 || argc == 4) && QByteArray(argv[1]) == "--issues")
        return MeasureOne(QByteArray(argv[2]).toInt(), argc == 4 && QByteArray(argv[3]) == "--long");
    if (argc == 3 && QByteArray(argv[1]) == "--churn")
        return MeasureChurn(200, QByteArray(argv[2]).toInt());

    // Each size in a fresh process of this program.
    auto measureIn = [&](const QStringList& arguments) {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(), arguments);
        child.waitForFinished(300000);
        // The window writes its own console lines; the figures are the line marked RESULT.
        std::vector<double> values;
        for (const QByteArray& line : child.readAllStandardOutput().split('\n')) {
            if (!line.startsWith("RESULT "))
                continue;
            for (const QByteArray& field : line.mid(7).trimmed().split(' '))
                values.push_back(field.toDouble());
        }
        values.resize(8);
        return values;
    };
    auto measure = [&](int count, bool longText) {
        QStringList arguments { QStringLiteral("--issues"), QString::number(count) };
        if (longText)
            arguments.append(QStringLiteral("--long"));
        return measureIn(arguments);
    };
    const std::vector<double> a = measure(100, false);
    const std::vector<double> b = measure(200, false);
    const std::vector<double> la = measure(100, true);
    const std::vector<double> lb = measure(200, true);
    auto ratio = [](double x, double y) { return y > 0 ? x / y : 0.0; };

    std::printf("issue list (medians of 5 rounds)          100 issues  200 issues  200/100  target (200)\n");
    std::printf("first build of the panels, elapsed (ms)   %10.1f  %10.1f  %7.2f  < 200\n", a[0], b[0],
        ratio(b[0], a[0]));
    std::printf(
        "first build, UI thread CPU (ms)           %10.1f  %10.1f  %7.2f\n", a[1], b[1], ratio(b[1], a[1]));
    std::printf(
        "build start to first panel painted (ms)   %10.1f  %10.1f  %7.2f\n", a[2], b[2], ratio(b[2], a[2]));
    std::printf("longest UI stall after the build (ms)     %10.1f  %10.1f  %7.2f  < 50, 200/100 <= 2\n", a[3],
        b[3], ratio(b[3], a[3]));
    std::printf("unchanged refresh, elapsed (ms)           %10.2f  %10.2f  %7.2f  < 10\n", a[4], b[4],
        ratio(b[4], a[4]));
    std::printf(
        "unchanged refresh, UI thread CPU (ms)     %10.2f  %10.2f  %7.2f\n", a[5], b[5], ratio(b[5], a[5]));
    std::printf("longest UI stall over a refresh (ms)      %10.1f  %10.1f  %7.2f  < 50\n", a[6], b[6],
        ratio(b[6], a[6]));
    std::printf("resident memory with the panels (MB)      %10.1f  %10.1f  %7.2f  < 80\n", a[7], b[7],
        ratio(b[7], a[7]));
    std::printf("with one description of 10 MB:\n");
    std::printf("  first build of the panels, elapsed (ms) %10.1f  %10.1f  %7.2f  < 200\n", la[0], lb[0],
        ratio(lb[0], la[0]));
    std::printf("  longest UI stall after the build (ms)   %10.1f  %10.1f  %7.2f  < 50\n", la[3], lb[3],
        ratio(lb[3], la[3]));
    std::printf("  longest UI stall over a refresh (ms)    %10.1f  %10.1f  %7.2f  < 50\n", la[6], lb[6],
        ratio(lb[6], la[6]));

    constexpr int churnRounds = 40;
    const std::vector<double> c = measureIn({ QStringLiteral("--churn"), QString::number(churnRounds) });
    std::printf("\nsearch churn, 200 panels built and cleared %d times   first build  %dth build  %dth/first "
                " target\n",
        churnRounds, churnRounds, churnRounds);
    std::printf("build of the panels, elapsed (ms)                    %10.1f  %10.1f  %9.2f  <= 1.2\n", c[0],
        c[2], ratio(c[2], c[0]));
    std::printf("build of the panels, UI thread CPU (ms)              %10.1f  %10.1f  %9.2f  <= 1.2\n", c[1],
        c[3], ratio(c[3], c[1]));
    return 0;
}
