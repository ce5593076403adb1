/*
 * Reads the parts of a received request: the target split at its first '?', and headers looked up
 * by name without regard to case.
 */
#include "ScriptedRequest.h"

namespace Quorvel::Testing {

QByteArray ScriptedRequest::Path() const
{
    // For "/issues.json?limit=200", Path gives "/issues.json" and Query "limit=200"; with no '?'
    // the whole target is the path and the query is empty.
    const auto mark = Target.indexOf('?');
    return mark < 0 ? Target : Target.left(mark);
}

QByteArray ScriptedRequest::Query() const
{
    const auto mark = Target.indexOf('?');
    return mark < 0 ? QByteArray() : Target.mid(mark + 1);
}

bool ScriptedRequest::HasHeader(const QByteArray& name) const
{
    return HeaderCount(name) > 0;
}

QByteArray ScriptedRequest::Header(const QByteArray& name) const
{
    for (const auto& [key, value] : Headers)
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    return {};
}

int ScriptedRequest::HeaderCount(const QByteArray& name) const
{
    int count = 0;
    for (const auto& header : Headers)
        if (header.first.compare(name, Qt::CaseInsensitive) == 0)
            ++count;
    return count;
}

} // namespace Quorvel::Testing
