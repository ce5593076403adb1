/*
 * Tests how a Redmine request helper turns one server reply into an ApiResponse with a status
 * code, an error message, decoded Data and Redmine's reasons. Each slot starts its own
 * ScriptedHttpServer with one scripted reply. It sends through the single shared HttpTransport,
 * either by MakeGetCallResponseAsJson or by TransportWait::Send followed by DecodeJson or
 * DecodeText, then checks both the response and what the server received. The request timeout is a
 * static setting: initTestCase sets it to 10 s, and the timeout test lowers it and puts it back.
 */
#include "FakeOwner.h"
#include "Replies.h"
#include "records/NewTimeEntryBody.h"
#include "redmine/Redmine.h"
#include "support/ScriptedHttpServer.h"
#include "support/TransportWait.h"

#include <QTest>

using namespace std::chrono_literals;
using namespace Quorvel;
using Quorvel::Projects;
using Quorvel::Testing::ScriptedHttpServer;
using Quorvel::Testing::ScriptedReply;
using Quorvel::Testing::TransportWait;

// Lets ScriptedReply be a QTest data column and be read back with QFETCH.
Q_DECLARE_METATYPE(ScriptedReply)

namespace {

// The runner needs the client's transport; a client with no owner lends it.
template <class T> ApiResponse<T> WaitFor(QFuture<ApiResponse<T>> future)
{
    // QTRY_VERIFY_WITH_TIMEOUT returns from the enclosing function when it fails, so it sits in a
    // void lambda because WaitFor returns a value; while waiting it spins the event loop for up to
    // 15 s, which the transport's replies need in order to finish.
    [&] { QTRY_VERIFY_WITH_TIMEOUT(future.isFinished(), 15000); }();
    // Calling result() on an unfinished future would block, so a timeout or a future without
    // exactly one result yields null Data, status -1 and "no result", and the caller's checks then
    // fail.
    return future.isFinished() && future.resultCount() == 1 ? future.result()
                                                            : ApiResponse<T> { nullptr, -1, "no result" };
}

bool IsExactlyEmpty(const QString& text)
{
    // QString::isEmpty is also true for a null string, so the isNull test is what makes an unset
    // message fail here.
    return !text.isNull() && text.isEmpty();
}

} // namespace

// One HttpTransport is shared by every slot, while each slot makes its own server, so no reply
// script leaks from one row into another.
class RequestRunnerTest : public QObject
{
    Q_OBJECT

    HttpTransport m_transport;

private slots:
    // Ten seconds is far above what a local reply takes, so only the slot that lowers it ever
    // reaches the timeout.
    void initTestCase() { Redmine::SetRequestTimeout(10s); }

