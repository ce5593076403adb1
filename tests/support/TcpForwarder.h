#pragma once

#include <QString>
#include <memory>

namespace Quorvel::Testing {

// A port on 127.0.0.1 that refuses connections until Open, then hands every connection
// through to another server byte for byte: a server that comes up, as a client sees it.
// Forwarding happens on a dedicated thread, so a blocked test thread does not stall it.
//
//     TcpForwarder forwarder("127.0.0.1", redminePort);
//     ... settings point at forwarder.Url(): connections are refused ...
//     QVERIFY(forwarder.Open());   // from now on they reach the server
class TcpForwarder
{
public:
    TcpForwarder(const QString& targetHost, quint16 targetPort);
    ~TcpForwarder();
    TcpForwarder(const TcpForwarder&) = delete;
    TcpForwarder& operator=(const TcpForwarder&) = delete;

    // Free when the forwarder was made; nothing listens on it until Open.
    quint16 Port() const { return m_port; }
    QString Url() const; // "http://127.0.0.1:<port>"

    // Starts listening; false when the port has been taken meanwhile.
    bool Open();
    // Connections handed through so far.
    int ConnectionCount() const;

private:
    class Worker;
    quint16 m_port = 0;
    std::unique_ptr<Worker> m_worker;
};

} // namespace Quorvel::Testing
