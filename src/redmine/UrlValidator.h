#pragma once

#include <QString>
#include <utility>

namespace Quorvel {

// Judges a typed server address before anything is sent to it. The message is meant to be
// shown to the user as it is, beside the address box.
class UrlValidator
{
public:
    // first: the message ("Valid URL" or what is wrong); second: the verdict.
    std::pair<QString, bool> ValidateUrlInput(const QString& url) const;
};

} // namespace Quorvel
