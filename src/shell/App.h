#pragma once

#include <QApplication>
#include <memory>
#include <optional>

class QMenu;
class QSystemTrayIcon;

namespace Quorvel {

class MainWindow;

// Owns the main window and the tray icon for as long as the program runs, and sets the
// application-wide font and style. Closing the window only hides it (see eventFilter).
class App : public QApplication
{
    Q_OBJECT
public:
    App(int& argc, char** argv);
    ~App() override;

    // Called by main() between constructing the application and exec(): the window needs a
    // finished QApplication, and it has to be shown before the loop runs.
    void OnFrameworkInitializationCompleted();

    Quorvel::MainWindow* MainWindow() const { return m_mainWindow.get(); }
    QSystemTrayIcon* TrayIcon() const { return m_trayIcon.get(); }
    QMenu* TrayMenu() const { return m_trayMenu.get(); }

    // Tray menu handlers; a click on the tray icon runs OnShow too.
    void OnShow();
    void OnPlay();
    void OnStop();
    // Shared by the tray's "Exit" and the menu's "Quit". Counted time of a running timer goes
    // to the settings file as the pending entry first; then _exit(0), skipping destructors and
    // the background threads' shutdown, which only cost time once the file is written.
    [[noreturn]] static void OnExit();

    // Whether the desktop shows a tray, which decides what closing the main window does.
    // Tests set the answer (nullopt asks the desktop again); UI thread only.
    static bool TrayAvailable();
    static void SetTrayAvailable(std::optional<bool> available);

    // The tray shows whether a timer runs; MainWindow::SetRunningIssue switches it.
    void SetDefaultIcon();
    void SetRunningIcon();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // `styleNamed`: the command line names a style, which then wins over Fusion.
    App(int& argc, char** argv, bool styleNamed);
    void SetupTrayIcon();
    void ApplyLook();
    // Presses Start/Stop on the first issue panel of the given issue, exactly as
    // its own button would; nothing happens when the issue has no panel.
    void ClickStartOfIssuePanel(int issueId);

    bool m_styleNamed = false;
    std::unique_ptr<Quorvel::MainWindow> m_mainWindow;
    std::unique_ptr<QMenu> m_trayMenu;
    std::unique_ptr<QSystemTrayIcon> m_trayIcon;
};

} // namespace Quorvel
