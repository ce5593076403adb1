#include "shell/InstanceLock.h"

#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Quorvel {

namespace {

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// A folder we may keep a lock file in: a real folder (not a link to one) that
// belongs to this user and that no one else can write to.
bool isPrivateFolder(const QByteArray& path, QString* error)
{
    struct stat info
    {
    };
    if (::lstat(path.constData(), &info) != 0) {
        if (error)
            *error
                = QStringLiteral("Cannot use %1: %2").arg(QString::fromLocal8Bit(path), systemError(errno));
        return false;
    }
    if (!S_ISDIR(info.st_mode) || info.st_uid != ::getuid() || (info.st_mode & (S_IWGRP | S_IWOTH))) {
        if (error)
            *error
                = QStringLiteral("%1 is not a private folder of this user").arg(QString::fromLocal8Bit(path));
        return false;
    }
    return true;
}

} // namespace

QString InstanceLock::RuntimeFolder(QString* error)
{
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (runtime.startsWith('/') && isPrivateFolder(runtime, nullptr))
        return QString::fromLocal8Bit(runtime);

    const QByteArray fallback = "/tmp/quorvel-" + QByteArray::number(::getuid());
    if (::mkdir(fallback.constData(), 0700) != 0 && errno != EEXIST) {
        if (error)
            *error = QStringLiteral("Cannot create %1: %2")
                         .arg(QString::fromLocal8Bit(fallback), systemError(errno));
        return {};
    }
    if (!isPrivateFolder(fallback, error))
        return {};
    return QString::fromLocal8Bit(fallback);
}

QString InstanceLock::FileNameFor(const QString& lockName)
{
    // "Global\org.Quorvel.Quorvel" becomes "Global_org.Quorvel.Quorvel.lock":
    // a backslash or any other character outside a plain file name is replaced.
    QString fileName;
    for (const QChar c : lockName)
        fileName += (c.isLetterOrNumber() && c.unicode() < 128) || c == u'.' || c == u'-' ? c : QChar(u'_');
    return fileName + QStringLiteral(".lock");
}

InstanceLock::InstanceLock(const QString& lockName)
{
    QString error;
    const QString folder = RuntimeFolder(&error);
    if (folder.isEmpty()) {
        m_errorMessage = error;
        return;
    }
    m_filePath = folder + u'/' + FileNameFor(lockName);

    // O_NOFOLLOW: a link planted in place of the lock file is refused, not followed.
    m_fd = ::open(QFile::encodeName(m_filePath).constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (m_fd < 0) {
        m_errorMessage = QStringLiteral("Cannot open %1: %2").arg(m_filePath, systemError(errno));
        return;
    }
    if (::flock(m_fd, LOCK_EX | LOCK_NB) == 0) {
        m_state = State::Owned;
        return;
    }
    const int lockError = errno;
    if (lockError == EWOULDBLOCK) {
        m_state = State::HeldElsewhere;
    } else {
        m_errorMessage = QStringLiteral("Cannot lock %1: %2").arg(m_filePath, systemError(lockError));
    }
    ::close(m_fd);
    m_fd = -1;
}

InstanceLock::~InstanceLock()
{
    release();
}

void InstanceLock::release()
{
    if (m_fd < 0)
        return;
    ::flock(m_fd, LOCK_UN);
    ::close(m_fd);
    m_fd = -1;
}

} // namespace Quorvel
