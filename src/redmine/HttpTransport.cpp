#include "redmine/HttpTransport.h"

#include "redmine/ThreadHandOver.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QThread>
#include <QTimerEvent>
#include <QUrl>
#include <algorithm>
#include <atomic>
#include <cstring>
#include <deque>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace Quorvel {

namespace {

// The body of a write, handed to Qt as a device that cannot be rewound. When a connection
// breaks after the request went out, Qt's HTTP layer sends the request again on a new
// connection, once, without telling anyone, if it can rewind the body. A server that had
// already carried out the first copy then books the same time entry twice. With this device
// the rewind fails and Qt reports the reply as failed instead (ContentReSendError), which the
// booking treats as an answer that may have been lost. Reads for GET stay retryable: asking
// twice changes nothing.
class OneShotBody : public QIODevice
{
public:
    explicit OneShotBody(QByteArray body, QObject* parent)
        : QIODevice(parent)
        , m_body(std::move(body))
    {
        open(QIODevice::ReadOnly);
    }

    bool isSequential() const override { return true; }
    bool reset() override { return false; }
    qint64 bytesAvailable() const override { return m_body.size() - m_read + QIODevice::bytesAvailable(); }

protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
        const qint64 count = std::min(maxSize, qint64(m_body.size()) - m_read);
        if (count <= 0)
            return m_read >= m_body.size() ? -1 : 0;
        std::memcpy(data, m_body.constData() + m_read, size_t(count));
        m_read += count;
        return count;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray m_body;
    qint64 m_read = 0;
};

bool IsWrite(const QByteArray& method)
{
    return method == "POST" || method == "PUT";
}

bool OnUiThread()
{
    const auto* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

HttpReply::FailureKind FailureOf(QNetworkReply::NetworkError error)
{
    switch (error) {
    case QNetworkReply::ProtocolUnknownError:
    case QNetworkReply::OperationCanceledError:
        return HttpReply::FailureKind::Other;
    default:
        return HttpReply::FailureKind::Network;
    }
}

// Errors below the HTTP layer: whatever status line came, the reply is not whole.
bool BelowHttp(QNetworkReply::NetworkError error)
{
    return (error > QNetworkReply::NoError && error < QNetworkReply::ContentAccessDenied)
        || error == QNetworkReply::ProtocolUnknownError || error == QNetworkReply::ProtocolFailure;
}

// Whether what has come of `reply` so far, or what its headers promise, is past the limit.
bool PastLimit(QNetworkReply* reply)
{
    if (reply->bytesAvailable() > HttpTransport::ReplyLimitBytes)
        return true;
    bool lengthKnown = false;
    const qint64 declared = reply->rawHeader("Content-Length").toLongLong(&lengthKnown);
    return lengthKnown && declared > HttpTransport::ReplyLimitBytes;
}

HttpReply Outcome(QNetworkReply* reply, bool timedOut, bool tooLarge, std::chrono::milliseconds timeout)
{
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const auto error = reply->error();
    HttpReply result;
    // A reply that has finished between two looks at it is judged here.
    if (tooLarge || (!timedOut && PastLimit(reply))) {
        result = HttpReply::Failed(HttpReply::FailureKind::TooLarge, HttpTransport::ReplyTooLargeMessage());
    } else if (timedOut) {
        result = HttpReply::Failed(HttpReply::FailureKind::Timeout,
            QStringLiteral("The request was cancelled: no complete reply within %1 ms")
                .arg(qint64(timeout.count())));
    } else if (BelowHttp(error) || !status.isValid()) {
        result = HttpReply::Failed(
            error == QNetworkReply::NoError ? HttpReply::FailureKind::Other : FailureOf(error),
            reply->errorString());
        result.MayHaveArrived = error != QNetworkReply::ConnectionRefusedError
            && error != QNetworkReply::HostNotFoundError && error != QNetworkReply::ProtocolUnknownError;
    } else {
        result.Body = reply->readAll();
        // The network layer does not always notice a connection that closes
        // before the promised length has arrived.
        bool lengthKnown = false;
        const qint64 declared = reply->rawHeader("Content-Length").toLongLong(&lengthKnown);
        if (lengthKnown && !reply->hasRawHeader("Content-Encoding") && result.Body.size() < declared) {
            result = HttpReply::Failed(HttpReply::FailureKind::Network,
                QStringLiteral("The connection was closed before the whole reply had arrived"));
        } else {
            result.Failure = HttpReply::FailureKind::None;
            result.ContentType = reply->rawHeader("Content-Type");
            result.Location = reply->rawHeader("Location");
            result.Date = reply->rawHeader("Date");
        }
    }
    if (status.isValid())
        result.StatusCode = status.toInt();
    return result;
}

} // namespace

// The network thread: it owns the managers and every reply. Requests wait for it in a queue
// under a standard lock, so ThreadSanitizer sees each one handed over (Qt's event queue locks
// inside the uninstrumented Qt); Qt carries only the wake-up (ThreadHandOver::Wake).
//
// What a request needs until it ends (its time-out, its `done`) stays here, on this thread,
// not in functors connected to its reply: Qt's HTTP thread sometimes frees the connections of
// a finished reply, and a functor freed there would be built and destroyed on two threads that
// only Qt's own locks order. The one connection made here is each manager's `finished`.
class HttpTransport::NetworkThread : public QThread
{
    // Lives on the network thread and parents the managers; each wake-up sends what waits,
    // each of its timers is one request's time-out.
    class Context : public QObject
    {
    public:
        explicit Context(NetworkThread* owner)
            : m_owner(owner)
        {
        }

