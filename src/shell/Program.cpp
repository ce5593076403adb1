#include "shell/Program.h"

#include "shell/App.h"
#include "shell/MessageDialog.h"

#include <iostream>

namespace Quorvel {

std::unique_ptr<InstanceLock> Program::InstanceMutex;

std::unique_ptr<App> Program::BuildApp(char* programName)
{
    // QApplication keeps a reference to argc and argv for its whole life.
    static int argc = 1;
    static char* argv[] = { programName, nullptr };
    return std::make_unique<App>(argc, argv);
}

int Program::ShowAlreadyRunning(App& app)
{
    MessageDialog notice(
        QStringLiteral("Application Already Running"), QStringLiteral("The application is already running."));
    QObject::connect(&notice, &QDialog::finished, &app, [] { QCoreApplication::quit(); });
    notice.show();
    app.exec();
    return 0;
}

int Program::Main(int argc, char** argv)
{
    Q_UNUSED(argc);
    InstanceMutex = std::make_unique<InstanceLock>(LockName);
    if (InstanceMutex->state() == InstanceLock::State::Failed) {
        std::cout << "Error creating application lock: " << InstanceMutex->errorMessage().toStdString()
                  << std::endl;
        return 0;
    }

    std::unique_ptr<App> app = BuildApp(argv[0]);
    if (InstanceMutex->state() == InstanceLock::State::HeldElsewhere) {
        ShowAlreadyRunning(*app);
        InstanceMutex.reset();
        return 0;
    }

    app->OnFrameworkInitializationCompleted();
    app->exec();
    InstanceMutex.reset();
    return 0;
}

} // namespace Quorvel
