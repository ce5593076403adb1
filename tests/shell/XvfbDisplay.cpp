#include "XvfbDisplay.h"

#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>

namespace Quorvel::Testing {

namespace {

// How long the window manager and the panel get to come up.
constexpr int StartTimeout = 20000;
// A panel takes its strip within a second when the window manager has seen it at all.
constexpr int PanelTimeout = 3000;

// A window id as xprop and xwininfo write it (0x60000d) in xdotool's decimal form.
QString Decimal(const QString& id)
{
    bool ok = false;
    const qulonglong value = id.trimmed().toULongLong(&ok, 0);
    return ok ? QString::number(value) : QString();
}

// The number after `label` in xwininfo's report ("Width: 458"); nullopt without one.
std::optional<int> Field(const QString& report, const QString& label)
{
    const QRegularExpression pattern(
        QStringLiteral("^\\s*") + QRegularExpression::escape(label) + QStringLiteral(":\\s*(-?\\d+)"),
        QRegularExpression::MultilineOption);
    const QRegularExpressionMatch match = pattern.match(report);
    if (!match.hasMatch())
        return std::nullopt;
    return match.captured(1).toInt();
}

// What xprop's line for one property says after its name: after "=" for most types, after
// ":" for windows ("_NET_ACTIVE_WINDOW: window id # 0x60000d").
QString PropertyValue(const QByteArray& output)
{
    const QString text = QString::fromLatin1(output);
    const qsizetype end = text.indexOf(QRegularExpression(QStringLiteral("[=:]")));
    return end < 0 ? QString() : text.mid(end + 1).trimmed();
}

} // namespace

XvfbDisplay::~XvfbDisplay()
{
    // The desktop's programs first, while their display is still there to say goodbye to.
    Stop(m_elsewhere);
    Stop(m_panel);
    Stop(m_windowManager);
    Stop(m_xvfb);
}

void XvfbDisplay::Stop(QProcess& process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished(5000);
    }
}

bool XvfbDisplay::Start(const QString& screen)
{
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    m_xdotool = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
    for (const QString& tool : { QStringLiteral("Xvfb"), QStringLiteral("xdotool"), QStringLiteral("xprop"),
             QStringLiteral("xwininfo"), QStringLiteral("openbox"), QStringLiteral("trayer"),
             QStringLiteral("xlogo") }) {
        if (QStandardPaths::findExecutable(tool).isEmpty()) {
            m_error = tool + QStringLiteral(" is needed; scripts/install-deps.sh --test installs it");
            return false;
        }
    }
    if (!m_configuration.isValid()) {
        m_error
            = QStringLiteral("no folder for the desktop's configuration: ") + m_configuration.errorString();
        return false;
    }
    // -displayfd 1: Xvfb picks a free display and writes its number to stdout.
    // -noreset: the server stays as it is when its last client leaves.
    m_xvfb.start(xvfb,
        { QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-noreset"),
            QStringLiteral("-nolisten"), QStringLiteral("tcp"), QStringLiteral("-screen"),
            QStringLiteral("0"), screen });
    if (!m_xvfb.waitForStarted()) {
        m_error = m_xvfb.errorString();
        return false;
    }
    if (!QTest::qWaitFor(
            [this] { return m_xvfb.canReadLine() || m_xvfb.state() != QProcess::Running; }, StartTimeout)
        || !m_xvfb.canReadLine()) {
        m_error = QStringLiteral("Xvfb told no display number: ")
            + QString::fromLocal8Bit(m_xvfb.readAllStandardError());
        return false;
    }
    m_name = u':' + QString::fromLatin1(m_xvfb.readLine().trimmed());
    // Ready when a client gets an answer from it.
    if (!QTest::qWaitFor(
            [this] { return Xdotool({ QStringLiteral("getdisplaygeometry") }).has_value(); }, StartTimeout)) {
        m_error = QStringLiteral("display %1 does not answer").arg(m_name);
        return false;
    }
    const QStringList size = QString::fromLatin1(Xdotool({ QStringLiteral("getdisplaygeometry") }).value())
                                 .split(u' ', Qt::SkipEmptyParts);
    const int screenHeight = size.value(1).toInt();

    // The window manager names its check window on the root as soon as it has taken the
    // screen, but sets up the desktop (the free area, the list of windows) only after that; a
    // window mapped in between can stay unmanaged.
    const auto rootHas = [this](const QString& property) {
        const QString value = PropertyValue(
            Run(QStringLiteral("xprop"), { QStringLiteral("-root"), QStringLiteral("-notype"), property })
                .value_or(QByteArray()));
        return !value.isEmpty() && !value.contains(QLatin1String("not found"));
    };
    if (!StartOnDisplay(m_windowManager, QStringLiteral("openbox"), { QStringLiteral("--sm-disable") })
        || !QTest::qWaitFor(
            [&] {
                return rootHas(QStringLiteral("_NET_SUPPORTING_WM_CHECK"))
                    && rootHas(QStringLiteral("_NET_WORKAREA"))
                    && rootHas(QStringLiteral("_NET_CLIENT_LIST_STACKING"));
            },
            StartTimeout)) {
        m_error = QStringLiteral("the window manager did not take display %1: %2")
                      .arg(m_name, QString::fromLocal8Bit(m_windowManager.readAllStandardError()));
        return false;
    }
    // A dock along the bottom edge, as wide as the screen, whose strip the window manager
    // keeps windows out of: once it has, the free area is lower than the screen. A panel that
    // still slipped past the window manager is started again.
    const auto stripTaken = [&] {
        const QRect area = WorkArea();
        return !area.isEmpty() && area.bottom() < screenHeight - 1;
    };
    for (int attempt = 0; attempt < 5 && !stripTaken(); ++attempt) {
        Stop(m_panel);
        if (!StartOnDisplay(m_panel, QStringLiteral("trayer"),
                { QStringLiteral("--edge"), QStringLiteral("bottom"), QStringLiteral("--widthtype"),
                    QStringLiteral("percent"), QStringLiteral("--width"), QStringLiteral("100"),
                    QStringLiteral("--height"), QStringLiteral("28"), QStringLiteral("--SetDockType"),
                    QStringLiteral("true"), QStringLiteral("--SetPartialStrut"), QStringLiteral("true") }))
            return false;
        static_cast<void>(QTest::qWaitFor(stripTaken, PanelTimeout));
    }
    if (!stripTaken()) {
        m_error = QStringLiteral("the panel took no strip of display %1 (panel %2): %3")
                      .arg(m_name,
                          m_panel.state() == QProcess::Running ? QStringLiteral("running")
                                                               : QStringLiteral("ended"),
                          QString::fromLocal8Bit(m_panel.readAllStandardError()));
        return false;
    }
    return true;
}

