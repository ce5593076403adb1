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
    enum class Kind {
        Answer, // status line, headers, body
        Truncate, // headers promise the whole body, only bytesBeforeClose bytes of it come, then the close
        // The connection is closed without a byte of reply. Qt's network layer
        // then sends a GET once more on a new connection, so the server sees it
        // twice; a POST or PUT of the client's is not sent again.
        Close,
        Silent, // nothing is ever sent; the connection stays open
        // The head (Content-Length: declaredLength, or none when it is negative), the body,
        // then fillerBytes spaces (without end when negative), each piece written once the
        // client has taken the last, so the server itself holds little; the connection then
        // stays open. A reply that never ends, or promises more than it sends.
        Stream,
        Trickle, // the whole reply, one byte every trickleMs
    };

    Kind kind = Kind::Answer;
    int status = 200;
    QByteArray reason; // empty: "Scripted"
    QByteArray contentType = "application/json; charset=utf-8"; // empty: no Content-Type header
    QList<QPair<QByteArray, QByteArray>> headers; // added after Content-Type and Content-Length
    QByteArray body;
    int bytesBeforeClose = 0; // Truncate only
    int delayMs = 0; // wait this long before doing any of the above
    qint64 declaredLength = -1; // Stream only
    qint64 fillerBytes = 0; // Stream only
    int trickleMs = 0; // Trickle only

    static ScriptedReply json(int status, const QByteArray& body);
    static ScriptedReply html(int status, const QByteArray& body);
    static ScriptedReply empty(int status); // no body, no Content-Type
    static ScriptedReply truncated(int status, const QByteArray& body, int bytesBeforeClose);
    static ScriptedReply closed();
    static ScriptedReply silent();
    // `start`, then spaces without end; no Content-Length.
    static ScriptedReply endless(int status, const QByteArray& start);
    // A head that promises `declaredLength` bytes, then `start` and nothing more.
    static ScriptedReply promising(int status, qint64 declaredLength, const QByteArray& start);
    static ScriptedReply trickled(int status, const QByteArray& body, int msPerByte);

    ScriptedReply& delayed(int ms)
    {
        delayMs = ms;
        return *this;
    }
};

} // namespace Quorvel::Testing
