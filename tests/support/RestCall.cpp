/*
 * Makes one blocking request on the caller's thread. A local event loop runs until the reply
 * finishes, and then the status, the raw body and that body read as a JSON object are copied out.
 */
#include "support/RestCall.h"

#include <QEventLoop>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

namespace Quorvel::Testing {

RestReply RestCall(const QByteArray& method, const QString& url, const QString& key, const QJsonObject& body)
{
    QNetworkAccessManager network;
    QNetworkRequest request { QUrl(url) };
    request.setRawHeader("X-Redmine-API-Key", key.toUtf8());
    // Content-Type is set even when no body is sent.
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/json"));
    request.setTransferTimeout(30000);
    QNetworkReply* reply = network.sendCustomRequest(
        request, method, body.isEmpty() ? QByteArray() : QJsonDocument(body).toJson(QJsonDocument::Compact));
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    RestReply result;
    result.Status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    result.Body = reply->readAll();
    // An empty body, or one that is not a JSON object, leaves Json empty, while Body still holds
    // the bytes.
    result.Json = QJsonDocument::fromJson(result.Body).object();
    reply->deleteLater();
    return result;
}

} // namespace Quorvel::Testing
