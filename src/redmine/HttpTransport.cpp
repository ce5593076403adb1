#include "redmine/HttpTransport.h"

#include "redmine/ThreadHandOver.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <future>
#include <mutex>

namespace Quorvel::App_Data {

namespace {

constexpr char timedOutProperty[] = "quorvelTimedOut";

// Work handed to another thread goes through Qt's event queues and thread
// pool, whose locking lies inside Qt, out of ThreadSanitizer's sight. Passing
// this (uncontended) lock on both sides of each hand-over shows the checker
// the order that Qt already guarantees.
std::mutex handOverFence;

void markHandOver()
{
    std::lock_guard lock(handOverFence);
}

bool onUiThread()
{
    const auto* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

HttpReply::Failure failureOf(QNetworkReply::NetworkError error)
{
    switch (error) {
    case QNetworkReply::ProtocolUnknownError:
    case QNetworkReply::OperationCanceledError:
        return HttpReply::Failure::Other;
    default:
        return HttpReply::Failure::Network;
    }
}

// Errors below the HTTP layer: whatever status line came, the reply is not whole.
bool belowHttp(QNetworkReply::NetworkError error)
{
    return (error > QNetworkReply::NoError && error < QNetworkReply::ContentAccessDenied)
        || error == QNetworkReply::ProtocolUnknownError || error == QNetworkReply::ProtocolFailure;
}

HttpReply outcome(QNetworkReply* reply, std::chrono::milliseconds timeout)
{
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const auto error = reply->error();
    HttpReply result;
    if (reply->property(timedOutProperty).toBool()) {
        result = HttpReply::failed(HttpReply::Failure::Timeout,
            QStringLiteral("The request was cancelled: no complete reply within %1 ms")
                .arg(qint64(timeout.count())));
    } else if (belowHttp(error) || !status.isValid()) {
        result = HttpReply::failed(
            error == QNetworkReply::NoError ? HttpReply::Failure::Other : failureOf(error),
            reply->errorString());
    } else {
        result.Body = reply->readAll();
        // The network layer does not always notice a connection that closes
        // before the promised length has arrived.
        bool lengthKnown = false;
        const qint64 declared = reply->rawHeader("Content-Length").toLongLong(&lengthKnown);
        if (lengthKnown && !reply->hasRawHeader("Content-Encoding") && result.Body.size() < declared) {
            result = HttpReply::failed(HttpReply::Failure::Network,
                QStringLiteral("The connection was closed before the whole reply had arrived"));
        } else {
            result.failure = HttpReply::Failure::None;
            result.ContentType = reply->rawHeader("Content-Type");
        }
    }
    if (status.isValid())
        result.StatusCode = status.toInt();
    return result;
}

} // namespace

HttpTransport::HttpTransport()
    : m_thread(new QThread)
    , m_context(new QObject)
{
    m_thread->setObjectName(QStringLiteral("RedmineNetwork"));
    m_context->moveToThread(m_thread);
    m_thread->start();
    markHandOver();
    QMetaObject::invokeMethod(
        m_context,
        [this] {
            markHandOver();
            m_manager = new QNetworkAccessManager(m_context);
            markHandOver();
        },
        Qt::BlockingQueuedConnection);
    markHandOver();
}

HttpTransport::~HttpTransport()
{
    markHandOver();
    QMetaObject::invokeMethod(
        m_context,
        [this] {
            markHandOver();
            // Aborting makes each reply finish now, which hands its outcome on.
            for (auto* reply : m_manager->findChildren<QNetworkReply*>())
                reply->abort();
            delete m_manager;
            m_manager = nullptr;
            markHandOver();
        },
        Qt::BlockingQueuedConnection);
    markHandOver();
    m_thread->quit();
    m_thread->wait();
    delete m_context;
    delete m_thread;
}

void HttpTransport::start(const QByteArray& method, const QString& url, const QString& apiKey,
    const std::optional<QByteArray>& jsonBody, std::chrono::milliseconds timeout,
    std::function<void(HttpReply)> done)
{
    const QUrl target(url);
    if (url.isEmpty() || target.isRelative()) {
        done(HttpReply::failed(HttpReply::Failure::Other,
            QStringLiteral(
                "The request URL is not absolute, and there is no base address to resolve it against")));
        return;
    }
    if (!target.isValid()) {
        done(HttpReply::failed(HttpReply::Failure::Other,
            QStringLiteral("The request URL is not valid: ") + target.errorString()));
        return;
    }
    // A line break would end the header early and let the rest of the value
    // pass as headers of its own.
    if (apiKey.contains(QLatin1Char('\r')) || apiKey.contains(QLatin1Char('\n'))
        || apiKey.contains(QChar(0))) {
        done(HttpReply::failed(HttpReply::Failure::Other,
            QStringLiteral(
                "The value of the header X-Redmine-API-Key is not valid: it holds a line break or a "
                "NUL character")));
        return;
    }

    QNetworkRequest request(target);
    request.setRawHeader("X-Redmine-API-Key", apiKey.toUtf8());
    if (jsonBody)
        request.setRawHeader("Content-Type", "application/json; charset=utf-8");

    markHandOver();
    QMetaObject::invokeMethod(
        m_context,
        [this, request, method, jsonBody, timeout, done = std::move(done)] {
            markHandOver();
            QNetworkReply* reply = jsonBody ? m_manager->sendCustomRequest(request, method, *jsonBody)
                                            : m_manager->sendCustomRequest(request, method);
            auto* timer = new QTimer(reply);
            timer->setSingleShot(true);
            QObject::connect(timer, &QTimer::timeout, reply, [reply] {
                reply->setProperty(timedOutProperty, true);
                reply->abort();
            });
            timer->start(timeout);
            QObject::connect(reply, &QNetworkReply::finished, reply, [reply, timeout, done] {
                reply->deleteLater();
                const HttpReply result = outcome(reply, timeout);
                markHandOver();
                done(result);
            });
        },
        Qt::QueuedConnection);
}

void HttpTransport::send(const QByteArray& method, const QString& url, const QString& apiKey,
    const std::optional<QByteArray>& jsonBody, std::chrono::milliseconds timeout, Resume resume)
{
    const bool resumeOnUi = onUiThread();
    start(method, url, apiKey, jsonBody, timeout, [resumeOnUi, resume = std::move(resume)](HttpReply reply) {
        auto* app = QCoreApplication::instance();
        auto resumeHere = [resume, reply = std::move(reply)] { resume(reply); };
        if (resumeOnUi && app)
            ThreadHandOver::PostToUiThread(std::move(resumeHere));
        else
            ThreadHandOver::PostToPool(std::move(resumeHere));
    });
}

HttpReply HttpTransport::sendAndWait(const QByteArray& method, const QString& url, const QString& apiKey,
    const std::optional<QByteArray>& jsonBody, std::chrono::milliseconds timeout)
{
    auto promise = std::make_shared<std::promise<HttpReply>>();
    auto result = promise->get_future();
    start(method, url, apiKey, jsonBody, timeout,
        [promise](HttpReply reply) { promise->set_value(std::move(reply)); });
    return result.get();
}

} // namespace Quorvel::App_Data
