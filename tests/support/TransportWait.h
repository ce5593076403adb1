#pragma once

#include "redmine/HttpReply.h"
#include "redmine/HttpTransport.h"

#include <QByteArray>
#include <QString>
#include <chrono>
#include <future>
#include <memory>
#include <optional>

namespace Quorvel::Testing {

// One request through the transport, with the calling thread blocked until its outcome is
// there. The transport itself never blocks: its outcome is handed to the network thread's
// `done`, which this waits for, so it works on any thread, the UI thread included.
class TransportWait
{
public:
    static HttpReply Send(HttpTransport& transport, const QByteArray& method, const QString& url,
        const QString& apiKey, const std::optional<QByteArray>& jsonBody, std::chrono::milliseconds timeout)
    {
        auto promise = std::make_shared<std::promise<HttpReply>>();
        auto result = promise->get_future();
        transport.Start(method, url, apiKey, jsonBody, timeout,
            [promise](HttpReply reply) { promise->set_value(std::move(reply)); });
        return result.get();
    }
};

} // namespace Quorvel::Testing
