/*
 * Turns the two compiled-in Base64 texts into tray images. Each getter passes its text to
 * FromBase64, which decodes strictly and reads the bytes as an image from an in-memory buffer; any
 * failure prints one console line and gives a null image.
 */
#include "shell/QVIcons.h"

#include "redmine/Console.h"
#include "shell/QVIconsTexts.h"

#include <QBuffer>
#include <QImageReader>

namespace Quorvel {

QImage QVIcons::GetDefaulticon()
{
    return FromBase64(DefaultIconText());
}

QImage QVIcons::GetRunningicon()
{
    return FromBase64(RunningIconText());
}

QByteArrayView QVIcons::DefaultIconText()
{
    return QVIconsTexts::Default;
}

QByteArrayView QVIcons::RunningIconText()
{
    return QVIconsTexts::Running;
}

QImage QVIcons::FromBase64(QByteArrayView base64)
{
    // Standard Base64 comes in whole groups of four characters, padded with '=';
    // Qt alone would accept a text without its padding.
    const auto decoded
        = QByteArray::fromBase64Encoding(base64.toByteArray(), QByteArray::AbortOnBase64DecodingErrors);
    // A six-character text gives 6 % 4 = 2 and is rejected even though it decodes.
    if (base64.size() % 4 != 0 || !decoded) {
        Console::Line(QStringLiteral("Error: The Base64 string is not valid."));
        return {};
    }

    // The buffer reads this local copy, which must outlive the reader.
    QByteArray bytes = *decoded;
    QBuffer stream(&bytes);
    stream.open(QIODevice::ReadOnly);
    QImageReader reader(&stream);
    QImage image = reader.read();
    if (image.isNull()) {
        Console::Line(QStringLiteral("Error loading image: ") + reader.errorString());
        return {};
    }
    return image;
}

} // namespace Quorvel
