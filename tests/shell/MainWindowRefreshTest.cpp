// The main window's start without a reachable server: the settings file it loads and keeps
// saving, the first-start decision, the named background threads, the wall clock, and a
// clean end with loops, clock and a pending booking still waiting. Then, against a scripted
// server, how the window finds its way back: one connection test per interval while not
// connected, the status bar's cause, the chain from the account on once the server answers.

#include "../redmine/Replies.h"
#include "WindowControls.h"
#include "records/SettingsFile.h"
#include "redmine/Redmine.h"
#include "shell/IssuePanelViewModel.h"
#include "shell/MainWindow.h"
#include "shell/MessageDialog.h"
#include "shell/SettingsStore.h"
#include "shell/TimeEntryBooker.h"
#include "shell/WallClock.h"
#include "support/ConsoleCapture.h"
#include "support/ScriptedHttpServer.h"

#include <QApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <sys/stat.h>

using Quorvel::MainWindow;
using Quorvel::MessageDialog;
using Quorvel::Settings;
using Quorvel::SettingsStore;
using Quorvel::Testing::ConsoleCapture;
using Quorvel::Testing::ScriptedHttpServer;
using Quorvel::Testing::ScriptedReply;
using Quorvel::Testing::ScriptedRequest;

Q_DECLARE_METATYPE(ScriptedReply)

namespace {

QString SettingsFolder(const QTemporaryDir& home)
{
    return home.path() + QStringLiteral("/.Quorvel");
}
QString SettingsFile(const QTemporaryDir& home)
{
    return SettingsFolder(home) + QStringLiteral("/.Quorvel.json");
}

void WriteSettingsFile(const QTemporaryDir& home, const QByteArray& text)
{
    QVERIFY(QDir().mkpath(SettingsFolder(home)));
    QFile file(SettingsFile(home));
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(text), text.size());
}

QByteArray ReadAllOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray WriteSettings(const Settings& settings)
{
    return Quorvel::SettingsContract::Default().Settings.Write(settings);
}

// An address where nothing listens: a port that was free a moment ago.
QString DeadServerUrl()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    return QStringLiteral("http://127.0.0.1:%1").arg(probe.serverPort());
}

ino_t Inode(const QString& path)
{
    struct stat info
    {
    };
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_ino : 0;
}

// The names the system gives this process's threads (at most 15 characters on Linux).
QStringList SystemThreadNames()
{
    QStringList names;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(task) + QStringLiteral("/comm"));
        if (comm.open(QIODevice::ReadOnly))
            names << QString::fromUtf8(comm.readAll()).trimmed();
    }
    return names;
}

// A Redmine that can be switched, while it runs, between answering, refusing the key and
// dropping every connection (an outage as the client sees it).
class SwitchableRedmine
{
public:
    // TestFails: the connection test's request fails, everything else is answered (a network
    // that comes up between the test and the next request).
    enum class Mode { Answer, WrongKey, Outage, Hang, TestFails };

    SwitchableRedmine()
    {
        m_server.SetHandler([this](const ScriptedRequest& request) { return Answer(request); });
    }
    void Set(Mode mode) { m_mode = mode; }
    // What a listing of time entries gets (none by default), and what a booking gets (201 and
    // the booked entry by default).
    void SetTimeEntries(const QByteArray& reply)
    {
        std::lock_guard lock(m_mutex);
        m_timeEntries = reply;
    }
    void SetBookingReply(const ScriptedReply& reply)
    {
        std::lock_guard lock(m_mutex);
        m_bookingReply = reply;
    }
    int Bookings() const
    {
        int n = 0;
        for (const ScriptedRequest& request : m_server.Requests())
            n += request.Method == "POST" && request.Path() == "/time_entries.json" ? 1 : 0;
        return n;
    }
    // Requests of these paths get `reply` (whatever the mode), or their usual answer again
    // once the fault is cleared.
    void SetFault(const QByteArrayList& paths, const ScriptedReply& reply)
    {
        std::lock_guard lock(m_faultMutex);
        m_fault = { paths, reply };
    }
    void ClearFault()
    {
        std::lock_guard lock(m_faultMutex);
        m_fault.reset();
    }
    QString Url() const { return m_server.Url(); }
    QList<ScriptedRequest> Requests() const { return m_server.Requests(); }
    int Count(const QByteArray& path) const
    {
        int n = 0;
        for (const ScriptedRequest& request : m_server.Requests())
            n += request.Path() == path ? 1 : 0;
        return n;
    }

private:
    ScriptedReply Answer(const ScriptedRequest& request) const
    {
        {
            std::lock_guard lock(m_faultMutex);
            if (m_fault && m_fault->first.contains(request.Path()))
                return m_fault->second;
        }
        switch (m_mode.load()) {
        case Mode::WrongKey:
            return ScriptedReply::Empty(401);
        case Mode::Outage:
            return ScriptedReply::Closed();
        case Mode::Hang:
            return ScriptedReply::Silent();
        case Mode::TestFails:
            if (request.Path() == "/users/current.json")
                return ScriptedReply::Empty(503);
            break;
        case Mode::Answer:
            break;
        }
        const QByteArray path = request.Path();
        if (path == "/users/current.json")
            return ScriptedReply::Json(200, RedmineReply("users-current.json"));
        if (path == "/my/account.json")
            return ScriptedReply::Json(200, RedmineReply("my-account.json"));
        if (path == "/projects.json")
            return ScriptedReply::Json(200, RedmineReply("projects.json"));
        if (path == "/issues.json")
            return ScriptedReply::Json(200,
                RedmineReply(request.Query().contains("watcher_id") ? "issues-watched.json" : "issues.json"));
        if (path == "/issue_statuses.json")
            return ScriptedReply::Json(200, RedmineReply("issue-statuses.json"));
        if (path == "/enumerations/issue_priorities.json")
            return ScriptedReply::Json(200, RedmineReply("issue-priorities.json"));
        if (path == "/trackers.json")
            return ScriptedReply::Json(200, RedmineReply("trackers.json"));
        if (path == "/time_entries.json") {
            std::lock_guard lock(m_mutex);
            return request.Method == "POST" ? m_bookingReply : ScriptedReply::Json(200, m_timeEntries);
        }
        return ScriptedReply::Empty(404);
    }

