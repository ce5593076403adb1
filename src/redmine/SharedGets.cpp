#include "redmine/SharedGets.h"

#include <optional>

namespace Quorvel {

std::atomic<bool> SharedGets::s_enabled { true };

SharedGets::SharedGets(HttpTransport& transport)
    : m_transport(transport)
    , m_inFlight(std::make_shared<InFlight>())
{
}

SharedGets::~SharedGets() = default;

bool SharedGets::Enabled()
{
    return s_enabled.load();
}

void SharedGets::SetEnabled(bool enabled)
{
    s_enabled = enabled;
}

void SharedGets::NoteWrite()
{
    std::lock_guard lock(m_inFlight->mutex);
    ++m_inFlight->writes;
}

std::function<void()> SharedGets::WriteNoter()
{
    return [inFlight = m_inFlight] {
        std::lock_guard lock(inFlight->mutex);
        ++inFlight->writes;
    };
}

void SharedGets::Send(const QString& url, const QString& apiKey, std::chrono::milliseconds timeout,
    HttpTransport::Resume resume)
{
    const bool onUiThread = HttpTransport::CalledOnUiThread();
    std::tuple<QString, QString, quint64> key;
    {
        std::lock_guard lock(m_inFlight->mutex);
        key = std::make_tuple(url, apiKey, m_inFlight->writes);
        auto found = m_inFlight->waiting.find(key);
        if (found != m_inFlight->waiting.end()) {
            found->second.push_back({ onUiThread, std::move(resume) });
            return;
        }
        m_inFlight->waiting[key].push_back({ onUiThread, std::move(resume) });
    }
    // The entry goes when the reply is handed over, before anyone resumes with it: a GET made from
    // then on, a handler's included, is a new request. With a caller on the UI thread that is when
    // the UI thread takes the reply, so whatever the UI thread asks for the same thing until it gets
    // to the reply joins the request instead of sending it again.
    m_transport.Start("GET", url, apiKey, std::nullopt, timeout,
        [inFlight = m_inFlight, key = std::move(key)](HttpReply reply) {
            const auto takeWaiters = [inFlight, key] {
                std::vector<Waiter> waiters;
                std::lock_guard lock(inFlight->mutex);
                auto found = inFlight->waiting.find(key);
                if (found != inFlight->waiting.end()) {
                    waiters = std::move(found->second);
                    inFlight->waiting.erase(found);
                }
                return waiters;
            };
            bool uiWaiter = false;
            {
                std::lock_guard lock(inFlight->mutex);
                auto found = inFlight->waiting.find(key);
                if (found != inFlight->waiting.end())
                    for (const Waiter& waiter : found->second)
                        uiWaiter = uiWaiter || waiter.onUiThread;
            }
            if (!uiWaiter) {
                for (Waiter& waiter : takeWaiters())
                    HttpTransport::ResumeWith(waiter.onUiThread, std::move(waiter.resume), reply);
                return;
            }
            HttpTransport::ResumeWith(
                true,
                [takeWaiters](const HttpReply& reply) {
                    for (Waiter& waiter : takeWaiters()) {
                        if (waiter.onUiThread)
                            waiter.resume(reply);
                        else
                            HttpTransport::ResumeWith(false, std::move(waiter.resume), reply);
                    }
                },
                std::move(reply));
        });
}

} // namespace Quorvel
