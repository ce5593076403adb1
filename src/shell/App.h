#pragma once

#include <QApplication>
#include <memory>
#include <optional>

class QMenu;
class QSystemTrayIcon;

namespace Quorvel {

class MainWindow;

// The application object: application-wide look, the one main window (whose
// closing only hides it) and the tray icon with its menu, kept for the life of
// the process.
class App : public QApplication
{
    Q_OBJECT
public:
    App(int& argc, char** argv);
    ~App() override;

    // Runs once the application object exists and before the event loop starts:
    // creates the main window, turns its closing into hiding, sets up the tray.
    void OnFrameworkInitializationCompleted();

    MainWindow* mainWindow() const { return m_mainWindow.get(); }
    QSystemTrayIcon* trayIcon() const { return m_trayIcon.get(); }
    QMenu* trayMenu() const { return m_trayMenu.get(); }

    // Tray menu handlers; a click on the tray icon runs OnShow too.
    void OnShow();
    void OnPlay();
    void OnStop();
    // Ends the process at once with exit code 0. A running timer is first recorded
    // as the pending entry and the settings file saved, so the next start books it;
    // nothing else is saved. Used by the tray's "Exit" and "Quit".
    [[noreturn]] static void OnExit();

    // Whether the desktop shows a tray, which decides what closing the main window does.
    // Tests set the answer (nullopt asks the desktop again); UI thread only.
    static bool TrayAvailable();
    static void SetTrayAvailable(std::optional<bool> available);

    // Switch the tray picture (called when a timer starts or stops).
    void SetDefaultIcon();
    void SetRunningIcon();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void SetupTrayIcon();
    void ApplyLook();
    // Presses Start/Stop on the first issue panel of the given issue, exactly as
    // its own button would; nothing happens when the issue has no panel.
    void ClickStartOfIssuePanel(int issueId);

    std::unique_ptr<Quorvel::MainWindow> m_mainWindow;
    std::unique_ptr<QMenu> m_trayMenu;
    std::unique_ptr<QSystemTrayIcon> m_trayIcon;
};

} // namespace Quorvel
