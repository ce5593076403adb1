#include "shell/App.h"
#include "shell/Program.h"

#include <QStyle>
#include <QTest>
#include <vector>

// Qt's own command-line options reach the application object that Program builds: the
// platform and the style named there are the ones in use.

class ProgramOptionsTest : public QObject
{
    Q_OBJECT
private slots:
    void platformOptionIsUsed();
    void styleOptionWinsOverTheDefaultLook();
    void optionsAreTakenOutOfTheArguments();
};

void ProgramOptionsTest::platformOptionIsUsed()
{
    // The environment names another platform; the command line is the later word.
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("offscreen"));
}

void ProgramOptionsTest::styleOptionWinsOverTheDefaultLook()
{
    QCOMPARE(qApp->style()->name().toLower(), QStringLiteral("windows"));
}

void ProgramOptionsTest::optionsAreTakenOutOfTheArguments()
{
    const QStringList arguments = QCoreApplication::arguments();
    QVERIFY2(!arguments.contains(QStringLiteral("-platform")), qPrintable(arguments.join(u' ')));
    QVERIFY2(!arguments.contains(QStringLiteral("-style")), qPrintable(arguments.join(u' ')));
}

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "minimal");
    // The program's name, Qt's options, then whatever the test runner passed.
    static char platform[] = "-platform";
    static char offscreen[] = "offscreen";
    static char style[] = "-style";
    static char windows[] = "windows";
    std::vector<char*> arguments { argv[0], platform, offscreen, style, windows };
    for (int i = 1; i < argc; ++i)
        arguments.push_back(argv[i]);
    arguments.push_back(nullptr);
    int count = int(arguments.size()) - 1;
    std::unique_ptr<Quorvel::App> app = Quorvel::Program::BuildApp(count, arguments.data());
    ProgramOptionsTest test;
    return QTest::qExec(&test, count, arguments.data());
}

#include "ProgramOptionsTest.moc"
