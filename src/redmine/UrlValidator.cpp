#include "redmine/UrlValidator.h"

#include <QUrl>

namespace Quorvel {

std::pair<QString, bool> UrlValidator::ValidateUrlInput(const QString& url) const
{
    const QString trimmed = url.trimmed();
    if (trimmed.isEmpty())
        return { QStringLiteral("URL cannot be empty"), false };

    if (!trimmed.startsWith(QLatin1String("http://"), Qt::CaseInsensitive)
        && !trimmed.startsWith(QLatin1String("https://"), Qt::CaseInsensitive))
        return { QStringLiteral("URL must start with http:// or https://"), false };

    // Read as the client reads it when it sends the requests: tolerantly, so an address that
    // works (a path with a space or a "|") is not called invalid.
    const QUrl parsed(trimmed, QUrl::TolerantMode);
    if (!parsed.isValid() || parsed.isRelative())
        return { QStringLiteral("Invalid URL format"), false };

    const QString host = parsed.host();
    if (host.trimmed().isEmpty())
        return { QStringLiteral("URL must contain a domain name"), false };

    if (host != QLatin1String("localhost") && !host.contains(QLatin1Char('.')))
        return { QStringLiteral("Invalid domain name"), false };

    return { QStringLiteral("Valid URL"), true };
}

} // namespace Quorvel
