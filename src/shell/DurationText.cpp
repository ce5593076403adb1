#include "shell/DurationText.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Quorvel {

namespace {

QString TwoDigits(qint64 value)
{
    return QString::number(value).rightJustified(2, QLatin1Char('0'));
}

} // namespace

QString DurationText::HoursMinutes(qint64 totalSeconds)
{
    const qint64 seconds = qMax<qint64>(totalSeconds, 0);
    return TwoDigits(seconds / 3600) + QLatin1Char(':') + TwoDigits(seconds / 60 % 60);
}

QString DurationText::HoursMinutesSeconds(qint64 totalSeconds)
{
    const qint64 seconds = qMax<qint64>(totalSeconds, 0);
    return HoursMinutes(seconds) + QLatin1Char(':') + TwoDigits(seconds % 60);
}

std::chrono::minutes DurationText::NearestMinutes(double hours)
{
    // Also false for NaN.
    if (!(hours > 0))
        return std::chrono::minutes(0);
    // Far beyond any real total; the seconds of it, and of a run counted on top, stay in range.
    constexpr double MostMinutes = double(std::numeric_limits<qint64>::max() / 60 / 2);
    return std::chrono::minutes(qint64(std::min(std::round(hours * 60), MostMinutes)));
}

} // namespace Quorvel
