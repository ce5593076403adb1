#include "RunningProgram.h"
#include "ScriptedRedmine.h"
#include "XvfbDisplay.h"
#include "support/ScriptedHttpServer.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

using Quorvel::Testing::RunningProgram;
using Quorvel::Testing::ScriptedHttpServer;
using Quorvel::Testing::ScriptedRedmine;
using Quorvel::Testing::ScriptedRequest;
using Quorvel::Testing::XvfbDisplay;

// The real program's main window on a desktop like a laptop's (a window manager, a panel with
// the tray along the bottom edge), judged from outside the way the user meets it: where the
// window manager put its frame, what it was asked for, and what the tray does to it.
class MainWindowOnDesktopTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void wholeWindowLiesInTheFreeAreaOnceFramed();
    void maximisedWindowLiesInTheFreeArea();
    void trayBringsBackAMinimisedWindow_data();
    void trayBringsBackAMinimisedWindow();

private:
    // Starts the program against the scripted server with a fresh home; the id of its main
    // window once the window manager has framed and shown it, empty when it did not.
    QString StartProgram();
    // Where the window and its frame are, for a failure's message.
    QByteArray Describe(const QString& window) const;

    XvfbDisplay m_display;
    ScriptedRedmine m_redmine { 5 };
    ScriptedHttpServer m_server;
    std::unique_ptr<QTemporaryDir> m_home;
    std::unique_ptr<QTemporaryDir> m_runtime;
    std::unique_ptr<RunningProgram> m_program;
};

namespace {

constexpr int Timeout = 30000;
constexpr int DesignedHeight = 800;
constexpr int DesignedWidth = 458;

} // namespace

void MainWindowOnDesktopTest::initTestCase()
{
    QVERIFY2(QFile::exists(QStringLiteral(QUORVEL_BINARY)), "the program is not built: " QUORVEL_BINARY);
    QVERIFY2(m_display.Start(), qPrintable(m_display.Error()));
    m_server.SetHandler([this](const ScriptedRequest& request) { return m_redmine.Answer(request); });
}

void MainWindowOnDesktopTest::cleanup()
{
    m_program.reset();
    m_home.reset();
    m_runtime.reset();
}

QString MainWindowOnDesktopTest::StartProgram()
{
    m_home = std::make_unique<QTemporaryDir>();
    m_runtime = std::make_unique<QTemporaryDir>();
    if (!QDir(m_home->path()).mkpath(QStringLiteral(".Quorvel")))
        return {};
    QFile settings(RunningProgram::SettingsFile(m_home->path()));
    if (!settings.open(QIODevice::WriteOnly))
        return {};
    settings.write(ScriptedRedmine::QuietSettings(m_server.Url()));
    settings.close();
    m_program = std::make_unique<RunningProgram>(m_home->path(), m_runtime->path());
    m_display.Prepare(m_program->Environment());
    if (!m_program->Start())
        return {};
    const QStringList windows = m_display.WaitForWindows(QStringLiteral("Quorvel"), Timeout);
    if (windows.size() != 1)
        return {};
    const QString window = windows.first();
    if (!QTest::qWaitFor(
            [&] { return m_display.Framed(window) && m_display.State(window) == QLatin1String("Normal"); },
            Timeout))
        return {};
    return window;
}

QByteArray MainWindowOnDesktopTest::Describe(const QString& window) const
{
    const auto text = [](const QRect& rect) {
        return QStringLiteral("%1x%2+%3+%4").arg(rect.width()).arg(rect.height()).arg(rect.x()).arg(rect.y());
    };
    const QSize minimum = m_display.MinimumSize(window);
    return QStringLiteral("free area %1, frame %2, window %3, least size %4x%5, states %6")
        .arg(text(m_display.WorkArea()), text(m_display.FrameGeometry(window)),
            text(m_display.ClientGeometry(window)))
        .arg(minimum.width())
        .arg(minimum.height())
        .arg(m_display.NetStates(window).join(u' '))
        .toUtf8();
}

void MainWindowOnDesktopTest::wholeWindowLiesInTheFreeAreaOnceFramed()
{
    const QString window = StartProgram();
    QVERIFY2(!window.isEmpty(), m_program ? m_program->Errors().constData() : "no program");
    const QRect area = m_display.WorkArea();
    QVERIFY(!area.isEmpty());

    // Frame and window inside the free area, as high as it lets the window be up to the
    // designed height, and asking for no more than fits.
    const bool fits = QTest::qWaitFor(
        [&] {
            const QRect frame = m_display.FrameGeometry(window);
            const QRect client = m_display.ClientGeometry(window);
            const int around = frame.height() - client.height();
            return area.contains(frame) && frame.contains(client)
                && client.height() == std::min(DesignedHeight, area.height() - around)
                && client.width() == DesignedWidth
                && m_display.MinimumSize(window).height() + around <= area.height();
        },
        Timeout);
    QVERIFY2(fits, Describe(window).constData());
}

