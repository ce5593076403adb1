#pragma once

#include "redmine/HttpTransport.h"

#include <QString>
#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace Quorvel::App_Data {

// GETs of the client that are identical (same URL, same key) to one still on its way are not sent
// again: they wait for that one's reply, and each resumes with it as if it had been its own, on the
// kind of thread it was made on, in the order they were made. A panel list of one project asks for
// the project's memberships once instead of once per panel. Nothing is kept once the reply is
// there: the next GET of the same URL is sent again.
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
        std::map<std::pair<QString, QString>, std::vector<Waiter>> waiting;
    };

    static std::atomic<bool> s_enabled;
    HttpTransport& m_transport;
    std::shared_ptr<InFlight> m_inFlight;
};

} // namespace Quorvel::App_Data
