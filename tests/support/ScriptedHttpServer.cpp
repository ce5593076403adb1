#include "ScriptedHttpServer.h"

#include <QHostAddress>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <mutex>

namespace Quorvel::Testing {

class ScriptedHttpServer::Worker : public QObject
{
public:
    QThread thread;
    QTcpServer* server = nullptr; // lives on thread
    // Written on the server thread before start() returns, read from any thread.
    std::atomic<quint16> port = 0;

    // Qt's own mutex sleeps and wakes inside QtCore when contended, where a thread
    // checker cannot see it; the standard one it knows.
    mutable std::mutex mutex;
    Handler handler;
    QList<ScriptedRequest> received;
    int connections = 0;

    void start()
    {
        moveToThread(&thread);
        thread.setObjectName(QStringLiteral("ScriptedHttpServer"));
        thread.start();
        QMetaObject::invokeMethod(
            this,
            [this] {
                server = new QTcpServer(this);
                if (!server->listen(QHostAddress::LocalHost, 0))
                    qFatal(
                        "scripted server cannot listen on 127.0.0.1: %s", qPrintable(server->errorString()));
                connect(server, &QTcpServer::newConnection, this, [this] { acceptConnections(); });
                port.store(server->serverPort(), std::memory_order_release);
            },
            Qt::BlockingQueuedConnection);
        // The blocking call returns only after the server is listening; the
        // port's acquire shows that order to a thread checker too.
        if (port.load(std::memory_order_acquire) == 0)
            qFatal("scripted server has no port");
    }

    void stop()
    {
        QMetaObject::invokeMethod(
            this,
            [this] {
                closeSockets();
                delete server;
                server = nullptr;
                std::lock_guard lock(mutex); // shows the hand-back to thread checkers
            },
            Qt::BlockingQueuedConnection);
        {
            std::lock_guard lock(mutex);
        }
        thread.quit();
        thread.wait();
    }

    void closeSockets()
    {
        for (auto* socket : findChildren<QTcpSocket*>()) {
            socket->abort();
            delete socket;
        }
    }

private:
    struct Connection
    {
        int number = 0;
        QByteArray buffer;
        bool busy = false; // a reply is pending (delayed); later requests wait for it
        bool silent = false; // a request was left unanswered; nothing more is ever sent
    };

    void acceptConnections()
    {
        while (auto* socket = server->nextPendingConnection()) {
            socket->setParent(this);
            auto connection = std::make_shared<Connection>();
            {
                std::lock_guard lock(mutex);
                connection->number = ++connections;
            }
            connect(socket, &QTcpSocket::readyRead, this, [this, socket, connection] {
                connection->buffer += socket->readAll();
                serve(socket, connection);
            });
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    }

    // Takes one whole request off the front of the buffer, if there is one.
    static bool takeRequest(QByteArray& buffer, ScriptedRequest& request)
    {
        const auto headerEnd = buffer.indexOf("\r\n\r\n");
        if (headerEnd < 0)
            return false;
        const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
        const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
        request.method = requestLine.value(0);
        request.target = requestLine.value(1);
        request.headers.clear();
        qsizetype contentLength = 0;
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines[i].endsWith('\r') ? lines[i].chopped(1) : lines[i];
            const auto colon = line.indexOf(':');
            if (colon <= 0)
                continue;
            const QByteArray name = line.left(colon);
            const QByteArray value = line.mid(colon + 1).trimmed();
            request.headers.append({ name, value });
            if (name.compare("Content-Length", Qt::CaseInsensitive) == 0)
                contentLength = value.toLongLong();
        }
        const qsizetype bodyStart = headerEnd + 4;
        if (buffer.size() < bodyStart + contentLength)
            return false;
        request.body = buffer.mid(bodyStart, contentLength);
        buffer.remove(0, bodyStart + contentLength);
        return true;
    }

    void serve(QTcpSocket* socket, const std::shared_ptr<Connection>& connection)
    {
        while (!connection->busy && !connection->silent) {
            ScriptedRequest request;
            if (!takeRequest(connection->buffer, request))
                return;
            request.connection = connection->number;
            Handler current;
            {
                std::lock_guard lock(mutex);
                received.append(request);
                current = handler;
            }
            const ScriptedReply reply = current ? current(request) : ScriptedReply::empty(404);
            if (reply.kind == ScriptedReply::Kind::Silent) {
                connection->silent = true;
                return;
            }
            if (reply.delayMs > 0) {
                connection->busy = true;
                QTimer::singleShot(reply.delayMs, socket, [this, socket, connection, reply] {
                    connection->busy = false;
                    if (answer(socket, reply))
                        serve(socket, connection);
                });
                return;
            }
            if (!answer(socket, reply))
                return;
        }
    }

    // False when the connection is gone afterwards.
    static bool answer(QTcpSocket* socket, const ScriptedReply& reply)
    {
        if (reply.kind == ScriptedReply::Kind::Close) {
            socket->disconnectFromHost();
            return false;
        }
        QByteArray head = "HTTP/1.1 " + QByteArray::number(reply.status) + ' '
            + (reply.reason.isEmpty() ? QByteArray("Scripted") : reply.reason) + "\r\n";
        if (!reply.contentType.isEmpty())
            head += "Content-Type: " + reply.contentType + "\r\n";
        head += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n";
        for (const auto& [name, value] : reply.headers)
            head += name + ": " + value + "\r\n";
        head += "\r\n";
        socket->write(head);
        if (reply.kind == ScriptedReply::Kind::Truncate) {
            socket->write(reply.body.left(reply.bytesBeforeClose));
            socket->disconnectFromHost();
            return false;
        }
        socket->write(reply.body);
        return true;
    }
};

ScriptedHttpServer::ScriptedHttpServer()
    : m_worker(std::make_unique<Worker>())
{
    m_worker->start();
}

ScriptedHttpServer::~ScriptedHttpServer()
{
    m_worker->stop();
}

void ScriptedHttpServer::setHandler(Handler handler)
{
    std::lock_guard lock(m_worker->mutex);
    m_worker->handler = std::move(handler);
}

void ScriptedHttpServer::setReply(const ScriptedReply& reply)
{
    setHandler([reply](const ScriptedRequest&) { return reply; });
}

quint16 ScriptedHttpServer::port() const
{
    return m_worker->port.load(std::memory_order_acquire);
}

QString ScriptedHttpServer::url() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(port());
}

QList<ScriptedRequest> ScriptedHttpServer::requests() const
{
    // A list of its own: a shared one would be appended to in place on the server
    // thread once the caller's copy is gone, and Qt's check whether the list is
    // shared is a relaxed read, no hand-over a thread checker sees.
    std::lock_guard lock(m_worker->mutex);
    QList<ScriptedRequest> copy;
    copy.reserve(m_worker->received.size());
    for (const ScriptedRequest& request : m_worker->received)
        copy.append(request);
    return copy;
}

int ScriptedHttpServer::requestCount() const
{
    std::lock_guard lock(m_worker->mutex);
    return int(m_worker->received.size());
}

int ScriptedHttpServer::connectionCount() const
{
    std::lock_guard lock(m_worker->mutex);
    return m_worker->connections;
}

void ScriptedHttpServer::dropConnections()
{
    QMetaObject::invokeMethod(
        m_worker.get(), [this] { m_worker->closeSockets(); }, Qt::BlockingQueuedConnection);
}

} // namespace Quorvel::Testing
