#include "shell/DurationText.h"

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

} // namespace Quorvel
