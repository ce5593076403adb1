#include "shell/MainWindow.h"

#include "dialogs/AboutDialog.h"
#include "dialogs/NewDialog.h"
#include "dialogs/SettingsDialog.h"
#include "redmine/Console.h"
#include "redmine/Redmine.h"
#include "redmine/ThreadHandOver.h"
#include "shell/App.h"
#include "shell/BackgroundWait.h"
#include "shell/IssueListSource.h"
#include "shell/IssuePanelViewModel.h"
#include "shell/MessageDialog.h"
#include "shell/NewIssueFlow.h"
#include "shell/QVIcons.h"
#include "shell/SettingsStore.h"
#include "shell/TimeEntryBooker.h"
#include "shell/WallClock.h"
#include "ui_MainWindow.h"

#include <QDate>
#include <QKeyEvent>
#include <QPixmap>
#include <QPointer>
#include <QScreen>
#include <QScrollBar>
#include <QThread>
#include <QWindow>
#include <algorithm>
#include <utility>

namespace Quorvel {

MainWindow::MainWindow(Quorvel::App* app)
    : QMainWindow(nullptr)
    , m_app(app)
    , m_wait(std::make_shared<BackgroundWait>())
{
    SetUpForm();
    m_homeDirectory = GetHomeDirectory();
    ReadSettings();
    CreateRedmine();
    CreateIssuePanelViewModel();
    // The rebuild of the issue list is the first handler of the all-issues event, so the one
    // SubscribeClientEvents adds, which stores the new list, runs second; the rebuild it posts
    // is queued and so still sees the new list.
    SubscribeAutoUpdate();
    StartSubmitPendingTime();
    SubscribeClientEvents();
    // The account request, which starts the refresh chain, waits for the connection test,
    // unless a newer test (from the settings dialog, confirmed meanwhile) came first: then
    // that one's outcome decides about the account.
    TestConnection([this](bool counted) {
        if (counted)
            RequestAccount();
    });
    StartUpdateProjectThread();
    StartUpdateSettingsThread();
    StartClock();
    // From here on the first show runs OnFirstShown (window icon, search row).
    m_loadedHooked = true;
}

MainWindow::~MainWindow()
{
    // One order, in which nothing still running reads what goes:
    // 1. What produces work stops: the loops, the clock and the start-up submission (which
    //    uses the panels' booker, whose waits for the server end first) end, and their
    //    threads are waited for.
    StopBackgroundWork();
    // 2. The client raises nothing more, and the raises under way on pool threads, whose
    //    handlers read the client, the lists and the panels, have finished.
    if (m_redmine)
        m_redmine->StopEvents();
    // 3. The panels go, with their bookings, which may still post through the client.
    m_issuePanelViewModel.reset();
    // 4. The client goes; calls still under way end without raising anything.
    m_redmine.reset();
}

void MainWindow::SetUpForm()
{
    m_ui = std::make_unique<Ui::MainWindow>();
    m_ui->setupUi(this);
    m_accountName = m_ui->lblAccountName;
    m_searchBox = m_ui->eSearch;
    m_searchButton = m_ui->btnSearch;
    m_newIssueAction = m_ui->mnuNewIssue;
    m_quitAction = m_ui->mnuQuit;
    m_settingsAction = m_ui->mnuSettings;
    m_aboutAction = m_ui->mnuAbout;
    connect(m_newIssueAction, &QAction::triggered, this, &MainWindow::OnNewIssueClick);
    connect(m_quitAction, &QAction::triggered, this, &MainWindow::OnQuitClick);
    connect(m_settingsAction, &QAction::triggered, this, &MainWindow::OnSettingsClick);
    connect(m_aboutAction, &QAction::triggered, this, &MainWindow::OnAboutClick);
    m_clockText = m_ui->ClockText;
    // The clock's text changes every second, and in a proportional font its width with it. A
    // label whose size is fixed both ways asks for no new layout when its text changes (a
    // layout request climbs to the window and lays out all of it), so a beat repaints the
    // label alone. Its height is the one line it holds, and the status bar places it at the
    // top of its cell, where its top-aligned text was.
    const QString shownTime = m_clockText->text();
    m_clockText->setText(WallClock::Format(QTime(12, 0), locale()));
    m_clockText->setFixedHeight(m_clockText->sizeHint().height());
    m_clockText->setText(shownTime);
    m_statusPanel = m_ui->StatusPanel;
    m_dynamicContainer = m_ui->DynamicContainer;
}

void MainWindow::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (!m_fitsScreen && windowHandle()) {
        m_fitsScreen = true;
        connect(windowHandle(), &QWindow::screenChanged, this, &MainWindow::FitToScreen);
    }
    FitToScreen();
    PostFirstStartSettings();
    if (m_loadedHooked && !m_loaded) {
        m_loaded = true;
        OnFirstShown();
    }
}

