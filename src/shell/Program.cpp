#include "shell/Program.h"

#include "redmine/Console.h"
#include "shell/App.h"
#include "shell/MessageDialog.h"
#include "shell/SettingsStore.h"

#include <QStandardPaths>
#include <QtGlobal>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace Quorvel {

std::unique_ptr<InstanceLock> Program::s_instanceLock;

std::unique_ptr<App> Program::BuildApp(int& argc, char** argv)
{
    // On X11, Qt hands a window's pixels to the server through shared memory, and before it
    // draws again over pixels it handed over, it waits for the server to answer a round trip
    // (the server may still be reading them). The status-bar clock redraws the same few pixels
    // every second, so each beat cost that round trip: two more wake-ups of the program, three
    // where one will do. Sent over the socket instead, the pixels of a beat need no answer; a
    // whole window costs more that way, but is drawn only when something changes. Read by the
    // X11 platform plugin alone; a value the user set is left as it is.
    if (!qEnvironmentVariableIsSet("QT_XCB_NO_MITSHM"))
        qputenv("QT_XCB_NO_MITSHM", "1");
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

int Program::Main(int& argc, char** argv)
{
#if defined(__GLIBC__)
    // Replies of megabytes are read on several threads at once. By default glibc raises its
    // mmap threshold to the size of each large block freed, so later blocks of that size come
    // from the threads' heaps and stay resident once freed: a few minutes of large replies
    // left a window whose live heap was 8 MB at 200 to 400 MB resident. A fixed threshold
    // keeps every block of 1 MiB or more in a mapping of its own, unmapped when freed.
    mallopt(M_MMAP_THRESHOLD, 1024 * 1024);
#endif
    // The lock lives in the settings folder: one instance per settings file. A folder that
    // cannot hold the settings ends nothing (the window says why); the lock then lives in the
    // runtime folder, which is the user's own too.
    const SettingsStore::FolderState settingsFolder = SettingsStore::PrepareHomeDirectory();
    const QString lockFolder = settingsFolder.Usable()
        ? settingsFolder.Path
        : QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (lockFolder.isEmpty()) {
        Console::Line(QStringLiteral("Error creating application lock: ") + settingsFolder.Describe()
            + QStringLiteral(" and there is no runtime folder"));
        return 0;
    }
    s_instanceLock = std::make_unique<InstanceLock>(LockName, lockFolder);
    if (s_instanceLock->Outcome() == InstanceLock::State::Failed) {
        Console::Line(QStringLiteral("Error creating application lock: ") + s_instanceLock->ErrorMessage());
        return 0;
    }

    std::unique_ptr<App> app = BuildApp(argc, argv);
    if (s_instanceLock->Outcome() == InstanceLock::State::HeldElsewhere) {
        ShowAlreadyRunning(*app);
        s_instanceLock.reset();
        return 0;
    }

    app->OnFrameworkInitializationCompleted();
    app->exec();
    s_instanceLock.reset();
    return 0;
}

} // namespace Quorvel