    protected:
        void customEvent(QEvent*) override { m_owner->SendWaiting(); }
        void timerEvent(QTimerEvent* event) override { m_owner->TimerFired(event->timerId()); }

    private:
        NetworkThread* const m_owner; // set before the thread starts
    };

public:
    struct Request
    {
        QNetworkRequest request;
        QByteArray method;
        std::optional<QByteArray> jsonBody;
        std::chrono::milliseconds timeout;
        std::function<void(HttpReply)> done;
    };

    NetworkThread()
    {
        setObjectName(QStringLiteral("RedmineNetwork"));
        m_context.moveToThread(this);
        start();
    }

    // Requests still waiting are sent and, like those under way, aborted: each one's `done` runs.
    ~NetworkThread() override
    {
        quit();
        wait();
        // wait() orders the thread's end with locks inside Qt; this acquire shows that order
        // to ThreadSanitizer.
        if (!m_finished.load(std::memory_order_acquire))
            qFatal("the network thread did not finish");
    }

    void Post(Request request)
    {
        {
            std::lock_guard lock(m_mutex);
            m_waiting.push_back(std::move(request));
        }
        ThreadHandOver::Wake(&m_context);
    }

protected:
    void run() override
    {
        m_reads = NewManager();
        exec();
        // Those whose wake-up came after the end of the loop.
        SendWaiting();
        // Aborting makes each reply finish now, which hands its outcome on; the writes'
        // managers are found below the context too.
        for (auto* reply : m_context.findChildren<QNetworkReply*>())
            reply->abort();
        qDeleteAll(m_context.findChildren<QNetworkAccessManager*>(Qt::FindDirectChildrenOnly));
        m_reads = nullptr;
        m_finished.store(true, std::memory_order_release);
    }

private:
    struct UnderWay
    {
        std::chrono::milliseconds timeout;
        int timerId = 0; // 0 once the time-out has fired
        bool timedOut = false;
        bool tooLarge = false; // aborted for growing past the limit
        std::function<void(HttpReply)> done;
    };

    // How often the replies under way are looked at for their size. Qt stops reading a reply
    // whose buffer is full (see Send), so memory stays bounded however late a look comes;
    // the looks make the failure come at once rather than at the time-out.
    static constexpr std::chrono::milliseconds SizeWatchPeriod { 20 };

    QNetworkAccessManager* NewManager()
    {
        auto* manager = new QNetworkAccessManager(&m_context);
        // Requests carry nothing from earlier replies: no jars, so a cookie that one reply
        // sets is neither kept nor sent with the next request.
        manager->setCookieJar(nullptr);
        QObject::connect(manager, &QNetworkAccessManager::finished, &m_context,
            [this](QNetworkReply* reply) { Finished(reply); });
        return manager;
    }

