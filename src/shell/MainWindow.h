#pragma once

#include "records/AccountReply.h"
#include "records/IssuePrioritiesReply.h"
#include "records/IssueReplies.h"
#include "records/IssueStatusesReply.h"
#include "records/ProjectsReply.h"
#include "records/SettingsFile.h"
#include "records/TrackersReply.h"
#include "redmine/ConnectionTestResult.h"
#include "redmine/Event.h"
#include "redmine/IssueEventArgs.h"
#include "redmine/ProjectMemberships.h"
#include "redmine/ReadFailedEventArgs.h"
#include "redmine/RedmineOwner.h"
#include "redmine/RedmineView.h"
#include "shell/SettingsStore.h"

#include <QFuture>
#include <QMainWindow>
#include <QMargins>
#include <QString>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <stop_token>

class QAction;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QPushButton;
class QThread;

namespace Ui {
class MainWindow;
}

namespace Quorvel {
class Redmine;
struct AccountEventArgs;
struct IssuesEventArgs;
struct IssueStatusesEventArgs;
struct IssuePrioritiesEventArgs;
struct TrackersEventArgs;
class IssuePanelViewModel;
class App;
class BackgroundWait;
class WallClock;
struct ProjectsEventArgs;

// The program's only top-level window, and the hub the rest hangs off: besides its widgets it
// holds the live settings, the Redmine client and the most recent server lists. Panels use the
// accessors below; dialogs see the narrower RedmineView so they cannot reach the window itself.
class MainWindow : public QMainWindow, public Quorvel::RedmineOwner, public Quorvel::RedmineView
{
    Q_OBJECT
public:
    // The constructor runs the start-up steps in an order that matters (handlers are subscribed
    // before the first request goes out); see MainWindow.cpp. UI thread, once per process.
    explicit MainWindow(Quorvel::App* app);
    ~MainWindow() override;

    Quorvel::App* Application() const { return m_app; }

    // 0 while no timer counts. Atomic because the background loops read it; the setter touches
    // the tray icon, so it belongs to the UI thread.
    int RunningIssue() const { return m_runningIssue.load(); }
    void SetRunningIssue(int value);

    // Menu actions. Dialogs are opened with open(), not exec(), so the event loop keeps the
    // panels' timers and the refresh going; "Quit" does not come back.
    void OnNewIssueClick();
    void OnSettingsClick();
    void OnAboutClick();
    void OnQuitClick();

    // Only one timer may count at a time. Each panel subscribes here so that starting one greys
    // out the Start of all the others.
    Quorvel::Event<MainWindow, Quorvel::IssueEventArgs> EnablePanel;
    // A panel's timer started (enable == false) or stopped: the other panels hear it through
    // EnablePanel, and the search box and "Settings" stay locked while time is counted. A no-op
    // with no panel subscribed. UI thread.
    void OnEnablePanel(bool enable, int issueId);

    void EnableSearch(bool enable);
    // UI thread only, like every widget access.
    QString SearchText() const;
    void ShowStatus(const QString& text);

    // The live settings record, shared by every thread through one lock: a snapshot is an
    // independent deep copy; a change runs under the lock and must not block, nor call
    // SettingsSnapshot, ChangeSettings or SaveSettings (the lock is not recursive).
    Quorvel::Settings SettingsSnapshot() const override;
    void ChangeSettings(const std::function<void(Quorvel::Settings&)>& change);
    // Writes one consistent snapshot of the settings to the settings file; saves from any
    // thread are serialized. A failed save leaves the old file, ends nothing and is told: on the
    // console once per cause, and in the status bar until a save succeeds.
    SettingsStore::SaveResult SaveSettings();
    // True when this run began without a usable settings file (missing, blank or moved aside
    // as bad): the settings dialog is to open by itself once the window is visible.
    bool FirstStart() const { return m_firstStart; }
    // Path of the settings folder.
    QString HomeDirectory() const { return m_homeDirectory; }
    // The version the build was given (project() in CMakeLists.txt).
    QString Version() const override;

    // The server address and key for the client, read under the settings lock.
    Quorvel::RedmineAccess CurrentAccess() const override;
    // The one client, created at construction with this window as its owner.
    Quorvel::Redmine& Redmine() const override { return *m_redmine; }
    Quorvel::ProjectMemberships& ProjectMemberships() const override { return *m_projectMemberships; }

