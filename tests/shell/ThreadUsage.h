#pragma once

#include <QString>
#include <map>

namespace Quorvel::Testing {

// What one thread of a running process has done so far, as /proc tells it: its name, how
// often it went to sleep (its voluntary context switches, each one a wake-up to come) and the
// time it spent on a processor.
struct ThreadUsage
{
    QString Name;
    qint64 WakeUps = 0;
    qint64 CpuNs = 0;

    // Every thread of the process by thread id (the UI thread's is the process id); empty when
    // the process is gone.
    static std::map<qint64, ThreadUsage> Of(qint64 pid);
};

} // namespace Quorvel::Testing
