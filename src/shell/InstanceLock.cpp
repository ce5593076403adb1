#include "shell/InstanceLock.h"

#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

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
    if (::flock(m_fd, LOCK_EX | LOCK_NB) == 0) {
        m_state = State::Owned;
        return;
    }
    const int lockError = errno;
    if (lockError == EWOULDBLOCK) {
        m_state = State::HeldElsewhere;
    } else {
        m_errorMessage = QStringLiteral("Cannot lock %1: %2").arg(m_filePath, SystemError(lockError));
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
