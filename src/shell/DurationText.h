#pragma once

#include <QString>

namespace Quorvel {

// Texts of the logged total ("hh:mm") and of the live time ("hh:mm:ss"). Every hour is shown, so
// a day and a half of work reads 36:00, not 12:00; at least two digits per part.
class DurationText
{
public:
    static QString HoursMinutes(qint64 totalSeconds);
    static QString HoursMinutesSeconds(qint64 totalSeconds);
};

} // namespace Quorvel
