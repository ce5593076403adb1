#pragma once

#include <QString>
#include <utility>

namespace Quorvel::App_Data {

// Checks the server address the user types into the settings dialog and says
// what is wrong with it, in words the dialog shows next to the box.
class UrlValidator
{
public:
    // first: the message ("Valid URL" or what is wrong); second: the verdict.
    std::pair<QString, bool> ValidateUrlInput(const QString& url) const;
};

} // namespace Quorvel::App_Data
