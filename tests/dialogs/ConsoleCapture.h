/*
 * Captures stdout by pointing its file descriptor at a temporary file while the code runs, then
 * restores it and reads the file back as UTF-8.
 */
#pragma once

#include <QFile>
#include <QString>
#include <QTemporaryFile>
#include <cstdio>
#include <functional>
#include <unistd.h>

namespace DialogTest {

// Everything written to stdout while the code runs.
inline QString CaptureStdout(const std::function<void()>& code)
{
    QTemporaryFile file;
    if (!file.open())
        return QStringLiteral("<cannot capture stdout>");
    // Flushing first keeps output buffered earlier out of the capture.
    std::fflush(stdout);
    const int saved = ::dup(STDOUT_FILENO);
    ::dup2(file.handle(), STDOUT_FILENO);
    code();
    // Flushing again makes the code's buffered output reach the file before stdout is restored.
    std::fflush(stdout);
    ::dup2(saved, STDOUT_FILENO);
    ::close(saved);
    QFile reader(file.fileName());
    reader.open(QIODevice::ReadOnly);
    return QString::fromUtf8(reader.readAll());
}

} // namespace DialogTest