    // The last lists loaded from the server, each replaced whole when a new reply arrives
    // (on the UI thread or a worker thread); readers on any thread see the old or the new one.
    std::shared_ptr<Quorvel::Account> Account() const { return m_account.load(); }
    std::shared_ptr<Quorvel::Issues> Issues() const { return m_issues.load(); }
    std::shared_ptr<Quorvel::Issues> IssuesWatchers() const { return m_issuesWatchers.load(); }
    std::shared_ptr<Quorvel::Issues> IssuesAssigned() const { return m_issuesAssigned.load(); }
    std::shared_ptr<Quorvel::Projects> Projects() const override { return m_projects.load(); }
    std::shared_ptr<Quorvel::IssueStatuses> IssueStatuses() const override { return m_issueStatuses.load(); }
    std::shared_ptr<Quorvel::IssuePriorities> IssuePriorities() const override
    {
        return m_issuePriorities.load();
    }
    std::shared_ptr<Quorvel::Trackers> Trackers() const override { return m_trackers.load(); }
    // Each stores its list as the arrival of its reply does, and nothing more: no request
    // follows and nothing is shown. The refresh chain stores through them; a test stands in
    // for a reply with them.
    void StoreAccount(std::shared_ptr<Quorvel::Account> account) { m_account.store(std::move(account)); }
    void StoreIssues(std::shared_ptr<Quorvel::Issues> issues) { m_issues.store(std::move(issues)); }
    void StoreProjects(std::shared_ptr<Quorvel::Projects> projects) { m_projects.store(std::move(projects)); }
    void StoreIssueStatuses(std::shared_ptr<Quorvel::IssueStatuses> statuses)
    {
        m_issueStatuses.store(std::move(statuses));
    }
    void StoreIssuePriorities(std::shared_ptr<Quorvel::IssuePriorities> priorities)
    {
        m_issuePriorities.store(std::move(priorities));
    }
    void StoreTrackers(std::shared_ptr<Quorvel::Trackers> trackers) { m_trackers.store(std::move(trackers)); }
    // Stores the account, shows the user's name and goes on with the projects.
    void SetAccount(std::shared_ptr<Quorvel::Account> account);

    // The list of issue panels shown in the window; null once the window is being destroyed.
    Quorvel::IssuePanelViewModel* IssuePanelViewModel() const { return m_issuePanelViewModel.get(); }
    // The status-bar clock, whose beat also moves a running panel's live time; null once the
    // window has stopped its background work.
    WallClock* Clock() const { return m_clock.get(); }

    // False once the window has begun to stop its background work. Any thread.
    bool KeepRunning() const { return m_keepRunning.load(); }
    // True once the first list of all issues has arrived. Any thread.
    bool IssuesLoaded() const { return m_issuesLoaded.load(); }
    // Outcome of the last connection test taken (see TakeConnectionTest). Any thread.
    bool Connected() const { return m_connected.load(); }
    // What the status bar shows when it is idle: "Settings could not be saved: " and the cause
    // while the last save failed; else "Connecting..." while a test of the window's own
    // (start-up, settings) waits for its outcome; else, while connected, the failure of the
    // earliest read of the refresh whose last try failed, or, while the pending entry belongs
    // to another server, what TimeEntryBooker::KeptElsewhere says, or "Ready"; else the
    // cause that the last connection test found. Any thread.
    QString ReadyStatus() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void SetUpForm();
    // Window icon, search margins, search handlers: once, when first shown.
    void OnFirstShown();
    // The window, its frame included, and its least height fit the screen's free area: the
    // minimum heights of the window and its list give way on a screen too low for them.
    void FitToScreen();
    // Fits again once the window manager's frame around the window has changed.
    void FitToNewFrame();

    // The start-up steps, in the order in which the constructor runs them.
    QString GetHomeDirectory();
    void ReadSettings();
    void CreateRedmine();
    void CreateIssuePanelViewModel();
    void SubscribeAutoUpdate();
    void StartSubmitPendingTime();
    void SubscribeClientEvents();
    // Starts a connection test of the window's own and returns at once; the status bar says
    // "Connecting..." meanwhile. `tested` runs on the UI thread with the outcome taken, or
    // false when a newer test's outcome came first; never once the window has begun to go.
    void TestConnection(std::function<void(bool counted)> tested);
    void RequestAccount();
    void StartUpdateProjectThread();
    void StartUpdateSettingsThread();
    void StartClock();