bool XvfbDisplay::StartOnDisplay(QProcess& process, const QString& program, const QStringList& arguments)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), m_name);
    // The packaged defaults, not the configuration of whoever runs the tests.
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), m_configuration.filePath(QStringLiteral("config")));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), m_configuration.filePath(QStringLiteral("cache")));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), m_configuration.filePath(QStringLiteral("data")));
    environment.insert(QStringLiteral("HOME"), m_configuration.path());
    environment.remove(QStringLiteral("SESSION_MANAGER"));
    process.setProcessEnvironment(environment);
    process.setStandardOutputFile(QProcess::nullDevice());
    process.start(QStandardPaths::findExecutable(program), arguments);
    if (!process.waitForStarted()) {
        m_error = program + QStringLiteral(": ") + process.errorString();
        return false;
    }
    return true;
}

void XvfbDisplay::Prepare(QProcessEnvironment& environment) const
{
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("DISPLAY"), m_name);
    // Under AddressSanitizer: libxkbcommon-x11 hands strndup exact-length names that are not
    // NUL-terminated, which is legal but trips the strict string check while Qt connects to
    // the X server. Only that check is relaxed.
    if (environment.contains(QStringLiteral("ASAN_OPTIONS")))
        environment.insert(QStringLiteral("ASAN_OPTIONS"),
            environment.value(QStringLiteral("ASAN_OPTIONS")) + QStringLiteral(":strict_string_checks=0"));
    // Under ThreadSanitizer: the X client libraries (libX11, libxcb, Xrender) and Qt's X11
    // plugin lock and hand over memory in ways it cannot follow. Their reports are switched
    // off in the program on this display only; the in-process tests check the same code
    // offscreen.
    if (environment.contains(QStringLiteral("TSAN_OPTIONS")))
        environment.insert(QStringLiteral("TSAN_OPTIONS"),
            environment.value(QStringLiteral("TSAN_OPTIONS")) + QStringLiteral(":report_bugs=0"));
}

