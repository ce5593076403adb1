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
    answer.kind = ScriptedReply::Kind::Answer;
    // Only the manager's `finished` is connected: the connections of a reply may be freed on
    // Qt's HTTP thread.
    std::thread([&] {
        QNetworkAccessManager network;
        QNetworkRequest outgoing { QUrl(server + QString::fromUtf8(request.target)) };
        outgoing.setRawHeader("X-Redmine-API-Key", request.header("X-Redmine-API-Key"));
        if (!request.body.isEmpty())
            outgoing.setRawHeader("Content-Type", "application/json");
        outgoing.setTransferTimeout(30000);
        QEventLoop loop;
        QObject::connect(&network, &QNetworkAccessManager::finished, &loop, &QEventLoop::quit);
        QNetworkReply* reply = network.sendCustomRequest(outgoing, request.method, request.body);
        loop.exec();
        answer.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        answer.contentType = reply->rawHeader("Content-Type");
        if (reply->hasRawHeader("Date"))
            answer.headers.append({ "Date", reply->rawHeader("Date") });
        answer.body = reply->readAll();
        delete reply;
    }).join();
    return answer;
}

} // namespace Quorvel::Testing
