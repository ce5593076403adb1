#pragma once

// What the tests against the real Redmine share: requests of the test itself,
// outside the system under test, and finding the dialogs the system opens.

#include <QComboBox>
#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTest>
#include <QUuid>
#include <QWidget>

namespace DialogTest {

struct Reply
{
    int status = 0;
    QByteArray body;
    QJsonObject json;
};

// One request of the test itself, outside the system under test.
inline Reply Request(
    const QByteArray& method, const QString& url, const QString& key, const QJsonObject& body = {})
{
    QNetworkAccessManager network;
    QNetworkRequest request { QUrl(url) };
    request.setRawHeader("X-Redmine-API-Key", key.toUtf8());
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/json"));
    request.setTransferTimeout(30000);
    QNetworkReply* reply = network.sendCustomRequest(
        request, method, body.isEmpty() ? QByteArray() : QJsonDocument(body).toJson(QJsonDocument::Compact));
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    Reply result;
    result.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    result.body = reply->readAll();
    result.json = QJsonDocument::fromJson(result.body).object();
    reply->deleteLater();
    return result;
}

inline QString Unique(const QString& what)
{
    return what + QLatin1Char(' ') + QUuid::createUuid().toString(QUuid::WithoutBraces);
}

inline int IndexOf(QComboBox* box, const QString& text)
{
    for (int index = 0; index < box->count(); ++index)
        if (box->itemText(index) == text)
            return index;
    return -1;
}

template <class T> T* WaitForDialog(QWidget& owner)
{
    T* found = nullptr;
    (void)QTest::qWaitFor(
        [&] {
            for (T* dialog : owner.findChildren<T*>())
                if (dialog->isVisible())
                    found = dialog;
            return found != nullptr;
        },
        20000);
    return found;
}

template <class T> T* Control(QWidget* dialog, const char* name)
{
    T* control = dialog->findChild<T*>(QString::fromLatin1(name));
    if (!control)
        qFatal("no control %s", name);
    return control;
}

} // namespace DialogTest
