#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>

namespace Quorvel::Testing {

// One HTTP request as the scripted server received it.
struct ScriptedRequest
{
    QByteArray Method;
    QByteArray Target; // path and query exactly as sent, e.g. "/issues.json?limit=200"
    QList<QPair<QByteArray, QByteArray>> Headers; // in the order received, names as sent
    QByteArray Body;
    int Connection = 0; // 1 for the first connection the server accepted, 2 for the next...

    QByteArray Path() const;
    QByteArray Query() const;
    bool HasHeader(const QByteArray& name) const;
    // The value of the first header of that name (case-insensitive); empty if none.
    QByteArray Header(const QByteArray& name) const;
    int HeaderCount(const QByteArray& name) const;
};

} // namespace Quorvel::Testing