void MainWindow::moveEvent(QMoveEvent* event)
{
    QMainWindow::moveEvent(event);
    FitToNewFrame();
}

void MainWindow::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    FitToNewFrame();
}

void MainWindow::FitToNewFrame()
{
    // A window manager frames the window after it is first shown, and may frame it anew when
    // it is maximised or restored; whatever was fitted without that frame is fitted again.
    if (m_fitsScreen && windowHandle() && windowHandle()->frameMargins() != m_fittedFrame)
        FitToScreen();
}

void MainWindow::FitToScreen()
{
    // 800 high with a list of 660 unless the screen's free height (without the window frame)
    // is less: then both shrink by the difference, so the status bar and the lowest panel
    // stay on screen. The window gives way too, and its frame is kept inside the free area;
    // a maximised window is the window manager's to place.
    constexpr int DesignedHeight = 800;
    constexpr int DesignedListHeight = 660;
    const QScreen* where = screen();
    if (!where)
        return;
    const QMargins frame = windowHandle() ? windowHandle()->frameMargins() : QMargins();
    m_fittedFrame = frame;
    const QRect free = where->availableGeometry();
    const int available = free.height() - frame.top() - frame.bottom();
    const int shortfall = std::clamp(DesignedHeight - available, 0, DesignedListHeight);
    m_ui->IssueScrollViewer->setMinimumHeight(DesignedListHeight - shortfall);
    setMinimumHeight(DesignedHeight - shortfall);
    if (windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen))
        return;
    if (height() > available)
        resize(width(), std::max(minimumHeight(), available));
    // pos() is where the frame begins.
    const QSize outer = size().grownBy(frame);
    const QPoint inside(std::clamp(x(), free.left(), std::max(free.left(), free.right() + 1 - outer.width())),
        std::clamp(y(), free.top(), std::max(free.top(), free.bottom() + 1 - outer.height())));
    if (inside != pos())
        move(inside);
}

void MainWindow::OnFirstShown()
{
    const QImage icon = QVIcons::GetDefaulticon();
    if (!icon.isNull())
        setWindowIcon(QIcon(QPixmap::fromImage(icon)));

    // The search box and its button each get a margin of 10 left, 5 above and below:
    // in the row's layout that is 10 before the box, 10 + 10 between the two.
    m_ui->searchLayout->setContentsMargins(10, 5, 0, 5);
    m_ui->searchLayout->setSpacing(m_ui->searchLayout->spacing() + 10);

    connect(m_searchButton, &QPushButton::clicked, this, &MainWindow::OnSearchClicked);
    m_searchBox->installEventFilter(this);
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_searchBox && event->type() == QEvent::KeyPress) {
        // A key that the handler marks as handled does not reach the box.
        auto* key = static_cast<QKeyEvent*>(event);
        key->ignore();
        OnSearchKeyPressed(key);
        if (key->isAccepted())
            return true;
        key->accept();
    }
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::SetRunningIssue(int value)
{
    m_runningIssue.store(value);
    if (value == 0) {
        if (m_app)
            m_app->SetDefaultIcon();
        return;
    }
    if (m_app)
        m_app->SetRunningIcon();
    // So that the tray's "Play" can start this issue again later.
    ChangeSettings([value](Quorvel::Settings& settings) { settings.LastIssue = value; });
}

void MainWindow::OnEnablePanel(bool enable, int issueId)
{
    if (EnablePanel.Empty())
        return;
    Quorvel::IssueEventArgs args;
    args.IssueId = issueId;
    args.Enable = enable;
    EnablePanel.Raise(this, args);
    EnableSearch(enable);
}

