// "Quit" must terminate immediately with status 0 without saving anything. The
// test relaunches this executable with --quit-from-menu and watches it end.

#include "../shell/WindowControls.h"
#include "shell/MainWindow.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

constexpr char ChildFlag[] = "--quit-from-menu";

// The child: a main window as the application builds it, then the menu's Quit.
int RunChild(int argc, char** argv)
{
    QApplication app(argc, argv);
    Quorvel::MainWindow window(nullptr);
    window.show();
    QTest::qWait(100);
    Controls(&window).mnuQuit->trigger();
    // Reaching this line means Quit returned instead of ending the process.
    return 3;
}

} // namespace

class MenuQuitTest : public QObject
{
    Q_OBJECT

private slots:
    void quitEndsTheProcessWithZeroAndSavesNothing()
    {
        QTemporaryDir home;
        QVERIFY(QDir(home.path()).mkpath(QStringLiteral(".Quorvel")));
        const QString settingsFile = home.filePath(QStringLiteral(".Quorvel/.Quorvel.json"));
        {
            QFile file(settingsFile);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // A save would write every member; an interval long enough that no
            // periodic save comes first.
            file.write("{\"TimeEntryInterval\":3600}");
        }

        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), home.path());
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        // Quit leaves the background threads running into the end of the
        // process by design; the thread checker would call that a leak.
        const QString tsan = environment.value(QStringLiteral("TSAN_OPTIONS"));
        environment.insert(QStringLiteral("TSAN_OPTIONS"),
            tsan.isEmpty() ? QStringLiteral("report_thread_leaks=0")
                           : tsan + QStringLiteral(":report_thread_leaks=0"));
        child.setProcessEnvironment(environment);
        QElapsedTimer clock;
        clock.start();
        child.start(QCoreApplication::applicationFilePath(), { QString::fromLatin1(ChildFlag) });
        QVERIFY(child.waitForFinished(30000));
        // A sanitizer that reports in the child also changes its exit code;
        // show its report rather than just a wrong code.
        const QByteArray errors = child.readAllStandardError();
        QVERIFY2(!errors.contains("Sanitizer"), errors.constData());
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), 0);
        QVERIFY(clock.elapsed() < 20000);

        QFile file(settingsFile);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("{\"TimeEntryInterval\":3600}"));
    }
};

int main(int argc, char** argv)
{
    if (argc > 1 && qstrcmp(argv[1], ChildFlag) == 0)
        return RunChild(argc, argv);
    QApplication app(argc, argv);
    MenuQuitTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "MenuQuitTest.moc"
