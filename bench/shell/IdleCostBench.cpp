// What the program costs while nobody uses it: the real binary with 100 panels from a scripted
// server, on a private X display (Xvfb), measured from outside through /proc for a stretch of
// seconds in each of four states: window shown and hidden, with nothing running and with one
// timer running. A bare Qt window (this bench started again as one) is measured in the same
// run, as the floor, and beside it the same window with a clock in its status bar, set once a
// second: the least that any window showing the seconds costs on this machine. Wake-ups are
// the voluntary context switches of all the process's threads (each is a thread going to
// sleep, so as many wake it again); CPU is the time its threads spent on a processor
// (/proc/<pid>/task/*/schedstat), as a share of one processor.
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

#include "RunningProgram.h"
#include "ScriptedRedmine.h"
#include "ThreadUsage.h"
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
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTime>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>

using Quorvel::Testing::RunningProgram;
using Quorvel::Testing::ScriptedHttpServer;
using Quorvel::Testing::ScriptedRedmine;
using Quorvel::Testing::ScriptedRequest;
using Quorvel::Testing::ThreadUsage;
using Quorvel::Testing::XvfbDisplay;

namespace {

constexpr int IssueCount = 100;
constexpr double ShownTarget = 2.0;
constexpr double HiddenTarget = 0.5;
constexpr double CpuMarginPoints = 0.05;
const QString BareSubject = QStringLiteral("bare Qt window");

using Usage = std::map<qint64, ThreadUsage>;

QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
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
    const Usage before = ThreadUsage::Of(pid);
    QElapsedTimer watch;
    watch.start();
    QTest::qWait(seconds * 1000);
    const Usage after = ThreadUsage::Of(pid);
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
        wakeUps += thread.WakeUps - start.WakeUps;
        cpuNs += thread.CpuNs - start.CpuNs;
        byName[thread.Name] += thread.WakeUps - start.WakeUps;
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
        display.Prepare(environment);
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
    QString SettingsFile() const { return RunningProgram::SettingsFile(m_home.path()); }
    // True while the settings file holds an entry that is being counted or waits to be booked.
    bool TimerInFile() const
    {
        const QJsonObject entry = QJsonDocument::fromJson(ReadFile(SettingsFile()))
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
            for (const QString& id : display.Windows(title))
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
                          .Xdotool({ shown ? QStringLiteral("windowmap") : QStringLiteral("windowunmap"),
                              QStringLiteral("--sync"), window })
                          .has_value();
    // What the change sets off (an expose, a repaint) settles before the measurement.
    QTest::qWait(2000);
    return done;
}

// `clockCpu`, when known: the shown bare window with a clock, beside which a shown row is put too.
void Print(const Row& row, double bareCpu, std::optional<double> clockCpu = std::nullopt)
{
    const bool hidden = row.state.startsWith(QLatin1String("hidden"));
    const double target = hidden ? HiddenTarget : ShownTarget;
    const bool bare = row.subject.startsWith(BareSubject);
    const double points = row.cpuPercent - bareCpu;
    const QByteArray besideClock = clockCpu && !hidden
        ? QString::asprintf(", %+.3f pp vs the bare clock", row.cpuPercent - *clockCpu).toUtf8()
        : QByteArray();
    std::printf(
        "%-28s %-16s %7.2f /s (target <= %.1f%s)  CPU %6.3f %% (%+.3f pp vs bare, target <= %.2f%s%s)  %s\n",
        qPrintable(row.subject), qPrintable(row.state), row.wakeUpsPerSecond, target,
        bare ? "" : (row.wakeUpsPerSecond <= target ? ", met" : ", MISSED"), row.cpuPercent, points,
        CpuMarginPoints, bare ? "" : (points <= CpuMarginPoints ? ", met" : ", MISSED"),
        besideClock.constData(), qPrintable(row.busiest));
    std::fflush(stdout);
}

// With `clock`, a label in the status bar shows the time, set once a second, its pixels sent to
// the X server the way the program sends them.
int RunBareWindow(int argc, char** argv, bool clock)
{
    if (clock)
        qputenv("QT_XCB_NO_MITSHM", "1");
    QApplication app(argc, argv);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Bare"));
    window.resize(860, 800);
    window.setCentralWidget(new QLabel(QStringLiteral("A bare Qt window")));
    auto* time = new QLabel;
    time->setFixedSize(100, 20);
    window.statusBar()->addWidget(time);
    window.statusBar()->addWidget(new QLabel(QStringLiteral("Ready")));
    QTimer beat;
    beat.setTimerType(Qt::PreciseTimer);
    QObject::connect(&beat, &QTimer::timeout, time,
        [time] { time->setText(QTime::currentTime().toString(QStringLiteral("hh:mm:ss"))); });
    if (clock)
        beat.start(1000);
    window.show();
    return app.exec();
}

} // namespace

