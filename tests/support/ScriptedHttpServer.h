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
//     server.setHandler([](const ScriptedRequest& request) {
//         if (request.target == "/my/account.json")
//             return ScriptedReply::json(200, R"({"user":{"id":1}})");
//         return ScriptedReply::empty(404);
//     });
//     ... server.url() ... server.requests() ...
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

    void setHandler(Handler handler);
    // Every request gets this reply.
    void setReply(const ScriptedReply& reply);

    quint16 port() const;
    QString url() const; // "http://127.0.0.1:<port>", no trailing slash

    // Requests received so far, in order of arrival; safe from any thread.
    QList<ScriptedRequest> requests() const;
    int requestCount() const;
    int connectionCount() const; // connections accepted so far
    // Closes every open connection (a server restart, as the client sees it).
    void dropConnections();

private:
    class Worker;
    std::unique_ptr<Worker> m_worker;
};

} // namespace Quorvel::Testing
