// What the program costs while nobody uses it: the real binary with 100 panels from a scripted
// server, on a private X display (Xvfb), measured from outside through /proc for a stretch of
// seconds in each of four states: window shown and hidden, with nothing running and with one
// timer running. A bare Qt window (this bench started again as one) is measured in the same
// run, as the floor. Wake-ups are the voluntary context switches of all the process's threads
// (each is a thread going to sleep, so as many wake it again); CPU is the time its threads
// spent on a processor (/proc/<pid>/task/*/schedstat), as a share of one processor.
//
//     build/bench/shell/IdleCostBench [--seconds N] [BINARY ...]
//
// BINARY defaults to build/quorvel; give two (an older build first) to compare them in one
// run. "Hidden" unmaps the window (xdotool windowunmap), as a window manager does when it
// minimises a window or the program hides it in the tray. The timer is started by a click on
// the first panel's "Start". The periodic refresh and save are set to an hour, so that only
// the program's own idle beat is measured.
//
// Targets: shown at most 2 wake-ups/s, hidden at most 0.5/s, CPU within 0.05 percentage
// points of the bare window.

#include "XvfbDisplay.h"
#include "support/ScriptedHttpServer.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMainWindow>
#include <QProcess>
#include <QRegularExpression>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>

using Quorvel::Testing::ScriptedHttpServer;
using Quorvel::Testing::ScriptedReply;
using Quorvel::Testing::ScriptedRequest;
using Quorvel::Testing::XvfbDisplay;

namespace {

constexpr int IssueCount = 100;
constexpr double ShownTarget = 2.0;
constexpr double HiddenTarget = 0.5;
constexpr double CpuMarginPoints = 0.05;

QByteArray IssuesJson()
{
    static const char* const words[] = { "Alpha", "Billing", "Cache", "Deploy", "Export", "Login", "Report",
        "Search", "Upload", "Widget" };
    QStringList issues;
    for (int i = 0; i < IssueCount; ++i)
        issues.append(
            QStringLiteral(R"({"id":%1,"project":{"id":1,"name":"Web"},"tracker":{"id":1,"name":"Bug"},)"
                           R"("status":{"id":1,"name":"New"},"priority":{"id":2,"name":"Normal"},)"
                           R"("subject":"%2 issue number %3","description":"A description of the work )"
                           R"(on issue %3, long enough to wrap.","spent_hours":1.5,)"
                           R"("created_on":"2024-05-01T08:30:00Z","updated_on":"2024-05-01T08:30:00Z"})")
                .arg(1000 + i)
                .arg(QLatin1String(words[i % 10]))
                .arg(i));
    return QStringLiteral(R"({"issues":[%1],"total_count":%2,"offset":0,"limit":200})")
        .arg(issues.join(u','))
        .arg(IssueCount)
        .toUtf8();
}

ScriptedReply Answer(const ScriptedRequest& request)
{
    static const QByteArray issues = IssuesJson();
    const QString path = QString::fromUtf8(request.path());
    if (path == QLatin1String("/users/current.json") || path == QLatin1String("/my/account.json"))
        return ScriptedReply::json(200,
            R"({"user":{"id":5,"login":"ada","firstname":"Ada","lastname":"Lovelace","api_key":"0123456789abcdef"}})");
    if (path == QLatin1String("/projects.json"))
        return ScriptedReply::json(200,
            R"({"projects":[{"id":1,"name":"Web","identifier":"web","time_entry_activities":)"
            R"([{"id":9,"name":"Design"},{"id":10,"name":"Development"}],)"
            R"("trackers":[{"id":1,"name":"Bug"}]}],"total_count":1})");
    if (path == QLatin1String("/issues.json"))
        return ScriptedReply::json(200, issues);
    if (path == QLatin1String("/issue_statuses.json"))
        return ScriptedReply::json(200, R"({"issue_statuses":[{"id":1,"name":"New","is_closed":false}]})");
    if (path == QLatin1String("/enumerations/issue_priorities.json"))
        return ScriptedReply::json(
            200, R"({"issue_priorities":[{"id":2,"name":"Normal","is_default":true}]})");
    if (path == QLatin1String("/trackers.json"))
        return ScriptedReply::json(200, R"({"trackers":[{"id":1,"name":"Bug"}]})");
    if (path == QLatin1String("/time_entries.json"))
        return ScriptedReply::json(200, R"({"time_entries":[],"total_count":0,"offset":0,"limit":100})");
    static const QRegularExpression memberships(QStringLiteral("^/projects/\\d+/memberships\\.json$"));
    if (memberships.match(path).hasMatch())
        return ScriptedReply::json(
            200, R"({"memberships":[{"id":1,"user":{"id":5,"name":"Ada Lovelace"}}],"total_count":1})");
    static const QRegularExpression issue(QStringLiteral("^/issues/(\\d+)\\.json$"));
    if (const auto match = issue.match(path); match.hasMatch())
        return ScriptedReply::json(200,
            QStringLiteral(R"({"issue":{"id":%1,"spent_hours":1.5,"allowed_statuses":)"
                           R"([{"id":1,"name":"New","is_closed":false}],"watchers":[]}})")
                .arg(match.captured(1))
                .toUtf8());
    return ScriptedReply::empty(404);
}

