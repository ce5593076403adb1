// The main window's start without a reachable server: the settings file it loads and keeps
// saving, the first-start decision, the named background threads, the wall clock, and a
// clean end with loops, clock and a pending booking still waiting.

#include "records/SettingsSerializerContext.h"
#include "shell/MainWindow.h"
#include "shell/SettingsStore.h"
#include "shell/WallClock.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <set>
#include <sys/stat.h>

using Quorvel::MainWindow;
using Quorvel::SettingsStore;
using Quorvel::App_Data::Settings;

namespace {

QString SettingsFolder(const QTemporaryDir& home)
{
    return home.path() + QStringLiteral("/.Quorvel");
}
QString SettingsFile(const QTemporaryDir& home)
{
    return SettingsFolder(home) + QStringLiteral("/.Quorvel.json");
}

void WriteSettingsFile(const QTemporaryDir& home, const QByteArray& text)
{
    QVERIFY(QDir().mkpath(SettingsFolder(home)));
    QFile file(SettingsFile(home));
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(text), text.size());
}

QByteArray WriteSettings(const Settings& settings)
{
    return Quorvel::App_Data::SettingsSerializerContext::Default().Settings.Write(settings);
}

// An address where nothing listens: a port that was free a moment ago.
QString DeadServerUrl()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    return QStringLiteral("http://127.0.0.1:%1").arg(probe.serverPort());
}

ino_t Inode(const QString& path)
{
    struct stat info
    {
    };
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_ino : 0;
}

// The names the system gives this process's threads (at most 15 characters on Linux).
QStringList SystemThreadNames()
{
    QStringList names;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(task) + QStringLiteral("/comm"));
        if (comm.open(QIODevice::ReadOnly))
            names << QString::fromUtf8(comm.readAll()).trimmed();
    }
    return names;
}

} // namespace

class MainWindowRefreshTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void firstStartDecision_data();
    void firstStartDecision();
    void periodicSaveRewritesTheFile();
    void nonPositiveIntervalIsNoBusyLoop();
    void namedThreadsRun();
    void clockShowsTheTime();
    void noServerLeavesTheNameAndEndsCleanly();

private:
    std::unique_ptr<MainWindow> Build();

    std::unique_ptr<QTemporaryDir> m_home;
    QByteArray m_oldHome;
};

void MainWindowRefreshTest::init()
{
    m_home = std::make_unique<QTemporaryDir>();
    QVERIFY(m_home->isValid());
    m_oldHome = qgetenv("HOME");
    qputenv("HOME", QFile::encodeName(m_home->path()));
}

void MainWindowRefreshTest::cleanup()
{
    qputenv("HOME", m_oldHome);
    m_home.reset();
}

std::unique_ptr<MainWindow> MainWindowRefreshTest::Build()
{
    return std::make_unique<MainWindow>(nullptr);
}

void MainWindowRefreshTest::firstStartDecision_data()
{
    QTest::addColumn<bool>("writeFile");
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<bool>("firstStart");
    QTest::addColumn<int>("lastIssue");

    QTest::newRow("no file") << false << QByteArray() << true << 0;
    QTest::newRow("blank file") << true << QByteArray("  \n") << true << 0;
    QTest::newRow("malformed file") << true << QByteArray("{\"LastIssue\":") << true << 0;
    QTest::newRow("null for a number") << true << QByteArray("{\"LastIssue\":null}") << true << 0;
    QTest::newRow("valid file") << true << QByteArray("{\"LastIssue\":31}") << false << 31;
}

void MainWindowRefreshTest::firstStartDecision()
{
    QFETCH(bool, writeFile);
    QFETCH(QByteArray, file);
    QFETCH(bool, firstStart);
    QFETCH(int, lastIssue);
    if (writeFile)
        WriteSettingsFile(*m_home, file);

    auto window = Build();
    QCOMPARE(window->HomeDirectory, SettingsFolder(*m_home));
    QCOMPARE(window->FirstStart, firstStart);
    const Settings live = window->SettingsSnapshot();
    QVERIFY(live.IssueTime);
    QCOMPARE(live.LastIssue, lastIssue);
    QCOMPARE(window->Connected.load(), false);
    if (!firstStart)
        QVERIFY(!QFile::exists(SettingsFile(*m_home) + QStringLiteral(".bad")));
    else if (writeFile && !file.trimmed().isEmpty())
        QCOMPARE(QFile(SettingsFile(*m_home) + QStringLiteral(".bad")).size(), file.size());
}

