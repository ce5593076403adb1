#pragma once

#include "shell/InstanceLock.h"

#include <QString>
#include <memory>

namespace Quorvel {

class App;

// The entry point: takes the single-instance lock before anything else, then
// runs the application until the process ends.
class Program
{
public:
    Program() = delete;

    static inline const QString LockName = QStringLiteral("Global\\org.Quorvel.Quorvel");

    // Held for the life of the process by the running instance.
    static std::unique_ptr<InstanceLock> InstanceMutex;

    // Always returns 0, on every path. Command-line arguments are not used.
    static int Main(int argc, char** argv);

    // The configured application object (look, font, logging). The arguments are
    // not handed on, so no option of the toolkit's own changes anything.
    static std::unique_ptr<App> BuildApp(char* programName);

    // The second start: shows "Application Already Running" without an owner and
    // returns 0 once the user has pressed "OK" or closed the notice.
    static int ShowAlreadyRunning(App& app);
};

} // namespace Quorvel
