#include "support/TcpForwarder.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>

namespace Quorvel::Testing {

namespace {

// The worker ends on its own thread after the test's thread let go of it; Qt's end of a thread
// orders the two, but inside Qt, where the thread checker cannot see it. Passing this lock on
// both sides shows it the same order.
std::mutex& EndFence()
{
    static std::mutex fence;
    return fence;
}

} // namespace

class TcpForwarder::Worker : public QObject
{
public:
    Worker(const QString& host, quint16 port)
        : m_host(host)
        , m_port(port)
    {
    }

    ~Worker() override { std::lock_guard lock(EndFence()); }

    void Listen(quint16 port)
    {
        m_server = new QTcpServer(this);
        connect(m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* incoming = m_server->nextPendingConnection())
                HandThrough(incoming);
        });
        const bool listening = m_server->listen(QHostAddress::LocalHost, port);
        {
            std::lock_guard lock(m_mutex);
            m_listening = listening;
        }
        m_answered.notify_all();
    }

    // Waits for Listen's answer.
    bool Listening()
    {
        std::unique_lock lock(m_mutex);
        m_answered.wait(lock, [this] { return m_listening.has_value(); });
        return *m_listening;
    }

    std::atomic<int> connections { 0 };

private:
    void HandThrough(QTcpSocket* incoming)
    {
        ++connections;
        auto* outgoing = new QTcpSocket(incoming);
        // Bytes that arrive before the server has accepted wait here.
        auto pending = std::make_shared<QByteArray>();
        connect(incoming, &QTcpSocket::readyRead, outgoing, [incoming, outgoing, pending] {
            const QByteArray bytes = incoming->readAll();
            if (outgoing->state() == QAbstractSocket::ConnectedState)
                outgoing->write(bytes);
            else
                pending->append(bytes);
        });
        connect(outgoing, &QTcpSocket::connected, incoming, [outgoing, pending] {
            outgoing->write(*pending);
            pending->clear();
        });
        connect(outgoing, &QTcpSocket::readyRead, incoming,
            [incoming, outgoing] { incoming->write(outgoing->readAll()); });
        connect(
            outgoing, &QTcpSocket::disconnected, incoming, [incoming] { incoming->disconnectFromHost(); });
        connect(
            outgoing, &QTcpSocket::errorOccurred, incoming, [incoming] { incoming->disconnectFromHost(); });
        connect(incoming, &QTcpSocket::disconnected, incoming, [incoming, outgoing] {
            outgoing->disconnectFromHost();
            incoming->deleteLater();
        });
        outgoing->connectToHost(m_host, m_port);
    }

    QString m_host;
    quint16 m_port;
    QTcpServer* m_server = nullptr;
    std::mutex m_mutex;
    std::condition_variable m_answered;
    std::optional<bool> m_listening;
};

namespace {

// `atStart` runs first on the new thread. It is made before the thread starts, which the
// thread checker sees, where a call queued afterwards would reach the thread through Qt's
// event queue, out of its sight.
template <class AtStart> QThread* ForwarderThread(QObject* worker, AtStart atStart)
{
    auto* thread = new QThread;
    thread->setObjectName(QStringLiteral("TcpForwarder"));
    worker->moveToThread(thread);
    QObject::connect(thread, &QThread::started, worker, std::move(atStart), Qt::DirectConnection);
    QObject::connect(thread, &QThread::finished, worker, &QObject::deleteLater);
    thread->start();
    return thread;
}

} // namespace

TcpForwarder::TcpForwarder(const QString& targetHost, quint16 targetPort)
    : m_worker(std::make_unique<Worker>(targetHost, targetPort))
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    m_port = probe.serverPort();
}

TcpForwarder::~TcpForwarder()
{
    QThread* thread = m_worker->thread();
    if (thread == QThread::currentThread())
        return; // never opened: the worker goes with m_worker
    // Opened: the worker and its sockets are deleted on their own thread as it ends.
    static_cast<void>(m_worker.release());
    {
        std::lock_guard lock(EndFence());
    }
    thread->quit();
    thread->wait();
    delete thread;
}

QString TcpForwarder::Url() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(m_port);
}

bool TcpForwarder::Open()
{
    if (m_worker->thread() == QThread::currentThread())
        ForwarderThread(m_worker.get(), [worker = m_worker.get(), port = m_port] { worker->Listen(port); });
    // The answer comes back through a standard lock: a blocking queued call would wait inside
    // Qt, where the thread checker cannot see it.
    return m_worker->Listening();
}

int TcpForwarder::ConnectionCount() const
{
    return m_worker->connections.load();
}

} // namespace Quorvel::Testing