void MainWindow::EnableSearch(bool enable)
{
    m_searchBox->setEnabled(enable);
    m_searchButton->setEnabled(enable);
    m_settingsAction->setEnabled(enable);
}

QString MainWindow::Version() const
{
    return QStringLiteral(QUORVEL_VERSION);
}

QString MainWindow::SearchText() const
{
    return m_searchBox->text();
}

void MainWindow::ShowStatus(const QString& text)
{
    m_statusPanel->setText(text);
}

QString MainWindow::GetHomeDirectory()
{
    const SettingsStore::FolderState folder = SettingsStore::PrepareHomeDirectory();
    if (!folder.Usable()) {
        m_folderProblem = folder.Describe();
        Console::Line(QStringLiteral("Settings could not be saved: ") + m_folderProblem);
    }
    return folder.Path;
}

void MainWindow::ReadSettings()
{
    m_settingsStore = std::make_unique<SettingsStore>(m_homeDirectory, m_folderProblem);
    m_saveFailed = !m_folderProblem.isEmpty();
    SettingsStore::LoadResult loaded = m_settingsStore->Load();
    ChangeSettings([&loaded](Quorvel::Settings& settings) { settings = std::move(loaded.Settings); });
    if (loaded.UnbookedEntry && !loaded.MovedAsideAs.isEmpty()) {
        // The console line of the move is not seen from a desktop; this entry is to be booked
        // by hand, so the window names it.
        const Timer& entry = *loaded.UnbookedEntry;
        const QDate day = QDate::fromString(entry.SpentOn, QStringLiteral("yyyy-MM-dd"));
        m_movedAsideNotice
            = QStringLiteral("The settings file could not be read and was moved aside as %1.\n"
                             "It held time not booked yet: issue #%2, %3 h on %4.\nPlease book it by hand.")
                  .arg(loaded.MovedAsideAs)
                  .arg(entry.Issue)
                  .arg(Quorvel::Redmine::HoursOf(entry.Seconds))
                  .arg((day.isValid() ? day : QDate::currentDate()).toString(QStringLiteral("yyyy-MM-dd")));
    }
    if (loaded.NeedsFirstStart()) {
        m_firstStart = true;
        StartFirstStartFlow();
    }
}

void MainWindow::StartFirstStartFlow()
{
    // The settings open once the window is on screen: construction and the start of the UI
    // loop go on meanwhile, and the show event (or this, when it is shown already) opens them.
    m_settingsOnShow = true;
    if (isVisible())
        PostFirstStartSettings();
}

void MainWindow::PostFirstStartSettings()
{
    if (!m_settingsOnShow)
        return;
    m_settingsOnShow = false;
    // Queued, so that the window has finished showing before the dialog opens over it.
    QMetaObject::invokeMethod(
        this,
        [this] {
            auto* dialog = new SettingsDialog(*this, this);
            connect(dialog, &QDialog::finished, this, [this, dialog] {
                dialog->deleteLater();
                if (!dialog->Result())
                    return;
                ApplySettings(*dialog->Result(), [this](bool) { RequestAccount(); });
            });
            dialog->open();
            // Over the settings, so that it is read before they are filled in.
            if (!m_movedAsideNotice.isEmpty())
                MessageDialog::ShowOver(
                    this, QStringLiteral("Settings"), std::exchange(m_movedAsideNotice, {}));
        },
        Qt::QueuedConnection);
}

void MainWindow::ApplySettings(
    const Quorvel::Settings& confirmed, std::function<void(bool accountDue)> tested)
{
    const Quorvel::RedmineAccess before = CurrentAccess();
    const int intervalBefore = SettingsSnapshot().IssueListUpdateInterval;
    // The live record keeps its own LastIssue and IssueTime.
    ChangeSettings([&confirmed](Quorvel::Settings& settings) {
        settings.RedmineUrl = confirmed.RedmineUrl;
        settings.ApiKey = confirmed.ApiKey;
        settings.ShowAllIssues = confirmed.ShowAllIssues;
        settings.ShowWatcher = confirmed.ShowWatcher;
        settings.IssueListUpdateInterval = confirmed.IssueListUpdateInterval;
        settings.TimeEntryInterval = confirmed.TimeEntryInterval;
    });
    // A failed save is told in the status bar (ReadyStatus), ahead of the test's outcome.
    static_cast<void>(SaveSettings());
    // The refresh waiting out the old interval would come late (or early) for the new one.
    if (confirmed.IssueListUpdateInterval != intervalBefore)
        m_wait->Restart();
    // A user known from another address or key may not be the one this key belongs to, and
    // a booking carries the user's id.
    const bool accessChanged = before.RedmineUrl != confirmed.RedmineUrl || before.ApiKey != confirmed.ApiKey;
    TestConnection([this, accessChanged, tested = std::move(tested)](bool counted) {
        tested(counted && m_connected && (accessChanged || !m_account.load()));
    });
}

