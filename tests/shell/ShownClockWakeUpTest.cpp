#include "RunningProgram.h"
#include "ScriptedRedmine.h"
#include "ThreadUsage.h"
#include "XvfbDisplay.h"
#include "support/ScriptedHttpServer.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using Quorvel::Testing::RunningProgram;
using Quorvel::Testing::ScriptedHttpServer;
using Quorvel::Testing::ScriptedRedmine;
using Quorvel::Testing::ScriptedRequest;
using Quorvel::Testing::ThreadUsage;
using Quorvel::Testing::XvfbDisplay;

// The real program on a private X display, its window shown and its lists loaded, nothing
// running: the status-bar clock beats once a second, and a beat must wake the program once.
// Counted from outside, as the voluntary context switches of each of its threads (/proc).
class ShownClockWakeUpTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void aBeatWakesTheUiThreadAlone();

private:
    XvfbDisplay m_display;
};

namespace {

struct Wakes
{
    qint64 uiThread = 0;
    qint64 xEventThread = 0;
};

// Qt reads the X connection on a thread of its own, named after its event queue.
Wakes WakesOf(qint64 pid)
{
    Wakes wakes;
    for (const auto& [id, thread] : ThreadUsage::Of(pid)) {
        if (id == pid)
            wakes.uiThread = thread.WakeUps;
        else if (thread.Name == QLatin1String("QXcbEventQueue"))
            wakes.xEventThread += thread.WakeUps;
    }
    return wakes;
}

} // namespace

void ShownClockWakeUpTest::initTestCase()
{
    QVERIFY2(QFile::exists(QStringLiteral(QUORVEL_BINARY)), "the program is not built: " QUORVEL_BINARY);
    QVERIFY2(m_display.Start(), qPrintable(m_display.Error()));
}

void ShownClockWakeUpTest::aBeatWakesTheUiThreadAlone()
{
    const ScriptedRedmine redmine(20);
    ScriptedHttpServer server;
    server.SetHandler([&redmine](const ScriptedRequest& request) { return redmine.Answer(request); });
    QTemporaryDir home;
    QTemporaryDir runtime;
    QVERIFY(QDir(home.path()).mkpath(QStringLiteral(".Quorvel")));
    QFile settings(RunningProgram::SettingsFile(home.path()));
    QVERIFY(settings.open(QIODevice::WriteOnly));
    settings.write(ScriptedRedmine::QuietSettings(server.Url()));
    settings.close();

    RunningProgram program(home.path(), runtime.path());
    m_display.Prepare(program.Environment());
    QVERIFY(program.Start());
    QCOMPARE(m_display.WaitForWindows(QStringLiteral("Quorvel"), 30000).size(), 1);

    QVERIFY(ScriptedRedmine::WaitUntilFilled(server, 0, 60000));
    // The window manager gives a new window the focus, and the search box's cursor would blink
    // in it; the beat alone is counted while the user works in another window.
    QVERIFY(m_display.FocusElsewhere());

    constexpr int Seconds = 8;
    const Wakes before = WakesOf(program.Pid());
    QTest::qWait(Seconds * 1000);
    const Wakes after = WakesOf(program.Pid());
    QVERIFY(program.Running());
    const qint64 ui = after.uiThread - before.uiThread;
    const qint64 x = after.xEventThread - before.xEventThread;
    const QByteArray figures = QStringLiteral("over %1 s: UI thread %2, X event thread %3 wake-ups")
                                   .arg(Seconds)
                                   .arg(ui)
                                   .arg(x)
                                   .toUtf8();
    qInfo("%s", figures.constData());
    // The clock beats: about one wake of the UI thread a second, and not many more.
    QVERIFY2(ui >= Seconds / 2 && ui <= Seconds * 3 / 2, figures.constData());
    // Drawing a beat asks the X server for no answer, which would wake the X reader as well,
    // and through it the UI thread again.
    QVERIFY2(x <= Seconds / 4, figures.constData());
}

QTEST_GUILESS_MAIN(ShownClockWakeUpTest)
#include "ShownClockWakeUpTest.moc"
