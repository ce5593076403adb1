#pragma once

#include <QChar>
#include <QColor>
#include <QList>
#include <QString>
#include <stdexcept>

namespace Quorvel {

// The colour pair (light background, dark text) that tints an issue panel, chosen by the first
// letter of the subject, and the conversions between colours and "#RRGGBB" texts.
class LetterColorInfo
{
public:
    // Raised by HexToColor for a text that is not a colour; carries the offending argument's name.
    class ArgumentError : public std::invalid_argument
    {
    public:
        ArgumentError(const QString& message, const QString& paramName);
        QString Message() const { return QString::fromUtf8(what()); }
        QString ParamName() const { return m_paramName; }

    private:
        QString m_paramName;
    };

    LetterColorInfo() = default;

    QChar Letter;
    QColor BackgroundColor;
    QColor ForegroundColor;

    // A fresh table of the 26 rows A to Z on every call; callers own what they get.
    static QList<LetterColorInfo> AllLetters();

    // The row of the character upper-cased by the current locale; a character without a row
    // gets white on black.
    static LetterColorInfo GetColorInfo(QChar character);
    static QString BackgroundColorToHex(QChar character);
    static QString ForegroundColorToHex(QChar character);

    // "#RRGGBB" in upper-case digits; alpha is not written.
    static QString ToHex(const QColor& color);
    // Accepts RRGGBBAA, RRGGBB, RGB and RGBA, with any number of leading '#'.
    static QColor HexToColor(const QString& hex);
};

} // namespace Quorvel
