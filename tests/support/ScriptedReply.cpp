/*
 * Named constructors for scripted replies, each starting from the struct's defaults (status 200,
 * JSON content type, kind Answer) and changing only the fields its kind needs; Json sets just
 * status and body, and most others build on it.
 */
#include "ScriptedReply.h"

namespace Quorvel::Testing {

ScriptedReply ScriptedReply::Json(int status, const QByteArray& body)
{
    ScriptedReply reply;
    reply.Status = status;
    reply.Body = body;
    return reply;
}

ScriptedReply ScriptedReply::Html(int status, const QByteArray& body)
{
    // Starts from Json so only the content type differs.
    ScriptedReply reply = Json(status, body);
    reply.ContentType = "text/html; charset=utf-8";
    return reply;
}

ScriptedReply ScriptedReply::Empty(int status)
{
    ScriptedReply reply;
    reply.Status = status;
    // An empty ContentType means no Content-Type header is sent.
    reply.ContentType.clear();
    return reply;
}

ScriptedReply ScriptedReply::Truncated(int status, const QByteArray& body, int bytesBeforeClose)
{
    ScriptedReply reply = Json(status, body);
    reply.Kind = ReplyKind::Truncate;
    reply.BytesBeforeClose = bytesBeforeClose;
    return reply;
}

ScriptedReply ScriptedReply::Closed()
{
    ScriptedReply reply;
    reply.Kind = ReplyKind::Close;
    return reply;
}

ScriptedReply ScriptedReply::Silent()
{
    ScriptedReply reply;
    reply.Kind = ReplyKind::Silent;
    return reply;
}

ScriptedReply ScriptedReply::Endless(int status, const QByteArray& start)
{
    ScriptedReply reply = Json(status, start);
    reply.Kind = ReplyKind::Stream;
    // Negative filler means spaces without end; DeclaredLength keeps its default -1, so no
    // Content-Length is sent.
    reply.FillerBytes = -1;
    return reply;
}

ScriptedReply ScriptedReply::Promising(int status, qint64 declaredLength, const QByteArray& start)
{
    ScriptedReply reply = Json(status, start);
    reply.Kind = ReplyKind::Stream;
    // FillerBytes stays 0, so only `start` follows the head.
    reply.DeclaredLength = declaredLength;
    return reply;
}

ScriptedReply ScriptedReply::Trickled(int status, const QByteArray& body, int msPerByte)
{
    ScriptedReply reply = Json(status, body);
    reply.Kind = ReplyKind::Trickle;
    reply.TrickleMs = msPerByte;
    return reply;
}

} // namespace Quorvel::Testing