    std::atomic<Mode> m_mode { Mode::Answer };
    mutable std::mutex m_mutex;
    QByteArray m_timeEntries = R"({"time_entries":[],"total_count":0,"offset":0,"limit":100})";
    ScriptedReply m_bookingReply = ScriptedReply::Json(201, RedmineReply("time-entry-created.json"));
    mutable std::mutex m_faultMutex;
    std::optional<std::pair<QByteArrayList, ScriptedReply>> m_fault; // under m_faultMutex
    // Last, so that it stops answering before the mode it reads goes away.
    ScriptedHttpServer m_server;
};

// The targets of `requests` from `from` on, "GET /path?query".
QStringList Targets(const QList<ScriptedRequest>& requests, qsizetype from = 0)
{
    QStringList targets;
    for (qsizetype i = from; i < requests.size(); ++i)
        targets << QString::fromUtf8(requests[i].Method + ' ' + requests[i].Target);
    return targets;
}

} // namespace

class MainWindowRefreshTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void firstStartDecision_data();
    void firstStartDecision();
    void periodicSaveRewritesTheFile();
    void nonPositiveIntervalIsNoBusyLoop();
    void namedThreadsRun();
    void clockShowsTheTime();
    void noServerLeavesTheNameAndEndsCleanly();
    void wrongKeyIsTestedOncePerIntervalThenTheChainRuns();
    void accountAfterAFailedTestIsAConnection();
    void outageWhileConnectedIsToldAndOvercome();
    void failedReadIsAFailedRefresh_data();
    void failedReadIsAFailedRefresh();
    void accountThatCannotBeReadIsNoReady_data();
    void accountThatCannotBeReadIsNoReady();
    void endIsPromptWhileATestWaitsForTheServer();
    void failedSaveIsToldUntilOneSucceeds();
    void unusableSettingsFolderStartsAndSaysWhy();
    void movedAsideUnbookedEntryIsNamedInAWindow_data();
    void movedAsideUnbookedEntryIsNamedInAWindow();
    void busyDayBeforeARefusedBookingReadsBackAndBooksOnce();

private:
    std::unique_ptr<MainWindow> Build();
    // A settings file that points at `server` with a key and the refresh interval given.
    void WriteServerSettings(const SwitchableRedmine& server, int interval);

    std::unique_ptr<QTemporaryDir> m_home;
    QByteArray m_oldHome;
};

void MainWindowRefreshTest::WriteServerSettings(const SwitchableRedmine& server, int interval)
{
    Settings settings;
    settings.RedmineUrl = server.Url();
    settings.ApiKey = QStringLiteral("0123456789abcdef");
    settings.IssueListUpdateInterval = interval;
    WriteSettingsFile(*m_home, WriteSettings(settings));
}

void MainWindowRefreshTest::init()
{
    m_home = std::make_unique<QTemporaryDir>();
    QVERIFY(m_home->isValid());
    m_oldHome = qgetenv("HOME");
    qputenv("HOME", QFile::encodeName(m_home->path()));
}

void MainWindowRefreshTest::cleanup()
{
    qputenv("HOME", m_oldHome);
    m_home.reset();
}

std::unique_ptr<MainWindow> MainWindowRefreshTest::Build()
{
    return std::make_unique<MainWindow>(nullptr);
}

