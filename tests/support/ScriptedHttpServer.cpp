#include "ScriptedHttpServer.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>

namespace Quorvel::Testing {

// The server's thread. What the test's thread and this one share is under a standard lock,
// which a thread checker sees (Qt's event queue locks inside QtCore, where it cannot); Qt
// carries only a wake-up: a plain QEvent that Qt frees itself, holding nothing of ours.
class ScriptedHttpServer::Worker : public QThread
{
    // Lives on the server's thread and parents the server and its sockets; a wake-up there
    // carries out the drops asked for.
    class Context : public QObject
    {
    public:
        explicit Context(Worker* owner)
            : m_owner(owner)
        {
        }

    protected:
        void customEvent(QEvent*) override { m_owner->DropAsked(); }

    private:
        Worker* const m_owner; // set before the thread starts
    };

public:
    // Qt's own mutex sleeps and wakes inside QtCore when contended, where a thread
    // checker cannot see it; the standard one it knows.
    mutable std::mutex mutex;
    Handler handler;
    QList<ScriptedRequest> received;
    int connections = 0;

    // Returns once the server listens.
    Worker()
    {
        setObjectName(QStringLiteral("ScriptedHttpServer"));
        m_context.moveToThread(this);
        start();
        std::unique_lock lock(mutex);
        m_changed.wait(lock, [this] { return m_port != 0; });
    }

    ~Worker() override
    {
        quit();
        wait();
        // wait() orders the thread's end with locks inside Qt; this acquire shows that
        // order to a thread checker.
        if (!m_finished.load(std::memory_order_acquire))
            qFatal("scripted server's thread did not finish");
    }

    quint16 Port() const
    {
        std::lock_guard lock(mutex);
        return m_port;
    }

    // Returns once every open connection is closed.
    void DropConnections()
    {
        std::unique_lock lock(mutex);
        const int asked = ++m_dropsAsked;
        lock.unlock();
        QCoreApplication::postEvent(&m_context, new QEvent(QEvent::User));
        lock.lock();
        m_changed.wait(lock, [&] { return m_dropsDone >= asked; });
    }

protected:
    void run() override
    {
        m_server = new QTcpServer(&m_context);
        if (!m_server->listen(QHostAddress::LocalHost, 0))
            qFatal("scripted server cannot listen on 127.0.0.1: %s", qPrintable(m_server->errorString()));
        QObject::connect(m_server, &QTcpServer::newConnection, &m_context, [this] { AcceptConnections(); });
        {
            std::lock_guard lock(mutex);
            m_port = m_server->serverPort();
        }
        m_changed.notify_all();
        exec();
        CloseSockets();
        delete m_server;
        m_server = nullptr;
        m_finished.store(true, std::memory_order_release);
    }

private:
    struct Connection
    {
        int number = 0;
        QByteArray buffer;
        bool busy = false; // a reply is pending (delayed); later requests wait for it
        bool silent = false; // a request was left unanswered; nothing more is ever sent
    };

    void CloseSockets()
    {
        for (auto* socket : m_context.findChildren<QTcpSocket*>()) {
            socket->abort();
            delete socket;
        }
    }

    void DropAsked()
    {
        int asked = 0;
        {
            std::lock_guard lock(mutex);
            asked = m_dropsAsked;
        }
        CloseSockets();
        {
            std::lock_guard lock(mutex);
            m_dropsDone = asked;
        }
        m_changed.notify_all();
    }

    void AcceptConnections()
    {
        while (auto* socket = m_server->nextPendingConnection()) {
            socket->setParent(&m_context);
            auto connection = std::make_shared<Connection>();
            {
                std::lock_guard lock(mutex);
                connection->number = ++connections;
            }
            QObject::connect(socket, &QTcpSocket::readyRead, &m_context, [this, socket, connection] {
                connection->buffer += socket->readAll();
                Serve(socket, connection);
            });
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    }

    // Takes one whole request off the front of the buffer, if there is one.
    static bool TakeRequest(QByteArray& buffer, ScriptedRequest& request)
    {
        const auto headerEnd = buffer.indexOf("\r\n\r\n");
        if (headerEnd < 0)
            return false;
        const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
        const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
        request.Method = requestLine.value(0);
        request.Target = requestLine.value(1);
        request.Headers.clear();
        qsizetype contentLength = 0;
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines[i].endsWith('\r') ? lines[i].chopped(1) : lines[i];
            const auto colon = line.indexOf(':');
            if (colon <= 0)
                continue;
            const QByteArray name = line.left(colon);
            const QByteArray value = line.mid(colon + 1).trimmed();
            request.Headers.append({ name, value });
            if (name.compare("Content-Length", Qt::CaseInsensitive) == 0)
                contentLength = value.toLongLong();
        }
        const qsizetype bodyStart = headerEnd + 4;
        if (buffer.size() < bodyStart + contentLength)
            return false;
        request.Body = buffer.mid(bodyStart, contentLength);
        buffer.remove(0, bodyStart + contentLength);
        return true;
    }

