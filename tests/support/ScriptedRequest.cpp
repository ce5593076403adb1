#include "ScriptedRequest.h"

namespace Quorvel::Testing {

QByteArray ScriptedRequest::path() const
{
    const auto mark = target.indexOf('?');
    return mark < 0 ? target : target.left(mark);
}

QByteArray ScriptedRequest::query() const
{
    const auto mark = target.indexOf('?');
    return mark < 0 ? QByteArray() : target.mid(mark + 1);
}

bool ScriptedRequest::hasHeader(const QByteArray& name) const
{
    return headerCount(name) > 0;
}

QByteArray ScriptedRequest::header(const QByteArray& name) const
{
    for (const auto& [key, value] : headers)
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    return {};
}

int ScriptedRequest::headerCount(const QByteArray& name) const
{
    int count = 0;
    for (const auto& header : headers)
        if (header.first.compare(name, Qt::CaseInsensitive) == 0)
            ++count;
    return count;
}

} // namespace Quorvel::Testing