void MainWindowRefreshTest::periodicSaveRewritesTheFile()
{
    // An older file with a member the records no longer know, rights too wide, no IssueTime.
    WriteSettingsFile(*m_home, "{\"TimeEntryInterval\":1,\"LastIssue\":5,\"Obsolete\":true}");
    QVERIFY(::chmod(QFile::encodeName(SettingsFile(*m_home)).constData(), 0644) == 0);
    auto window = Build();
    window->ChangeSettings([](Settings& settings) { settings.LastIssue = 6; });

    QTRY_VERIFY_WITH_TIMEOUT(SettingsStore(SettingsFolder(*m_home)).Load().settings.LastIssue == 6, 4000);
    Settings expected;
    expected.TimeEntryInterval = 1;
    expected.LastIssue = 6;
    expected.IssueTime = std::make_shared<Quorvel::Timer>();
    QFile file(SettingsFile(*m_home));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), WriteSettings(expected));
    struct stat info
    {
    };
    QCOMPARE(::stat(QFile::encodeName(SettingsFile(*m_home)).constData(), &info), 0);
    QCOMPARE(int(info.st_mode & 0777), 0600);
}

void MainWindowRefreshTest::nonPositiveIntervalIsNoBusyLoop()
{
    WriteSettingsFile(*m_home, "{\"TimeEntryInterval\":0,\"IssueListUpdateInterval\":-5}");
    auto window = Build();
    // Every save replaces the file, so each one shows as a new inode.
    std::set<ino_t> files;
    QElapsedTimer watch;
    watch.start();
    while (watch.elapsed() < 3500) {
        if (const ino_t inode = Inode(SettingsFile(*m_home)))
            files.insert(inode);
        QTest::qWait(5);
    }
    // The original file plus one save per second.
    QVERIFY2(files.size() >= 3 && files.size() <= 6, qPrintable(QString::number(files.size())));
}

void MainWindowRefreshTest::namedThreadsRun()
{
    auto window = Build();
    QVERIFY(window->ProjectThread && window->ProjectThread->isRunning());
    QVERIFY(window->SettingsThread && window->SettingsThread->isRunning());
    QCOMPARE(window->ProjectThread->objectName(), QStringLiteral("UpdateProjectThread"));
    QCOMPARE(window->SettingsThread->objectName(), QStringLiteral("UpdateSettingsThread"));
    QVERIFY(window->findChild<QThread*>(QStringLiteral("SubmitPendingTime")));
    // The system names are cut to what the platform allows; each thread sets its own as it starts.
    for (const QString& name : { QStringLiteral("UpdateProjectTh"), QStringLiteral("UpdateSettingsT"),
             QStringLiteral("SubmitPendingTi") })
        QTRY_VERIFY2(SystemThreadNames().contains(name), qPrintable(SystemThreadNames().join(u',')));
}

void MainWindowRefreshTest::clockShowsTheTime()
{
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    auto window = Build();
    QTRY_VERIFY_WITH_TIMEOUT(!window->ClockText->text().isEmpty(), 3000);
    const QString shown = window->ClockText->text();
    QLocale::setDefault(previous);
    QVERIFY2(QRegularExpression(QStringLiteral("^(0[1-9]|1[0-2]):[0-5]\\d:[0-5]\\d (AM|PM)$"))
                 .match(shown)
                 .hasMatch(),
        qPrintable(shown));
    const QTime now = QTime::currentTime();
    const QTime parsed
        = QLocale(QLocale::English, QLocale::UnitedStates).toTime(shown, QStringLiteral("hh:mm:ss AP"));
    QVERIFY(parsed.isValid());
    QVERIFY2(qAbs(parsed.secsTo(now)) <= 3 || qAbs(parsed.secsTo(now)) >= 86400 - 3, qPrintable(shown));
}

void MainWindowRefreshTest::noServerLeavesTheNameAndEndsCleanly()
{
    Settings settings;
    settings.RedmineUrl = DeadServerUrl();
    settings.ApiKey = QStringLiteral("0123456789abcdef");
    settings.IssueListUpdateInterval = 1;
    settings.IssueTime = std::make_shared<Quorvel::Timer>();
    settings.IssueTime->Issue = 7;
    settings.IssueTime->Seconds = 3600;
    settings.IssueTime->Submitted = false;
    WriteSettingsFile(*m_home, WriteSettings(settings));

    QElapsedTimer watch;
    watch.start();
    auto window = Build();
    QVERIFY(!window->FirstStart);
    QCOMPARE(window->Connected.load(), false);
    QTest::qWait(1500);
    QCOMPARE(window->lblAccountName->text(), QStringLiteral("Your Name"));
    QVERIFY(!window->Account.load());
    QVERIFY(!window->Projects.load());
    QVERIFY(!window->IssuesLoaded);
    // The pending entry stays pending, and the window goes away without waiting for it.
    QVERIFY(!window->SettingsSnapshot().IssueTime->Submitted);
    QElapsedTimer ending;
    ending.start();
    window.reset();
    QVERIFY2(ending.elapsed() < 2000, qPrintable(QString::number(ending.elapsed())));
}

QTEST_MAIN(MainWindowRefreshTest)
#include "MainWindowRefreshTest.moc"
