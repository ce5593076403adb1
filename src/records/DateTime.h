#pragma once

#include <QByteArray>
#include <QDateTime>
#include <optional>
#include <string_view>

namespace Quorvel {

// A date and time of day as a server reply writes it in ISO 8601. The fields are
// kept as written; an offset (Z counts as 0) says which instant they mean. The
// default is the earliest date-time, 0001-01-01T00:00:00 without offset.
struct DateTime
{
    int year = 1;
    int month = 1;
    int day = 1;
    int hour = 0;
    int minute = 0;
    int second = 0;
    int ticks = 0; // tenths of a microsecond within the second, 0 to 9999999
    std::optional<int> offsetMinutes; // east of universal time; nullopt = as written

    // Accepts exactly: yyyy-MM-dd, or yyyy-MM-ddTHH:mm[:ss[.f{1,16}]] followed by an
    // optional Z or +hh[:mm] / -hh[:mm] (at most 14 hours), with real calendar checks.
    static std::optional<DateTime> FromIsoText(std::string_view text);

    // yyyy-MM-ddTHH:mm:ss, a fraction when ticks is not 0, then Z or the offset if any.
    QByteArray ToIsoText() const;

    // The instant (with an offset) or the local wall-clock time (without one).
    QDateTime ToQDateTime() const;

    friend bool operator==(const DateTime&, const DateTime&) = default;
};

} // namespace Quorvel
