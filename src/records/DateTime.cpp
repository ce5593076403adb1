/*
 * Parses the ISO 8601 text of server replies into a DateTime, writes it back as text, and converts
 * it to a QDateTime. FromIsoText reads fields at fixed positions with Digits and checks the date
 * with DaysInMonth. It then reads an optional seconds part, fraction and offset, and rejects any
 * leftover text. ToIsoText always writes seconds and drops trailing fraction zeros, so text that
 * is written back can differ from what was read.
 */
#include "records/DateTime.h"

namespace Quorvel {

namespace {

// Fails if the text is too short or any character is not a digit; on failure, value may hold a
// partly read number.
bool Digits(std::string_view text, size_t at, size_t count, int& value)
{
    if (at + count > text.size())
        return false;
    value = 0;
    for (size_t i = at; i < at + count; ++i) {
        char c = text[i];
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + (c - '0');
    }
    return true;
}

bool IsLeapYear(int year)
{
    // For example, 1900 is not a leap year but 2000 is.
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int DaysInMonth(int year, int month)
{
    static constexpr int days[] = { 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31 };
    // Month must be 1 to 12 because days is indexed without a check; FromIsoText tests the month
    // first.
    return month == 2 && IsLeapYear(year) ? 29 : days[month - 1];
}

void AppendNumber(QByteArray& out, int value, int width)
{
    out.append(QByteArray::number(value).rightJustified(width, '0'));
}

} // namespace

std::optional<DateTime> DateTime::FromIsoText(std::string_view text)
{
    DateTime result;
    // Digits checks for at least 4 characters, and the size check then guards the reads of text[4]
    // and text[7].
    if (!Digits(text, 0, 4, result.year) || text.size() < 10 || text[4] != '-'
        || !Digits(text, 5, 2, result.month) || text[7] != '-' || !Digits(text, 8, 2, result.day))
        return std::nullopt;
    // For example, 2023-02-29 fails because February has 28 days that year, while 2024-02-29
    // passes.
    if (result.year < 1 || result.month < 1 || result.month > 12 || result.day < 1
        || result.day > DaysInMonth(result.year, result.month))
        return std::nullopt;
    if (text.size() == 10)
        return result;

    // Once a T is present the minutes are required; the size check guards the read of text[13].
    if (text[10] != 'T' || !Digits(text, 11, 2, result.hour) || text.size() < 16 || text[13] != ':'
        || !Digits(text, 14, 2, result.minute))
        return std::nullopt;
    size_t at = 16;
    if (at < text.size() && text[at] == ':') {
        if (!Digits(text, at + 1, 2, result.second))
            return std::nullopt;
        at += 3;
        if (at < text.size() && text[at] == '.') {
            size_t start = ++at;
            while (at < text.size() && text[at] >= '0' && text[at] <= '9')
                ++at;
            size_t count = at - start;
            // The fraction is padded or cut to seven digits: .5 gives 5000000, and .123456789
            // keeps 1234567.
            if (count < 1 || count > 16)
                return std::nullopt;
            // Only the first seven digits count (tenths of a microsecond).
            int ticks = 0;
            for (size_t i = 0; i < 7; ++i)
                ticks = ticks * 10 + (i < count ? text[start + i] - '0' : 0);
            result.ticks = ticks;
        }
    }
    if (at < text.size() && text[at] == 'Z') {
        result.offsetMinutes = 0;
        ++at;
    } else if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
        int sign = text[at] == '-' ? -1 : 1;
        int hours = 0;
        int minutes = 0;
        if (!Digits(text, at + 1, 2, hours))
            return std::nullopt;
        at += 3;
        if (at < text.size() && text[at] == ':') {
            if (!Digits(text, at + 1, 2, minutes))
                return std::nullopt;
            at += 3;
        }
        // For example, +14:30 is 870 minutes, which is over the 840-minute limit, so it fails;
        // +05:30 is stored as 330.
        if (minutes > 59 || hours * 60 + minutes > 14 * 60)
            return std::nullopt;
        result.offsetMinutes = sign * (hours * 60 + minutes);
    }
    // Trailing text after the offset, such as a space or a second offset, rejects the whole input.
    if (at != text.size())
        return std::nullopt;
    // Hours and minutes are range-checked only here, so 24:00 passes every step above and fails
    // now.
    if (result.hour > 23 || result.minute > 59 || result.second > 59)
        return std::nullopt;
    return result;
}

QByteArray DateTime::ToIsoText() const
{
    QByteArray out;
    // 33 bytes is the longest output: 19 for the date and time, 8 for a dot and seven digits, and
    // 6 for the offset.
    out.reserve(33);
    AppendNumber(out, year, 4);
    out.append('-');
    AppendNumber(out, month, 2);
    out.append('-');
    AppendNumber(out, day, 2);
    out.append('T');
    AppendNumber(out, hour, 2);
    out.append(':');
    AppendNumber(out, minute, 2);
    out.append(':');
    AppendNumber(out, second, 2);
    if (ticks != 0) {
        // For example, ticks 5000000 pads to 5000000 and is cut to .5, while ticks 120 becomes
        // 0000120 and is cut to .000012.
        QByteArray fraction = QByteArray::number(ticks).rightJustified(7, '0');
        while (fraction.endsWith('0'))
            fraction.chop(1);
        out.append('.').append(fraction);
    }
    if (offsetMinutes) {
        int offset = *offsetMinutes;
        // An offset of 0 is written as Z, so input of +00:00 comes back as Z.
        if (offset == 0) {
            out.append('Z');
        } else {
            out.append(offset < 0 ? '-' : '+');
            // For example, -330 is written as -05:30.
            offset = offset < 0 ? -offset : offset;
            AppendNumber(out, offset / 60, 2);
            out.append(':');
            AppendNumber(out, offset % 60, 2);
        }
    }
    return out;
}

QDateTime DateTime::ToQDateTime() const
{
    QDate date(year, month, day);
    // QTime takes milliseconds, and 10000 ticks make one, so any part below a millisecond is lost.
    QTime time(hour, minute, second, ticks / 10000);
    if (offsetMinutes)
        return QDateTime(date, time, Qt::OffsetFromUTC, *offsetMinutes * 60);
    return QDateTime(date, time);
}

} // namespace Quorvel