void MainWindow::OnNewIssueClick()
{
    Console::Line(QStringLiteral("New Issue clicked"));
    NewIssueFlow::Run(this, Redmine(), new NewDialog(*this, this));
}

void MainWindow::OnSettingsClick()
{
    auto* dialog = new SettingsDialog(*this, this);
    connect(dialog, &QDialog::finished, this, [this, dialog] {
        dialog->deleteLater();
        if (dialog->Result())
            ApplySettings(*dialog->Result(), [this](bool accountDue) {
                if (accountDue)
                    RequestAccount();
            });
    });
    dialog->open();
}

void MainWindow::OnAboutClick()
{
    auto* dialog = new AboutDialog(*this, this);
    connect(dialog, &QDialog::finished, dialog, &QObject::deleteLater);
    dialog->open();
}

void MainWindow::OnQuitClick()
{
    close();
    App::OnExit();
}

Quorvel::Settings MainWindow::SettingsSnapshot() const
{
    std::lock_guard lock(m_settingsMutex);
    return m_settings.Clone();
}

void MainWindow::ChangeSettings(const std::function<void(Quorvel::Settings&)>& change)
{
    std::lock_guard lock(m_settingsMutex);
    change(m_settings);
}

SettingsStore::SaveResult MainWindow::SaveSettings()
{
    if (!m_settingsStore)
        return { QStringLiteral("the settings are not read yet") };
    SettingsStore::SaveResult result = m_settingsStore->Save([this] { return SettingsSnapshot(); });
    // The status bar reads the store's last outcome: it changes when a save fails, and when one
    // succeeds after a failure.
    if (m_saveFailed.exchange(!result.Saved()) || !result.Saved())
        PostConnectionStatus();
    return result;
}

Quorvel::RedmineAccess MainWindow::CurrentAccess() const
{
    std::lock_guard lock(m_settingsMutex);
    return { m_settings.RedmineUrl, m_settings.ApiKey };
}

void MainWindow::CreateRedmine()
{
    m_redmine = std::make_unique<Quorvel::Redmine>();
    m_redmine->SetOwner(this);
    m_projectMemberships = std::make_unique<Quorvel::ProjectMemberships>(*m_redmine);
}

void MainWindow::CreateIssuePanelViewModel()
{
    m_issuePanelViewModel = std::make_unique<Quorvel::IssuePanelViewModel>(this);
    m_issuePanelViewModel->ShowIn(m_dynamicContainer);
}

void MainWindow::SubscribeAutoUpdate()
{
    m_redmine->GetIssuesLoaded.Add(
        [this](Quorvel::Redmine*, const Quorvel::IssuesEventArgs&) { AutoUpdate(); });
}

QThread* MainWindow::StartNamedThread(const QString& name, std::function<void()> body)
{
    // The count pairs with the acquire in StopBackgroundWork, so that what the thread did is
    // seen as done before the window goes on to destroy what it used.
    QThread* thread
        = Quorvel::ThreadHandOver::StartNamedThread(name, std::move(body), &m_finishedThreadCount).release();
    thread->setParent(this);
    return thread;
}

void MainWindow::StartSubmitPendingTime()
{
    m_submitPendingThread
        = StartNamedThread(QStringLiteral("SubmitPendingTime"), [this] { SubmitPendingTime(); });
}

