#pragma once

#include <QString>
#include <optional>
#include <utility>

namespace Quorvel {

// Judges a typed server address before anything is sent to it. The message is meant to be
// shown to the user as it is, beside the address box.
class UrlValidator
{
public:
    // first: the message ("Valid URL" or what is wrong); second: the verdict.
    std::pair<QString, bool> ValidateUrlInput(const QString& url) const;

    // Why requests cannot be sent to `url` as it stands, in a few words for the status bar
    // ("Invalid port"); none when nothing is wrong with the address as written. A blank
    // address has a cause of its own and gets none here.
    static std::optional<QString> AddressFault(const QString& url);

    // Whether two addresses name the same server: white space at either end, the letter case
    // of the scheme and host, a default port written out and trailing slashes make no
    // difference; the path does.
    static bool SameServer(const QString& first, const QString& second);
};

} // namespace Quorvel
