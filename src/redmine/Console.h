#pragma once

#include <QString>

namespace Quorvel {

// The program's diagnostic lines on standard output (there is no log file). Each line is
// written whole and flushed at once, so that lines from several threads do not run into
// each other and a line is out before the process ends.
class Console
{
public:
    static void Line(const QString& text);
};

} // namespace Quorvel
