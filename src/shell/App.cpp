#include "shell/App.h"

#include "shell/FocusStyle.h"
#include "shell/IssuePanel.h"
#include "shell/IssuePanelViewModel.h"
#include "shell/MainWindow.h"
#include "shell/ProcessEnding.h"
#include "shell/QVIcons.h"

#include <QCloseEvent>
#include <QDir>
#include <QFontDatabase>
#include <QLoggingCategory>
#include <QMenu>
#include <QPixmap>
#include <QSessionManager>
#include <QStyleFactory>
#include <QSystemTrayIcon>
#include <cstdio>
#include <iostream>
#include <unistd.h>

// Q_INIT_RESOURCE must be used outside any namespace. Calling it also keeps the
// resource object of the static library from being dropped by the linker.
static void InitAssets()
{
    Q_INIT_RESOURCE(assets);
}

namespace Quorvel {

namespace {

// What tests have decided about the desktop's tray; nothing: ask the desktop.
std::optional<bool> g_trayAvailable;

// Where Debian's fonts-inter puts the font files.
constexpr auto InterFontFolder = "/usr/share/fonts/opentype/inter";

QIcon IconOf(const QImage& image)
{
    return image.isNull() ? QIcon() : QIcon(QPixmap::fromImage(image));
}

} // namespace

namespace {

// Whether the arguments hold Qt's own "-style" option, read as Qt reads it; QApplication takes
// its options out of argv, so this is asked before it is made.
bool NamesStyle(int argc, char** argv)
{
    for (int i = 1; i < argc && argv[i]; ++i) {
        QByteArray argument(argv[i]);
        if (argument.startsWith("--"))
            argument.remove(0, 1);
        if (argument.startsWith("-style=") || (argument == "-style" && i + 1 < argc))
            return true;
    }
    return false;
}

} // namespace

App::App(int& argc, char** argv)
    : App(argc, argv, NamesStyle(argc, argv))
{
}

App::App(int& argc, char** argv, bool styleNamed)
    : QApplication(argc, argv)
    , m_styleNamed(styleNamed)
{
    InitAssets();
    setApplicationName(QStringLiteral("Quorvel"));
    // The window lives on in the tray when hidden; only "Exit" and "Quit" end the process.
    setQuitOnLastWindowClosed(false);
    ApplyLook();
}

App::~App() = default;

void App::ApplyLook()
{
    // Toolkit messages of level warning and above only.
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false\n*.info=false"));

    // Fusion draws with the palette of the platform theme, so windows follow the
    // desktop's light or dark appearance as far as Qt 6.4's theme reports it,
    // and a change of the desktop palette repaints them. A style asked for on the command
    // line is the user's choice and stays. The focus ring on top: Fusion's own shows too
    // faintly on buttons and not at all on the issue list.
    if (QStyle* fusion = m_styleNamed ? nullptr : QStyleFactory::create(QStringLiteral("Fusion")))
        setStyle(new FocusStyle(fusion));

    const QString inter = QStringLiteral("Inter");
    if (!QFontDatabase::families().contains(inter)) {
        const QDir folder(QString::fromLatin1(InterFontFolder));
        for (const QString& file : folder.entryList({ QStringLiteral("Inter-*.otf") }, QDir::Files))
            QFontDatabase::addApplicationFont(folder.filePath(file));
    }
    if (QFontDatabase::families().contains(inter)) {
        QFont font = QApplication::font();
        font.setFamilies({ inter });
        setFont(font);
    }
}

void App::OnFrameworkInitializationCompleted()
{
    m_mainWindow = std::make_unique<Quorvel::MainWindow>(this);
    m_mainWindow->installEventFilter(this);
    // Logout, shutdown, a terminal's Ctrl+C or a lost display take the way out of "Exit".
    // On the way out a failed save can only be told, which SaveSettings does on the console.
    new ProcessEnding(
        [] { OnExit(); }, [window = m_mainWindow.get()] { static_cast<void>(window->SaveSettings()); }, this);
    // The session manager asks before it ends the session, and may end it by quitting the loop.
    connect(this, &QGuiApplication::commitDataRequest, this, [this](QSessionManager&) {
        if (m_mainWindow)
            static_cast<void>(m_mainWindow->SaveSettings());
    });
    connect(this, &QCoreApplication::aboutToQuit, this, [this] {
        if (m_mainWindow && m_mainWindow->IssuePanelViewModel())
            m_mainWindow->IssuePanelViewModel()->PrepareForExit();
    });
    SetupTrayIcon();
    m_mainWindow->show();
}

bool App::eventFilter(QObject* watched, QEvent* event)
{
    // The main window never really closes: the title bar's button and close() from "Quit" end
    // up here alike. Hiding keeps its state for the tray's "Show"; where the desktop has no tray
    // a hidden window could not be found again, so it is minimised.
    if (event->type() == QEvent::Close && m_mainWindow && watched == m_mainWindow.get()) {
        event->ignore();
        if (TrayAvailable())
            m_mainWindow->hide();
        else
            m_mainWindow->showMinimized();
        return true;
    }
    return QApplication::eventFilter(watched, event);
}

bool App::TrayAvailable()
{
    return g_trayAvailable.value_or(QSystemTrayIcon::isSystemTrayAvailable());
}

void App::SetTrayAvailable(std::optional<bool> available)
{
    g_trayAvailable = available;
}

void App::SetupTrayIcon()
{
    m_trayMenu = std::make_unique<QMenu>();
    connect(m_trayMenu->addAction(QStringLiteral("Show")), &QAction::triggered, this, &App::OnShow);
    connect(m_trayMenu->addAction(QStringLiteral("Play")), &QAction::triggered, this, &App::OnPlay);
    connect(m_trayMenu->addAction(QStringLiteral("Stop")), &QAction::triggered, this, &App::OnStop);
    m_trayMenu->addSeparator();
    connect(m_trayMenu->addAction(QStringLiteral("Exit")), &QAction::triggered, this, [] { OnExit(); });

    m_trayIcon = std::make_unique<QSystemTrayIcon>(IconOf(QVIcons::GetDefaulticon()));
    m_trayIcon->setToolTip(QStringLiteral("Quorvel"));
    m_trayIcon->setContextMenu(m_trayMenu.get());
    connect(m_trayIcon.get(), &QSystemTrayIcon::activated, this,
        [this](QSystemTrayIcon::ActivationReason reason) {
            if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick)
                OnShow();
        });
    m_trayIcon->show();
}

