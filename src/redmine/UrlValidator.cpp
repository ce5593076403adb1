#include "redmine/UrlValidator.h"

#include <QUrl>

namespace Quorvel {

namespace {

bool HasWebScheme(const QString& url)
{
    return url.startsWith(QLatin1String("http://"), Qt::CaseInsensitive)
        || url.startsWith(QLatin1String("https://"), Qt::CaseInsensitive);
}

// The port as written after the host of an http(s) address, or empty when none is written.
// Read from the text itself: an address whose port cannot be read does not parse at all, and
// then the parser cannot say which part was wrong.
QString WrittenPort(const QString& url)
{
    const qsizetype begin = url.indexOf(QLatin1String("://")) + 3;
    qsizetype end = begin;
    while (end < url.size() && url[end] != QLatin1Char('/') && url[end] != QLatin1Char('?')
        && url[end] != QLatin1Char('#'))
        ++end;
    QString hostAndPort = url.mid(begin, end - begin);
    hostAndPort = hostAndPort.mid(hostAndPort.lastIndexOf(QLatin1Char('@')) + 1);
    // An IPv6 address holds colons of its own.
    const qsizetype hostEnd
        = hostAndPort.startsWith(QLatin1Char('[')) ? hostAndPort.indexOf(QLatin1Char(']')) : 0;
    const qsizetype colon = hostAndPort.indexOf(QLatin1Char(':'), hostEnd < 0 ? 0 : hostEnd);
    return colon < 0 ? QString() : hostAndPort.mid(colon + 1);
}

// What two addresses of one server have in common, or the trimmed text for one that does not
// parse as a web address.
QString ServerKey(const QString& address)
{
    QString text = address.trimmed();
    const QUrl url(text, QUrl::TolerantMode);
    if (!url.isValid() || url.isRelative() || url.host().isEmpty()) {
        while (text.endsWith(QLatin1Char('/')))
            text.chop(1);
        return text;
    }
    const QString scheme = url.scheme().toLower();
    const int defaultPort = scheme == QLatin1String("https") ? 443
        : scheme == QLatin1String("http")                    ? 80
                                                             : -1;
    QString path = url.path(QUrl::FullyEncoded);
    while (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    QString key = scheme + QLatin1String("://") + url.userInfo(QUrl::FullyEncoded) + QLatin1Char('@')
        + url.host(QUrl::FullyEncoded).toLower() + QLatin1Char(':') + QString::number(url.port(defaultPort))
        + path;
    if (url.hasQuery())
        key += QLatin1Char('?') + url.query(QUrl::FullyEncoded);
    return key;
}

} // namespace

std::pair<QString, bool> UrlValidator::ValidateUrlInput(const QString& url) const
{
    const QString trimmed = url.trimmed();
    if (trimmed.isEmpty())
        return { QStringLiteral("URL cannot be empty"), false };

    if (!HasWebScheme(trimmed))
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

std::optional<QString> UrlValidator::AddressFault(const QString& url)
{
    const QString trimmed = url.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    // Saved by an older version as it was pasted: the requests take the blanks along.
    if (trimmed.size() != url.size())
        return QStringLiteral("The address begins or ends with a space");
    if (!HasWebScheme(trimmed))
        return QStringLiteral("The address must start with http:// or https://");
    const QString port = WrittenPort(trimmed);
    bool isNumber = false;
    const int portNumber = port.toInt(&isNumber);
    if (!port.isEmpty() && (!isNumber || !port.front().isDigit() || portNumber < 1 || portNumber > 65535))
        return QStringLiteral("Invalid port");
    const QUrl parsed(trimmed, QUrl::TolerantMode);
    if (parsed.isValid() && parsed.host().isEmpty())
        return QStringLiteral("The address names no server");
    if (!parsed.isValid())
        return QStringLiteral("Invalid address");
    return std::nullopt;
}

bool UrlValidator::SameServer(const QString& first, const QString& second)
{
    return ServerKey(first) == ServerKey(second);
}

} // namespace Quorvel
