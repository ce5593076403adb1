#pragma once

#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <optional>

namespace Quorvel::Testing {

// A private X display for tests that start the real program on X11: Xvfb on a
// display number it picks itself, and xdotool to find the program's windows and
// press keys in them, the way a user would. Xvfb ends with this object.
class XvfbDisplay
{
public:
    XvfbDisplay() = default;
    ~XvfbDisplay();
    XvfbDisplay(const XvfbDisplay&) = delete;
    XvfbDisplay& operator=(const XvfbDisplay&) = delete;

    // Starts Xvfb with one screen of `screen` (width x height x depth) and waits until it
    // answers; on failure error() says why.
    bool start(const QString& screen = QStringLiteral("1024x768x24"));
    QString error() const { return m_error; }
    // ":N", once started.
    QString name() const { return m_name; }

    // Sets what a program needs to run on this display: the X11 platform, DISPLAY, and the
    // sanitizer options that the X client libraries need (see the definition).
    void prepare(QProcessEnvironment& environment) const;

    // Runs xdotool on this display; its standard output when it succeeded.
    std::optional<QByteArray> xdotool(const QStringList& arguments) const;
    // Ids of the visible windows with exactly this title.
    QStringList windows(const QString& title) const;
    // The same, waiting up to `timeout` ms for at least one.
    QStringList waitForWindows(const QString& title, int timeout) const;
    // Focuses the window and presses one key in it ("Return").
    bool pressKey(const QString& window, const QString& key) const;

private:
    QProcess m_xvfb;
    QString m_xdotool;
    QString m_name;
    QString m_error;
};

} // namespace Quorvel::Testing
