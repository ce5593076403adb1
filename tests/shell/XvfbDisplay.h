#pragma once

#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <optional>

namespace Quorvel::Testing {

// A private X desktop for tests that start the real program on X11, laid out like a laptop's:
// Xvfb on a display number it picks itself, a window manager (openbox) that frames, places,
// maximises and minimises windows, and a full-width panel along the bottom edge (trayer) that
// holds the tray and keeps its strip out of the screen's free area. xdotool finds the
// program's windows and presses keys and buttons in them, the way a user would; xwininfo and
// xprop read what the window manager made of them. Everything ends with this object.
class XvfbDisplay
{
public:
    XvfbDisplay() = default;
    ~XvfbDisplay();
    XvfbDisplay(const XvfbDisplay&) = delete;
    XvfbDisplay& operator=(const XvfbDisplay&) = delete;

    // Starts Xvfb with one screen of `screen` (width x height x depth), then the window manager
    // and the panel, and waits until the manager has taken the screen and the panel's strip has
    // left the free area; on failure error() says why.
    bool Start(const QString& screen = QStringLiteral("1366x768x24"));
    QString Error() const { return m_error; }
    // ":N", once started.
    QString Name() const { return m_name; }

    // Sets what a program needs to run on this display: the X11 platform, DISPLAY, and the
    // sanitizer options that the X client libraries need (see the definition).
    void Prepare(QProcessEnvironment& environment) const;

    // Runs xdotool on this display; its standard output when it succeeded.
    std::optional<QByteArray> Xdotool(const QStringList& arguments) const;
    // Ids of the visible windows with exactly this title.
    QStringList Windows(const QString& title) const;
    // The same, waiting up to `timeout` ms for at least one.
    QStringList WaitForWindows(const QString& title, int timeout) const;
    // Focuses the window and presses one key in it ("Return").
    bool PressKey(const QString& window, const QString& key) const;

    // The screen less the panel, as the window manager tells it (_NET_WORKAREA); empty when
    // it tells none.
    QRect WorkArea() const;
    // A window's own area on the screen, without the frame.
    QRect ClientGeometry(const QString& window) const;
    // The area of everything the window manager put around a window (title bar and borders)
    // together with the window: its ancestor just below the root. The client's own area while
    // it is not framed.
    QRect FrameGeometry(const QString& window) const;
    // True once the window manager has put the window into a frame of its own.
    bool Framed(const QString& window) const;
    // The least size the window asks the window manager for (WM_NORMAL_HINTS); empty when it
    // asks for none.
    QSize MinimumSize(const QString& window) const;
    // The window's ICCCM state as the window manager set it: "Normal", "Iconic", "Withdrawn";
    // empty when it has none.
    QString State(const QString& window) const;
    // The _NET_WM_STATE atoms the window manager set on it ("_NET_WM_STATE_HIDDEN"...).
    QStringList NetStates(const QString& window) const;
    // The window that has the focus by the window manager's word (_NET_ACTIVE_WINDOW), and the
    // managed window on top of all others but panels (from _NET_CLIENT_LIST_STACKING); empty
    // when there is none.
    QString ActiveWindow() const;
    QString TopWindow() const;
    // The window of process `pid` that the panel has taken into its tray; empty while there
    // is none.
    QString TrayIcon(qint64 pid) const;
    // Gives the focus to a small window of another program in the screen's top right corner,
    // as when the user works elsewhere (a text box with the focus blinks its cursor); the
    // window is made at the first call. False when it does not get the focus.
    bool FocusElsewhere();

private:
    // Runs one of the X tools on this display; its standard output when it succeeded.
    std::optional<QByteArray> Run(const QString& tool, const QStringList& arguments) const;
    // Starts a desktop program on this display with a private configuration.
    bool StartOnDisplay(QProcess& process, const QString& program, const QStringList& arguments);
    // The window's parent, and the root window; empty when the window is gone.
    QString Parent(const QString& window) const;
    QString Root(const QString& window) const;
    static void Stop(QProcess& process);

    QProcess m_xvfb;
    QProcess m_windowManager;
    QProcess m_panel;
    QProcess m_elsewhere;
    QTemporaryDir m_configuration;
    QString m_xdotool;
    QString m_name;
    QString m_error;
};

} // namespace Quorvel::Testing
