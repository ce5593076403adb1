#include "ScriptedReply.h"

namespace Quorvel::Testing {

ScriptedReply ScriptedReply::json(int status, const QByteArray& body)
{
    ScriptedReply reply;
    reply.status = status;
    reply.body = body;
    return reply;
}

ScriptedReply ScriptedReply::html(int status, const QByteArray& body)
{
    ScriptedReply reply = json(status, body);
    reply.contentType = "text/html; charset=utf-8";
    return reply;
}

ScriptedReply ScriptedReply::empty(int status)
{
    ScriptedReply reply;
    reply.status = status;
    reply.contentType.clear();
    return reply;
}

ScriptedReply ScriptedReply::truncated(int status, const QByteArray& body, int bytesBeforeClose)
{
    ScriptedReply reply = json(status, body);
    reply.kind = Kind::Truncate;
    reply.bytesBeforeClose = bytesBeforeClose;
    return reply;
}

ScriptedReply ScriptedReply::closed()
{
    ScriptedReply reply;
    reply.kind = Kind::Close;
    return reply;
}

ScriptedReply ScriptedReply::silent()
{
    ScriptedReply reply;
    reply.kind = Kind::Silent;
    return reply;
}

ScriptedReply ScriptedReply::endless(int status, const QByteArray& start)
{
    ScriptedReply reply = json(status, start);
    reply.kind = Kind::Stream;
    reply.fillerBytes = -1;
    return reply;
}

ScriptedReply ScriptedReply::promising(int status, qint64 declaredLength, const QByteArray& start)
{
    ScriptedReply reply = json(status, start);
    reply.kind = Kind::Stream;
    reply.declaredLength = declaredLength;
    return reply;
}

ScriptedReply ScriptedReply::trickled(int status, const QByteArray& body, int msPerByte)
{
    ScriptedReply reply = json(status, body);
    reply.kind = Kind::Trickle;
    reply.trickleMs = msPerByte;
    return reply;
}

} // namespace Quorvel::Testing
