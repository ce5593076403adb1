/*
 * Sends file descriptor 1 into a temporary file while the object lives. The constructor keeps a
 * duplicate of the old descriptor and the destructor puts it back. Text reopens the file by name,
 * so reading never moves the write position.
 */
#include "ConsoleCapture.h"

#include <QFile>
#include <cstdio>
#include <iostream>
#include <unistd.h>

namespace Quorvel::Testing {

ConsoleCapture::ConsoleCapture()
{
    if (!m_file.open())
        qFatal("cannot create a file to capture the console");
    // Flushing the C++ and C buffers first keeps text printed before the switch out of the
    // capture.
    std::cout.flush();
    std::fflush(stdout);
    m_savedStdout = ::dup(STDOUT_FILENO);
    ::dup2(m_file.handle(), STDOUT_FILENO);
}

ConsoleCapture::~ConsoleCapture()
{
    std::cout.flush();
    std::fflush(stdout);
    ::dup2(m_savedStdout, STDOUT_FILENO);
    ::close(m_savedStdout);
}

QByteArray ConsoleCapture::Text() const
{
    std::cout.flush();
    std::fflush(stdout);
    QFile file(m_file.fileName());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

QStringList ConsoleCapture::Lines() const
{
    QStringList result = QString::fromUtf8(Text()).split(QLatin1Char('\n'));
    // A final newline leaves an empty last piece: "a\r\nb\n" splits to "a\r", "b", "" and ends as
    // "a", "b".
    if (!result.isEmpty() && result.last().isEmpty())
        result.removeLast();
    for (auto& line : result)
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
    return result;
}

} // namespace Quorvel::Testing
