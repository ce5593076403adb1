#include "shell/MainWindow.h"

#include "shell/App.h"
#include "shell/QVIcons.h"
#include "ui_MainWindow.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QPixmap>

namespace Quorvel {

MainWindow::MainWindow(Quorvel::App* app)
    // Steps 1 and 2: initial field values (in the class) and the window itself.
    : QMainWindow(nullptr)
    // Step 3.
    , m_app(app)
{
    // Step 4.
    InitializeComponent();
    // Step 5.
    HomeDirectory = GetHomeDirectory();
    // Steps 6 and 7: default settings, then the settings file if there is one.
    ReadSettings();
    // Step 8.
    CreateRedmine();
    // Step 9.
    CreateIssuePanelViewModel();
    // Step 10: the first handler of the all-issues event.
    SubscribeAutoUpdate();
    // Step 11.
    StartSubmitPendingTime();
    // Step 12.
    SubscribeClientEvents();
    // Step 13: blocks until the server answers or the client's time-out.
    TestConnection();
    // Step 14: starts the refresh chain.
    RequestAccount();
    // Steps 15 and 16.
    StartUpdateProjectThread();
    StartUpdateSettingsThread();
    // Step 17.
    StartClock();
    // Step 18.
    m_loadedHooked = true;
}

MainWindow::~MainWindow() = default;

void MainWindow::InitializeComponent()
{
    m_ui = std::make_unique<Ui::MainWindow>();
    m_ui->setupUi(this);
    lblAccountName = m_ui->lblAccountName;
    eSearch = m_ui->eSearch;
    btnSearch = m_ui->btnSearch;
    mnuNewIssue = m_ui->mnuNewIssue;
    mnuQuit = m_ui->mnuQuit;
    mnuSettings = m_ui->mnuSettings;
    mnuAbout = m_ui->mnuAbout;
    ClockText = m_ui->ClockText;
    StatusPanel = m_ui->StatusPanel;
    DynamicContainer = m_ui->DynamicContainer;
}

void MainWindow::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (m_loadedHooked && !m_loaded) {
        m_loaded = true;
        OnWindowLoaded();
    }
}

void MainWindow::OnWindowLoaded()
{
    const QImage icon = QVIcons::GetDefaulticon();
    if (!icon.isNull())
        setWindowIcon(QIcon(QPixmap::fromImage(icon)));

    // eSearch and btnSearch each get a margin of 10 left, 5 above and below:
    // in the row's layout that is 10 before the box, 10 + 10 between the two.
    m_ui->searchLayout->setContentsMargins(10, 5, 0, 5);
    m_ui->searchLayout->setSpacing(m_ui->searchLayout->spacing() + 10);

    connect(btnSearch, &QPushButton::clicked, this, &MainWindow::BtnSearch_Click);
    eSearch->installEventFilter(this);
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == eSearch && event->type() == QEvent::KeyPress)
        SearchTextBox_KeyDown(static_cast<QKeyEvent*>(event));
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    OnClosed();
    QMainWindow::closeEvent(event);
}

void MainWindow::OnClosed()
{
    ClockCancellation.request_stop();
}

void MainWindow::set_RunningIssue(int value)
{
    m_runningIssue.store(value);
    if (!m_app)
        return;
    if (value == 0)
        m_app->SetDefaultIcon();
    else
        m_app->SetRunningIcon();
}

void MainWindow::EnableSearch(bool enable)
{
    eSearch->setEnabled(enable);
    btnSearch->setEnabled(enable);
    mnuSettings->setEnabled(enable);
}

QString MainWindow::GetHomeDirectory()
{
    return HomeDirectory;
}

void MainWindow::ReadSettings() { }

void MainWindow::CreateRedmine() { }

void MainWindow::CreateIssuePanelViewModel() { }

void MainWindow::SubscribeAutoUpdate() { }

void MainWindow::StartSubmitPendingTime() { }

void MainWindow::SubscribeClientEvents() { }

void MainWindow::TestConnection() { }

void MainWindow::RequestAccount() { }

void MainWindow::StartUpdateProjectThread() { }

void MainWindow::StartUpdateSettingsThread() { }

void MainWindow::StartClock() { }

void MainWindow::BtnSearch_Click() { }

void MainWindow::SearchTextBox_KeyDown(QKeyEvent* event)
{
    Q_UNUSED(event);
}

} // namespace Quorvel
