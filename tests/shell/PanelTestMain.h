#pragma once

#include "PanelTestServer.h"
#include "shell/Program.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace PanelTest {

// The program's own application object and main window for the whole run, HOME in a fresh folder
// whose settings file points at the fake server (so no first-start dialog opens).
template <class Test> int RunWithMainWindow(int argc, char** argv)
{
    QTemporaryDir home;
    if (!home.isValid())
        return 1;
    qputenv("HOME", QFile::encodeName(home.path()));
    std::unique_ptr<Quorvel::App> application = Quorvel::Program::BuildApp(argc, argv);
    FakeRedmine server;
    QDir(home.path()).mkpath(QStringLiteral(".Quorvel"));
    QFile settings(home.path() + QStringLiteral("/.Quorvel/.Quorvel.json"));
    if (!settings.open(QIODevice::WriteOnly))
        return 1;
    settings.write(
        QStringLiteral(R"({"RedmineUrl":"%1","ApiKey":"0123456789abcdef"})").arg(server.Url()).toUtf8());
    settings.close();

    application->OnFrameworkInitializationCompleted();
    Test test(server, home.path());
    return QTest::qExec(&test, argc, argv);
}

} // namespace PanelTest
