/*
 * Tests HttpTransport against a scripted local server. It covers what each request puts on the
 * wire, connection reuse, cookies kept out, writes never resent or redirected, failure kinds and
 * time-outs, the reply size limit with memory use, charset decoding, and the thread on which the
 * Resume callback runs. Most cases go through TransportWait::Send, which waits for the reply. The
 * threading cases call Send with a Resumed object that records the reply, the thread and the
 * number of calls under its mutex. A Resumed must outlive every request handed its callback, since
 * the callback holds its address.
 */
#include "redmine/HttpTransport.h"

#include "support/ScriptedHttpServer.h"
#include "support/TransportWait.h"

#include <QCoreApplication>
#include <QFile>
#include <QTcpServer>
#include <QTest>
#include <QThread>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <vector>

using namespace std::chrono_literals;
using Quorvel::HttpReply;
using Quorvel::HttpTransport;
using Quorvel::Testing::ScriptedHttpServer;
using Quorvel::Testing::ScriptedReply;
using Quorvel::Testing::ScriptedRequest;
using Quorvel::Testing::TransportWait;

Q_DECLARE_METATYPE(ScriptedReply)

namespace {

// What one resumed request saw: its outcome and the thread it resumed on.
struct Resumed
{
    // Guards reply, thread and calls, which the callback writes from whichever thread resumes.
    std::mutex mutex;
    std::condition_variable arrived;
    std::optional<HttpReply> reply;
    QThread* thread = nullptr;
    // Counts resumptions; each request must resume exactly once.
    int calls = 0;

    // The callback captures this, so the Resumed must outlive the request, and arrived wakes a
    // thread blocked waiting for the reply.
    HttpTransport::Resume Callback()
    {
        return [this](const HttpReply& outcome) {
            std::lock_guard lock(mutex);
            reply = outcome;
            thread = QThread::currentThread();
            ++calls;
            arrived.notify_all();
        };
    }

    bool Done()
    {
        std::lock_guard lock(mutex);
        return reply.has_value();
    }
};

// A figure of this process's /proc status in kB ("VmRSS", "VmHWM": the peak since the last
// ResetPeakMemory), 0 when it cannot be read.
qint64 MemoryKb(const QByteArray& name)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    // A line such as "VmRSS:   20480 kB" gives "20480 kB" once the name and colon are cut and the
    // rest trimmed, and its first word 20480 is the figure. A missing field or text that does not
    // parse gives 0.
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(name + ':'))
            return line.mid(name.size() + 1).trimmed().split(' ').value(0).toLongLong();
    return 0;
}

// From now on VmHWM counts from the present size.
bool ResetPeakMemory()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    // True only when the file opens and the single byte is written.
    return clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;
}

// A port on which nothing listens.
quint16 ClosedPort()
{
    QTcpServer probe;
    // Port 0 makes the system choose a free port; the probe closes on return, so the port has no
    // listener.
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

} // namespace

