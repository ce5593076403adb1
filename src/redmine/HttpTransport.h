#pragma once

#include "redmine/HttpReply.h"

#include <QByteArray>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace Quorvel {

// Sends the client's HTTP requests through one long-lived network manager on
// a thread of its own, so connections to the server are kept alive and reused
// (a TLS handshake per request is a cost users would pay hundreds of times at
// start-up). Requests may be started from any thread.
class HttpTransport
{
public:
    using Resume = std::function<void(const HttpReply&)>;

    // The most a reply may bring, headers aside. Redmine's largest answers (a page of 100
    // issues with long descriptions) are a few MB and a single 10 MB description still fits;
    // a reply that grows past this one (a broken server or proxy sending without end) is
    // aborted as soon as it is seen to, so that it cannot take the memory of the machine.
    static constexpr qint64 ReplyLimitBytes = 32'000'000;
    // "The server's answer is larger than 32 MB": the failure of such a reply.
    static QString ReplyTooLargeMessage();

    HttpTransport();
    // Requests still under way end as failures; their resume functions still run.
    ~HttpTransport();
    HttpTransport(const HttpTransport&) = delete;
    HttpTransport& operator=(const HttpTransport&) = delete;

    // Starts one request and returns at once. `resume` runs exactly once with
    // the outcome: on the UI thread when Send() is called on the UI thread,
    // on a worker thread of the global pool otherwise. `jsonBody` (POST, PUT)
    // goes out as UTF-8 JSON.
    void Send(const QByteArray& method, const QString& url, const QString& apiKey,
        const std::optional<QByteArray>& jsonBody, std::chrono::milliseconds timeout, Resume resume);

    // Checks what can be checked before anything is sent, then hands the
    // request to the network thread; `done` runs there (or at once, on the
    // calling thread, for a request that cannot be made).
    void Start(const QByteArray& method, const QString& url, const QString& apiKey,
        const std::optional<QByteArray>& jsonBody, std::chrono::milliseconds timeout,
        std::function<void(HttpReply)> done);

    // What Send() does with an outcome: `resume` runs with it on the UI thread
    // when `onUiThread`, on a worker thread of the global pool otherwise.
    static bool CalledOnUiThread();
    static void ResumeWith(bool onUiThread, Resume resume, HttpReply reply);

private:
    // Holds the network manager for reads; each write has a manager of its own there.
    class NetworkThread;
    std::unique_ptr<NetworkThread> m_thread;
};

} // namespace Quorvel