std::optional<QByteArray> XvfbDisplay::Run(const QString& tool, const QStringList& arguments) const
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), m_name);
    process.setProcessEnvironment(environment);
    process.start(tool, arguments);
    if (!process.waitForFinished(20000) || process.exitStatus() != QProcess::NormalExit
        || process.exitCode() != 0)
        return std::nullopt;
    return process.readAllStandardOutput();
}

std::optional<QByteArray> XvfbDisplay::Xdotool(const QStringList& arguments) const
{
    return Run(m_xdotool, arguments);
}

QStringList XvfbDisplay::Windows(const QString& title) const
{
    const QByteArray output
        = Xdotool({ QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                      u'^' + QRegularExpression::escape(title) + u'$' })
              .value_or(QByteArray());
    return QString::fromLatin1(output).split(u'\n', Qt::SkipEmptyParts);
}

QStringList XvfbDisplay::WaitForWindows(const QString& title, int timeout) const
{
    QStringList found;
    if (!QTest::qWaitFor([&] { return !(found = Windows(title)).isEmpty(); }, timeout))
        qWarning("no window titled %s", qPrintable(title));
    return found;
}

bool XvfbDisplay::PressKey(const QString& window, const QString& key) const
{
    return Xdotool({ QStringLiteral("windowfocus"), QStringLiteral("--sync"), window }).has_value()
        && Xdotool({ QStringLiteral("key"), key }).has_value();
}

QRect XvfbDisplay::WorkArea() const
{
    // One x, y, width, height per desktop; the first desktop's.
    const QStringList values = PropertyValue(
        Run(QStringLiteral("xprop"),
            { QStringLiteral("-root"), QStringLiteral("-notype"), QStringLiteral("_NET_WORKAREA") })
            .value_or(QByteArray()))
                                   .split(u',', Qt::SkipEmptyParts);
    if (values.size() < 4)
        return {};
    return QRect(values[0].trimmed().toInt(), values[1].trimmed().toInt(), values[2].trimmed().toInt(),
        values[3].trimmed().toInt());
}

QRect XvfbDisplay::ClientGeometry(const QString& window) const
{
    const QString report = QString::fromLatin1(
        Run(QStringLiteral("xwininfo"), { QStringLiteral("-id"), window }).value_or(""));
    const auto x = Field(report, QStringLiteral("Absolute upper-left X"));
    const auto y = Field(report, QStringLiteral("Absolute upper-left Y"));
    const auto width = Field(report, QStringLiteral("Width"));
    const auto height = Field(report, QStringLiteral("Height"));
    const int border = Field(report, QStringLiteral("Border width")).value_or(0);
    if (!x || !y || !width || !height)
        return {};
    // xwininfo places a window by its inside; its border lies around that.
    return QRect(*x - border, *y - border, *width + 2 * border, *height + 2 * border);
}

QString XvfbDisplay::Parent(const QString& window) const
{
    const QString report = QString::fromLatin1(
        Run(QStringLiteral("xwininfo"), { QStringLiteral("-tree"), QStringLiteral("-id"), window })
            .value_or(""));
    const QRegularExpressionMatch match
        = QRegularExpression(QStringLiteral("Parent window id: (0x[0-9a-fA-F]+)")).match(report);
    return match.hasMatch() ? Decimal(match.captured(1)) : QString();
}

QString XvfbDisplay::Root(const QString& window) const
{
    const QString report = QString::fromLatin1(
        Run(QStringLiteral("xwininfo"), { QStringLiteral("-tree"), QStringLiteral("-id"), window })
            .value_or(""));
    const QRegularExpressionMatch match
        = QRegularExpression(QStringLiteral("Root window id: (0x[0-9a-fA-F]+)")).match(report);
    return match.hasMatch() ? Decimal(match.captured(1)) : QString();
}

bool XvfbDisplay::Framed(const QString& window) const
{
    const QString parent = Parent(window);
    return !parent.isEmpty() && parent != Root(window);
}

QRect XvfbDisplay::FrameGeometry(const QString& window) const
{
    const QString root = Root(window);
    QString outermost = window;
    for (QString parent = Parent(outermost); !parent.isEmpty() && parent != root; parent = Parent(outermost))
        outermost = parent;
    return ClientGeometry(outermost);
}

