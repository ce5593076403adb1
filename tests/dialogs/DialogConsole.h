#pragma once

#include "support/ConsoleCapture.h"

#include <QString>
#include <functional>

namespace DialogTest {

// Everything the code writes to the console while it runs.
inline QString CaptureStdout(const std::function<void()>& code)
{
    Quorvel::Testing::ConsoleCapture capture;
    code();
    return QString::fromUtf8(capture.Text());
}

} // namespace DialogTest