    void getShapes_data()
    {
        QTest::addColumn<ScriptedReply>("script");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message"); // exact, or the start of it when it ends in ": "
        QTest::addColumn<bool>("hasData");

        // The only success row: the projects.json fixture must decode to total_count 1 and a first
        // project named Web, as checked in getShapes.
        QTest::newRow("records") << ScriptedReply::Json(200, RedmineReply("projects.json")) << 200 << ""
                                 << true;
        // A record was asked for: a 2xx without one is a failure, never an empty success.
        QTest::newRow("no content") << ScriptedReply::Empty(204) << 500 << "Exception occurred: " << false;
        // A GET asks for a record, so a 2xx body that does not decode into a whole Projects is
        // expected as status 500 with "Exception occurred: " and some detail: whitespace, JSON
        // null, HTML, a null where a number belongs, or an array.
        QTest::newRow("blank body") << ScriptedReply::Json(200, " \r\n\t ") << 500
                                    << "Exception occurred: " << false;
        QTest::newRow("JSON null") << ScriptedReply::Json(200, "null") << 500
                                   << "Exception occurred: " << false;
        QTest::newRow("JSON null, spaced")
            << ScriptedReply::Json(201, " null\n") << 500 << "Exception occurred: " << false;
        QTest::newRow("HTML page with 200")
            << ScriptedReply::Html(200, "<!DOCTYPE html><html><body>Login</body></html>") << 500
            << "Exception occurred: " << false;
        QTest::newRow("JSON null for a whole number")
            << ScriptedReply::Json(200, R"({"projects":[],"total_count":null})") << 500
            << "Exception occurred: " << false;
        QTest::newRow("JSON of another shape")
            << ScriptedReply::Json(200, "[1,2,3]") << 500 << "Exception occurred: " << false;
        // Non-2xx answers keep their status, and the message names it; a status with no name, as
        // 499, falls back to its number.
        QTest::newRow("unauthorized")
            << ScriptedReply::Empty(401) << 401 << "Request failed with status code: Unauthorized" << false;
        // A readable projects body on a 403 still fails, so the body is not decoded when the
        // status is not 2xx.
        QTest::newRow("forbidden, body not looked at")
            << ScriptedReply::Json(403, RedmineReply("projects.json")) << 403
            << "Request failed with status code: Forbidden" << false;
        QTest::newRow("not found") << ScriptedReply::Html(404, "<h1>Not Found</h1>") << 404
                                   << "Request failed with status code: NotFound" << false;
        QTest::newRow("unprocessable") << ScriptedReply::Json(422, RedmineReply("time-entry-422.json")) << 422
                                       << "Request failed with status code: UnprocessableEntity" << false;
        QTest::newRow("status without a name")
            << ScriptedReply::Empty(499) << 499 << "Request failed with status code: 499" << false;
        QTest::newRow("server error") << ScriptedReply::Html(500, "oops") << 500
                                      << "Request failed with status code: InternalServerError" << false;
        // Transport failures, whether the connection is closed before any reply or partway through
        // the body, are reported as status 500.
        QTest::newRow("connection closed")
            << ScriptedReply::Closed() << 500 << "Exception occurred: " << false;
        QTest::newRow("closed mid-body") << ScriptedReply::Truncated(200, RedmineReply("projects.json"), 40)
                                         << 500 << "Exception occurred: " << false;
    }

    void getShapes()
    {
        QFETCH(ScriptedReply, script);
        QFETCH(int, status);
        QFETCH(QString, message);
        QFETCH(bool, hasData);
        ScriptedHttpServer server;
        server.SetReply(script);

        // A helper is built around the test's transport for each call, and the GET carries the API
        // key "key".
        const auto response = WaitFor(Redmine::RedmineHelper<Projects>(m_transport)
                                          .MakeGetCallResponseAsJson(server.Url() + "/projects.json", "key"));

        QCOMPARE(response.StatusCode, status);
        // A message that ends in ": " is matched as a prefix, and the size check requires some
        // detail after it.
        if (message.endsWith(": ")) {
            QVERIFY2(response.ErrorMessage.startsWith(message), qPrintable(response.ErrorMessage));
            QVERIFY(response.ErrorMessage.size() > message.size());
        } else if (message.isEmpty()) {
            QVERIFY2(IsExactlyEmpty(response.ErrorMessage), qPrintable(response.ErrorMessage));
        } else {
            QCOMPARE(response.ErrorMessage, message);
        }
        QCOMPARE(bool(response.Data), hasData);
        // Only the success row gets here, and it checks values that come from the fixture file.
        if (hasData) {
            QCOMPARE(response.Data->total_count, 1);
            QVERIFY(response.Data->projects);
            QCOMPARE(response.Data->projects->first()->name, QString("Web"));
        }
    }

