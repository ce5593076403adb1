/*
 * Lists a running process's threads from /proc: each folder under /proc/<pid>/task becomes one
 * entry keyed by its thread id, filled from that thread's status and schedstat files.
 */
#include "ThreadUsage.h"

#include <QByteArray>
#include <QDir>
#include <QFile>

namespace Quorvel::Testing {

namespace {

QByteArray ReadProc(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

std::map<qint64, ThreadUsage> ThreadUsage::Of(qint64 pid)
{
    std::map<qint64, ThreadUsage> threads;
    const QString tasks = QStringLiteral("/proc/%1/task").arg(pid);
    // A process that is gone has no task folder, so the list and the returned map are empty.
    for (const QString& task : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString folder = tasks + u'/' + task;
        // The entry is made before any file is read, so an unreadable thread still appears, with
        // zero counts and no name.
        ThreadUsage& thread = threads[task.toLongLong()];
        for (const QByteArray& line : ReadProc(folder + QStringLiteral("/status")).split('\n')) {
            // mid(24) skips exactly the 24 characters of "voluntary_ctxt_switches:".
            if (line.startsWith("voluntary_ctxt_switches:"))
                thread.WakeUps = line.mid(24).trimmed().toLongLong();
            else if (line.startsWith("Name:"))
                thread.Name = QString::fromUtf8(line.mid(5).trimmed());
        }
        // The first space-separated field of schedstat is read as processor time; an empty read
        // gives 0.
        thread.CpuNs = ReadProc(folder + QStringLiteral("/schedstat")).split(' ').value(0).toLongLong();
    }
    return threads;
}

} // namespace Quorvel::Testing