void MainWindow::SubscribeClientEvents()
{
    m_redmine->GetAccountLoaded.Add(
        [this](Quorvel::Redmine* sender, const AccountEventArgs& args) { OnGetAccountLoaded(sender, args); });
    m_redmine->GetProjectsLoaded.Add([this](Quorvel::Redmine* sender, const ProjectsEventArgs& args) {
        OnGetProjectsLoaded(sender, args);
    });
    m_redmine->GetIssuesWatchersLoaded.Add([this](Quorvel::Redmine* sender, const IssuesEventArgs& args) {
        OnIssuesWatchersLoaded(sender, args);
    });
    m_redmine->GetIssuesAssignedLoaded.Add([this](Quorvel::Redmine* sender, const IssuesEventArgs& args) {
        OnIssuesAssignedLoaded(sender, args);
    });
    // The second handler of the all-issues event, after the list rebuild.
    m_redmine->GetIssuesLoaded.Add(
        [this](Quorvel::Redmine* sender, const IssuesEventArgs& args) { OnIssuesLoaded(sender, args); });
    m_redmine->GetIssueStatusesLoaded.Add(
        [this](Quorvel::Redmine* sender, const IssueStatusesEventArgs& args) {
            OnIssueStatusesLoaded(sender, args);
        });
    m_redmine->GetIssuePrioritiesLoaded.Add(
        [this](Quorvel::Redmine* sender, const IssuePrioritiesEventArgs& args) {
            OnIssuePrioritiesLoaded(sender, args);
        });
    m_redmine->GetTrackersLoaded.Add(
        [this](Quorvel::Redmine* sender, const TrackersEventArgs& args) { OnTrackersLoaded(sender, args); });
    m_redmine->ReadFailed.Add(
        [this](Quorvel::Redmine* sender, const ReadFailedEventArgs& args) { OnReadFailed(sender, args); });
}

void MainWindow::TestConnection(std::function<void(bool counted)> tested)
{
    const quint64 test = BeginConnectionTest(true);
    ShowConnectionStatus();
    // Started on the UI thread, the outcome comes back to it through its event loop (at once,
    // before this returns, for a blank address or key). A window on its way out takes none:
    // what it would start is being stopped.
    m_redmine->StartConnectionTest([this, window = QPointer(this), test, tested = std::move(tested)](
                                       const Quorvel::ConnectionTestResult& result) {
        if (!window || !m_keepRunning)
            return;
        tested(TakeConnectionTest(result, test));
    });
}

void MainWindow::RequestAccount()
{
    if (m_redmine && m_keepRunning)
        m_redmine->GetAccount();
}

void MainWindow::PostRequestAccount()
{
    // From the window's own threads, which it waits for before it goes.
    Quorvel::ThreadHandOver::PostToUiThread(QPointer(this), [this] { RequestAccount(); });
}

quint64 MainWindow::BeginConnectionTest(bool shown)
{
    std::lock_guard lock(m_connectionMutex);
    ++m_connectionTestsBegun;
    if (shown)
        m_windowTest = m_connectionTestsBegun;
    return m_connectionTestsBegun;
}

bool MainWindow::TakeConnectionTest(const Quorvel::ConnectionTestResult& result, quint64 test)
{
    {
        std::lock_guard lock(m_connectionMutex);
        if (test < m_connectionTestTaken)
            return false;
        m_connectionTestTaken = test;
        m_connectionCause = result.Connected ? QString() : result.Cause;
        m_connected = result.Connected;
    }
    PostConnectionStatus();
    return true;
}

void MainWindow::PostConnectionStatus()
{
    if (QThread::currentThread() == thread())
        ShowConnectionStatus();
    else
        Quorvel::ThreadHandOver::PostToUiThread(QPointer(this), [this] { ShowConnectionStatus(); });
}

bool MainWindow::WindowTestUnderWay() const
{
    std::lock_guard lock(m_connectionMutex);
    return m_windowTest > m_connectionTestTaken;
}

QString MainWindow::ReadyStatus() const
{
    if (m_settingsStore) {
        const QString failure = m_settingsStore->LastFailure();
        if (!failure.isEmpty())
            return QStringLiteral("Settings could not be saved: ") + failure;
    }
    // Read before the connection's lock is taken: the two locks are never held together.
    const QString keptElsewhere = Quorvel::TimeEntryBooker::KeptElsewhere(SettingsSnapshot());
    std::lock_guard lock(m_connectionMutex);
    if (m_windowTest > m_connectionTestTaken)
        return QStringLiteral("Connecting...");
    if (!m_connected)
        return m_connectionCause;
    if (!m_readFailures.empty())
        return m_readFailures.begin()->second;
    return keptElsewhere.isEmpty() ? QStringLiteral("Ready") : keptElsewhere;
}

