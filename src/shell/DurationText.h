#pragma once

#include <QString>
#include <chrono>

namespace Quorvel {

// Texts of the logged total ("hh:mm") and of the live time ("hh:mm:ss"). Every hour is shown, so
// a day and a half of work reads 36:00, not 12:00; at least two digits per part.
class DurationText
{
public:
    static QString HoursMinutes(qint64 totalSeconds);
    static QString HoursMinutesSeconds(qint64 totalSeconds);

    // A total the server sends in hours, to the nearest whole minute. Redmine adds its entries'
    // hours in floating point, so 85 hours can arrive as 84.99999999999993, and cutting the
    // fraction off would show a minute less than Redmine's own pages do. None or less: zero.
    static std::chrono::minutes NearestMinutes(double hours);
};

} // namespace Quorvel
