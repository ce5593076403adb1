#pragma once

#include <QByteArray>
#include <QStringList>
#include <QTemporaryFile>
#include <utility>

namespace Quorvel::Testing {

// Catches what the code under test writes to standard output (its console
// lines) for as long as it lives, by pointing file descriptor 1 at a
// temporary file. Only one capture at a time; not for tests that print
// through QtTest themselves while capturing.
class ConsoleCapture
{
public:
    ConsoleCapture();
    ~ConsoleCapture();
    ConsoleCapture(const ConsoleCapture&) = delete;
    ConsoleCapture& operator=(const ConsoleCapture&) = delete;

    // Everything written so far; stops nothing.
    QByteArray Text() const;
    // The lines written so far, without their line ends.
    QStringList Lines() const;

    // What `work` returned, and the lines it printed while it ran.
    template <class T> struct Printed
    {
        T Result;
        QStringList Lines;
    };
    template <class Work> static auto During(Work work) -> Printed<decltype(work())>
    {
        const ConsoleCapture console;
        auto result = work();
        return { std::move(result), console.Lines() };
    }

private:
    QTemporaryFile m_file;
    int m_savedStdout = -1;
};

} // namespace Quorvel::Testing