void MainWindowRefreshTest::firstStartDecision_data()
{
    QTest::addColumn<bool>("writeFile");
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<bool>("firstStart");
    QTest::addColumn<int>("lastIssue");

    QTest::newRow("no file") << false << QByteArray() << true << 0;
    QTest::newRow("blank file") << true << QByteArray("  \n") << true << 0;
    QTest::newRow("malformed file") << true << QByteArray("{\"LastIssue\":") << true << 0;
    QTest::newRow("null for a number") << true << QByteArray("{\"LastIssue\":null}") << true << 0;
    QTest::newRow("valid file") << true << QByteArray("{\"LastIssue\":31}") << false << 31;
}

void MainWindowRefreshTest::firstStartDecision()
{
    QFETCH(bool, writeFile);
    QFETCH(QByteArray, file);
    QFETCH(bool, firstStart);
    QFETCH(int, lastIssue);
    if (writeFile)
        WriteSettingsFile(*m_home, file);

    auto window = Build();
    QCOMPARE(window->HomeDirectory(), SettingsFolder(*m_home));
    QCOMPARE(window->FirstStart(), firstStart);
    const Settings live = window->SettingsSnapshot();
    QVERIFY(live.IssueTime);
    QCOMPARE(live.LastIssue, lastIssue);
    QCOMPARE(window->Connected(), false);
    if (!firstStart)
        QVERIFY(!QFile::exists(SettingsFile(*m_home) + QStringLiteral(".bad")));
    else if (writeFile && !file.trimmed().isEmpty())
        QCOMPARE(QFile(SettingsFile(*m_home) + QStringLiteral(".bad")).size(), file.size());
}

void MainWindowRefreshTest::periodicSaveRewritesTheFile()
{
    // An older file with a member the records no longer know, rights too wide, no IssueTime.
    WriteSettingsFile(*m_home, "{\"TimeEntryInterval\":1,\"LastIssue\":5,\"Obsolete\":true}");
    QVERIFY(::chmod(QFile::encodeName(SettingsFile(*m_home)).constData(), 0644) == 0);
    auto window = Build();
    window->ChangeSettings([](Settings& settings) { settings.LastIssue = 6; });

    QTRY_VERIFY_WITH_TIMEOUT(SettingsStore(SettingsFolder(*m_home)).Load().Settings.LastIssue == 6, 4000);
    Settings expected;
    expected.TimeEntryInterval = 1;
    expected.LastIssue = 6;
    expected.IssueTime = std::make_shared<Quorvel::Timer>();
    QFile file(SettingsFile(*m_home));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), WriteSettings(expected));
    struct stat info
    {
    };
    QCOMPARE(::stat(QFile::encodeName(SettingsFile(*m_home)).constData(), &info), 0);
    QCOMPARE(int(info.st_mode & 0777), 0600);
}

void MainWindowRefreshTest::nonPositiveIntervalIsNoBusyLoop()
{
    WriteSettingsFile(*m_home, "{\"TimeEntryInterval\":0,\"IssueListUpdateInterval\":-5}");
    const QByteArray handWritten = ReadAllOf(SettingsFile(*m_home));
    auto window = Build();
    // A save replaces a file that differs from what it writes by a new one, which exists before
    // the old one goes, so each such save shows as a change of inode (a later file may get back
    // the number of an earlier one, never that of the file it replaces). The hand-written text
    // is put back in place after each, so that every save has something to write.
    int files = 0;
    ino_t last = 0;
    QElapsedTimer watch;
    watch.start();
    while (watch.elapsed() < 3500) {
        if (const ino_t inode = Inode(SettingsFile(*m_home)); inode && inode != last) {
            ++files;
            last = inode;
            QFile file(SettingsFile(*m_home));
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            QCOMPARE(file.write(handWritten), handWritten.size());
        }
        QTest::qWait(5);
    }
    // The original file plus one save per second.
    QVERIFY2(files >= 3 && files <= 6, qPrintable(QString::number(files)));
}

void MainWindowRefreshTest::namedThreadsRun()
{
    auto window = Build();
    // The window's threads are its children, found by their names.
    auto* projectThread = window->findChild<QThread*>(QStringLiteral("UpdateProjectThread"));
    auto* settingsThread = window->findChild<QThread*>(QStringLiteral("UpdateSettingsThread"));
    QVERIFY(projectThread && projectThread->isRunning());
    QVERIFY(settingsThread && settingsThread->isRunning());
    QCOMPARE(projectThread->objectName(), QStringLiteral("UpdateProjectThread"));
    QCOMPARE(settingsThread->objectName(), QStringLiteral("UpdateSettingsThread"));
    QVERIFY(window->findChild<QThread*>(QStringLiteral("SubmitPendingTime")));
    // The system names are cut to what the platform allows; each thread sets its own as it starts.
    for (const QString& name : { QStringLiteral("UpdateProjectTh"), QStringLiteral("UpdateSettingsT"),
             QStringLiteral("SubmitPendingTi") })
        QTRY_VERIFY2(SystemThreadNames().contains(name), qPrintable(SystemThreadNames().join(u',')));
}

