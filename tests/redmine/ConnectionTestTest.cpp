/*
 * Checks the connection test of the Redmine client against a scripted local HTTP server: reply
 * statuses and bodies, blank settings, and addresses or keys that cannot be sent. Each case gives
 * a FakeOwner an address and key and starts the test from a non-UI thread through StartedTest. It
 * captures the console lines, then compares the result's Connected flag and Cause with the printed
 * line and with what the server received. The request time-out is a static setting of Redmine, set
 * once to 10 s and lowered only around the failure cases that must time out.
 */
#include "FakeOwner.h"
#include "Replies.h"
#include "redmine/Redmine.h"
#include "support/ConsoleCapture.h"
#include "support/ScriptedHttpServer.h"

#include <QTcpServer>
#include <QTest>
#include <mutex>
#include <optional>
#include <thread>

using namespace std::chrono_literals;
using namespace Quorvel;
using Quorvel::Testing::ConsoleCapture;
using Quorvel::Testing::ScriptedHttpServer;
using Quorvel::Testing::ScriptedReply;

Q_DECLARE_METATYPE(ScriptedReply)

namespace {

// The test without blocking, started from a thread that is not the UI thread (as the main
// window's refresh does), waited for here.
ConnectionTestResult StartedTest(Redmine& client)
{
    // Guards outcome, which the callback may write on any thread while this thread polls it.
    std::mutex mutex;
    std::optional<ConnectionTestResult> outcome;
    // The test is started on a short-lived std::thread that is joined at once, so the result is
    // read only through the callback.
    std::thread starter([&] {
        client.StartConnectionTest([&](const ConnectionTestResult& result) {
            std::lock_guard lock(mutex);
            outcome = result;
        });
    });
    starter.join();
    const auto done = [&] {
        std::lock_guard lock(mutex);
        return outcome.has_value();
    };
    // QTRY_VERIFY_WITH_TIMEOUT spins the event loop for up to 15 s and, on failure, returns from
    // the enclosing function without a value. The immediately invoked lambda gives it a void
    // function to return from, since StartedTest returns a result.
    [&] { QTRY_VERIFY_WITH_TIMEOUT(done(), 15000); }();
    std::lock_guard lock(mutex);
    // If no answer came, the fallback {true, "no answer"} matches no expected row, because
    // connected rows expect an empty cause and all others expect Connected false, so the caller's
    // checks fail too.
    return outcome.value_or(ConnectionTestResult { true, QStringLiteral("no answer") });
}

} // namespace

class ConnectionTestTest : public QObject
{
    Q_OBJECT

private slots:
    // Each case gets 10 s unless it lowers the static time-out itself, as failures() does for its
    // 300 ms runs.
    void initTestCase() { Redmine::SetRequestTimeout(10s); }

