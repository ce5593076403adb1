#include "redmine/Console.h"

#include <iostream>
#include <string>

namespace Quorvel {

void Console::Line(const QString& text)
{
    std::string line = text.toStdString();
    line += '\n';
    std::cout << line << std::flush;
}

} // namespace Quorvel
