#include "XvfbDisplay.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

using Quorvel::Testing::XvfbDisplay;

// Starts the real program several times on a private X display (Xvfb) with a
// private home and runtime folders, finds its windows and answers its notice
// with xdotool, the way a user would.
class SingleInstanceTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void secondStartIsRefusedAndAKilledFirstFreesTheLock();
    void lockThatCannotBeCreatedEndsWithItsReason();
    void deletedLockFileStillRefusesASecondStart();
    void unusableSettingsFolderStartsWithTheLockInTheRuntimeFolder();

private:
    // `runtime`: the XDG_RUNTIME_DIR it gets; none at all when empty. `home`: HOME, the test's
    // own home folder when empty.
    std::unique_ptr<QProcess> StartProgram(
        const QStringList& arguments, const QString& runtime, const QString& home = QString());

    QTemporaryDir m_runtime;
    QTemporaryDir m_otherRuntime;
    QTemporaryDir m_home;
    XvfbDisplay m_display;
};

void SingleInstanceTest::initTestCase()
{
    QVERIFY2(QFile::exists(QStringLiteral(QUORVEL_BINARY)), "the program is not built: " QUORVEL_BINARY);
    QVERIFY(m_runtime.isValid() && m_otherRuntime.isValid() && m_home.isValid());
    QVERIFY2(m_display.Start(), qPrintable(m_display.Error()));
}

std::unique_ptr<QProcess> SingleInstanceTest::StartProgram(
    const QStringList& arguments, const QString& runtime, const QString& home)
{
    auto process = std::make_unique<QProcess>();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    m_display.Prepare(environment);
    if (runtime.isEmpty())
        environment.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    else
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    environment.insert(QStringLiteral("HOME"), home.isEmpty() ? m_home.path() : home);
    process->setProcessEnvironment(environment);
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process->start(QStringLiteral(QUORVEL_BINARY), arguments);
    process->waitForStarted();
    return process;
}

void SingleInstanceTest::secondStartIsRefusedAndAKilledFirstFreesTheLock()
{
    const QString mainTitle = QStringLiteral("Quorvel");
    const QString noticeTitle = QStringLiteral("Application Already Running");

    auto first = StartProgram({}, m_runtime.path());
    QCOMPARE(m_display.WaitForWindows(mainTitle, 30000).size(), 1);

    // The same home from another session (another runtime folder, as under su or ssh)
    // meets the same lock: it protects the settings file, which both would use.
    // An option of Qt's own (another layout direction), which reaches the application, and
    // one nothing knows: neither keeps the second start from meeting the lock.
    auto second
        = StartProgram({ QStringLiteral("-reverse"), QStringLiteral("--whatever") }, m_otherRuntime.path());
    const QStringList notices = m_display.WaitForWindows(noticeTitle, 30000);
    QCOMPARE(notices.size(), 1);
    const auto geometry = m_display.Xdotool({ QStringLiteral("getwindowgeometry"), notices[0] });
    QVERIFY(geometry);
    QVERIFY2(geometry->contains("300x150"), geometry->constData());
    // The second instance made no main window of its own, and waits for "OK".
    QCOMPARE(m_display.Windows(mainTitle).size(), 1);
    QVERIFY(!second->waitForFinished(500));
    QCOMPARE(second->state(), QProcess::Running);

    QVERIFY(m_display.PressKey(notices[0], QStringLiteral("Return")));
    QVERIFY(second->waitForFinished(20000));
    QCOMPARE(second->exitStatus(), QProcess::NormalExit);
    QCOMPARE(second->exitCode(), 0);
    QCOMPARE(first->state(), QProcess::Running);

    // Nor does a start without any runtime folder (cron, a bare login shell) get past it.
    auto withoutRuntime = StartProgram({}, QString());
    QCOMPARE(m_display.WaitForWindows(noticeTitle, 30000).size(), 1);
    QCOMPARE(m_display.Windows(mainTitle).size(), 1);
    withoutRuntime->kill();
    withoutRuntime->waitForFinished(20000);
    QTRY_VERIFY_WITH_TIMEOUT(m_display.Windows(noticeTitle).isEmpty(), 20000);

    // Killed without a chance to clean up: the lock goes with the process.
    first->kill();
    QVERIFY(first->waitForFinished(20000));
    QTRY_VERIFY_WITH_TIMEOUT(m_display.Windows(mainTitle).isEmpty(), 20000);

    auto third = StartProgram({}, m_otherRuntime.path());
    QCOMPARE(m_display.WaitForWindows(mainTitle, 30000).size(), 1);
    QVERIFY(m_display.Windows(noticeTitle).isEmpty());
    QCOMPARE(third->state(), QProcess::Running);
    third->kill();
    third->waitForFinished(20000);
}