void App::OnShow()
{
    if (!m_mainWindow)
        return;
    if (!m_mainWindow->isVisible())
        m_mainWindow->show();
    // A minimised window is still visible to Qt; raising it would leave it an icon. Only the
    // minimised state goes, so a window maximised before comes back maximised.
    if (m_mainWindow->isMinimized())
        m_mainWindow->setWindowState(m_mainWindow->windowState() & ~Qt::WindowMinimized);
    m_mainWindow->raise();
    m_mainWindow->activateWindow();
}

void App::OnPlay()
{
    if (!m_mainWindow || m_mainWindow->RunningIssue() != 0)
        return;
    ClickStartOfIssuePanel(m_mainWindow->SettingsSnapshot().LastIssue);
}

void App::OnStop()
{
    if (!m_mainWindow || m_mainWindow->RunningIssue() == 0)
        return;
    ClickStartOfIssuePanel(m_mainWindow->RunningIssue());
}

void App::ClickStartOfIssuePanel(int issueId)
{
    if (issueId == 0 || !m_mainWindow->IssuePanelViewModel())
        return;
    if (Quorvel::IssuePanel* panel = m_mainWindow->IssuePanelViewModel()->FindPanel(issueId))
        panel->OnStartClicked();
}

void App::OnExit()
{
    // Counted time is not lost on the way out: a running timer becomes the pending entry in
    // the settings file, which the next start books.
    if (auto* app = qobject_cast<App*>(QCoreApplication::instance());
        app && app->MainWindow() && app->MainWindow()->IssuePanelViewModel())
        app->MainWindow()->IssuePanelViewModel()->PrepareForExit();
    std::cout.flush();
    std::fflush(stdout);
    // At once: no destructors, no other saving, background threads simply stop with
    // the process. The kernel drops the instance lock.
    ::_exit(0);
}

void App::SetDefaultIcon()
{
    if (m_trayIcon)
        m_trayIcon->setIcon(IconOf(QVIcons::GetDefaulticon()));
}

void App::SetRunningIcon()
{
    if (m_trayIcon)
        m_trayIcon->setIcon(IconOf(QVIcons::GetRunningicon()));
}

} // namespace Quorvel
