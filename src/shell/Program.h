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

    // Always returns 0, on every path. The arguments are Qt's alone (-platform, -style,
    // -session, ...); QApplication keeps a reference to them, so they outlive the run.
    static int Main(int& argc, char** argv);

    // The configured application object (look, font, logging), given the command line so
    // that Qt's own options take effect. `argc` and `argv` must outlive it.
    static std::unique_ptr<App> BuildApp(int& argc, char** argv);

    // The second start: shows "Application Already Running" without an owner and
    // returns 0 once the user has pressed "OK" or closed the notice.
    static int ShowAlreadyRunning(App& app);

private:
    // Held for the life of the process by the running instance.
    static std::unique_ptr<InstanceLock> s_instanceLock;
};

} // namespace Quorvel