void MainWindow::SetReadFailure(Quorvel::ReadFailedEventArgs::Read read, const QString& cause)
{
    {
        std::lock_guard lock(m_connectionMutex);
        QString& standing = m_readFailures[read];
        if (standing == cause)
            return;
        standing = cause;
    }
    PostConnectionStatus();
}

void MainWindow::ClearReadFailure(Quorvel::ReadFailedEventArgs::Read read)
{
    {
        std::lock_guard lock(m_connectionMutex);
        if (m_readFailures.erase(read) == 0)
            return;
    }
    PostConnectionStatus();
}

void MainWindow::ShowConnectionStatus()
{
    m_statusPanel->setText(ReadyStatus());
}

void MainWindow::StartUpdateProjectThread()
{
    m_projectThread = StartNamedThread(QStringLiteral("UpdateProjectThread"), [this] { AutoUpdateThread(); });
}

void MainWindow::StartUpdateSettingsThread()
{
    m_settingsThread
        = StartNamedThread(QStringLiteral("UpdateSettingsThread"), [this] { AutoUpdateSettings(); });
}

void MainWindow::StartClock()
{
    m_clock = std::make_unique<WallClock>();
    // The label is held rather than looked up: a search of the window's tree each beat would
    // walk every panel's controls.
    m_clock->Start(m_clockCancellation.get_token(), m_clockText,
        [clock = m_clockText](const QString& text) { clock->setText(text); });
    // Hidden in the tray or minimised, nobody reads the clock: it sleeps until shown again.
    m_clock->WatchWindow(this);
}

void MainWindow::SetAccount(std::shared_ptr<Quorvel::Account> account)
{
    StoreAccount(account);
    // An account without a user ends the chain here, as a failed request would.
    if (!account || !account->user)
        return;
    m_accountName->setText(account->user->firstname + QLatin1Char(' ') + account->user->lastname);
    m_redmine->GetProjects();
}

void MainWindow::OnGetAccountLoaded(Quorvel::Redmine*, const Quorvel::AccountEventArgs& args)
{
    ClearReadFailure(ReadFailedEventArgs::Read::Account);
    // The account came: the server is there and takes the key, whatever a test before it found
    // (the network may have come up in between). Counted as a passed test, so the status bar
    // and the refresh know it now rather than an interval later. A test of the window's own
    // under way speaks for settings that may be newer than this request.
    if (args.Account && args.Account->user && !m_connected && !WindowTestUnderWay())
        TakeConnectionTest({ true, QString() }, BeginConnectionTest(false));
    SetAccount(args.Account);
}

void MainWindow::OnGetProjectsLoaded(Quorvel::Redmine*, const Quorvel::ProjectsEventArgs& args)
{
    StoreProjects(args.Projects);
    ClearReadFailure(ReadFailedEventArgs::Read::Projects);
    // The server answers again: a time entry kept from an earlier failure goes out now, from the
    // UI thread, where the panels and their booker live. At start-up "SubmitPendingTime" has
    // the first turn, once the issues are loaded.
    if (m_issuesLoaded)
        Quorvel::ThreadHandOver::PostToUiThread(QPointer(this), [this] {
            if (m_issuePanelViewModel)
                m_issuePanelViewModel->Booker().SubmitKept(Quorvel::TimeEntryBooker::Trigger::Refresh);
        });
    m_redmine->GetIssuesWatchers();
    m_redmine->GetIssues();
    // The all-issues and watched lists are kept whichever is shown (the start-up booking waits
    // for the first); the user's own list is asked for only while it is the one shown.
    if (IssueListSource::Shown(SettingsSnapshot()) == IssueListSource::List::Assigned)
        m_redmine->GetIssuesAssigned();
    else
        ClearReadFailure(ReadFailedEventArgs::Read::IssuesAssigned); // no longer asked for
    m_redmine->GetIssueStatuses();
    m_redmine->GetIssuePriorities();
    m_redmine->GetTrackers();
}

