/*
 * Forwards a scripted request to another server on a new thread and copies the status,
 * Content-Type, Date and body into an Answer. The calling thread waits in join(), so the lambda
 * may write to the local answer by reference.
 */
#include "support/RelayedReply.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>
#include <thread>

namespace Quorvel::Testing {

ScriptedReply RelayedReply(const ScriptedRequest& request, const QString& server)
{
    ScriptedReply answer;
    answer.Kind = ScriptedReply::ReplyKind::Answer;
    // Only the manager's `finished` is connected: the connections of a reply may be freed on
    // Qt's HTTP thread.
    std::thread([&] {
        QNetworkAccessManager network;
        QNetworkRequest outgoing { QUrl(server + QString::fromUtf8(request.Target)) };
        outgoing.setRawHeader("X-Redmine-API-Key", request.Header("X-Redmine-API-Key"));
        // Only the API key header is carried over, and Content-Type is added only when there is a
        // body.
        if (!request.Body.isEmpty())
            outgoing.setRawHeader("Content-Type", "application/json");
        outgoing.setTransferTimeout(30000);
        QEventLoop loop;
        QObject::connect(&network, &QNetworkAccessManager::finished, &loop, &QEventLoop::quit);
        QNetworkReply* reply = network.sendCustomRequest(outgoing, request.Method, request.Body);
        loop.exec();
        // A status of 0 means no HTTP status came back, as when the connection failed or the 30 s
        // transfer timeout ended it.
        answer.Status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        answer.ContentType = reply->rawHeader("Content-Type");
        if (reply->hasRawHeader("Date"))
            answer.Headers.append({ "Date", reply->rawHeader("Date") });
        answer.Body = reply->readAll();
        delete reply;
    }).join();
    return answer;
}

} // namespace Quorvel::Testing