// Each thread's wake-ups and processor time so far, by thread id, with its name.
struct ThreadUsage
{
    QString name;
    qint64 wakeUps = 0;
    qint64 cpuNs = 0;
};
using Usage = std::map<QString, ThreadUsage>;

QByteArray ReadProc(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

Usage UsageOf(qint64 pid)
{
    Usage usage;
    const QString tasks = QStringLiteral("/proc/%1/task").arg(pid);
    for (const QString& task : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString folder = tasks + u'/' + task;
        ThreadUsage& thread = usage[task];
        for (const QByteArray& line : ReadProc(folder + QStringLiteral("/status")).split('\n')) {
            if (line.startsWith("voluntary_ctxt_switches:"))
                thread.wakeUps = line.mid(24).trimmed().toLongLong();
            else if (line.startsWith("Name:"))
                thread.name = QString::fromUtf8(line.mid(5).trimmed());
        }
        thread.cpuNs = ReadProc(folder + QStringLiteral("/schedstat")).split(' ').value(0).toLongLong();
    }
    return usage;
}

struct Row
{
    QString subject;
    QString state;
    double wakeUpsPerSecond = 0;
    double cpuPercent = 0;
    QString busiest; // the threads that woke most, with their rate
};

// A thread that ended within the stretch takes its last figures with it: short-lived threads
// (a file save) are missing from the sums, which therefore err on the low side by them.
Row Measure(qint64 pid, int seconds, const QString& subject, const QString& state)
{
    const Usage before = UsageOf(pid);
    QElapsedTimer watch;
    watch.start();
    QTest::qWait(seconds * 1000);
    const Usage after = UsageOf(pid);
    const double elapsed = watch.nsecsElapsed() / 1e9;
    Row row;
    row.subject = subject;
    row.state = state;
    qint64 wakeUps = 0;
    qint64 cpuNs = 0;
    std::map<QString, qint64> byName;
    for (const auto& [id, thread] : after) {
        const auto earlier = before.find(id);
        const ThreadUsage start = earlier == before.end() ? ThreadUsage() : earlier->second;
        wakeUps += thread.wakeUps - start.wakeUps;
        cpuNs += thread.cpuNs - start.cpuNs;
        byName[thread.name] += thread.wakeUps - start.wakeUps;
    }
    row.wakeUpsPerSecond = wakeUps / elapsed;
    row.cpuPercent = cpuNs / 1e9 / elapsed * 100.0;
    std::vector<std::pair<qint64, QString>> threads;
    for (const auto& [name, woke] : byName)
        if (woke > 0)
            threads.emplace_back(woke, name);
    std::sort(threads.rbegin(), threads.rend());
    QStringList busiest;
    for (std::size_t i = 0; i < threads.size() && i < 3; ++i)
        busiest.append(
            QStringLiteral("%1 %2/s").arg(threads[i].second).arg(threads[i].first / elapsed, 0, 'f', 1));
    row.busiest = busiest.join(QStringLiteral(", "));
    return row;
}

// A process on the display with a home and runtime folder of its own.
class Subject
{
public:
    Subject(const XvfbDisplay& display, const QString& program, const QStringList& arguments,
        const QByteArray& settingsJson)
    {
        QDir(m_home.path()).mkpath(QStringLiteral(".Quorvel"));
        QFile settings(SettingsFile());
        if (settings.open(QIODevice::WriteOnly))
            settings.write(settingsJson);
        settings.close();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        display.prepare(environment);
        environment.insert(QStringLiteral("HOME"), m_home.path());
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime.path());
        m_process.setProcessEnvironment(environment);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.setStandardOutputFile(QProcess::nullDevice());
        m_process.start(program, arguments);
        m_process.waitForStarted(30000);
    }
    ~Subject()
    {
        m_process.kill();
        m_process.waitForFinished(10000);
    }
    qint64 Pid() const { return m_process.processId(); }
    bool Running() const { return m_process.state() == QProcess::Running; }
    QString SettingsFile() const { return m_home.path() + QStringLiteral("/.Quorvel/.Quorvel.json"); }
    // True while the settings file holds an entry that is being counted or waits to be booked.
    bool TimerInFile() const
    {
        const QJsonObject entry = QJsonDocument::fromJson(ReadProc(SettingsFile()))
                                      .object()
                                      .value(QStringLiteral("IssueTime"))
                                      .toObject();
        return !entry.isEmpty() && !entry.value(QStringLiteral("Submitted")).toBool(true);
    }

private:
    QTemporaryDir m_home;
    QTemporaryDir m_runtime;
    QProcess m_process;
};