void MainWindow::OnIssuesWatchersLoaded(Quorvel::Redmine*, const Quorvel::IssuesEventArgs& args)
{
    m_issuesWatchers.store(args.Issues);
    ClearReadFailure(ReadFailedEventArgs::Read::IssuesWatchers);
    // Each list is shown when its own reply is here, and only the list on show rebuilds.
    if (IssueListSource::Shown(SettingsSnapshot()) == IssueListSource::List::Watched)
        PostRebuild();
}

void MainWindow::OnIssuesAssignedLoaded(Quorvel::Redmine*, const Quorvel::IssuesEventArgs& args)
{
    m_issuesAssigned.store(args.Issues);
    ClearReadFailure(ReadFailedEventArgs::Read::IssuesAssigned);
    if (IssueListSource::Shown(SettingsSnapshot()) == IssueListSource::List::Assigned)
        PostRebuild();
}

void MainWindow::OnIssuesLoaded(Quorvel::Redmine*, const Quorvel::IssuesEventArgs& args)
{
    StoreIssues(args.Issues);
    ClearReadFailure(ReadFailedEventArgs::Read::Issues);
    {
        std::lock_guard lock(m_startUpMutex);
        m_issuesLoaded = true;
    }
    m_startUpChanged.notify_all();
}

void MainWindow::OnIssueStatusesLoaded(Quorvel::Redmine*, const Quorvel::IssueStatusesEventArgs& args)
{
    StoreIssueStatuses(args.IssueStatuses);
    ClearReadFailure(ReadFailedEventArgs::Read::IssueStatuses);
}

void MainWindow::OnIssuePrioritiesLoaded(Quorvel::Redmine*, const Quorvel::IssuePrioritiesEventArgs& args)
{
    StoreIssuePriorities(args.IssuePriorities);
    ClearReadFailure(ReadFailedEventArgs::Read::IssuePriorities);
}

void MainWindow::OnTrackersLoaded(Quorvel::Redmine*, const Quorvel::TrackersEventArgs& args)
{
    StoreTrackers(args.Trackers);
    ClearReadFailure(ReadFailedEventArgs::Read::Trackers);
}

void MainWindow::OnReadFailed(Quorvel::Redmine*, const Quorvel::ReadFailedEventArgs& args)
{
    using Read = ReadFailedEventArgs::Read;
    switch (args.Failed) {
    case Read::Account:
    case Read::Projects:
    case Read::Issues:
    case Read::IssuesWatchers:
    case Read::IssuesAssigned:
    case Read::IssueStatuses:
    case Read::IssuePriorities:
    case Read::Trackers:
        Console::Line(args.Detail);
        SetReadFailure(args.Failed, args.Cause);
        break;
    case Read::Issue:
    case Read::IssueDetails:
    case Read::Memberships:
        break;
    }
}

namespace {

std::chrono::milliseconds IntervalDuration(int interval)
{
    // Computed in 64 bits: a huge interval must not wrap into a negative wait.
    return std::chrono::milliseconds(interval > 0 ? qint64(interval) * 1000 : 1000);
}

} // namespace

bool MainWindow::WaitInterval(int interval) const
{
    return m_wait->WaitFor(IntervalDuration(interval));
}

void MainWindow::AutoUpdateThread()
{
    // Read anew when the settings dialog restarts the wait, so a new interval counts from then.
    const auto interval = [this] { return IntervalDuration(SettingsSnapshot().IssueListUpdateInterval); };
    while (m_wait->WaitForInterval(interval)) {
        try {
            RefreshOnce();
        } catch (...) {
            Console::Caught(QStringLiteral("The periodic refresh failed"));
        }
    }
}

void MainWindow::RefreshOnce()
{
    // The window's own test is under way: its outcome decides, with no second test beside it.
    if (WindowTestUnderWay())
        return;
    if (!m_connected) {
        RetryConnection();
        return;
    }
    // Connected, but the account never came (its request failed): without it the name is
    // unknown and a booking would carry no user.
    if (!m_account.load()) {
        PostRequestAccount();
        return;
    }
    // Every projects reply is a new record: when the last refresh has ended with the record it
    // found, its request failed, and the connection test says why (from then on, until it
    // succeeds, it is all the refresh does). One still under way is not doubled.
    if (m_refreshUnderWay) {
        if (!m_refresh.isFinished())
            return;
        m_refreshUnderWay = false;
        if (m_projects.load() == m_projectsBeforeRefresh) {
            RetryConnection();
            return;
        }
    }
    m_projectsBeforeRefresh = m_projects.load();
    m_refresh = m_redmine->GetProjects();
    m_refreshUnderWay = true;
}

