/*
 * Runs the program's binary as a child process, with an offscreen platform and with HOME and
 * XDG_RUNTIME_DIR pointed at folders the test chooses. Each Start makes a fresh QProcess, and the
 * destructor kills one still running. Standard output and error are drained into buffers that grow
 * across calls, so Console and Errors return everything seen so far.
 */
#include "RunningProgram.h"

#include <QFile>
#include <sys/stat.h>

namespace Quorvel::Testing {

RunningProgram::RunningProgram(QString home, QString runtime)
    : m_home(std::move(home))
    , m_runtime(std::move(runtime))
    , m_environment(QProcessEnvironment::systemEnvironment())
{
    m_environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    m_environment.insert(QStringLiteral("HOME"), m_home);
    m_environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime);
}

RunningProgram::~RunningProgram()
{
    Kill();
}

bool RunningProgram::Start()
{
    m_process = std::make_unique<QProcess>();
    m_process->setProcessEnvironment(m_environment);
    if (m_openUmask)
        m_process->setChildProcessModifier([] { ::umask(0); });
    m_process->start(QStringLiteral(QUORVEL_BINARY), {});
    return m_process->waitForStarted(30000);
}

bool RunningProgram::Running() const
{
    return m_process && m_process->state() == QProcess::Running;
}

qint64 RunningProgram::Pid() const
{
    return m_process ? m_process->processId() : 0;
}

bool RunningProgram::FinishedWith(int exitCode, int timeout)
{
    if (!m_process)
        return false;
    // A process that has already ended is not waited on. A time-out returns false without
    // collecting output.
    if (m_process->state() != QProcess::NotRunning && !m_process->waitForFinished(timeout))
        return false;
    // Output is drained before the result is judged, so it stays readable afterwards.
    Collect();
    return m_process->exitStatus() == QProcess::NormalExit && m_process->exitCode() == exitCode;
}

void RunningProgram::Kill()
{
    if (!Running())
        return;
    m_process->kill();
    m_process->waitForFinished(30000);
    Collect();
}

void RunningProgram::Collect()
{
    if (!m_process)
        return;
    // Each read empties the process's buffer, so appending keeps the whole output.
    m_console += m_process->readAllStandardOutput();
    m_errors += m_process->readAllStandardError();
}

QByteArray RunningProgram::Console()
{
    Collect();
    return m_console;
}

QByteArray RunningProgram::Errors()
{
    Collect();
    return m_errors;
}

qint64 RunningProgram::ResidentKiB() const
{
    if (!Running())
        return -1;
    QFile status(QStringLiteral("/proc/%1/status").arg(Pid()));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        // "VmRSS:	   12345 kB"
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    // -1 also covers a process that is not running and a status file that cannot be read.
    return -1;
}

QString RunningProgram::SettingsFolder(const QString& home)
{
    return home + QStringLiteral("/.Quorvel");
}

QString RunningProgram::SettingsFile(const QString& home)
{
    return SettingsFolder(home) + QStringLiteral("/.Quorvel.json");
}

} // namespace Quorvel::Testing