void SingleInstanceTest::lockThatCannotBeCreatedEndsWithItsReason()
{
    // A folder where the lock file belongs, beside the settings: the lock cannot be opened.
    QTemporaryDir home;
    QVERIFY(QDir(home.path()).mkpath(QStringLiteral(".Quorvel/Global_org.Quorvel.Quorvel.lock")));
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("HOME"), home.path());
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(QUORVEL_BINARY));
    QVERIFY(program.waitForFinished(30000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
    const QByteArray console = program.readAllStandardOutput();
    QVERIFY2(console.startsWith("Error creating application lock: "), console.constData());
    QVERIFY2(console.contains("Is a directory"), console.constData());
    QCOMPARE(console.count('\n'), 1);
}

void SingleInstanceTest::deletedLockFileStillRefusesASecondStart()
{
    const QString mainTitle = QStringLiteral("Quorvel");
    const QString noticeTitle = QStringLiteral("Application Already Running");
    auto first = StartProgram({}, m_runtime.path());
    QCOMPARE(m_display.WaitForWindows(mainTitle, 30000).size(), 1);
    const QString lockFile = m_home.filePath(QStringLiteral(".Quorvel/Global_org.Quorvel.Quorvel.lock"));
    QVERIFY(QFile::exists(lockFile));
    QVERIFY(QFile::remove(lockFile));

    auto second = StartProgram({}, m_otherRuntime.path());
    const QStringList notices = m_display.WaitForWindows(noticeTitle, 30000);
    QCOMPARE(notices.size(), 1);
    QCOMPARE(m_display.Windows(mainTitle).size(), 1);
    QVERIFY(m_display.PressKey(notices[0], QStringLiteral("Return")));
    QVERIFY(second->waitForFinished(20000));
    QCOMPARE(second->exitCode(), 0);
    QCOMPARE(first->state(), QProcess::Running);

    first->kill();
    QVERIFY(first->waitForFinished(20000));
    QTRY_VERIFY_WITH_TIMEOUT(m_display.Windows(mainTitle).isEmpty(), 20000);
}

void SingleInstanceTest::unusableSettingsFolderStartsWithTheLockInTheRuntimeFolder()
{
    const QString mainTitle = QStringLiteral("Quorvel");
    const QString noticeTitle = QStringLiteral("Application Already Running");
    // A home that is a file: no settings folder can be made in it.
    QTemporaryDir root;
    const QString home = root.filePath(QStringLiteral("home"));
    QFile blocker(home);
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    QTemporaryDir runtime;

    auto first = StartProgram({}, runtime.path(), home);
    QCOMPARE(m_display.WaitForWindows(mainTitle, 30000).size(), 1);
    QCOMPARE(first->state(), QProcess::Running);
    QVERIFY(QFile::exists(runtime.filePath(QStringLiteral("Global_org.Quorvel.Quorvel.lock"))));

    // The fallback lock holds as well.
    auto second = StartProgram({}, runtime.path(), home);
    const QStringList notices = m_display.WaitForWindows(noticeTitle, 30000);
    QCOMPARE(notices.size(), 1);
    QVERIFY(m_display.PressKey(notices[0], QStringLiteral("Return")));
    QVERIFY(second->waitForFinished(20000));
    QCOMPARE(second->exitCode(), 0);

    QCOMPARE(first->state(), QProcess::Running);
    first->kill();
    QVERIFY(first->waitForFinished(20000));
    QTRY_VERIFY_WITH_TIMEOUT(m_display.Windows(mainTitle).isEmpty(), 20000);
}

QTEST_GUILESS_MAIN(SingleInstanceTest)
#include "SingleInstanceTest.moc"
