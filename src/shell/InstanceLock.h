#pragma once

#include <QString>

namespace Quorvel {

// Marks the one running instance of the application. The lock is an advisory
// flock on a file in the user's runtime folder, so the kernel drops it the moment
// the owning process ends, whether it exits, crashes or is killed.
class InstanceLock
{
public:
    enum class State { Owned, HeldElsewhere, Failed };

    // Tries to take the lock called lockName; state() tells the outcome.
    explicit InstanceLock(const QString& lockName);
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    State state() const { return m_state; }
    // Why the lock could not be taken, when state() is Failed.
    QString errorMessage() const { return m_errorMessage; }
    QString filePath() const { return m_filePath; }

    // Gives up the lock (when owned) and closes the file; safe to call twice.
    void release();

    // The name of the file that stands for lockName inside RuntimeFolder(): no
    // path separators, no backslash.
    static QString FileNameFor(const QString& lockName);
    // $XDG_RUNTIME_DIR when it is a folder of this user, otherwise
    // /tmp/quorvel-<uid>, created for this user alone.
    static QString RuntimeFolder(QString* error = nullptr);

private:
    State m_state = State::Failed;
    QString m_errorMessage;
    QString m_filePath;
    int m_fd = -1;
};

} // namespace Quorvel