class HttpTransportTest : public QObject
{
    Q_OBJECT

private slots:
    void sendsTheKeyHeaderOnceAndTheBodyUnchanged_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<bool>("withBody");
        QTest::newRow("GET") << QByteArray("GET") << false;
        QTest::newRow("POST") << QByteArray("POST") << true;
        QTest::newRow("PUT") << QByteArray("PUT") << true;
    }

    void sendsTheKeyHeaderOnceAndTheBodyUnchanged()
    {
        QFETCH(QByteArray, method);
        QFETCH(bool, withBody);
        ScriptedHttpServer server;
        server.SetReply(ScriptedReply::Json(200, "{}"));
        HttpTransport transport;
        // Non-ASCII text checks that the body goes out as UTF-8 bytes, unchanged.
        const QByteArray body = QString(R"({"subject":"Größe ✓"})").toUtf8();

        // The key is non-ASCII too, and the server must see it as UTF-8 in one X-Redmine-API-Key
        // header.
        const HttpReply reply = TransportWait::Send(transport, method, server.Url() + "/issues/7.json?x=1",
            "k3y-ÄÖ", withBody ? std::optional(body) : std::nullopt, 5s);

        QVERIFY2(reply.Received(), qPrintable(reply.ErrorMessage));
        QCOMPARE(reply.StatusCode, 200);
        const auto requests = server.Requests();
        QCOMPARE(requests.size(), 1);
        const ScriptedRequest& request = requests.first();
        QCOMPARE(request.Method, method);
        QCOMPARE(request.Target, QByteArray("/issues/7.json?x=1"));
        QCOMPARE(request.HeaderCount("X-Redmine-API-Key"), 1);
        QCOMPARE(request.Header("X-Redmine-API-Key"), QString("k3y-ÄÖ").toUtf8());
        if (withBody) {
            QCOMPARE(request.Body, body); // UTF-8, no byte-order mark
            // Content-Type is set only when a body is sent.
            QCOMPARE(request.Header("Content-Type"), QByteArray("application/json; charset=utf-8"));
        } else {
            QVERIFY(request.Body.isEmpty());
            QVERIFY(!request.HasHeader("Content-Type"));
        }
    }

    void sequentialRequestsShareOneConnection()
    {
        ScriptedHttpServer server;
        server.SetReply(ScriptedReply::Json(200, R"({"user":{}})"));
        HttpTransport transport;
        for (int i = 0; i < 5; ++i) {
            const HttpReply reply
                = TransportWait::Send(transport, "GET", server.Url() + "/users/current.json", "key", {}, 5s);
            QVERIFY2(reply.Received(), qPrintable(reply.ErrorMessage));
        }
        QCOMPARE(server.RequestCount(), 5);
        // Five requests over one connection: the transport keeps the connection open between them.
        QCOMPARE(server.ConnectionCount(), 1);
    }

    void aCookieOfOneReplyIsNotSentWithTheNext()
    {
        ScriptedHttpServer server;
        ScriptedReply withCookie = ScriptedReply::Json(200, "{}");
        withCookie.Headers.append(
            qMakePair(QByteArray("Set-Cookie"), QByteArray("_redmine_session=c2Vzc2lvbg; path=/; HttpOnly")));
        server.SetReply(withCookie);
        HttpTransport transport;
        // Reads and writes alike, each after a reply that set the cookie.
        for (const char* path : { "/users/current.json", "/projects.json", "/issues/7.json" })
            QVERIFY(TransportWait::Send(transport, "GET", server.Url() + path, "key", {}, 5s).Received());
        // Writes too: none of the six requests may carry a Cookie header, though every reply sets
        // one.
        for (const QByteArray method : { "POST", "PUT", "POST" })
            QVERIFY(TransportWait::Send(
                transport, method, server.Url() + "/issues.json", "key", QByteArray("{}"), 5s)
                        .Received());
        const auto requests = server.Requests();
        QCOMPARE(requests.size(), 6);
        for (const ScriptedRequest& request : requests)
            QVERIFY2(!request.HasHeader("Cookie"), request.Header("Cookie").constData());
    }

    void aDroppedKeptConnectionIsReplaced()
    {
        ScriptedHttpServer server;
        server.SetReply(ScriptedReply::Json(200, "{}"));
        HttpTransport transport;
        QVERIFY(TransportWait::Send(transport, "GET", server.Url() + "/a", "key", {}, 5s).Received());
        // The server closes the kept connection, and the short wait lets the transport see the
        // close. The next request must open a second connection and succeed.
        server.DropConnections();
        QTest::qWait(50);
        const HttpReply again = TransportWait::Send(transport, "GET", server.Url() + "/b", "key", {}, 5s);
        QVERIFY2(again.Received(), qPrintable(again.ErrorMessage));
        QCOMPARE(server.ConnectionCount(), 2);
    }

    // A write is sent once, whatever happens to its answer, and an answer that redirects it
    // comes back as it is. A read may be asked again: that changes nothing on the server.
    void writesAreSentOnceAndNotRedirected_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<ScriptedReply>("script");
        QTest::addColumn<int>("requests"); // what the server sees
        QTest::addColumn<int>("status");
        ScriptedReply moved = ScriptedReply::Empty(302);
        moved.Headers.append(qMakePair(QByteArray("Location"), QByteArray("/elsewhere")));
        // Rows give the method, the scripted reply, the requests the server should count, and the
        // status in the reply, where 0 means no status arrived.
        QTest::newRow("POST, closed after the request")
            << QByteArray("POST") << ScriptedReply::Closed() << 1 << 0;
        QTest::newRow("PUT, closed after the request")
            << QByteArray("PUT") << ScriptedReply::Closed() << 1 << 0;
        QTest::newRow("POST, 302") << QByteArray("POST") << moved << 1 << 302;
        QTest::newRow("PUT, 302") << QByteArray("PUT") << moved << 1 << 302;
        // A GET whose connection closes is sent a second time, so the server counts 2.
        QTest::newRow("GET, closed: asked again") << QByteArray("GET") << ScriptedReply::Closed() << 2 << 0;
    }

    void writesAreSentOnceAndNotRedirected()
    {
        QFETCH(QByteArray, method);
        QFETCH(ScriptedReply, script);
        QFETCH(int, requests);
        QFETCH(int, status);
        ScriptedHttpServer server;
        server.SetReply(script);
        HttpTransport transport;
        const std::optional<QByteArray> body
            = method == "GET" ? std::nullopt : std::optional<QByteArray>(R"({"a":1})");
        const HttpReply reply
            = TransportWait::Send(transport, method, server.Url() + "/time_entries.json", "key", body, 5s);
        QCOMPARE(reply.StatusCode, status);
        if (status == 302) {
            QVERIFY(reply.Received());
            QCOMPARE(reply.Location, QByteArray("/elsewhere"));
        } else {
            // A closed request is not Received, and MayHaveArrived marks that the server may have
            // acted on it.
            QVERIFY(!reply.Received());
            QVERIFY(reply.MayHaveArrived);
        }
        // Gives any resend time to reach the server before the requests are counted.
        QTest::qWait(200);
        QCOMPARE(server.RequestCount(), requests);
        for (const auto& request : server.Requests())
            QCOMPARE(request.Method, method);
        if (method != "GET")
            QCOMPARE(server.Requests().first().Body, QByteArray(R"({"a":1})"));
    }

    void failures_data()
    {
        QTest::addColumn<ScriptedReply>("script");
        QTest::addColumn<int>("failure");
        QTest::newRow("closed before any reply")
            << ScriptedReply::Closed() << int(HttpReply::FailureKind::Network);
        // A body cut short by the server is a network failure, not a short reply.
        QTest::newRow("closed mid-body") << ScriptedReply::Truncated(200, R"({"issues":[1,2,3,4,5,6]})", 6)
                                         << int(HttpReply::FailureKind::Network);
        QTest::newRow("closed mid-body, longer body") << ScriptedReply::Truncated(
            201, QByteArray(300, ' ') + "{}", 30) << int(HttpReply::FailureKind::Network);
        QTest::newRow("never answers") << ScriptedReply::Silent() << int(HttpReply::FailureKind::Timeout);
        // Answers after 2 s, while the request allows only 300 ms.
        QTest::newRow("answers too late")
            << ScriptedReply::Json(200, "{}").Delayed(2000) << int(HttpReply::FailureKind::Timeout);
    }

    void failures()
    {
        QFETCH(ScriptedReply, script);
        QFETCH(int, failure);
        ScriptedHttpServer server;
        server.SetReply(script);
        HttpTransport transport;

        QElapsedTimer clock;
        clock.start();
        const HttpReply reply
            = TransportWait::Send(transport, "GET", server.Url() + "/issues.json", "secret-key", {}, 300ms);
        QCOMPARE(int(reply.Failure), failure);
        QVERIFY(!reply.ErrorMessage.isEmpty());
        QVERIFY(!reply.ErrorMessage.contains("secret-key"));
        // Under 1.9 s: the delayed row must fail by time-out before its 2 s answer comes.
        QVERIFY(clock.elapsed() < 1900);
    }

    // However much a server sends, the client holds no more than a bounded amount of it: a
    // reply past the limit fails as soon as it is seen to, long before the time-out, and what
    // stays under the limit arrives whole.
    void repliesAreReadUpToTheLimit_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<ScriptedReply>("script");
        QTest::addColumn<int>("failure");
        QTest::addColumn<qint64>("bodySize"); // of a reply that arrives
        const auto none = int(HttpReply::FailureKind::None);
        const auto tooLarge = int(HttpReply::FailureKind::TooLarge);
        // The Endless and Promising rows must fail as TooLarge; the 12 MB issue stays under the
        // limit and must arrive whole, at its exact size.
        QTest::newRow("a brace and spaces without end")
            << QByteArray("GET") << ScriptedReply::Endless(200, "{") << tooLarge << qint64(0);
        QTest::newRow("an error page without end")
            << QByteArray("GET") << ScriptedReply::Endless(500, "<html>") << tooLarge << qint64(0);
        QTest::newRow("a write's answer without end")
            << QByteArray("POST") << ScriptedReply::Endless(201, "{") << tooLarge << qint64(0);
        QTest::newRow("a Content-Length of 500 MB, nothing after the head")
            << QByteArray("GET") << ScriptedReply::Promising(200, 500000000, "{") << tooLarge << qint64(0);
        // A Content-Length one byte over ReplyLimitBytes, with no body sent, still fails, so the
        // declared length is enough to reject the reply.
        QTest::newRow("a Content-Length just past the limit")
            << QByteArray("GET") << ScriptedReply::Promising(200, HttpTransport::ReplyLimitBytes + 1, "")
            << tooLarge << qint64(0);
        const QByteArray issue
            = "{\"issue\":{\"id\":1,\"description\":\"" + QByteArray(12000000, 'x') + "\"}}";
        QTest::newRow("a 12 MB description")
            << QByteArray("GET") << ScriptedReply::Json(200, issue) << none << qint64(issue.size());
    }

    void repliesAreReadUpToTheLimit()
    {
        QFETCH(QByteArray, method);
        QFETCH(ScriptedReply, script);
        QFETCH(int, failure);
        QFETCH(qint64, bodySize);
        // Made before the server, so that it goes after it: an endless body still on its way
        // would keep Qt's HTTP thread reading past the manager's wait for it.
        HttpTransport transport;
        ScriptedHttpServer server;
        server.SetReply(script);
        // Fails where /proc/self/clear_refs cannot be written, since the peak cannot be measured
        // without it.
        QVERIFY(ResetPeakMemory());
        const qint64 before = MemoryKb("VmRSS");

        // The time-out is far off: a reply that is not cut short holds the test until then.
        const HttpReply reply = TransportWait::Send(transport, method, server.Url() + "/issues.json", "key",
            method == "GET" ? std::nullopt : std::optional<QByteArray>("{}"), 20s);
        // VmHWM is the peak since the reset. Subtracting the resident size before the request and
        // dividing by 1024 gives MB; for example, 153600 kB of growth is 150 MB.
        const qint64 peakGrowthMb = (MemoryKb("VmHWM") - before) / 1024;
        qInfo("peak memory %lld MB over the %lld MB before the request", peakGrowthMb, before / 1024);

        QCOMPARE(int(reply.Failure), failure);
        if (reply.Received()) {
            QCOMPARE(reply.Body.size(), bodySize);
        } else {
            QCOMPARE(reply.ErrorMessage, QStringLiteral("The server's answer is larger than 32 MB"));
            // The head was read before the cut, so the status is known, and MayHaveArrived is set
            // since the request may have been acted on.
            QCOMPARE(reply.StatusCode, script.Status);
            QVERIFY(reply.MayHaveArrived);
        }
        // Keeps peak growth under 200 MB, though one row promises 500 MB and others never end.
        QVERIFY2(peakGrowthMb < 200, qPrintable(QString::number(peakGrowthMb)));
    }

    void refusedConnectionIsANetworkFailure()
    {
        HttpTransport transport;
        const HttpReply reply = TransportWait::Send(
            transport, "GET", QStringLiteral("http://127.0.0.1:%1/x").arg(ClosedPort()), "key", {}, 5s);
        QCOMPARE(reply.Failure, HttpReply::FailureKind::Network);
        QVERIFY(!reply.ErrorMessage.isEmpty());
    }

    void unusableRequestsFailBeforeSending_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("relative"); // path is the whole URL
        QTest::newRow("empty URL") << ""
                                   << "key" << true;
        QTest::newRow("bare path") << "/projects.json?limit=200"
                                   << "key" << true;
        QTest::newRow("host without scheme") << "redmine.example.com/x"
                                             << "key" << true;
        // Keys with a line feed or carriage return must be refused before sending, and the error
        // must not echo the key.
        QTest::newRow("line feed in key") << "/x"
                                          << "secret\nX-Other: 1" << false;
        QTest::newRow("carriage return in key") << "/x"
                                                << "secret\r" << false;
    }

    void unusableRequestsFailBeforeSending()
    {
        QFETCH(QString, path);
        QFETCH(QString, key);
        QFETCH(bool, relative);
        ScriptedHttpServer server;
        HttpTransport transport;
        const HttpReply reply = TransportWait::Send(
            transport, "GET", relative ? path : server.Url() + path, key, QByteArray("{}"), 5s);
        QCOMPARE(reply.Failure, HttpReply::FailureKind::Other);
        QVERIFY(!reply.ErrorMessage.isEmpty());
        QVERIFY(!reply.ErrorMessage.contains("secret"));
        // Lets any request that did go out reach the server before the count.
        QTest::qWait(50);
        QCOMPARE(server.RequestCount(), 0);
    }

    void unknownSchemeIsNotANetworkFailure()
    {
        HttpTransport transport;
        const HttpReply reply = TransportWait::Send(transport, "GET", "gopher://127.0.0.1/x", "key", {}, 5s);
        // An unsupported scheme is a request problem (Other), not a failure to reach the host.
        QCOMPARE(reply.Failure, HttpReply::FailureKind::Other);
    }

    void errorStatusesAreWholeReplies_data()
    {
        QTest::addColumn<int>("status");
        // 204 and the error statuses are whole replies with their body, not failures; judging the
        // status is left to the caller.
        for (int status : { 204, 400, 401, 403, 404, 422, 499, 500, 503 })
            QTest::newRow(qPrintable(QString::number(status))) << status;
    }

    void errorStatusesAreWholeReplies()
    {
        QFETCH(int, status);
        ScriptedHttpServer server;
        server.SetReply(ScriptedReply::Html(status, status == 204 ? "" : "<html>no</html>"));
        HttpTransport transport;
        const HttpReply reply = TransportWait::Send(transport, "GET", server.Url() + "/x", "key", {}, 5s);
        QVERIFY2(reply.Received(), qPrintable(reply.ErrorMessage));
        QCOMPARE(reply.StatusCode, status);
        QCOMPARE(reply.Body, QByteArray(status == 204 ? "" : "<html>no</html>"));
    }

    void bodyIsReadByItsDeclaredCharset_data()
    {
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("readable");
        // With no charset declared the body is read as UTF-8. A declared charset, quoted or in any
        // case, is honoured, and an unknown one gives no text but an Error.
        QTest::newRow("none declared: UTF-8") << QByteArray("application/json")
                                              << QByteArray("\"Gr\xc3\xb6\xc3\x9f"
                                                            "e\"")
                                              << QString("\"Größe\"") << true;
        QTest::newRow("latin-1") << QByteArray("application/json; charset=ISO-8859-1")
                                 << QByteArray("\"Gr\xf6\xdf"
                                               "e\"")
                                 << QString("\"Größe\"") << true;
        QTest::newRow("quoted, any case")
            << QByteArray("text/plain; Charset=\"utf-8\"") << QByteArray("\xc3\xa9") << QString("é") << true;
        QTest::newRow("unknown charset")
            << QByteArray("application/json; charset=x-nonsense") << QByteArray("{}") << QString() << false;
    }

    void bodyIsReadByItsDeclaredCharset()
    {
        QFETCH(QByteArray, contentType);
        QFETCH(QByteArray, body);
        QFETCH(QString, text);
        QFETCH(bool, readable);
        ScriptedHttpServer server;
        ScriptedReply script = ScriptedReply::Json(200, body);
        script.ContentType = contentType;
        server.SetReply(script);
        HttpTransport transport;
        const HttpReply reply = TransportWait::Send(transport, "GET", server.Url() + "/x", "key", {}, 5s);
        QVERIFY(reply.Received());
        const HttpReply::DecodedText decoded = reply.BodyText();
        QCOMPARE(decoded.Text.has_value(), readable);
        if (readable)
            QCOMPARE(*decoded.Text, text);
        else
            QVERIFY(!decoded.Error.isEmpty());
    }

    void resumesOnTheUiThreadForUiCallers()
    {
        ScriptedHttpServer server;
        server.SetReply(ScriptedReply::Json(200, "{}"));
        HttpTransport transport;
        Resumed resumed;
        // Called from the test's thread, which is the application's, so the callback comes back on
        // it; QTRY_VERIFY spins the loop that delivers it.
        transport.Send("GET", server.Url() + "/x", "key", {}, 5s, resumed.Callback());
        QTRY_VERIFY(resumed.Done());
        QCOMPARE(resumed.thread, qApp->thread());
        QVERIFY(resumed.reply->Received());
    }

    void failuresBeforeSendingStillResumeLaterOnTheUiThread()
    {
        HttpTransport transport;
        Resumed resumed;
        transport.Send("GET", "", "key", {}, 5s, resumed.Callback());
        // Even a failure found before sending resumes later, never within Send, and on the UI
        // thread.
        QVERIFY(!resumed.Done()); // never inside Send()
        QTRY_VERIFY(resumed.Done());
        QCOMPARE(resumed.thread, qApp->thread());
        QCOMPARE(resumed.reply->Failure, HttpReply::FailureKind::Other);
    }

    void resumesOnAWorkerForOtherCallers()
    {
        ScriptedHttpServer server;
        server.SetReply(ScriptedReply::Json(200, "{}"));
        HttpTransport transport;
        Resumed resumed;
        // Send is called from a thread that ends right after the call.
        std::unique_ptr<QThread> caller(QThread::create(
            [&] { transport.Send("GET", server.Url() + "/x", "key", {}, 5s, resumed.Callback()); }));
        caller->start();
        QVERIFY(caller->wait(5000));
        {
            std::unique_lock lock(resumed.mutex);
            // The UI thread is blocked here, so the reply cannot depend on it.
            QVERIFY(resumed.arrived.wait_for(lock, 5s, [&] { return resumed.reply.has_value(); }));
        }
        QVERIFY(resumed.thread != qApp->thread());
        // The callback ran on neither the application thread nor the caller that has already
        // ended.
        QVERIFY(resumed.thread != caller.get());
        QVERIFY(resumed.reply->Received());
    }

    void requestsUnderWayEndWhenTheTransportGoes()
    {
        ScriptedHttpServer server;
        server.SetReply(ScriptedReply::Silent());
        Resumed resumed;
        {
            HttpTransport transport;
            transport.Send("GET", server.Url() + "/x", "key", {}, 60s, resumed.Callback());
            // Waits until the request has reached the server, so it is under way when the
            // transport is destroyed.
            QTRY_COMPARE(server.RequestCount(), 1);
        }
        QTRY_VERIFY(resumed.Done());
        // Destroying the transport ends the silent request as a failure, resumed once, long before
        // its 60 s time-out.
        QCOMPARE(resumed.calls, 1);
        QVERIFY(!resumed.reply->Received());
    }

    // Handed over right before the transport goes: most have not left yet, some may be under
    // way; each still ends, once, as a failure.
    void requestsHandedOverAsTheTransportGoesEndOnce()
    {
        ScriptedHttpServer server;
        server.SetReply(ScriptedReply::Silent());
        constexpr int Count = 20;
        // Held by unique_ptr because Resumed contains a mutex and a condition variable, which
        // cannot be moved inside a vector.
        std::vector<std::unique_ptr<Resumed>> resumed;
        for (int i = 0; i < Count; ++i)
            resumed.push_back(std::make_unique<Resumed>());
        {
            HttpTransport transport;
            for (int i = 0; i < Count; ++i) {
                // Odd indexes send POST with a body, even ones GET.
                const QByteArray method = i % 2 ? "POST" : "GET";
                const std::optional<QByteArray> body
                    = i % 2 ? std::optional<QByteArray>(R"({"a":1})") : std::nullopt;
                transport.Send(method, server.Url() + "/x", "key", body, 60s, resumed[i]->Callback());
            }
        }
        for (int i = 0; i < Count; ++i) {
            QTRY_VERIFY(resumed[i]->Done());
            std::lock_guard lock(resumed[i]->mutex);
            // Each of the 20 resumes exactly once, with a failure and a non-empty error message.
            QCOMPARE(resumed[i]->calls, 1);
            QVERIFY(!resumed[i]->reply->Received());
            QVERIFY(!resumed[i]->reply->ErrorMessage.isEmpty());
        }
    }
};

QTEST_GUILESS_MAIN(HttpTransportTest)
#include "HttpTransportTest.moc"
