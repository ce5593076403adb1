#pragma once

#include "support/ScriptedReply.h"
#include "support/ScriptedRequest.h"

#include <QList>
#include <QString>
#include <functional>
#include <memory>

namespace Quorvel::Testing {

// An HTTP/1.1 server on 127.0.0.1 for tests, answering each request with what
// the test's handler returns. Serving from a dedicated thread lets it answer
// while the test's thread sits blocked in a request. Connections are kept
// alive between requests, as a real server does.
//
//     ScriptedHttpServer server;
//     server.SetHandler([](const ScriptedRequest& request) {
//         if (request.Target == "/my/account.json")
//             return ScriptedReply::Json(200, R"({"user":{"id":1}})");
//         return ScriptedReply::Empty(404);
//     });
//     ... server.Url() ... server.Requests() ...
//
// The handler runs on the server's thread. Without a handler every request
// gets an empty 404.
class ScriptedHttpServer
{
public:
    using Handler = std::function<ScriptedReply(const ScriptedRequest&)>;

    ScriptedHttpServer();
    ~ScriptedHttpServer();
    ScriptedHttpServer(const ScriptedHttpServer&) = delete;
    ScriptedHttpServer& operator=(const ScriptedHttpServer&) = delete;

    void SetHandler(Handler handler);
    // Every request gets this reply.
    void SetReply(const ScriptedReply& reply);

    quint16 Port() const;
    QString Url() const; // "http://127.0.0.1:<port>", no trailing slash

    // Requests received so far, in order of arrival; safe from any thread.
    QList<ScriptedRequest> Requests() const;
    int RequestCount() const;
    int ConnectionCount() const; // connections accepted so far
    // Closes every open connection (a server restart, as the client sees it).
    void DropConnections();

private:
    class Worker;
    std::unique_ptr<Worker> m_worker;
};

} // namespace Quorvel::Testing