void MainWindowRefreshTest::clockShowsTheTime()
{
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    auto window = Build();
    QTRY_VERIFY_WITH_TIMEOUT(!Controls(window).ClockText->text().isEmpty(), 3000);
    const QString shown = Controls(window).ClockText->text();
    QLocale::setDefault(previous);
    QVERIFY2(QRegularExpression(QStringLiteral("^(0[1-9]|1[0-2]):[0-5]\\d:[0-5]\\d (AM|PM)$"))
                 .match(shown)
                 .hasMatch(),
        qPrintable(shown));
    const QTime now = QTime::currentTime();
    const QTime parsed
        = QLocale(QLocale::English, QLocale::UnitedStates).toTime(shown, QStringLiteral("hh:mm:ss AP"));
    QVERIFY(parsed.isValid());
    QVERIFY2(qAbs(parsed.secsTo(now)) <= 3 || qAbs(parsed.secsTo(now)) >= 86400 - 3, qPrintable(shown));
}

void MainWindowRefreshTest::noServerLeavesTheNameAndEndsCleanly()
{
    Settings settings;
    settings.RedmineUrl = DeadServerUrl();
    settings.ApiKey = QStringLiteral("0123456789abcdef");
    settings.IssueListUpdateInterval = 1;
    settings.IssueTime = std::make_shared<Quorvel::Timer>();
    settings.IssueTime->Issue = 7;
    settings.IssueTime->Seconds = 3600;
    settings.IssueTime->Submitted = false;
    WriteSettingsFile(*m_home, WriteSettings(settings));

    QElapsedTimer watch;
    watch.start();
    auto window = Build();
    QVERIFY(!window->FirstStart());
    QCOMPARE(window->Connected(), false);
    QTest::qWait(1500);
    QCOMPARE(Controls(window).lblAccountName->text(), QStringLiteral("Your Name"));
    QVERIFY(!window->Account());
    QVERIFY(!window->Projects());
    QVERIFY(!window->IssuesLoaded());
    // The pending entry stays pending, and the window goes away without waiting for it.
    QVERIFY(!window->SettingsSnapshot().IssueTime->Submitted);
    QElapsedTimer ending;
    ending.start();
    window.reset();
    QVERIFY2(ending.elapsed() < 2000, qPrintable(QString::number(ending.elapsed())));
}

// The start's test fails, yet the account asked for right after it arrives: the server is there
// and takes the key, so the status bar says "Ready" now, not an interval later.
void MainWindowRefreshTest::accountAfterAFailedTestIsAConnection()
{
    SwitchableRedmine server;
    server.Set(SwitchableRedmine::Mode::TestFails);
    WriteServerSettings(server, 3600);
    auto window = Build();
    QCOMPARE(window->Connected(), false);
    QVERIFY(Controls(window).StatusPanel->text() != QStringLiteral("Ready"));

    QTRY_COMPARE_WITH_TIMEOUT(Controls(window).lblAccountName->text(), QStringLiteral("Redmine Admin"), 5000);
    QTRY_VERIFY_WITH_TIMEOUT(window->IssuesLoaded(), 5000);
    QVERIFY(window->Connected());
    QTRY_COMPARE(Controls(window).StatusPanel->text(), QStringLiteral("Ready"));
    QCOMPARE(server.Count("/users/current.json"), 1);
}

void MainWindowRefreshTest::wrongKeyIsTestedOncePerIntervalThenTheChainRuns()
{
    SwitchableRedmine server;
    server.Set(SwitchableRedmine::Mode::WrongKey);
    WriteServerSettings(server, 1);

    QElapsedTimer since;
    since.start();
    auto window = Build();
    // The start's test goes on while the window shows; its outcome comes from the event loop.
    QTRY_COMPARE(
        Controls(window).StatusPanel->text(), QStringLiteral("Invalid API key or insufficient permissions"));
    QCOMPARE(window->Connected(), false);
    // The test at start, then one per interval: never more than the time allows.
    QTRY_VERIFY_WITH_TIMEOUT(server.Count("/users/current.json") >= 3, 10000);
    const QStringList seen = Targets(server.Requests());
    const qint64 elapsed = since.elapsed();
    const qsizetype tests = seen.count(QStringLiteral("GET /users/current.json"));
    QVERIFY2(
        tests <= 1 + elapsed / 1000, qPrintable(QStringLiteral("%1 tests in %2 ms").arg(tests).arg(elapsed)));
    // Nothing but tests and the one account request of the start went out meanwhile.
    QCOMPARE(seen.size(), tests + 1);
    QCOMPARE(seen.count(QStringLiteral("GET /my/account.json")), 1);
    QCOMPARE(Controls(window).lblAccountName->text(), QStringLiteral("Your Name"));
    QCOMPARE(
        Controls(window).StatusPanel->text(), QStringLiteral("Invalid API key or insufficient permissions"));

    // The key is accepted now (an administrator fixed it): the next test succeeds and the
    // chain runs from the account on, as at start.
    const qsizetype before = server.Requests().size();
    server.Set(SwitchableRedmine::Mode::Answer);
    QTRY_COMPARE_WITH_TIMEOUT(Controls(window).lblAccountName->text(), QStringLiteral("Redmine Admin"), 5000);
    QVERIFY(window->Connected());
    QTRY_VERIFY_WITH_TIMEOUT(window->IssuesAssigned() && window->IssuesLoaded() && window->Trackers(), 5000);
    QCOMPARE(Controls(window).StatusPanel->text(), QStringLiteral("Ready"));
    const QStringList after = Targets(server.Requests(), before);
    QVERIFY2(after.size() >= 9, qPrintable(after.join(u'\n')));
    QCOMPARE(after.mid(0, 3),
        (QStringList { "GET /users/current.json", "GET /my/account.json",
            "GET /projects.json?include=time_entry_activities,trackers,enabled_modules&limit=100" }));
    QStringList lists = after.mid(3, 6);
    lists.sort();
    QCOMPARE(lists,
        (QStringList { "GET /enumerations/issue_priorities.json?limit=100",
            "GET /issue_statuses.json?limit=100",
            "GET /issues.json?assigned_to_id=me&offset=0&limit=100&include=attachments&sort=updated_on:desc",
            "GET /issues.json?offset=0&limit=100&include=attachments&sort=updated_on:desc",
            "GET /issues.json?watcher_id=me&offset=0&limit=100&include=attachments,watchers,journals&sort="
            "updated_on:desc",
            "GET /trackers.json?limit=100" }));
    // From now on the periodic refresh, without the account.
    QTRY_VERIFY_WITH_TIMEOUT(server.Count("/projects.json") >= 2, 5000);
    QCOMPARE(server.Count("/my/account.json"), 2);
}

