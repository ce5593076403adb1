#pragma once

#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <memory>

namespace Quorvel::Testing {

// The real program (QUORVEL_BINARY) started the way a user starts it, but with a
// home folder and a runtime folder (where the single-instance lock lives) of its
// own, offscreen unless told otherwise. The test looks at it only from outside:
// its console, its files, /proc. A program still running when this object goes
// is killed.
class RunningProgram
{
public:
    RunningProgram(QString home, QString runtime);
    ~RunningProgram();
    RunningProgram(const RunningProgram&) = delete;
    RunningProgram& operator=(const RunningProgram&) = delete;

    // Changes to the environment it will be started with (QT_QPA_PLATFORM, DISPLAY...).
    QProcessEnvironment& Environment() { return m_environment; }
    // Files the program creates get the permissions they ask for, nothing taken away:
    // a file that must be private has to be made private by the program itself.
    void StartWithOpenUmask() { m_openUmask = true; }

    bool Start();
    bool Running() const;
    qint64 Pid() const;
    QProcess& Process() { return *m_process; }
    // Waits up to `timeout` ms for the end; true when it ended by itself with this exit code.
    bool FinishedWith(int exitCode, int timeout);
    void Kill();

    // Everything it wrote to stdout / stderr so far.
    QByteArray Console();
    QByteArray Errors();

    // VmRSS from /proc/<pid>/status in KiB; -1 when the process is gone.
    qint64 ResidentKiB() const;

    // Where the program keeps its settings for a home folder.
    static QString SettingsFolder(const QString& home);
    static QString SettingsFile(const QString& home);

private:
    void Collect();

    QString m_home;
    QString m_runtime;
    QProcessEnvironment m_environment;
    bool m_openUmask = false;
    std::unique_ptr<QProcess> m_process;
    QByteArray m_console;
    QByteArray m_errors;
};

} // namespace Quorvel::Testing