QSize XvfbDisplay::MinimumSize(const QString& window) const
{
    const QString hints = QString::fromLatin1(
        Run(QStringLiteral("xprop"), { QStringLiteral("-id"), window, QStringLiteral("WM_NORMAL_HINTS") })
            .value_or(QByteArray()));
    const QRegularExpressionMatch match
        = QRegularExpression(QStringLiteral("minimum size: (\\d+) by (\\d+)")).match(hints);
    return match.hasMatch() ? QSize(match.captured(1).toInt(), match.captured(2).toInt()) : QSize();
}

QString XvfbDisplay::State(const QString& window) const
{
    const QString state = QString::fromLatin1(
        Run(QStringLiteral("xprop"), { QStringLiteral("-id"), window, QStringLiteral("WM_STATE") })
            .value_or(QByteArray()));
    const QRegularExpressionMatch match
        = QRegularExpression(QStringLiteral("window state: (\\w+)")).match(state);
    return match.hasMatch() ? match.captured(1) : QString();
}

QStringList XvfbDisplay::NetStates(const QString& window) const
{
    const QString states = PropertyValue(Run(QStringLiteral("xprop"),
        { QStringLiteral("-id"), window, QStringLiteral("-notype"), QStringLiteral("_NET_WM_STATE") })
                                             .value_or(QByteArray()));
    QStringList atoms;
    for (const QString& atom : states.split(u',', Qt::SkipEmptyParts))
        atoms.append(atom.trimmed());
    return atoms;
}

QString XvfbDisplay::ActiveWindow() const
{
    return Decimal(PropertyValue(
        Run(QStringLiteral("xprop"),
            { QStringLiteral("-root"), QStringLiteral("-notype"), QStringLiteral("_NET_ACTIVE_WINDOW") })
            .value_or(QByteArray()))
                       .section(u'#', 1));
}

QString XvfbDisplay::TopWindow() const
{
    const QStringList stacking = PropertyValue(Run(QStringLiteral("xprop"),
                                                   { QStringLiteral("-root"), QStringLiteral("-notype"),
                                                       QStringLiteral("_NET_CLIENT_LIST_STACKING") })
                                                   .value_or(QByteArray()))
                                     .section(u'#', 1)
                                     .split(u',', Qt::SkipEmptyParts);
    // A panel stays above the windows whatever they do.
    for (auto window = stacking.crbegin(); window != stacking.crend(); ++window) {
        const QString id = Decimal(*window);
        const QByteArray type = Run(
            QStringLiteral("xprop"), { QStringLiteral("-id"), id, QStringLiteral("_NET_WM_WINDOW_TYPE") })
                                    .value_or(QByteArray());
        if (!type.contains("_NET_WM_WINDOW_TYPE_DOCK"))
            return id;
    }
    return {};
}

QString XvfbDisplay::TrayIcon(qint64 pid) const
{
    // The tray's own windows belong to the panel's process; an icon is one of the program's
    // windows that has been put inside one of them.
    const QStringList panelWindows = QString::fromLatin1(
        Xdotool({ QStringLiteral("search"), QStringLiteral("--pid"), QString::number(m_panel.processId()) })
            .value_or(QByteArray()))
                                         .split(u'\n', Qt::SkipEmptyParts);
    const QStringList programWindows = QString::fromLatin1(
        Xdotool({ QStringLiteral("search"), QStringLiteral("--pid"), QString::number(pid) })
            .value_or(QByteArray()))
                                           .split(u'\n', Qt::SkipEmptyParts);
    for (const QString& window : programWindows) {
        const QString root = Root(window);
        for (QString parent = Parent(window); !parent.isEmpty() && parent != root; parent = Parent(parent))
            if (panelWindows.contains(parent))
                return window;
    }
    return {};
}

bool XvfbDisplay::FocusElsewhere()
{
    // X Toolkit programs do not tell their process id; the title finds the window instead.
    const QString title = QStringLiteral("Another program");
    if (m_elsewhere.state() == QProcess::NotRunning
        && !StartOnDisplay(m_elsewhere, QStringLiteral("xlogo"),
            { QStringLiteral("-geometry"), QStringLiteral("100x100-0+0"), QStringLiteral("-title"), title }))
        return false;
    const QStringList found = WaitForWindows(title, StartTimeout);
    return !found.isEmpty()
        && Xdotool({ QStringLiteral("windowactivate"), QStringLiteral("--sync"), found.first() }).has_value()
        && QTest::qWaitFor([&] { return ActiveWindow() == found.first(); }, StartTimeout);
}

} // namespace Quorvel::Testing
