/*
 * Decodes a reply body by the charset parameter of its Content-Type, builds failed replies, and
 * judges whether a write's reply leaves unknown whether the server carried it out.
 */
#include "redmine/HttpReply.h"

#include "redmine/HttpStatus.h"

#include <QList>
#include <QStringDecoder>

namespace Quorvel {

namespace {

QByteArray DeclaredCharset(const QByteArray& contentType)
{
    for (const QByteArray& parameter : contentType.split(';')) {
        const QByteArray trimmed = parameter.trimmed();
        // The size must exceed 8 so a value follows "charset=", matched in any case: `
        // Charset="ISO-8859-1"` trims to `Charset="ISO-8859-1"`, and stripping the quotes gives
        // ISO-8859-1.
        if (trimmed.size() > 8 && trimmed.left(8).compare("charset=", Qt::CaseInsensitive) == 0) {
            QByteArray name = trimmed.mid(8).trimmed();
            if (name.size() >= 2 && name.startsWith('"') && name.endsWith('"'))
                name = name.mid(1, name.size() - 2);
            // Only the first charset parameter with a value counts.
            return name;
        }
    }
    // With no such parameter the name is empty, and BodyText falls back to UTF-8.
    return {};
}

} // namespace

HttpReply::DecodedText HttpReply::BodyText() const
{
    const QByteArray charset = DeclaredCharset(ContentType);
    QStringDecoder decoder(charset.isEmpty() ? QByteArray("UTF-8") : charset);
    // An unknown codec name gives no text, only the error naming the charset.
    if (!decoder.isValid()) {
        return { std::nullopt,
            QStringLiteral("The character set '%1' declared by the reply is not supported")
                .arg(QString::fromLatin1(charset)) };
    }
    return { QString(decoder.decode(Body)), QString() };
}

HttpReply HttpReply::Failed(FailureKind failure, const QString& message)
{
    HttpReply reply;
    reply.Failure = failure;
    reply.ErrorMessage = message;
    return reply;
}

std::optional<QString> HttpReply::UnansweredWriteCause() const
{
    // Other and Network failures that surely never reached the server say nothing; a time-out or
    // an oversized answer always leaves the write in doubt.
    switch (Failure) {
    case FailureKind::Other:
        return std::nullopt;
    case FailureKind::Timeout:
        return QStringLiteral("The server did not answer in time");
    case FailureKind::TooLarge:
        // The server answered, with something that is no answer to the write.
        return ErrorMessage;
    case FailureKind::Network:
        if (!MayHaveArrived)
            return std::nullopt;
        return QStringLiteral("The connection broke before the server's answer arrived");
    case FailureKind::None:
        break;
    }
    // A proxy's 502 or a server that failed half-way: the write may be stored all the same.
    if (StatusCode >= 500)
        return QStringLiteral("The server answered %1").arg(HttpStatus::Text(StatusCode));
    return std::nullopt;
}

} // namespace Quorvel