QString NewWindow(const XvfbDisplay& display, const QString& title, const QStringList& before, int timeout)
{
    QString found;
    [[maybe_unused]] const bool appeared = QTest::qWaitFor(
        [&] {
            for (const QString& id : display.windows(title))
                if (!before.contains(id))
                    found = id;
            return !found.isEmpty();
        },
        timeout);
    return found;
}

bool SetShown(const XvfbDisplay& display, const QString& window, bool shown)
{
    const bool done = display
                          .xdotool({ shown ? QStringLiteral("windowmap") : QStringLiteral("windowunmap"),
                              QStringLiteral("--sync"), window })
                          .has_value();
    // What the change sets off (an expose, a repaint) settles before the measurement.
    QTest::qWait(2000);
    return done;
}

void Print(const Row& row, double bareCpu)
{
    const bool hidden = row.state.startsWith(QLatin1String("hidden"));
    const double target = hidden ? HiddenTarget : ShownTarget;
    const bool bare = row.subject == QLatin1String("bare Qt window");
    const double points = row.cpuPercent - bareCpu;
    std::printf(
        "%-28s %-16s %7.2f /s (target <= %.1f%s)  CPU %6.3f %% (%+.3f pp vs bare, target <= %.2f%s)  %s\n",
        qPrintable(row.subject), qPrintable(row.state), row.wakeUpsPerSecond, target,
        bare ? "" : (row.wakeUpsPerSecond <= target ? ", met" : ", MISSED"), row.cpuPercent, points,
        CpuMarginPoints, bare ? "" : (points <= CpuMarginPoints ? ", met" : ", MISSED"),
        qPrintable(row.busiest));
    std::fflush(stdout);
}

