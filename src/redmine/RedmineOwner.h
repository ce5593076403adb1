#pragma once

#include <QString>

namespace Quorvel {

// The server address and key as they stand in the owner's settings right now.
struct RedmineAccess
{
    QString RedmineUrl;
    QString ApiKey;
};

// What the client needs from whoever owns it (the main window): the current
// server address and key, read afresh for every request so that a change of
// the settings takes effect with the next call. Keeps the client free of
// widgets; tests hand it a small fake.
class RedmineOwner
{
public:
    virtual ~RedmineOwner() = default;
    // Called from any thread; implementations read their settings under their own lock.
    virtual RedmineAccess CurrentAccess() const = 0;
};

} // namespace Quorvel
