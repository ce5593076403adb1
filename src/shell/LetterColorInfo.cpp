/*
 * Maps letters to a background and text colour pair and converts colours to and from hexadecimal
 * texts. The colour table holds hex texts, so AllLetters builds its rows through HexToColor,
 * GetColorInfo searches those rows for the locale-upper-cased character, and the two ToHex helpers
 * format the found colour with ToHex. Parse errors leave HexToColor as ArgumentError through one
 * throwing helper.
 */
#include "shell/LetterColorInfo.h"

#include <QLocale>
#include <array>

namespace Quorvel {

namespace {

// One table entry: the letter and its two colours as hex texts, turned into QColor only when
// AllLetters runs.
struct Row
{
    char16_t letter;
    const char* background;
    const char* foreground;
};

constexpr std::array<Row, 26> Rows { {
    { u'A', "#ecf1fd", "#1a2c4f" },
    { u'B', "#fffbec", "#4a3c00" },
    { u'C', "#d4e3fb", "#0d2b55" },
    { u'D', "#fde4da", "#66290c" },
    { u'E', "#e9d7f8", "#37176c" },
    { u'F', "#fad9eb", "#7d1b4f" },
    { u'G', "#fddce3", "#85132f" },
    { u'H', "#fff7e7", "#594300" },
    { u'I', "#fbdfd3", "#7b300e" },
    { u'J', "#fbd4e8", "#8d195c" },
    { u'K', "#fbebda", "#6b3b0f" },
    { u'L', "#fedbef", "#8c1765" },
    { u'M', "#e4fcda", "#1f5100" },
    { u'N', "#d1e7f4", "#0a3c5c" },
    { u'O', "#e7fedd", "#1d5804" },
    { u'P', "#dffbe6", "#0e5528" },
    { u'Q', "#dae8f8", "#0f3057" },
    { u'R', "#fbfbd6", "#4c4d00" },
    { u'S', "#d4e3fb", "#0d2b55" },
    { u'T', "#d8fbe7", "#0a4f2a" },
    { u'U', "#d9ecfb", "#0a3c5c" },
    { u'V', "#d7fbf0", "#005c45" },
    { u'W', "#ffe6f4", "#8d004f" },
    { u'X', "#d3f2e9", "#005741" },
    { u'Y', "#fef9d9", "#524700" },
    { u'Z', "#def8e0", "#0e5528" },
} };

const char* const FormatMessage = "Hexadecimal string is not in the correct format.";

// Every parse failure ends here with the same message; the parameter name matches HexToColor's
// argument.
[[noreturn]] void ThrowFormatError()
{
    throw LetterColorInfo::ArgumentError(QString::fromLatin1(FormatMessage), QStringLiteral("hex"));
}

// Number white space, as hexadecimal number parsing allows it around the digits.
bool IsNumberWhiteSpace(QChar c)
{
    const char16_t u = c.unicode();
    return u == u' ' || (u >= 0x09 && u <= 0x0D);
}

// Value 0 to 15 of one hexadecimal digit in either case, or -1, which the parser turns into a
// format error.
int HexDigit(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

// Upper-casing one character by the current locale; a character whose upper case is not a single
// character (such as the sharp s) stays as it is.
QChar LocaleUpper(QChar character)
{
    const QString upper = QLocale().toUpper(QString(character));
    return upper.size() == 1 ? upper.at(0) : character;
}

} // namespace

// The message is stored as UTF-8 bytes, which Message() decodes back with fromUtf8.
LetterColorInfo::ArgumentError::ArgumentError(const QString& message, const QString& paramName)
    : std::invalid_argument(message.toStdString())
    , m_paramName(paramName)
{
}

QList<LetterColorInfo> LetterColorInfo::AllLetters()
{
    QList<LetterColorInfo> rows;
    rows.reserve(Rows.size());
    for (const Row& row : Rows) {
        LetterColorInfo info;
        info.Letter = QChar(row.letter);
        info.BackgroundColor = HexToColor(QString::fromLatin1(row.background));
        info.ForegroundColor = HexToColor(QString::fromLatin1(row.foreground));
        rows.append(info);
    }
    return rows;
}

LetterColorInfo LetterColorInfo::GetColorInfo(QChar character)
{
    const QChar upper = LocaleUpper(character);
    // Each call rebuilds and reparses all 26 rows before the linear search.
    for (const LetterColorInfo& row : AllLetters()) {
        if (row.Letter == upper)
            return row;
    }
    // Unmatched characters, digits and punctuation included, keep their upper-cased form as the
    // letter.
    LetterColorInfo none;
    none.Letter = upper;
    none.BackgroundColor = QColor(Qt::white);
    none.ForegroundColor = QColor(Qt::black);
    return none;
}

QString LetterColorInfo::BackgroundColorToHex(QChar character)
{
    return ToHex(GetColorInfo(character).BackgroundColor);
}

QString LetterColorInfo::ForegroundColorToHex(QChar character)
{
    return ToHex(GetColorInfo(character).ForegroundColor);
}

QString LetterColorInfo::ToHex(const QColor& color)
{
    // Each channel is padded to two hex digits, then upper-cased: red 10, green 255, blue 0 gives
    // "#0AFF00".
    return QStringLiteral("#%1%2%3")
        .arg(color.red(), 2, 16, QLatin1Char('0'))
        .arg(color.green(), 2, 16, QLatin1Char('0'))
        .arg(color.blue(), 2, 16, QLatin1Char('0'))
        .toUpper();
}

QColor LetterColorInfo::HexToColor(const QString& hex)
{
    qsizetype start = 0;
    // Any run of leading '#' is skipped, so "##abc" parses like "abc".
    while (start < hex.size() && hex.at(start) == QLatin1Char('#'))
        ++start;
    const QString digits = hex.mid(start);
    if (digits.trimmed().isEmpty())
        ThrowFormatError();

    QString full;
    // The length is taken before white space is trimmed. Short forms double each digit and a
    // missing alpha becomes FF: "1a3" becomes "11aa33FF".
    switch (digits.size()) {
    case 8:
        full = digits;
        break;
    case 6:
        full = digits + QStringLiteral("FF");
        break;
    case 3:
    case 4:
        for (QChar c : digits)
            full += QString(2, c);
        if (digits.size() == 3)
            full += QStringLiteral("FF");
        break;
    default:
        ThrowFormatError();
    }

    // Parsed as one unsigned 32-bit number; white space may surround the digits.
    qsizetype begin = 0;
    qsizetype end = full.size();
    while (begin < end && IsNumberWhiteSpace(full.at(begin)))
        ++begin;
    while (end > begin && IsNumberWhiteSpace(full.at(end - 1)))
        --end;
    if (begin == end)
        ThrowFormatError();
    quint32 value = 0;
    // At most eight digits reach this loop, so the shifted value always fits in 32 bits.
    for (qsizetype i = begin; i < end; ++i) {
        const int digit = HexDigit(full.at(i));
        if (digit < 0)
            ThrowFormatError();
        value = (value << 4) | quint32(digit);
    }

    // The top byte is red and the lowest alpha: 0x11AA33FF gives red 17, green 170, blue 51, alpha
    // 255.
    return QColor(
        int((value >> 24) & 0xFF), int((value >> 16) & 0xFF), int((value >> 8) & 0xFF), int(value & 0xFF));
}

} // namespace Quorvel