int main(int argc, char** argv)
{
    bool bareWindow = false;
    bool clock = false;
    for (int i = 1; i < argc; ++i) {
        bareWindow = bareWindow || qstrcmp(argv[i], "--bare-window") == 0;
        clock = clock || qstrcmp(argv[i], "--clock") == 0;
    }
    if (bareWindow)
        return RunBareWindow(argc, argv, clock);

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

    // The shown rows are taken with the focus in another window, as while the user works
    // there: a focused text box blinks its cursor, which no beat of ours costs.
    XvfbDisplay display;
    if (!display.Start()) {
        std::fprintf(stderr, "%s\n", qPrintable(display.Error()));
        return 1;
    }
    const ScriptedRedmine redmine(IssueCount);
    ScriptedHttpServer server;
    server.SetHandler([&redmine](const ScriptedRequest& request) { return redmine.Answer(request); });

    std::printf("Idle cost over %d s per row, %d panels, on Xvfb %s\n", seconds, IssueCount,
        qPrintable(display.Name()));

    // The floor: a bare window, shown and unmapped; and the least any window costs that shows
    // the time to the second, a bare one whose status bar has a clock.
    double bareCpu = 0;
    double clockCpu = 0;
    {
        const QStringList before = display.Windows(QStringLiteral("Bare"));
        Subject bare(display, app.applicationFilePath(), { QStringLiteral("--bare-window") }, QByteArray());
        const QString window = NewWindow(display, QStringLiteral("Bare"), before, 30000);
        if (window.isEmpty()) {
            std::fprintf(stderr, "the bare window did not appear\n");
            return 1;
        }
        display.FocusElsewhere();
        QTest::qWait(2000);
        const Row shown = Measure(bare.Pid(), seconds, BareSubject, QStringLiteral("shown"));
        bareCpu = shown.cpuPercent;
        Print(shown, bareCpu);
        SetShown(display, window, false);
        Print(Measure(bare.Pid(), seconds, BareSubject, QStringLiteral("hidden")), bareCpu);
    }
    {
        const QStringList before = display.Windows(QStringLiteral("Bare"));
        Subject clock(display, app.applicationFilePath(),
            { QStringLiteral("--bare-window"), QStringLiteral("--clock") }, QByteArray());
        if (NewWindow(display, QStringLiteral("Bare"), before, 30000).isEmpty()) {
            std::fprintf(stderr, "the bare window with a clock did not appear\n");
            return 1;
        }
        display.FocusElsewhere();
        QTest::qWait(2000);
        const Row shown = Measure(
            clock.Pid(), seconds, BareSubject + QStringLiteral(" + clock"), QStringLiteral("shown"));
        clockCpu = shown.cpuPercent;
        Print(shown, bareCpu);
    }

    const QByteArray settings = ScriptedRedmine::QuietSettings(server.Url());
    for (const QString& binary : binaries) {
        const QString name
            = QFileInfo(QFileInfo(binary).absolutePath()).fileName() + u'/' + QFileInfo(binary).fileName();
        const QStringList before = display.Windows(QStringLiteral("Quorvel"));
        Subject program(display, binary, {}, settings);
        const QString window = NewWindow(display, QStringLiteral("Quorvel"), before, 60000);
        if (window.isEmpty() || !program.Running()) {
            std::fprintf(stderr, "%s: no window\n", qPrintable(binary));
            return 1;
        }
        // Loaded when the server has heard nothing for three seconds after the issue lists.
        [[maybe_unused]] const bool loaded
            = ScriptedRedmine::WaitUntilFilled(server, server.RequestCount(), 120000);
        display.FocusElsewhere();
        Print(Measure(program.Pid(), seconds, name, QStringLiteral("shown, idle")), bareCpu, clockCpu);
        SetShown(display, window, false);
        Print(Measure(program.Pid(), seconds, name, QStringLiteral("hidden, idle")), bareCpu, clockCpu);
        SetShown(display, window, true);

        // "Start" on the first panel (the window's layout is fixed).
        const bool started = QTest::qWaitFor(
            [&] {
                display.Xdotool(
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
        display.FocusElsewhere();
        QTest::qWait(2000);
        Print(Measure(program.Pid(), seconds, name, QStringLiteral("shown, running")), bareCpu, clockCpu);
        SetShown(display, window, false);
        Print(Measure(program.Pid(), seconds, name, QStringLiteral("hidden, running")), bareCpu, clockCpu);
    }
    return 0;
}