    // The first-start settings flow, started by ReadSettings when the settings file is
    // missing, blank or bad: opens the settings dialog once the window is visible.
    void StartFirstStartFlow();
    // Opens the first start's settings over the window, once, when they are waiting for it.
    void PostFirstStartSettings();
    // Copies the six user fields of a confirmed settings dialog into the live settings,
    // saves them and starts a connection test with them; a new refresh interval counts from
    // now. `tested` runs once the test is over: true when it succeeded and the account is to
    // be asked for (again): none is loaded, or the address or key changed.
    void ApplySettings(const Quorvel::Settings& confirmed, std::function<void(bool accountDue)> tested);

    // The refresh chain: handlers of the client's events.
    void OnGetAccountLoaded(Quorvel::Redmine* sender, const Quorvel::AccountEventArgs& args);
    void OnGetProjectsLoaded(Quorvel::Redmine* sender, const Quorvel::ProjectsEventArgs& args);
    void OnIssuesWatchersLoaded(Quorvel::Redmine* sender, const Quorvel::IssuesEventArgs& args);
    void OnIssuesAssignedLoaded(Quorvel::Redmine* sender, const Quorvel::IssuesEventArgs& args);
    void OnIssuesLoaded(Quorvel::Redmine* sender, const Quorvel::IssuesEventArgs& args);
    void OnIssueStatusesLoaded(Quorvel::Redmine* sender, const Quorvel::IssueStatusesEventArgs& args);
    void OnIssuePrioritiesLoaded(Quorvel::Redmine* sender, const Quorvel::IssuePrioritiesEventArgs& args);
    void OnTrackersLoaded(Quorvel::Redmine* sender, const Quorvel::TrackersEventArgs& args);
    // A read of the refresh failed: the console says why and the status bar says so until the
    // same read succeeds. The failures of other reads (a panel's) are the panel's own.
    void OnReadFailed(Quorvel::Redmine* sender, const Quorvel::ReadFailedEventArgs& args);
    // The read's failure stands, or is over, for the status bar; any thread.
    void SetReadFailure(Quorvel::ReadFailedEventArgs::Read read, const QString& cause);
    void ClearReadFailure(Quorvel::ReadFailedEventArgs::Read read);
    // ShowConnectionStatus on the UI thread, from any thread.
    void PostConnectionStatus();

    // Bodies of "SubmitPendingTime", "UpdateProjectThread" and "UpdateSettingsThread".
    void SubmitPendingTime();
    void AutoUpdateThread();
    void AutoUpdateSettings();
    // Waits `interval` seconds (one second for 0 or less); false as soon as the window stops
    // its background work.
    bool WaitInterval(int interval) const;
    // One cycle of "UpdateProjectThread": the projects while connected (the account first
    // while none is loaded, a connection test after a failed refresh), otherwise a new
    // connection test.
    void RefreshOnce();
    // Tests the connection from "UpdateProjectThread" without blocking the window's end; a
    // first success after a failed test runs the chain from the account on.
    void RetryConnection();
    // Has the account requested on the UI thread, so that the chain runs there as at start.
    void PostRequestAccount();
    // Numbers a connection test as it starts. A test of the window's own (`shown`) has the
    // status bar say "Connecting..." until its outcome, or that of a newer test, is taken.
    quint64 BeginConnectionTest(bool shown);
    // Takes the outcome of test number `test` into Connected and the status bar, unless the
    // outcome of a test begun after it was taken first: a slow old test cannot undo the
    // verdict on settings confirmed meanwhile. False when it did not count.
    bool TakeConnectionTest(const Quorvel::ConnectionTestResult& result, quint64 test);
    // True while a test of the window's own waits for its outcome.
    bool WindowTestUnderWay() const;
    // The status bar shows ReadyStatus(); UI thread.
    void ShowConnectionStatus();
    // Ends the loops, the clock and the pending booking before the window goes away.
    void StopBackgroundWork();
    // A thread of normal priority named `name` (Qt object name and system thread name).
    QThread* StartNamedThread(const QString& name, std::function<void()> body);

    // Subscribed to the all-issues reply; the watched and assigned replies rebuild from their own
    // handlers, so this only acts while the settings show all issues.
    void AutoUpdate();
    // Has the list rebuilt on the UI thread, after the handlers of the event under way.
    void PostRebuild();
    // Search handlers, hooked when the window has loaded.
    void OnSearchClicked();
    void OnSearchKeyPressed(QKeyEvent* event);
    // Builds the list for the search box as it reads now and shows it from its first panel; a
    // refresh rebuilds through PostRebuild and leaves the list where it is scrolled to.
    void ShowSearchResult();