void MainWindow::RetryConnection()
{
    const bool wasConnected = m_connected;
    const quint64 test = BeginConnectionTest(false);
    auto outcome = std::make_shared<std::optional<Quorvel::ConnectionTestResult>>();
    m_redmine->StartConnectionTest([wait = m_wait, outcome](const Quorvel::ConnectionTestResult& result) {
        wait->Notify([&] { *outcome = result; });
    });
    if (!m_wait->WaitUntil([&outcome] { return outcome->has_value(); }))
        return;
    const Quorvel::ConnectionTestResult result = **outcome;
    if (!TakeConnectionTest(result, test))
        return;
    // Back after a failed test: everything again from the account on, exactly as at start.
    if (result.Connected && (!wasConnected || !m_account.load()))
        PostRequestAccount();
}

void MainWindow::AutoUpdateSettings()
{
    while (WaitInterval(SettingsSnapshot().TimeEntryInterval)) {
        try {
            // A failed save is told by SaveSettings; the next cycle tries again.
            static_cast<void>(SaveSettings());
        } catch (...) {
            Console::Caught(QStringLiteral("The periodic save of the settings failed"));
        }
    }
}

void MainWindow::SubmitPendingTime()
{
    {
        std::unique_lock lock(m_startUpMutex);
        m_startUpChanged.wait(lock, [this] { return m_issuesLoaded.load() || !m_keepRunning.load(); });
    }
    if (!m_keepRunning)
        return;
    // The booker lets one entry be on its way at a time, so a retry from a panel or a refresh
    // cannot post the same entry beside this one. Its wait gives up when the window goes away,
    // leaving the entry pending in the file.
    m_issuePanelViewModel->Booker().SubmitKeptHere(Quorvel::TimeEntryBooker::Trigger::StartUp);
}

void MainWindow::StopBackgroundWork()
{
    // Under the lock the start-up submission waits with, so that it cannot miss the change.
    {
        std::lock_guard lock(m_startUpMutex);
        m_keepRunning = false;
    }
    m_startUpChanged.notify_all();
    m_wait->Stop();
    // "SubmitPendingTime" may be waiting for the server with the pending entry: it gives up
    // now, and the entry stays pending in the file for the next start.
    if (m_issuePanelViewModel)
        m_issuePanelViewModel->Booker().StopWaiting();
    m_clockCancellation.request_stop();
    m_clock.reset();
    for (QThread* thread : { m_submitPendingThread, m_projectThread, m_settingsThread }) {
        if (thread)
            thread->wait();
    }
    // The one way a thread checker sees QThread::wait's ordering (see StartNamedThread): what
    // the threads did is done before anything they used goes.
    m_finishedThreadCount.load(std::memory_order_acquire);
}

void MainWindow::AutoUpdate()
{
    if (IssueListSource::Shown(SettingsSnapshot()) == IssueListSource::List::All)
        PostRebuild();
}

void MainWindow::PostRebuild()
{
    // Queued, so the list is built after every handler of this event, the store of the list
    // included, has run, whichever thread raised it. Pool threads raise only while the window
    // lives: it stops the client's events before it goes.
    Quorvel::ThreadHandOver::PostToUiThread(QPointer(this), [this] { IssueListSource::Rebuild(*this); });
}

void MainWindow::OnSearchClicked()
{
    ShowSearchResult();
}

void MainWindow::ShowSearchResult()
{
    IssueListSource::Rebuild(*this);
    // Another list than the one scrolled: its start is at the top. The bar is set before the
    // list is laid out anew, which keeps the view and the bar together.
    m_ui->IssueScrollViewer->verticalScrollBar()->setValue(0);
}

void MainWindow::OnSearchKeyPressed(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Enter:
    case Qt::Key_Return:
        event->accept();
        ShowSearchResult();
        break;
    case Qt::Key_Escape:
        event->accept();
        m_searchBox->setText(QStringLiteral(""));
        ShowSearchResult();
        break;
    default:
        break;
    }
}

} // namespace Quorvel
