#pragma once

#include <QByteArrayView>
#include <QImage>

namespace Quorvel {

// The two tray pictures (idle and running), compiled in as Base64 texts of PNG
// files. Every call decodes anew and hands out its own image.
class QVIcons
{
public:
    QVIcons() = delete;

    // The idle picture: tray while no timer runs, and the main window's icon.
    static QImage GetDefaulticon();
    // The running picture: tray while a timer runs.
    static QImage GetRunningicon();

    // Decodes one Base64 PNG text. On failure prints "Error: The Base64 string is
    // not valid." or "Error loading image: <reason>" and returns a null image.
    static QImage FromBase64(QByteArrayView base64);

    // The compiled-in texts.
    static QByteArrayView DefaultIconText();
    static QByteArrayView RunningIconText();
};

} // namespace Quorvel