void MainWindowRefreshTest::outageWhileConnectedIsToldAndOvercome()
{
    SwitchableRedmine server;
    WriteServerSettings(server, 1);
    auto window = Build();
    QTRY_COMPARE(Controls(window).StatusPanel->text(), QStringLiteral("Ready"));
    QVERIFY(window->Connected());
    QTRY_VERIFY_WITH_TIMEOUT(window->IssuesLoaded(), 5000);
    QTRY_COMPARE_WITH_TIMEOUT(Controls(window).StatusPanel->text(), QStringLiteral("Ready"), 5000);
    const auto shown = window->Issues();
    QTRY_VERIFY_WITH_TIMEOUT(!window->IssuePanelViewModel()->IssuePanels().isEmpty(), 5000);
    const qsizetype panels = window->IssuePanelViewModel()->IssuePanels().size();

    // The refresh fails and says so, the test that follows finds why, and the list stays on
    // screen.
    server.Set(SwitchableRedmine::Mode::Outage);
    QTRY_COMPARE_WITH_TIMEOUT(
        Controls(window).StatusPanel->text(), QStringLiteral("Cannot reach the server"), 5000);
    QTRY_VERIFY_WITH_TIMEOUT(!window->Connected(), 5000);
    QCOMPARE(Controls(window).StatusPanel->text(), QStringLiteral("Cannot reach the server"));
    QCOMPARE(window->Issues(), shown);
    QCOMPARE(window->IssuePanelViewModel()->IssuePanels().size(), panels);
    // The search keeps telling it in place of "Ready".
    QTest::mouseClick(Controls(window).btnSearch, Qt::LeftButton);
    QCOMPARE(Controls(window).StatusPanel->text(), QStringLiteral("Cannot reach the server"));

    const int accountsBefore = server.Count("/my/account.json");
    server.Set(SwitchableRedmine::Mode::Answer);
    QTRY_COMPARE_WITH_TIMEOUT(Controls(window).StatusPanel->text(), QStringLiteral("Ready"), 5000);
    QVERIFY(window->Connected());
    // Back from the account on, and the lists are new.
    QTRY_COMPARE_WITH_TIMEOUT(server.Count("/my/account.json"), accountsBefore + 1, 5000);
    QTRY_VERIFY_WITH_TIMEOUT(window->Issues() != shown, 5000);
}

// The connection test passes, yet one read of the refresh brings nothing: the list on screen
// stays as it was, and the status bar and the console say why in place of "Ready" until the
// same read succeeds again.
void MainWindowRefreshTest::failedReadIsAFailedRefresh_data()
{
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<ScriptedReply>("fault");
    QTest::addColumn<int>("timeoutMs");
    QTest::addColumn<QString>("status"); // its beginning
    QTest::addColumn<QString>("line"); // the beginning of the console's line
    const QString issues = QStringLiteral("The issue list could not be read: ");
    const QString tooLarge = QStringLiteral("The server's answer is larger than 32 MB");
    const QByteArray record = R"({"id":2,"project":{"id":1,"name":"Web"},"subject":"Fine"})";
    QTest::newRow("an issue id of 2^63")
        << QByteArray("/issues.json")
        << ScriptedReply::Json(200, R"({"issues":[)" + record + R"(,{"id":9223372036854775808}]})") << 20000
        << issues << issues;
    QTest::newRow("spent hours of \"NaN\"")
        << QByteArray("/issues.json")
        << ScriptedReply::Json(200, R"({"issues":[)" + record + R"(,{"id":3,"spent_hours":"NaN"}]})") << 20000
        << issues << issues;
    QTest::newRow("issues without end")
        << QByteArray("/issues.json") << ScriptedReply::Endless(200, "{") << 20000 << tooLarge << tooLarge;
    // Cut by the time-out at every refresh, while the connection test goes through.
    QTest::newRow("projects trickled a byte at a time")
        << QByteArray("/projects.json") << ScriptedReply::Trickled(200, RedmineReply("projects.json"), 100)
        << 1500 << QStringLiteral("Cannot reach the server")
        << QStringLiteral("The project list could not be read: ");
}