void MainWindowOnDesktopTest::maximisedWindowLiesInTheFreeArea()
{
    const QString window = StartProgram();
    QVERIFY2(!window.isEmpty(), m_program ? m_program->Errors().constData() : "no program");
    const QRect area = m_display.WorkArea();
    QVERIFY(!area.isEmpty());

    // A double click on the title bar maximises, as the window manager's own button does.
    const QRect frame = m_display.FrameGeometry(window);
    const QRect client = m_display.ClientGeometry(window);
    QVERIFY2(client.top() > frame.top(), Describe(window).constData());
    QVERIFY(m_display.Xdotool({ QStringLiteral("mousemove"), QString::number(frame.center().x()),
        QString::number((frame.top() + client.top()) / 2), QStringLiteral("click"),
        QStringLiteral("--repeat"), QStringLiteral("2"), QStringLiteral("--delay"), QStringLiteral("80"),
        QStringLiteral("1") }));
    const bool fits = QTest::qWaitFor(
        [&] {
            return m_display.NetStates(window).contains(QLatin1String("_NET_WM_STATE_MAXIMIZED_VERT"))
                && area.contains(m_display.FrameGeometry(window));
        },
        Timeout);
    QVERIFY2(fits, Describe(window).constData());
}

void MainWindowOnDesktopTest::trayBringsBackAMinimisedWindow_data()
{
    // xdotool's arguments on the tray icon, then keys pressed afterwards, if any.
    QTest::addColumn<QStringList>("buttons");
    QTest::addColumn<QStringList>("keys");
    QTest::newRow("a click") << QStringList { QStringLiteral("1") } << QStringList();
    QTest::newRow("a double click") << QStringList { QStringLiteral("--repeat"), QStringLiteral("2"),
        QStringLiteral("--delay"), QStringLiteral("80"), QStringLiteral("1") }
                                    << QStringList();
    // The menu's first item.
    QTest::newRow("Show") << QStringList { QStringLiteral("3") }
                          << QStringList { QStringLiteral("Down"), QStringLiteral("Return") };
}

void MainWindowOnDesktopTest::trayBringsBackAMinimisedWindow()
{
    QFETCH(QStringList, buttons);
    QFETCH(QStringList, keys);
    const QString window = StartProgram();
    QVERIFY2(!window.isEmpty(), m_program ? m_program->Errors().constData() : "no program");
    QString icon;
    QVERIFY2(
        QTest::qWaitFor([&] { return !(icon = m_display.TrayIcon(m_program->Pid())).isEmpty(); }, Timeout),
        "the program's icon did not reach the tray");

    // Another program's window on top and with the focus; then the main window minimised the
    // way the title bar's button does it: the window manager is asked.
    QVERIFY(m_display.FocusElsewhere());
    QVERIFY(m_display.TopWindow() != window);
    QVERIFY(m_display.Xdotool({ QStringLiteral("windowminimize"), QStringLiteral("--sync"), window }));
    QTRY_COMPARE_WITH_TIMEOUT(m_display.State(window), QStringLiteral("Iconic"), Timeout);

    const auto shownWindows = [&] {
        return m_display
            .Xdotool({ QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
                QString::number(m_program->Pid()) })
            .value_or(QByteArray())
            .count('\n');
    };
    const qsizetype before = shownWindows();
    QVERIFY(m_display.Xdotool(QStringList { QStringLiteral("mousemove"), QStringLiteral("--window"), icon,
                                  QStringLiteral("8"), QStringLiteral("8"), QStringLiteral("click") }
        + buttons));
    if (!keys.isEmpty()) {
        // The menu is up once the program shows a window more.
        QVERIFY(QTest::qWaitFor([&] { return shownWindows() > before; }, Timeout));
        QVERIFY(m_display.Xdotool(
            QStringList { QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("100") } + keys));
    }
    // Restored, on top of the others and with the focus.
    const bool back = QTest::qWaitFor(
        [&] {
            return m_display.State(window) == QLatin1String("Normal")
                && !m_display.NetStates(window).contains(QLatin1String("_NET_WM_STATE_HIDDEN"))
                && m_display.TopWindow() == window && m_display.ActiveWindow() == window;
        },
        Timeout);
    QVERIFY2(back,
        qPrintable(QStringLiteral("state %1 (%2), top %3, active %4, window %5")
                       .arg(m_display.State(window), m_display.NetStates(window).join(u' '),
                           m_display.TopWindow(), m_display.ActiveWindow(), window)));
}

QTEST_GUILESS_MAIN(MainWindowOnDesktopTest)
#include "MainWindowOnDesktopTest.moc"
