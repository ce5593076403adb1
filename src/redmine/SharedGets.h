#pragma once

#include "redmine/HttpTransport.h"

#include <QString>
#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <tuple>
#include <utility>
#include <vector>

namespace Quorvel {

// GETs of the client that are identical (same URL, same key) to one still on its way are not sent
// again: they wait for that one's reply, and each resumes with it as if it had been its own, on the
// kind of thread it was made on, in the order they were made. Two dialogs opened on one project
// while its memberships are on their way ask for them once. Nothing is kept once the reply has
// been handed to its callers: the next GET of the same URL is sent again. A GET never joins one that was sent
// before a write of the client began or ended: what it reads must show what was written.
class SharedGets
{
public:
    explicit SharedGets(HttpTransport& transport);
    ~SharedGets();
    SharedGets(const SharedGets&) = delete;
    SharedGets& operator=(const SharedGets&) = delete;

    // As HttpTransport::Send for a GET.
    void Send(const QString& url, const QString& apiKey, std::chrono::milliseconds timeout,
        HttpTransport::Resume resume);

    // Called when a write (POST, PUT) of the client starts and again when its reply is there:
    // GETs made from then on are not answered by a request sent before.
    void NoteWrite();
    // NoteWrite as a function that may be called after this object is gone (then it does
    // nothing that matters), for the end of a write whose reply comes late.
    std::function<void()> WriteNoter();

    // On by default; the fill benchmark compares both ways in one run.
    static bool Enabled();
    static void SetEnabled(bool enabled);

private:
    struct Waiter
    {
        bool onUiThread = false;
        HttpTransport::Resume resume;
    };
    // Shared with the replies under way, which may finish after this object is gone.
    struct InFlight
    {
        std::mutex mutex;
        // Keyed by URL, key and the number of writes noted when the request was sent.
        std::map<std::tuple<QString, QString, quint64>, std::vector<Waiter>> waiting;
        quint64 writes = 0;
    };

    static std::atomic<bool> s_enabled;
    HttpTransport& m_transport;
    std::shared_ptr<InFlight> m_inFlight;
};

} // namespace Quorvel
