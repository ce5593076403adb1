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
    // Only inside a catch block: one line that names `where` it was caught and what it was
    // (its what() for a std::exception), so that no failure passes unseen.
    static void Caught(const QString& where);
};

} // namespace Quorvel
