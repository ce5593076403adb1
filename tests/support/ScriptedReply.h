#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QtGlobal>

namespace Quorvel::Testing {

// What the scripted server does with one request: answer it (possibly late,
// possibly cut short), drop the connection, or never answer at all.
struct ScriptedReply
{
    enum class ReplyKind {
        Answer, // status line, headers, body
        Truncate, // headers promise the whole body, only BytesBeforeClose bytes of it come, then the close
        // The connection is closed without a byte of reply. Qt's network layer
        // then sends a GET once more on a new connection, so the server sees it
        // twice; a POST or PUT of the client's is not sent again.
        Close,
        Silent, // nothing is ever sent; the connection stays open
        // The head (Content-Length: DeclaredLength, or none when it is negative), the body,
        // then FillerBytes spaces (without end when negative), each piece written once the
        // client has taken the last, so the server itself holds little; the connection then
        // stays open. A reply that never ends, or promises more than it sends.
        Stream,
        Trickle, // the whole reply, one byte every TrickleMs
    };

    ReplyKind Kind = ReplyKind::Answer;
    int Status = 200;
    QByteArray Reason; // empty: "Scripted"
    QByteArray ContentType = "application/json; charset=utf-8"; // empty: no Content-Type header
    QList<QPair<QByteArray, QByteArray>> Headers; // added after Content-Type and Content-Length
    QByteArray Body;
    int BytesBeforeClose = 0; // Truncate only
    int DelayMs = 0; // wait this long before doing any of the above
    qint64 DeclaredLength = -1; // Stream only
    qint64 FillerBytes = 0; // Stream only
    int TrickleMs = 0; // Trickle only

    static ScriptedReply Json(int status, const QByteArray& body);
    static ScriptedReply Html(int status, const QByteArray& body);
    static ScriptedReply Empty(int status); // no body, no Content-Type
    static ScriptedReply Truncated(int status, const QByteArray& body, int bytesBeforeClose);
    static ScriptedReply Closed();
    static ScriptedReply Silent();
    // `start`, then spaces without end; no Content-Length.
    static ScriptedReply Endless(int status, const QByteArray& start);
    // A head that promises `declaredLength` bytes, then `start` and nothing more.
    static ScriptedReply Promising(int status, qint64 declaredLength, const QByteArray& start);
    static ScriptedReply Trickled(int status, const QByteArray& body, int msPerByte);

    ScriptedReply& Delayed(int ms)
    {
        DelayMs = ms;
        return *this;
    }
};

} // namespace Quorvel::Testing