    // Rows give the scripted reply, whether the client should report connected, and the console
    // lines expected. The first line, or empty when there is none, is also the expected Cause.
    void replies_data()
    {
        QTest::addColumn<ScriptedReply>("script");
        QTest::addColumn<bool>("connected");
        QTest::addColumn<QStringList>("lines");

        // The status bar's cause is the console line itself for every reply that has a status.
        QTest::newRow("the key's user")
            << ScriptedReply::Json(200, RedmineReply("users-current.json")) << true << QStringList();
        // A 200 JSON object with a "project" key counts as connected. An HTML page, a "User" key
        // in another case or an empty 204 does not, and their line names the status by
        // HttpStatus::Name.
        QTest::newRow("a project marker")
            << ScriptedReply::Json(200, R"({"project":{}})") << true << QStringList();
        QTest::newRow("HTML page") << ScriptedReply::Html(200, "<html><body>Sign in</body></html>") << false
                                   << QStringList { "Connection failed with status: OK" };
        QTest::newRow("marker in other case") << ScriptedReply::Json(200, R"({"User":{}})") << false
                                              << QStringList { "Connection failed with status: OK" };
        QTest::newRow("blank success") << ScriptedReply::Empty(204) << false
                                       << QStringList { "Connection failed with status: NoContent" };
        // 401 gets its own line, while 403 and 500 fall back to the generic status line, even when
        // the 500 body holds a user key.
        QTest::newRow("wrong key") << ScriptedReply::Empty(401) << false
                                   << QStringList { "Invalid API key or insufficient permissions" };
        QTest::newRow("wrong base path") << ScriptedReply::Html(404, "<h1>Not Found</h1>") << false
                                         << QStringList { "Redmine endpoint not found. Check base URL" };
        QTest::newRow("server error") << ScriptedReply::Json(500, R"({"user":1})") << false
                                      << QStringList { "Connection failed with status: InternalServerError" };
        QTest::newRow("forbidden") << ScriptedReply::Empty(403) << false
                                   << QStringList { "Connection failed with status: Forbidden" };
        // Never followed: the address in Settings is wrong, and the cause says where it points.
        ScriptedReply moved = ScriptedReply::Html(302, "<html>moved</html>");
        // The Location value is what the cause line reports. The client must not follow it, so the
        // server sees just one request.
        moved.Headers.append(
            qMakePair(QByteArray("Location"), QByteArray("https://elsewhere.example/login")));
        QTest::newRow("redirect") << moved << false
                                  << QStringList { "The server points to https://elsewhere.example/login" };
        // Without a Location header the cause says the server points to no address.
        ScriptedReply movedNowhere = ScriptedReply::Empty(301);
        QTest::newRow("redirect without a Location")
            << movedNowhere << false << QStringList { "The server points to no address" };
    }