int RunBareWindow(int argc, char** argv)
{
    QApplication app(argc, argv);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Bare"));
    window.resize(860, 800);
    window.setCentralWidget(new QLabel(QStringLiteral("A bare Qt window")));
    window.statusBar()->addWidget(new QLabel(QStringLiteral("Ready")));
    window.show();
    return app.exec();
}

} // namespace

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
        if (qstrcmp(argv[i], "--bare-window") == 0)
            return RunBareWindow(argc, argv);

    QCoreApplication app(argc, argv);
    int seconds = 30;
    QStringList binaries;
    const QStringList arguments = app.arguments().mid(1);
    for (int i = 0; i < arguments.size(); ++i) {
        if (arguments[i] == QLatin1String("--seconds") && i + 1 < arguments.size())
            seconds = arguments[++i].toInt();
        else
            binaries.append(arguments[i]);
    }
    if (binaries.isEmpty())
        binaries.append(QStringLiteral(QUORVEL_BINARY));

    XvfbDisplay display;
    if (!display.start(QStringLiteral("1024x900x24"))) {
        std::fprintf(stderr, "%s\n", qPrintable(display.error()));
        return 1;
    }
    ScriptedHttpServer server;
    server.setHandler(Answer);

    std::printf("Idle cost over %d s per row, %d panels, on Xvfb %s\n", seconds, IssueCount,
        qPrintable(display.name()));

    // The floor: a bare window, shown and unmapped.
    double bareCpu = 0;
    {
        const QStringList before = display.windows(QStringLiteral("Bare"));
        Subject bare(display, app.applicationFilePath(), { QStringLiteral("--bare-window") }, QByteArray());
        const QString window = NewWindow(display, QStringLiteral("Bare"), before, 30000);
        if (window.isEmpty()) {
            std::fprintf(stderr, "the bare window did not appear\n");
            return 1;
        }
        QTest::qWait(2000);
        const Row shown
            = Measure(bare.Pid(), seconds, QStringLiteral("bare Qt window"), QStringLiteral("shown"));
        bareCpu = shown.cpuPercent;
        Print(shown, bareCpu);
        SetShown(display, window, false);
        Print(Measure(bare.Pid(), seconds, QStringLiteral("bare Qt window"), QStringLiteral("hidden")),
            bareCpu);
    }

    const QByteArray settings = QStringLiteral(R"({"RedmineUrl":"%1","ApiKey":"0123456789abcdef",)"
                                               R"("IssueListUpdateInterval":3600,"TimeEntryInterval":3600})")
                                    .arg(server.url())
                                    .toUtf8();
    for (const QString& binary : binaries) {
        const QString name
            = QFileInfo(QFileInfo(binary).absolutePath()).fileName() + u'/' + QFileInfo(binary).fileName();
        const QStringList before = display.windows(QStringLiteral("Quorvel"));
        Subject program(display, binary, {}, settings);
        const QString window = NewWindow(display, QStringLiteral("Quorvel"), before, 60000);
        if (window.isEmpty() || !program.Running()) {
            std::fprintf(stderr, "%s: no window\n", qPrintable(binary));
            return 1;
        }
        // Loaded when the server has heard nothing for three seconds after the issue lists.
        int heard = -1;
        QElapsedTimer quiet;
        quiet.start();
        [[maybe_unused]] const bool loaded = QTest::qWaitFor(
            [&] {
                const int now = server.requestCount();
                if (now != heard) {
                    heard = now;
                    quiet.restart();
                }
                return heard > IssueCount && quiet.elapsed() > 3000;
            },
            120000);
        Print(Measure(program.Pid(), seconds, name, QStringLiteral("shown, idle")), bareCpu);
        SetShown(display, window, false);
        Print(Measure(program.Pid(), seconds, name, QStringLiteral("hidden, idle")), bareCpu);
        SetShown(display, window, true);

        // "Start" on the first panel (the window's layout is fixed).
        const bool started = QTest::qWaitFor(
            [&] {
                display.xdotool(
                    { QStringLiteral("mousemove"), QStringLiteral("--window"), window, QStringLiteral("397"),
                        QStringLiteral("229"), QStringLiteral("click"), QStringLiteral("1") });
                QTest::qWait(500);
                return program.TimerInFile();
            },
            20000);
        if (!started) {
            std::fprintf(stderr, "%s: the timer did not start\n", qPrintable(binary));
            return 1;
        }
        QTest::qWait(2000);
        Print(Measure(program.Pid(), seconds, name, QStringLiteral("shown, running")), bareCpu);
        SetShown(display, window, false);
        Print(Measure(program.Pid(), seconds, name, QStringLiteral("hidden, running")), bareCpu);
    }
    return 0;
}
