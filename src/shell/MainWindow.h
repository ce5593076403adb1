#pragma once

#include <QMainWindow>
#include <QString>
#include <atomic>
#include <memory>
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

class App;

// The one main window and the hub of the application: it shows the account
// name, the search row, the issue list and the status bar with the clock, and
// owns for the life of the process the settings, the Redmine client and the
// lists last loaded from the server, which the issue panels and the dialogs read.
class MainWindow : public QMainWindow
{
    Q_OBJECT
public:
    // Builds the window in the fixed order of its start-up steps; called once by
    // App on the UI thread.
    explicit MainWindow(Quorvel::App* app);
    ~MainWindow() override;

    Quorvel::App* app() const { return m_app; }

    // Id of the issue whose timer runs, 0 when none. Readable from any thread;
    // set only on the UI thread (it switches the tray picture).
    int RunningIssue() const { return m_runningIssue.load(); }
    void set_RunningIssue(int value);

    // Turns the search box, the search button and "Settings" on or off.
    void EnableSearch(bool enable);

    // Named controls of the form, looked up once after it is built.
    QLabel* lblAccountName = nullptr;
    QLineEdit* eSearch = nullptr;
    QPushButton* btnSearch = nullptr;
    QAction* mnuNewIssue = nullptr;
    QAction* mnuQuit = nullptr;
    QAction* mnuSettings = nullptr;
    QAction* mnuAbout = nullptr;
    QLabel* ClockText = nullptr;
    QLabel* StatusPanel = nullptr;
    // The vertical list that holds the issue panels' blocks, in list order.
    QWidget* DynamicContainer = nullptr;

    // Path of the settings folder.
    QString HomeDirectory;
    const QString Version = QStringLiteral("1.02");

    // Read by the background loops.
    std::atomic<bool> KeepRunning { true };
    std::atomic<bool> IssuesLoaded { false };
    std::atomic<bool> Connected { false };
    // Stops the wall clock.
    std::stop_source ClockCancellation;
    // "UpdateProjectThread" and "UpdateSettingsThread".
    QThread* ProjectThread = nullptr;
    QThread* SettingsThread = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void InitializeComponent();
    // Window icon, search margins, search handlers: once, when first shown.
    void OnWindowLoaded();
    // Runs only if the window is really closed (App turns closing into hiding).
    void OnClosed();

    // Start-up steps whose parts are filled by the settings file, the client,
    // the refresh chain and the issue list. Each is empty until its part exists.
    QString GetHomeDirectory();
    void ReadSettings();
    void CreateRedmine();
    void CreateIssuePanelViewModel();
    void SubscribeAutoUpdate();
    void StartSubmitPendingTime();
    void SubscribeClientEvents();
    void TestConnection();
    void RequestAccount();
    void StartUpdateProjectThread();
    void StartUpdateSettingsThread();
    void StartClock();
    // Search handlers, hooked when the window has loaded.
    void BtnSearch_Click();
    void SearchTextBox_KeyDown(QKeyEvent* event);

    std::unique_ptr<Ui::MainWindow> m_ui;
    Quorvel::App* m_app = nullptr;
    std::atomic<int> m_runningIssue { 0 };
    bool m_loadedHooked = false;
    bool m_loaded = false;
};

} // namespace Quorvel