    void Serve(QTcpSocket* socket, const std::shared_ptr<Connection>& connection)
    {
        while (!connection->busy && !connection->silent) {
            ScriptedRequest request;
            if (!TakeRequest(connection->buffer, request))
                return;
            request.Connection = connection->number;
            Handler current;
            {
                std::lock_guard lock(mutex);
                received.append(request);
                current = handler;
            }
            const ScriptedReply reply = current ? current(request) : ScriptedReply::Empty(404);
            if (reply.Kind == ScriptedReply::ReplyKind::Silent) {
                connection->silent = true;
                return;
            }
            // A reply still being written holds the connection: nothing more is served on it.
            if (reply.Kind == ScriptedReply::ReplyKind::Stream
                || reply.Kind == ScriptedReply::ReplyKind::Trickle)
                connection->silent = true;
            if (reply.DelayMs > 0) {
                connection->busy = true;
                QTimer::singleShot(reply.DelayMs, socket, [this, socket, connection, reply] {
                    connection->busy = false;
                    if (Answer(socket, reply))
                        Serve(socket, connection);
                });
                return;
            }
            if (!Answer(socket, reply))
                return;
        }
    }

    static QByteArray Head(const ScriptedReply& reply, qint64 contentLength)
    {
        QByteArray head = "HTTP/1.1 " + QByteArray::number(reply.Status) + ' '
            + (reply.Reason.isEmpty() ? QByteArray("Scripted") : reply.Reason) + "\r\n";
        if (!reply.ContentType.isEmpty())
            head += "Content-Type: " + reply.ContentType + "\r\n";
        if (contentLength >= 0)
            head += "Content-Length: " + QByteArray::number(contentLength) + "\r\n";
        for (const auto& [name, value] : reply.Headers)
            head += name + ": " + value + "\r\n";
        head += "\r\n";
        return head;
    }

    // Writes the filler a piece at a time, each once the socket has passed the last one on,
    // so that what the server holds stays small however much the client takes.
    static void StreamFiller(QTcpSocket* socket, qint64 fillerBytes)
    {
        static constexpr qint64 Piece = 64 * 1024;
        auto left = std::make_shared<qint64>(fillerBytes);
        const QByteArray spaces(Piece, ' ');
        auto writeMore = [socket, left, spaces] {
            while (*left != 0 && socket->bytesToWrite() < Piece) {
                const qint64 size = *left < 0 ? Piece : std::min(*left, Piece);
                socket->write(spaces.constData(), size);
                if (*left > 0)
                    *left -= size;
            }
        };
        QObject::connect(socket, &QTcpSocket::bytesWritten, socket, writeMore);
        writeMore();
    }

    static void Trickle(QTcpSocket* socket, const QByteArray& whole, int msPerByte)
    {
        auto* timer = new QTimer(socket);
        auto sent = std::make_shared<qsizetype>(0);
        QObject::connect(timer, &QTimer::timeout, socket, [socket, timer, sent, whole] {
            socket->write(whole.constData() + *sent, 1);
            if (++*sent >= whole.size())
                timer->stop();
        });
        timer->start(msPerByte);
    }

    // False when the connection is gone afterwards.
    static bool Answer(QTcpSocket* socket, const ScriptedReply& reply)
    {
        if (reply.Kind == ScriptedReply::ReplyKind::Close) {
            socket->disconnectFromHost();
            return false;
        }
        if (reply.Kind == ScriptedReply::ReplyKind::Stream) {
            socket->write(Head(reply, reply.DeclaredLength) + reply.Body);
            StreamFiller(socket, reply.FillerBytes);
            return true;
        }
        if (reply.Kind == ScriptedReply::ReplyKind::Trickle) {
            Trickle(socket, Head(reply, reply.Body.size()) + reply.Body, reply.TrickleMs);
            return true;
        }
        socket->write(Head(reply, reply.Body.size()));
        if (reply.Kind == ScriptedReply::ReplyKind::Truncate) {
            socket->write(reply.Body.left(reply.BytesBeforeClose));
            socket->disconnectFromHost();
            return false;
        }
        socket->write(reply.Body);
        return true;
    }

    Context m_context { this }; // lives on this thread
    QTcpServer* m_server = nullptr; // used on this thread only
    std::condition_variable m_changed; // the port, or a finished drop; with mutex
    quint16 m_port = 0; // under mutex
    int m_dropsAsked = 0; // under mutex
    int m_dropsDone = 0; // under mutex
    std::atomic<bool> m_finished { false };
};

ScriptedHttpServer::ScriptedHttpServer()
    : m_worker(std::make_unique<Worker>())
{
}

ScriptedHttpServer::~ScriptedHttpServer() = default;

void ScriptedHttpServer::SetHandler(Handler handler)
{
    std::lock_guard lock(m_worker->mutex);
    m_worker->handler = std::move(handler);
}

void ScriptedHttpServer::SetReply(const ScriptedReply& reply)
{
    SetHandler([reply](const ScriptedRequest&) { return reply; });
}

quint16 ScriptedHttpServer::Port() const
{
    return m_worker->Port();
}

QString ScriptedHttpServer::Url() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(Port());
}

QList<ScriptedRequest> ScriptedHttpServer::Requests() const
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

int ScriptedHttpServer::RequestCount() const
{
    std::lock_guard lock(m_worker->mutex);
    return int(m_worker->received.size());
}

int ScriptedHttpServer::ConnectionCount() const
{
    std::lock_guard lock(m_worker->mutex);
    return m_worker->connections;
}

void ScriptedHttpServer::DropConnections()
{
    m_worker->DropConnections();
}

} // namespace Quorvel::Testing