void MainWindowRefreshTest::failedReadIsAFailedRefresh()
{
    QFETCH(QByteArray, path);
    QFETCH(ScriptedReply, fault);
    QFETCH(int, timeoutMs);
    QFETCH(QString, status);
    QFETCH(QString, line);
    Quorvel::Redmine::SetRequestTimeout(std::chrono::milliseconds(timeoutMs));
    const auto restore = qScopeGuard([] { Quorvel::Redmine::SetRequestTimeout(std::chrono::seconds(100)); });
    SwitchableRedmine server;
    WriteServerSettings(server, 1);
    auto window = Build();
    QTRY_VERIFY_WITH_TIMEOUT(!window->IssuePanelViewModel()->IssuePanels().isEmpty(), 5000);
    QTRY_COMPARE_WITH_TIMEOUT(Controls(window).StatusPanel->text(), QStringLiteral("Ready"), 5000);
    const auto shown = window->Issues();
    const auto projects = window->Projects();
    const qsizetype panels = window->IssuePanelViewModel()->IssuePanels().size();

    // Waited for without a word of the test's own while the console is caught.
    QStringList printed;
    {
        const ConsoleCapture console;
        server.SetFault({ path }, fault);
        static_cast<void>(
            QTest::qWaitFor([&] { return Controls(window).StatusPanel->text().startsWith(status); }, 10000));
        printed = console.Lines();
    }
    QVERIFY2(Controls(window).StatusPanel->text().startsWith(status),
        qPrintable(Controls(window).StatusPanel->text()));
    QVERIFY(window->Connected());
    QCOMPARE(window->Issues(), shown);
    if (path == "/projects.json")
        QCOMPARE(window->Projects(), projects);
    QCOMPARE(window->IssuePanelViewModel()->IssuePanels().size(), panels);
    QVERIFY2(printed.filter(line).size() >= 1, qPrintable(printed.join(u'\n')));
    // Refreshes later it still says so: neither the projects that come meanwhile nor the
    // connection test that follows a failed projects refresh are a reason for "Ready".
    const int refreshes = server.Count("/projects.json") + server.Count("/users/current.json");
    QTRY_VERIFY_WITH_TIMEOUT(
        server.Count("/projects.json") + server.Count("/users/current.json") >= refreshes + 2, 10000);
    QTest::qWait(100);
    QVERIFY2(Controls(window).StatusPanel->text().startsWith(status),
        qPrintable(Controls(window).StatusPanel->text()));
    QCOMPARE(window->Issues(), shown);

    server.ClearFault();
    QTRY_COMPARE_WITH_TIMEOUT(Controls(window).StatusPanel->text(), QStringLiteral("Ready"), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(window->Issues() != shown && window->Projects() != projects, 5000);
}

// A page in front of the server that passes the connection test (it holds "user") but is no
// account: nothing loads, and the status bar says so rather than "Ready".
void MainWindowRefreshTest::accountThatCannotBeReadIsNoReady_data()
{
    QTest::addColumn<ScriptedReply>("page");
    QTest::newRow("a sign-in page") << ScriptedReply::Html(
        200, R"(<html><form action="/login"><input name="user"></form></html>)");
    QTest::newRow("JSON without a user") << ScriptedReply::Json(200, R"({"users":[],"project":null})");
}

void MainWindowRefreshTest::accountThatCannotBeReadIsNoReady()
{
    QFETCH(ScriptedReply, page);
    SwitchableRedmine server;
    // In front of the whole server: the connection test's request gets it too.
    server.SetFault({ "/users/current.json", "/my/account.json" }, page);
    WriteServerSettings(server, 1);
    const QString told = QStringLiteral("The account could not be read: ");
    std::unique_ptr<MainWindow> window;
    QStringList printed;
    {
        const ConsoleCapture console;
        window = Build();
        // Asked for again at the next refresh, and still no "Ready".
        static_cast<void>(QTest::qWaitFor([&] { return server.Count("/my/account.json") >= 2; }, 10000));
        static_cast<void>(
            QTest::qWaitFor([&] { return Controls(window).StatusPanel->text().startsWith(told); }, 5000));
        printed = console.Lines();
    }
    QVERIFY(server.Count("/my/account.json") >= 2);
    QVERIFY2(Controls(window).StatusPanel->text().startsWith(told),
        qPrintable(Controls(window).StatusPanel->text()));
    QVERIFY(window->Connected());
    QVERIFY(!window->Account());
    QVERIFY(!window->Projects());
    QVERIFY2(printed.filter(told).size() >= 1, qPrintable(printed.join(u'\n')));

    server.ClearFault();
    QTRY_COMPARE_WITH_TIMEOUT(Controls(window).lblAccountName->text(), QStringLiteral("Redmine Admin"), 5000);
    QTRY_COMPARE_WITH_TIMEOUT(Controls(window).StatusPanel->text(), QStringLiteral("Ready"), 5000);
}

void MainWindowRefreshTest::endIsPromptWhileATestWaitsForTheServer()
{
    SwitchableRedmine server;
    server.Set(SwitchableRedmine::Mode::WrongKey);
    WriteServerSettings(server, 1);
    Quorvel::Redmine::SetRequestTimeout(std::chrono::seconds(100));
    auto window = Build();
    // The next test reaches a server that never answers; the window goes while it waits.
    server.Set(SwitchableRedmine::Mode::Hang);
    const int tests = server.Count("/users/current.json");
    QTRY_VERIFY_WITH_TIMEOUT(server.Count("/users/current.json") > tests, 5000);
    QElapsedTimer ending;
    ending.start();
    window.reset();
    QVERIFY2(ending.elapsed() < 2000, qPrintable(QString::number(ending.elapsed())));
}

void MainWindowRefreshTest::failedSaveIsToldUntilOneSucceeds()
{
    WriteSettingsFile(*m_home, "{\"TimeEntryInterval\":1}");
    auto window = Build();
    const QString usual = Controls(window).StatusPanel->text();
    QVERIFY(!usual.startsWith(QStringLiteral("Settings could not be saved")));

    // A folder where the file belongs: the new file cannot take its name.
    QVERIFY(QFile::remove(SettingsFile(*m_home)));
    QVERIFY(QDir().mkdir(SettingsFile(*m_home)));
    const QString told
        = QStringLiteral("Settings could not be saved: ") + QString::fromLocal8Bit(std::strerror(EISDIR));
    QTRY_COMPARE_WITH_TIMEOUT(Controls(window).StatusPanel->text(), told, 4000);
    QCOMPARE(window->ReadyStatus(), told);
    // It stays while the saves keep failing.
    QTest::qWait(1500);
    QCOMPARE(Controls(window).StatusPanel->text(), told);

    QVERIFY(QDir().rmdir(SettingsFile(*m_home)));
    QTRY_COMPARE_WITH_TIMEOUT(Controls(window).StatusPanel->text(), usual, 4000);
    QCOMPARE(SettingsStore(SettingsFolder(*m_home)).Load().Outcome, SettingsStore::LoadOutcome::Loaded);
}

void MainWindowRefreshTest::unusableSettingsFolderStartsAndSaysWhy()
{
    // A home that is a file: no settings folder can be made below it.
    const QString home = m_home->filePath(QStringLiteral("home"));
    QFile blocker(home);
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    qputenv("HOME", QFile::encodeName(home));
    auto window = Build();
    QCOMPARE(window->HomeDirectory(), home + QStringLiteral("/.Quorvel"));
    QVERIFY(window->FirstStart());
    QVERIFY(window->KeepRunning());
    const QString status = Controls(window).StatusPanel->text();
    QVERIFY2(status.startsWith(QStringLiteral("Settings could not be saved: the settings folder ") + home
                 + QStringLiteral("/.Quorvel cannot be created")),
        qPrintable(status));
    // The window works on with what it has in memory.
    window->ChangeSettings([](Settings& settings) { settings.LastIssue = 8; });
    QVERIFY(!window->SaveSettings());
    QCOMPARE(window->SettingsSnapshot().LastIssue, 8);
    QTRY_VERIFY(
        Controls(window).StatusPanel->text().startsWith(QStringLiteral("Settings could not be saved: ")));
}

void MainWindowRefreshTest::movedAsideUnbookedEntryIsNamedInAWindow_data()
{
    // Each file still holds an hour and a half of issue 42 not booked yet.
    QTest::addColumn<QByteArray>("file");
    const QByteArray entry = "\"IssueTime\":{\"Issue\":42,\"UserID\":5,\"Activity\":9,\"Seconds\":5400,"
                             "\"Submitted\":false,\"SpentOn\":\"2024-03-05\"";
    QTest::newRow("broken elsewhere") << "{\"LastIssue\":null," + entry + "}}";
    // As an older version wrote it after a busy day's list: whole, but too large to be read.
    QByteArray ids;
    for (int id = 1; id <= 150000; ++id)
        ids += (id > 1 ? "," : "") + QByteArray::number(1000000 + id);
    QTest::newRow("larger than a start reads") << "{\"RedmineUrl\":\"http://r.example\",\"ApiKey\":\"k\","
            + entry + ",\"SentAt\":\"2024-03-05T17:00:00Z\",\"EntriesBeforeSent\":[" + ids + "]}}";
}

void MainWindowRefreshTest::movedAsideUnbookedEntryIsNamedInAWindow()
{
    QFETCH(QByteArray, file);
    WriteSettingsFile(*m_home, file);
    auto window = Build();
    QVERIFY(window->FirstStart());
    window->show();
    const auto notices = [] {
        QList<MessageDialog*> found;
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* notice = qobject_cast<MessageDialog*>(widget); notice && notice->isVisible())
                found << notice;
        return found;
    };
    QTRY_COMPARE(notices().size(), 1);
    MessageDialog* notice = notices().first();
    QCOMPARE(notice->windowTitle(), QStringLiteral("Settings"));
    const QString text = notice->TextBlock()->text();
    for (const QString& part : { QStringLiteral("issue #42"), QStringLiteral("1.5 h"),
             QStringLiteral("2024-03-05"), SettingsFile(*m_home) + QStringLiteral(".bad") })
        QVERIFY2(text.contains(part), qPrintable(text));
    QVERIFY(QFile::exists(SettingsFile(*m_home) + QStringLiteral(".bad")));
    // Once only.
    notice->close();
    QTest::qWait(200);
    QVERIFY(notices().isEmpty());
}

