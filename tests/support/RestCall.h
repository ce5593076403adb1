#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>

namespace Quorvel::Testing {

// A request that a test makes of the real Redmine itself, outside the system
// under test: to prepare an issue or to check what the system did there.
struct RestReply
{
    int Status = 0;
    QByteArray Body;
    QJsonObject Json;
};

// Sends one request with the API key header and waits for its reply (30 s at
// most). A JSON body is sent compact; an empty object sends no body.
RestReply RestCall(
    const QByteArray& method, const QString& url, const QString& key, const QJsonObject& body = {});

} // namespace Quorvel::Testing
