#include "XvfbDisplay.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <sys/stat.h>

using Quorvel::Testing::XvfbDisplay;

// Starts the real program on a private X display (Xvfb) with something other than a file at
// its settings path, and finds its window with xdotool, the way a user would see it come up.
class SettingsPathStartTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void namedPipeAtTheSettingsPathHoldsNoStart();

private:
    XvfbDisplay m_display;
};

void SettingsPathStartTest::initTestCase()
{
    QVERIFY2(QFile::exists(QStringLiteral(QUORVEL_BINARY)), "the program is not built: " QUORVEL_BINARY);
    QVERIFY2(m_display.Start(QStringLiteral("1024x900x24")), qPrintable(m_display.Error()));
}

// A named pipe opened for reading waits for a writer, which never comes: the start must not
// wait with it. The pipe is moved aside like a bad file and the first-start settings open.
void SettingsPathStartTest::namedPipeAtTheSettingsPathHoldsNoStart()
{
    QTemporaryDir home;
    QTemporaryDir runtime;
    QVERIFY(home.isValid() && runtime.isValid());
    QVERIFY(QDir(home.path()).mkpath(QStringLiteral(".Quorvel")));
    const QString file = home.filePath(QStringLiteral(".Quorvel/.Quorvel.json"));
    QVERIFY(::mkfifo(QFile::encodeName(file).constData(), 0644) == 0);

    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    m_display.Prepare(environment);
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    environment.insert(QStringLiteral("HOME"), home.path());
    program.setProcessEnvironment(environment);
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer sinceStart;
    sinceStart.start();
    program.start(QStringLiteral(QUORVEL_BINARY));
    QVERIFY(program.waitForStarted(10000));

    // Generous for a loaded machine; a start that waits on the pipe never shows a window.
    QCOMPARE(m_display.WaitForWindows(QStringLiteral("Quorvel"), 30000).size(), 1);
    qInfo("The main window showed %lld ms after the start", sinceStart.elapsed());
    QCOMPARE(m_display.WaitForWindows(QStringLiteral("Settings"), 30000).size(), 1);
    QCOMPARE(program.state(), QProcess::Running);

    struct stat moved
    {
    };
    QVERIFY(::lstat(QFile::encodeName(file + QStringLiteral(".bad")).constData(), &moved) == 0);
    QVERIFY(S_ISFIFO(moved.st_mode));
    QCOMPARE(int(moved.st_mode & 07777), 0600);
    program.kill();
    QVERIFY(program.waitForFinished(20000));
    const QByteArray console = program.readAllStandardOutput();
    QVERIFY2(console.contains("not a regular file"), console.constData());
}

QTEST_GUILESS_MAIN(SettingsPathStartTest)
#include "SettingsPathStartTest.moc"
