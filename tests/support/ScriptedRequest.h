#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>

namespace Quorvel::Testing {

// One HTTP request as the scripted server received it.
struct ScriptedRequest
{
    QByteArray method;
    QByteArray target; // path and query exactly as sent, e.g. "/issues.json?limit=200"
    QList<QPair<QByteArray, QByteArray>> headers; // in the order received, names as sent
    QByteArray body;
    int connection = 0; // 1 for the first connection the server accepted, 2 for the next...

    QByteArray path() const;
    QByteArray query() const;
    bool hasHeader(const QByteArray& name) const;
    // The value of the first header of that name (case-insensitive); empty if none.
    QByteArray header(const QByteArray& name) const;
    int headerCount(const QByteArray& name) const;
};

} // namespace Quorvel::Testing