    void SendWaiting()
    {
        std::deque<Request> taken;
        {
            std::lock_guard lock(m_mutex);
            taken.swap(m_waiting);
        }
        for (Request& request : taken)
            Send(std::move(request));
    }

    void Send(Request request)
    {
        QNetworkReply* reply = nullptr;
        if (IsWrite(request.method)) {
            // Each write goes out on a fresh connection of its own, through a manager of its
            // own that goes with its reply: a kept-alive connection that the server has just
            // closed would fail a write that cannot be sent again, and a failed write is one
            // whose booking stays in doubt. (Clearing a shared manager's connection cache
            // instead would wait for its HTTP thread while another write is under way.)
            QNetworkAccessManager* manager = NewManager();
            auto* body = new OneShotBody(request.jsonBody.value_or(QByteArray()), nullptr);
            reply = manager->sendCustomRequest(request.request, request.method, body);
            body->setParent(reply);
        } else {
            reply = m_reads->sendCustomRequest(request.request, request.method);
        }
        // Qt reads no more of a reply than its buffer takes until it is read, and this one is
        // read only once it has finished: with room for somewhat more than the limit, a reply
        // past it is seen as such (or its transfer stalls) without the rest ever being held.
        reply->setReadBufferSize(2 * ReplyLimitBytes);
        const int timerId = m_context.startTimer(request.timeout);
        m_timers.emplace(timerId, reply);
        m_underWay.emplace(
            reply, UnderWay { request.timeout, timerId, false, false, std::move(request.done) });
        // Nothing of ours is connected to a reply (see above), so its growth is looked at from
        // here, while there is any reply to look at.
        if (m_sizeWatchId == 0)
            m_sizeWatchId = m_context.startTimer(SizeWatchPeriod);
        // In case the manager said `finished` before the reply was known here.
        if (reply->isFinished())
            Finished(reply);
    }

    void TimerFired(int timerId)
    {
        if (timerId == m_sizeWatchId)
            WatchSizes();
        else
            TimedOut(timerId);
    }

    void WatchSizes()
    {
        // Collected first: an abort finishes its reply at once, which leaves m_underWay.
        std::vector<QNetworkReply*> pastLimit;
        for (auto& [reply, underWay] : m_underWay) {
            if (!underWay.tooLarge && !reply->isFinished() && PastLimit(reply)) {
                underWay.tooLarge = true;
                pastLimit.push_back(reply);
            }
        }
        for (QNetworkReply* reply : pastLimit)
            reply->abort();
        StopSizeWatchWhenIdle();
    }

    void StopSizeWatchWhenIdle()
    {
        if (m_underWay.empty() && m_sizeWatchId != 0) {
            m_context.killTimer(m_sizeWatchId);
            m_sizeWatchId = 0;
        }
    }

    void TimedOut(int timerId)
    {
        m_context.killTimer(timerId);
        const auto found = m_timers.find(timerId);
        if (found == m_timers.end())
            return;
        QNetworkReply* reply = found->second;
        m_timers.erase(found);
        UnderWay& underWay = m_underWay.at(reply);
        underWay.timerId = 0;
        underWay.timedOut = true;
        reply->abort();
    }

    void Finished(QNetworkReply* reply)
    {
        const auto found = m_underWay.find(reply);
        if (found == m_underWay.end())
            return;
        UnderWay underWay = std::move(found->second);
        m_underWay.erase(found);
        if (underWay.timerId != 0) {
            m_context.killTimer(underWay.timerId);
            m_timers.erase(underWay.timerId);
        }
        reply->deleteLater();
        // A write's manager goes with its reply, which is its child.
        if (reply->manager() != m_reads)
            reply->manager()->deleteLater();
        StopSizeWatchWhenIdle();
        underWay.done(Outcome(reply, underWay.timedOut, underWay.tooLarge, underWay.timeout));
    }