    void postSendsJsonAndReadsTheReply()
    {
        ScriptedHttpServer server;
        server.SetReply(ScriptedReply::Json(201, RedmineReply("issue-created.json")));
        // A non-ASCII subject checks that the body bytes arrive at the server unchanged as UTF-8.
        const QByteArray body = QString(R"({"issue":{"subject":"Ünïcode"}})").toUtf8();

        // As the client's creation reads its answer.
        const auto response = Redmine::RedmineHelper<CreatedIssue>::DecodeJson(
            TransportWait::Send(m_transport, "POST", server.Url() + "/issues.json", "key", body, 10s));

        QVERIFY(IsExactlyEmpty(response.ErrorMessage));
        QCOMPARE(response.StatusCode, 201);
        QVERIFY(response.Data && response.Data->issue);
        // QList::value returns a default request when the server saw none, so the comparisons
        // below fail instead of reading out of range.
        const auto request = server.Requests().value(0);
        QCOMPARE(request.Method, QByteArray("POST"));
        QCOMPARE(request.Body, body);
        QCOMPARE(request.Header("Content-Type"), QByteArray("application/json; charset=utf-8"));
    }

    void putKeepsTheReplyText_data()
    {
        QTest::addColumn<ScriptedReply>("script");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("data"); // null: no Data
        QTest::newRow("empty object") << ScriptedReply::Json(200, "{}") << 200 << ""
                                      << "{}";
        // Unlike the record GET, a text decode treats a 204 with no body as success with no Data.
        QTest::newRow("no content") << ScriptedReply::Empty(204) << 204 << "" << QString();
        // Any 2xx body is kept verbatim as text, HTML included.
        QTest::newRow("HTML is text too") << ScriptedReply::Html(200, "<p>done</p>") << 200 << ""
                                          << "<p>done</p>";
        QTest::newRow("refused") << ScriptedReply::Json(422, R"({"errors":["Assignee is invalid"]})") << 422
                                 << "Request failed with status code: UnprocessableEntity" << QString();
    }

    void putKeepsTheReplyText()
    {
        QFETCH(ScriptedReply, script);
        QFETCH(int, status);
        QFETCH(QString, message);
        QFETCH(QString, data);
        ScriptedHttpServer server;
        server.SetReply(script);

        // As the client's update reads its answer.
        const auto response = Redmine::RedmineHelper<QString>::DecodeText(TransportWait::Send(
            m_transport, "PUT", server.Url() + "/issues/42.json", "key", QByteArray("{}"), 10s));

        QCOMPARE(response.StatusCode, status);
        QCOMPARE(response.ErrorMessage, message);
        // QCOMPARE treats a null and an empty QString as equal, so success must also be shown to
        // give a non-null message.
        QVERIFY(!response.ErrorMessage.isNull());
        QCOMPARE(bool(response.Data), !data.isNull());
        if (response.Data)
            QCOMPARE(*response.Data, data);
        QCOMPARE(server.Requests().value(0).Method, QByteArray("PUT"));
    }

    void aRefusalCarriesRedminesReasons_data()
    {
        QTest::addColumn<ScriptedReply>("script");
        QTest::addColumn<QStringList>("reasons");
        // Only a 422 whose JSON has an errors array of strings fills Errors; HTML, non-string
        // items or another status leave it empty.
        QTest::newRow("invalid record")
            << ScriptedReply::Json(422, R"({"errors":["Subject cannot be blank","Assignee is invalid"]})")
            << QStringList { "Subject cannot be blank", "Assignee is invalid" };
        QTest::newRow("not Redmine's list")
            << ScriptedReply::Html(422, "<p>Unprocessable</p>") << QStringList {};
        QTest::newRow("a list of other things")
            << ScriptedReply::Json(422, R"({"errors":[1,2]})") << QStringList {};
        QTest::newRow("other status")
            << ScriptedReply::Json(403, R"({"errors":["Forbidden"]})") << QStringList {};
    }

