#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace Quorvel {

// What became of one HTTP request: either a whole reply (status, body) or the
// reason there is none.
struct HttpReply
{
    enum class FailureKind {
        None, // a whole reply arrived; Body is set
        Network, // no usable reply: refused, unresolved, broken, TLS handshake...
        Timeout, // no whole reply within the time-out; the request was cancelled
        TooLarge, // the reply grew past HttpTransport::ReplyLimitBytes; the transfer was aborted
        Other, // the request could not be made: unusable URL, rejected header value...
    };

    FailureKind Failure = FailureKind::Other;
    QString ErrorMessage; // set when Failure is not None; never holds the API key
    int StatusCode = 0; // the status line's code, also when the rest of the reply failed; 0 if none came
    QByteArray Body;
    QByteArray ContentType; // the Content-Type header as received, empty if none
    QByteArray Location; // the Location header of a redirect that was not followed, empty if none
    QByteArray Date; // the Date header as received (the server's clock), empty if none
    // False only when the request certainly never reached the server: it could not be made,
    // the address did not resolve, or the connection was refused. A write that failed any
    // other way may have been carried out by the server.
    bool MayHaveArrived = true;

    bool Received() const { return Failure == FailureKind::None; }

    // For a write: why this reply cannot tell whether the server carried it out, in words for
    // the user (a time-out, an answer too large to read, a connection that broke after the
    // request went out, a 5xx); nothing when the reply does tell.
    std::optional<QString> UnansweredWriteCause() const;

    // The body as text, or why it cannot be read as text.
    struct DecodedText
    {
        std::optional<QString> Text; // none for a character set that cannot be decoded
        QString Error; // set when there is no Text
    };
    // Content-Type's charset picks the codec; without one the body is taken as UTF-8, which is
    // what Redmine sends.
    DecodedText BodyText() const;

    static HttpReply Failed(FailureKind failure, const QString& message);
};

} // namespace Quorvel
