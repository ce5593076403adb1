#include "records/TimeEntriesReply.h"

#include <cmath>

namespace Quorvel {

std::chrono::minutes TimeEntries::GetTotalTime() const
{
    if (!time_entries)
        return std::chrono::minutes(0);
    double sum = 0;
    for (const auto& entry : *time_entries)
        if (entry)
            sum += entry->hours;
    return TotalTimeOf(sum);
}

std::chrono::minutes TimeEntries::TotalTimeOf(double sum)
{
    // Each step in double precision and in this order: the fraction of 4.35 h times 100,
    // times 60, over 100 lies just below 21, so the total shows 4 h 20 min.
    double hours = std::trunc(sum);
    double minutes = std::trunc((sum - hours) * 100 * 60 / 100);
    return std::chrono::minutes(qint64(hours) * 60 + qint64(minutes));
}

} // namespace Quorvel