    void aRefusalCarriesRedminesReasons()
    {
        QFETCH(ScriptedReply, script);
        QFETCH(QStringList, reasons);
        ScriptedHttpServer server;
        server.SetReply(script);
        const auto response = Redmine::RedmineHelper<CreatedIssue>::DecodeJson(TransportWait::Send(
            m_transport, "POST", server.Url() + "/issues.json", "key", QByteArray("{}"), 10s));
        // Whatever the status, it is passed through exactly as the script's Status.
        QCOMPARE(response.StatusCode, script.Status);
        QVERIFY(response.ErrorMessage.startsWith(QStringLiteral("Request failed with status code: ")));
        QVERIFY(!response.Data);
        QCOMPARE(response.Errors, reasons);
    }

    void unusableRequestsFailWithoutSending_data()
    {
        QTest::addColumn<bool>("emptyUrl");
        QTest::addColumn<QString>("key");
        // With no server URL only the bare path is left, which is not a usable address.
        QTest::newRow("empty server URL: a bare path") << true << "key";
        // A key with a line break would end its header line and start another header.
        QTest::newRow("line break in the key") << false << "secret\r\nX-Admin: yes";
    }

    void unusableRequestsFailWithoutSending()
    {
        QFETCH(bool, emptyUrl);
        QFETCH(QString, key);
        ScriptedHttpServer server;
        const QString path = "/projects.json?include=time_entry_activities,trackers&limit=200";

        const auto response
            = WaitFor(Redmine::RedmineHelper<Projects>(m_transport)
                          .MakeGetCallResponseAsJson((emptyUrl ? QString() : server.Url()) + path, key));

        // Both rows fail before sending, with status 500 and an exception message that must not
        // echo the key.
        QCOMPARE(response.StatusCode, 500);
        QVERIFY2(response.ErrorMessage.startsWith("Exception occurred: "), qPrintable(response.ErrorMessage));
        QVERIFY(!response.ErrorMessage.contains("secret"));
        QVERIFY(!response.Data);
        // The 50 ms wait gives a request that went out anyway time to reach the server before the
        // count is checked.
        QTest::qWait(50);
        QCOMPARE(server.RequestCount(), 0);
    }

    void aServerThatNeverAnswersTimesOut()
    {
        ScriptedHttpServer server;
        server.SetReply(ScriptedReply::Silent());
        // 300 ms against a server that never answers makes the timeout fire well inside WaitFor's
        // 15 s.
        Redmine::SetRequestTimeout(300ms);
        QElapsedTimer clock;
        clock.start();

        const auto response = WaitFor(Redmine::RedmineHelper<Projects>(m_transport)
                                          .MakeGetCallResponseAsJson(server.Url() + "/p.json", "key"));

        // Restored before any check, because a failing QCOMPARE returns at once and would leave
        // 300 ms for the slots after it.
        Redmine::SetRequestTimeout(10s);
        QCOMPARE(response.StatusCode, 500);
        QVERIFY(response.ErrorMessage.startsWith("Exception occurred: "));
        // 250 ms leaves room for timer slack below 300 ms; under 5 s shows that the request
        // timeout ended the call, not WaitFor's limit.
        QVERIFY(clock.elapsed() >= 250);
        QVERIFY(clock.elapsed() < 5000);
    }

    void aKnownRecordKindIsNeededToDecode()
    {
        // A request body kind is written, never read from the server.
        ScriptedHttpServer server;
        // The body looks like a time entry, yet decoding into NewTimeEntry is expected to fail
        // with status 500.
        server.SetReply(ScriptedReply::Json(200, R"({"time_entry":{}})"));
        const auto response = WaitFor(Redmine::RedmineHelper<NewTimeEntry>(m_transport)
                                          .MakeGetCallResponseAsJson(server.Url() + "/x.json", "key"));
        QCOMPARE(response.StatusCode, 500);
        QVERIFY(response.ErrorMessage.startsWith("Exception occurred: "));
    }
};

// Runs under a QCoreApplication, which gives the event loop that the transport and QTRY waits need
// without a GUI.
QTEST_GUILESS_MAIN(RequestRunnerTest)
#include "RequestRunnerTest.moc"
