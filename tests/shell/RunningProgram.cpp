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
    kill();
}

bool RunningProgram::start()
{
    m_process = std::make_unique<QProcess>();
    m_process->setProcessEnvironment(m_environment);
    if (m_openUmask)
        m_process->setChildProcessModifier([] { ::umask(0); });
    m_process->start(QStringLiteral(QUORVEL_BINARY), {});
    return m_process->waitForStarted(30000);
}

bool RunningProgram::running() const
{
    return m_process && m_process->state() == QProcess::Running;
}

qint64 RunningProgram::pid() const
{
    return m_process ? m_process->processId() : 0;
}

bool RunningProgram::finishedWith(int exitCode, int timeout)
{
    if (!m_process)
        return false;
    if (m_process->state() != QProcess::NotRunning && !m_process->waitForFinished(timeout))
        return false;
    collect();
    return m_process->exitStatus() == QProcess::NormalExit && m_process->exitCode() == exitCode;
}

void RunningProgram::kill()
{
    if (!running())
        return;
    m_process->kill();
    m_process->waitForFinished(30000);
    collect();
}

void RunningProgram::collect()
{
    if (!m_process)
        return;
    m_console += m_process->readAllStandardOutput();
    m_errors += m_process->readAllStandardError();
}

QByteArray RunningProgram::console()
{
    collect();
    return m_console;
}

QByteArray RunningProgram::errors()
{
    collect();
    return m_errors;
}

qint64 RunningProgram::residentKiB() const
{
    if (!running())
        return -1;
    QFile status(QStringLiteral("/proc/%1/status").arg(pid()));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        // "VmRSS:	   12345 kB"
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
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