    std::unique_ptr<Ui::MainWindow> m_ui;
    // Named controls of the form, looked up once after it is built.
    QLabel* m_accountName = nullptr;
    QLineEdit* m_searchBox = nullptr;
    QPushButton* m_searchButton = nullptr;
    QAction* m_newIssueAction = nullptr;
    QAction* m_quitAction = nullptr;
    QAction* m_settingsAction = nullptr;
    QAction* m_aboutAction = nullptr;
    QLabel* m_clockText = nullptr;
    QLabel* m_statusPanel = nullptr;
    // The vertical list that holds the issue panels' blocks, in list order.
    QWidget* m_dynamicContainer = nullptr;

    Quorvel::App* m_app = nullptr;
    QString m_homeDirectory;
    bool m_firstStart = false;
    std::atomic<int> m_runningIssue { 0 };
    bool m_loadedHooked = false;
    bool m_loaded = false;
    bool m_fitsScreen = false;
    QMargins m_fittedFrame; // the frame the window was last fitted with
    bool m_settingsOnShow = false; // the first start's settings wait for the window to show
    QString m_folderProblem; // why the settings folder cannot be used; empty when it can
    QString m_movedAsideNotice; // names an unbooked entry of a moved-aside file, shown once
    std::atomic<bool> m_saveFailed { false }; // the last save failed

    mutable std::mutex m_settingsMutex;
    Quorvel::Settings m_settings;
    std::unique_ptr<SettingsStore> m_settingsStore;
    std::unique_ptr<Quorvel::Redmine> m_redmine;
    std::unique_ptr<Quorvel::ProjectMemberships> m_projectMemberships;
    std::unique_ptr<Quorvel::IssuePanelViewModel> m_issuePanelViewModel;

    std::atomic<std::shared_ptr<Quorvel::Account>> m_account;
    std::atomic<std::shared_ptr<Quorvel::Issues>> m_issues;
    std::atomic<std::shared_ptr<Quorvel::Issues>> m_issuesWatchers;
    std::atomic<std::shared_ptr<Quorvel::Issues>> m_issuesAssigned;
    std::atomic<std::shared_ptr<Quorvel::Projects>> m_projects;
    std::atomic<std::shared_ptr<Quorvel::IssueStatuses>> m_issueStatuses;
    std::atomic<std::shared_ptr<Quorvel::IssuePriorities>> m_issuePriorities;
    std::atomic<std::shared_ptr<Quorvel::Trackers>> m_trackers;

    // Read by the background loops.
    std::atomic<bool> m_keepRunning { true };
    std::atomic<bool> m_issuesLoaded { false };
    std::atomic<bool> m_connected { false };
    // Stops the wall clock.
    std::stop_source m_clockCancellation;
    // "SubmitPendingTime", "UpdateProjectThread" and "UpdateSettingsThread".
    QThread* m_submitPendingThread = nullptr;
    QThread* m_projectThread = nullptr;
    QThread* m_settingsThread = nullptr;
    std::unique_ptr<WallClock> m_clock;
    std::atomic<int> m_finishedThreadCount { 0 };
    // "SubmitPendingTime" waits here until the issues are loaded or the window goes away.
    std::mutex m_startUpMutex;
    std::condition_variable m_startUpChanged;
    // Wakes the two update loops, and the refresh's wait for an answer, when the window goes.
    std::shared_ptr<BackgroundWait> m_wait;
    // The last periodic projects request and the record before it; "UpdateProjectThread" only.
    QFuture<void> m_refresh;
    bool m_refreshUnderWay = false;
    std::shared_ptr<Quorvel::Projects> m_projectsBeforeRefresh;

    mutable std::mutex m_connectionMutex;
    QString m_connectionCause = QStringLiteral("Not connected"); // why the last test taken failed
    quint64 m_connectionTestsBegun = 0; // the number of the newest test
    quint64 m_connectionTestTaken = 0; // the number of the test whose outcome stands
    quint64 m_windowTest = 0; // the number of the window's newest own test
    // The refresh's reads whose last try failed, with the status bar's words for each; in the
    // order of the chain.
    std::map<Quorvel::ReadFailedEventArgs::Read, QString> m_readFailures;
};

} // namespace Quorvel