    // Runs one scripted reply through the whole connection test and checks the result, the console
    // and the exact request.
    void replies()
    {
        QFETCH(ScriptedReply, script);
        QFETCH(bool, connected);
        QFETCH(QStringList, lines);
        ScriptedHttpServer server;
        server.SetReply(script);
        // The base URL ends in several slashes. The request target checked below shows they are
        // removed before users/current.json is appended, and that the key goes in the
        // X-Redmine-API-Key header.
        FakeOwner owner(server.Url() + "/redmine///", "connection-key");
        Redmine client;
        client.SetOwner(&owner);

        // ConsoleCapture::During returns the lambda's value together with the lines printed while
        // it ran.
        const auto [result, printed] = ConsoleCapture::During([&] { return StartedTest(client); });

        QCOMPARE(result.Connected, connected);
        // QStringList::value(0) is an empty string when no line is expected, so connected rows
        // require an empty Cause.
        QCOMPARE(result.Cause, lines.value(0));
        QCOMPARE(printed, lines);
        const auto requests = server.Requests();
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests[0].Method, QByteArray("GET"));
        QCOMPARE(requests[0].Target, QByteArray("/redmine/users/current.json")); // trailing slashes removed
        QCOMPARE(requests[0].Header("X-Redmine-API-Key"), QByteArray("connection-key"));
    }

    // Rows hold an empty or whitespace-only address or key. "SERVER" is swapped for the live
    // server's URL, so the key rows have an address that would answer.
    void blankSettingsAnswerFalseSilently_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("key");
        QTest::newRow("no URL") << ""
                                << "key";
        QTest::newRow("blank URL") << "  "
                                   << "key";
        QTest::newRow("no key") << "SERVER"
                                << "";
        QTest::newRow("blank key") << "SERVER"
                                   << " \t ";
    }

    void blankSettingsAnswerFalseSilently()
    {
        QFETCH(QString, url);
        QFETCH(QString, key);
        ScriptedHttpServer server;
        server.SetReply(ScriptedReply::Json(200, RedmineReply("users-current.json")));
        FakeOwner owner(url == "SERVER" ? server.Url() : url, key);
        Redmine client;
        client.SetOwner(&owner);

        // Nothing may be printed and no request sent: blank settings are turned away before any
        // network work.
        ConsoleCapture console;
        const ConnectionTestResult started = StartedTest(client);
        QVERIFY(!started.Connected);
        QCOMPARE(started.Cause, QStringLiteral("No server address or API key"));
        QVERIFY(console.Text().isEmpty());
        QCOMPARE(server.RequestCount(), 0);
    }

    // Rows give the way the request fails, the prefix of the single console line, and the Cause
    // shown to the user.
    void failures_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("linePrefix");
        QTest::addColumn<QString>("cause");
        QTest::newRow("refused") << "refused"
                                 << "Network error: "
                                 << "Cannot reach the server";
        QTest::newRow("dropped") << "dropped"
                                 << "Network error: "
                                 << "Cannot reach the server";
        QTest::newRow("never answers") << "silent"
                                       << "Connection timeout: "
                                       << "Cannot reach the server";
        // An address no request can be sent to: the cause names what is wrong with it.
        QTest::newRow("bare host name") << "bare"
                                        << "Connection test failed: "
                                        << "The address must start with http:// or https://";
        QTest::newRow("address and port without scheme") << "schemeless"
                                                         << "Connection test failed: "
                                                         << "The address must start with http:// or https://";
        QTest::newRow("port out of range") << "port"
                                           << "Connection test failed: "
                                           << "Invalid port";
        QTest::newRow("blank around the address") << "padded"
                                                  << "Connection test failed: "
                                                  << "The address begins or ends with a space";
        // A key with a line break cannot go into a header, and its cause is only the generic text.
        QTest::newRow("line break in key") << "key"
                                           << "Connection test failed: "
                                           << "Connection test failed";
    }

    // Builds an address or key for each kind and runs the test with a 300 ms time-out. It then
    // checks for one console line that starts with the prefix, carries detail after it and does
    // not contain the key.
    void failures()
    {
        QFETCH(QString, kind);
        QFETCH(QString, linePrefix);
        QFETCH(QString, cause);
        ScriptedHttpServer server;
        server.SetReply(kind == "silent" ? ScriptedReply::Silent() : ScriptedReply::Closed());
        QString url = server.Url();
        QString key = "secret-key";
        if (kind == "refused") {
            // Listening on port 0 lets the system pick a free port. The probe closes when this
            // block ends, leaving a port on which nothing listens.
            QTcpServer probe;
            probe.listen(QHostAddress::LocalHost, 0);
            url = QString("http://127.0.0.1:%1").arg(probe.serverPort());
        } else if (kind == "bare") {
            url = "redmine.example.com";
        } else if (kind == "schemeless") {
            url = url.mid(QStringLiteral("http://").size());
        } else if (kind == "port") {
            // 99999 is above 65535, the largest TCP port.
            url = "http://127.0.0.1:99999";
        } else if (kind == "padded") {
            url = " " + url + " ";
        } else if (kind == "key") {
            key = "secret-key\nX-Injected: 1";
        }
        FakeOwner owner(url, key);
        Redmine client;
        client.SetOwner(&owner);
        // Kept short so the "silent" row times out quickly. It is put back to 10 s right after the
        // call, before any check can return early and leave it lowered for later tests.
        Redmine::SetRequestTimeout(300ms);

        ConnectionTestResult started;
        QStringList printed;
        {
            ConsoleCapture console;
            started = StartedTest(client);
            printed = console.Lines();
        }
        Redmine::SetRequestTimeout(10s);

        QVERIFY(!started.Connected);
        QCOMPARE(started.Cause, cause);
        QCOMPARE(printed.size(), 1);
        QVERIFY2(printed[0].startsWith(linePrefix), qPrintable(printed[0]));
        QVERIFY(printed[0].size() > linePrefix.size());
        QVERIFY2(!printed[0].contains("secret"), qPrintable(printed[0]));
        // Only the network rows reach a server; every address or key problem must fail before a
        // request is sent.
        if (kind != "refused" && kind != "dropped" && kind != "silent")
            QCOMPARE(server.RequestCount(), 0);
    }
};

QTEST_GUILESS_MAIN(ConnectionTestTest)
#include "ConnectionTestTest.moc"
