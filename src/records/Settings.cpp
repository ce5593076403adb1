/*
 * Implements Settings::Clone, which deep-copies the shared IssueTime so copies stay independent.
 */
#include "records/SettingsFile.h"

namespace Quorvel {

Settings Settings::Clone() const
{
    Settings copy = *this;
    if (IssueTime)
        copy.IssueTime = std::make_shared<Timer>(*IssueTime);
    return copy;
}

} // namespace Quorvel