// A day of 150,000 time entries listed before a booking that the server turned away (503):
// what the booking keeps to tell its own entry from the others stays small enough for the next
// start to read the file back, and that start books the entry, once.
void MainWindowRefreshTest::busyDayBeforeARefusedBookingReadsBackAndBooksOnce()
{
    SwitchableRedmine server;
    // Ids of a long-lived server; one entry in a thousand has the pending entry's half hour.
    QByteArray entries;
    for (int n = 1; n <= 150000; ++n)
        entries += (n > 1 ? ",{\"id\":" : "{\"id\":") + QByteArray::number(10000000 + n)
            + (n % 1000 == 0 ? ",\"hours\":0.5}" : ",\"hours\":0.25}");
    server.SetTimeEntries(
        R"({"time_entries":[)" + entries + R"(],"total_count":150000,"offset":0,"limit":100})");
    server.SetBookingReply(ScriptedReply::Empty(503));
    Settings settings;
    settings.RedmineUrl = server.Url();
    settings.ApiKey = QStringLiteral("0123456789abcdef");
    settings.IssueListUpdateInterval = 3600;
    settings.TimeEntryInterval = 3600;
    settings.IssueTime = std::make_shared<Quorvel::Timer>();
    settings.IssueTime->Issue = 42;
    settings.IssueTime->UserID = 1;
    settings.IssueTime->Activity = 9;
    settings.IssueTime->Seconds = 1800;
    settings.IssueTime->Submitted = false;
    settings.IssueTime->SpentOn = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    WriteSettingsFile(*m_home, WriteSettings(settings));

    {
        auto window = Build();
        QTRY_COMPARE_WITH_TIMEOUT(server.Bookings(), 1, 30000);
        QVERIFY(window->IssuePanelViewModel()->Booker().WaitForBookings(std::chrono::seconds(10)));
        QVERIFY(!window->SettingsSnapshot().IssueTime->Submitted);
    }
    const qint64 size = QFileInfo(SettingsFile(*m_home)).size();
    qInfo("The settings file after the turned-away booking: %lld bytes", size);
    QVERIFY2(size <= SettingsStore::MaxFileSize, qPrintable(QString::number(size)));
    const auto kept = SettingsStore(SettingsFolder(*m_home)).Load();
    QCOMPARE(kept.Outcome, SettingsStore::LoadOutcome::Loaded);
    QVERIFY(!kept.Settings.IssueTime->Submitted);
    QVERIFY(!kept.Settings.IssueTime->SentAt.isEmpty());

    // The next start, against a server that books.
    server.SetBookingReply(ScriptedReply::Json(201, RedmineReply("time-entry-created.json")));
    auto window = Build();
    QVERIFY(!window->FirstStart());
    QCOMPARE(window->SettingsSnapshot().RedmineUrl, server.Url());
    QVERIFY(!QFile::exists(SettingsFile(*m_home) + QStringLiteral(".bad")));
    QTRY_VERIFY_WITH_TIMEOUT(window->SettingsSnapshot().IssueTime->Submitted, 30000);
    QVERIFY(window->IssuePanelViewModel()->Booker().WaitForBookings(std::chrono::seconds(10)));
    QTRY_VERIFY_WITH_TIMEOUT(
        SettingsStore(SettingsFolder(*m_home)).Load().Settings.IssueTime->Submitted, 10000);
    QCOMPARE(server.Bookings(), 2);
}

QTEST_MAIN(MainWindowRefreshTest)
#include "MainWindowRefreshTest.moc"
