#pragma once

#include <QString>

namespace Quorvel {

// Marks the one running instance of the application. The lock is an advisory
// flock on a file beside the settings it protects, so every process that would
// use the same settings file meets the same lock, whatever its environment
// (another login, su, ssh, cron), and the kernel drops it the moment the owning
// process ends, whether it exits, crashes or is killed. A clean-up that deletes
// the file would let a second start lock a new file of the same name, so the
// folder itself, which cannot go while it holds the settings, is locked as well.
class InstanceLock
{
public:
    enum class State { Owned, HeldElsewhere, Failed };

    // Tries to take the lock called lockName in `folder`; Outcome() tells how it went. One
    // folder holds one lock: another name in the same folder meets it too.
    InstanceLock(const QString& lockName, const QString& folder);
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    State Outcome() const { return m_state; }
    // Why the lock could not be taken, when Outcome() is Failed.
    QString ErrorMessage() const { return m_errorMessage; }
    QString FilePath() const { return m_filePath; }

    // Gives up the lock (when owned) and closes the file; safe to call twice.
    void Release();

    // The name of the file that stands for lockName inside the folder: no path
    // separators, no backslash.
    static QString FileNameFor(const QString& lockName);

private:
    State m_state = State::Failed;
    QString m_errorMessage;
    QString m_filePath;
    int m_fd = -1;
    int m_folderFd = -1;
};

} // namespace Quorvel
