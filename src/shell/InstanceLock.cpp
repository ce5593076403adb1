#include "shell/InstanceLock.h"

#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <utility>

namespace Quorvel {

namespace {

QString SystemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace

QString InstanceLock::FileNameFor(const QString& lockName)
{
    // "Global\org.Quorvel.Quorvel" becomes "Global_org.Quorvel.Quorvel.lock":
    // a backslash or any other character outside a plain file name is replaced.
    QString fileName;
    for (const QChar c : lockName)
        fileName += (c.isLetterOrNumber() && c.unicode() < 128) || c == u'.' || c == u'-' ? c : QChar(u'_');
    return fileName + QStringLiteral(".lock");
}

InstanceLock::InstanceLock(const QString& lockName, const QString& folder)
{
    m_filePath = folder + u'/' + FileNameFor(lockName);

    // O_NOFOLLOW: a link planted in place of the lock file is refused, not followed.
    m_fd = ::open(QFile::encodeName(m_filePath).constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (m_fd < 0) {
        m_errorMessage = QStringLiteral("Cannot open %1: %2").arg(m_filePath, SystemError(errno));
        return;
    }
    m_folderFd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (m_folderFd < 0) {
        m_errorMessage = QStringLiteral("Cannot open %1: %2").arg(folder, SystemError(errno));
        Release();
        return;
    }
    // The file first, which is all that older versions lock.
    for (const auto& [fd, path] : { std::pair { m_fd, m_filePath }, std::pair { m_folderFd, folder } }) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
            continue;
        const int lockError = errno;
        if (lockError == EWOULDBLOCK)
            m_state = State::HeldElsewhere;
        else
            m_errorMessage = QStringLiteral("Cannot lock %1: %2").arg(path, SystemError(lockError));
        Release();
        return;
    }
    m_state = State::Owned;
}

InstanceLock::~InstanceLock()
{
    Release();
}

void InstanceLock::Release()
{
    // Closing the last descriptor of each gives up its lock, held or not.
    for (int* fd : { &m_folderFd, &m_fd }) {
        if (*fd < 0)
            continue;
        ::close(*fd);
        *fd = -1;
    }
}

} // namespace Quorvel