    Context m_context { this }; // lives on this thread; the managers are its children
    QNetworkAccessManager* m_reads = nullptr; // used on this thread only
    std::unordered_map<QNetworkReply*, UnderWay> m_underWay; // used on this thread only
    std::unordered_map<int, QNetworkReply*> m_timers; // time-outs still to come; this thread only
    int m_sizeWatchId = 0; // the timer of WatchSizes while replies are under way; this thread only
    std::mutex m_mutex;
    std::deque<Request> m_waiting; // under m_mutex
    std::atomic<bool> m_finished { false };
};

HttpTransport::HttpTransport()
    : m_thread(std::make_unique<NetworkThread>())
{
}

QString HttpTransport::ReplyTooLargeMessage()
{
    return QStringLiteral("The server's answer is larger than %1 MB").arg(ReplyLimitBytes / 1'000'000);
}

HttpTransport::~HttpTransport() = default;

void HttpTransport::Start(const QByteArray& method, const QString& url, const QString& apiKey,
    const std::optional<QByteArray>& jsonBody, std::chrono::milliseconds timeout,
    std::function<void(HttpReply)> done)
{
    // Nothing of these requests leaves the process.
    const auto notSent = [](HttpReply::FailureKind failure, const QString& message) {
        HttpReply reply = HttpReply::Failed(failure, message);
        reply.MayHaveArrived = false;
        return reply;
    };
    const QUrl target(url);
    if (url.isEmpty() || target.isRelative()) {
        done(notSent(HttpReply::FailureKind::Other,
            QStringLiteral(
                "The request URL is not absolute, and there is no base address to resolve it against")));
        return;
    }
    if (!target.isValid()) {
        done(notSent(HttpReply::FailureKind::Other,
            QStringLiteral("The request URL is not valid: ") + target.errorString()));
        return;
    }
    // A line break would end the header early and let the rest of the value
    // pass as headers of its own.
    if (apiKey.contains(QLatin1Char('\r')) || apiKey.contains(QLatin1Char('\n'))
        || apiKey.contains(QChar(0))) {
        done(notSent(HttpReply::FailureKind::Other,
            QStringLiteral(
                "The value of the header X-Redmine-API-Key is not valid: it holds a line break or a "
                "NUL character")));
        return;
    }

    QNetworkRequest request(target);
    request.setRawHeader("X-Redmine-API-Key", apiKey.toUtf8());
    if (jsonBody)
        request.setRawHeader("Content-Type", "application/json; charset=utf-8");
    // No redirect is followed, for any method. Qt would carry the key header along to
    // whatever host the Location names, and it turns a redirected POST or PUT into a GET
    // whose answer looks like a success although nothing was written. Redmine never
    // redirects its API, so a redirect comes back as itself, with its Location, and the user
    // can correct the address in Settings.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    if (IsWrite(method)) {
        // The body streams from OneShotBody, unbuffered: a buffered copy would let Qt rewind.
        request.setAttribute(QNetworkRequest::DoNotBufferUploadDataAttribute, true);
        request.setHeader(QNetworkRequest::ContentLengthHeader, qint64(jsonBody ? jsonBody->size() : 0));
    }
    m_thread->Post({ std::move(request), method, jsonBody, timeout, std::move(done) });
}

bool HttpTransport::CalledOnUiThread()
{
    return OnUiThread();
}

void HttpTransport::ResumeWith(bool onUiThread, Resume resume, HttpReply reply)
{
    auto* app = QCoreApplication::instance();
    auto resumeHere = [resume = std::move(resume), reply = std::move(reply)] { resume(reply); };
    if (onUiThread && app)
        ThreadHandOver::PostToUiThread(std::move(resumeHere));
    else
        ThreadHandOver::PostToPool(std::move(resumeHere));
}

void HttpTransport::Send(const QByteArray& method, const QString& url, const QString& apiKey,
    const std::optional<QByteArray>& jsonBody, std::chrono::milliseconds timeout, Resume resume)
{
    const bool resumeOnUi = OnUiThread();
    Start(method, url, apiKey, jsonBody, timeout, [resumeOnUi, resume = std::move(resume)](HttpReply reply) {
        ResumeWith(resumeOnUi, resume, std::move(reply));
    });
}

} // namespace Quorvel
