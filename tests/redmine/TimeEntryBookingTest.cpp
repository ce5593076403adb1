/*
 * Tests Redmine::BookTimeEntry end to end against one shared ScriptedHttpServer, with a FakeOwner
 * giving the client the server's address and the key "booking-key". The checks cover the hours
 * written into the POST body for a number of seconds, and how each server answer is sorted into a
 * TimeEntryBooking Outcome with a Reason and a MayHaveArrived flag. They also require that exactly
 * one POST goes out with no redirect followed, that a named server must match the owner's address,
 * and they check the raw ApiResponse. Every booking runs on a std::thread, and its callback hands
 * the result back through a std::promise.
 */
#include "FakeOwner.h"
#include "Replies.h"
#include "redmine/Redmine.h"
#include "support/ScriptedHttpServer.h"

#include <QDate>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <future>
#include <thread>

using namespace std::chrono_literals;
using namespace Quorvel;
using Quorvel::Testing::ScriptedHttpServer;
using Quorvel::Testing::ScriptedReply;

// Lets ScriptedReply be a QTest data column.
Q_DECLARE_METATYPE(ScriptedReply)

namespace {

// Books from a background thread and waits there, as the booking threads do; the outcome comes
// sorted (see TimeEntryBooking).
TimeEntryBooking BookSorted(Redmine& client, qint64 seconds, QDate day = QDate(), int issue = 42)
{
    // The promise carries the callback's booking out of the worker thread.
    std::promise<TimeEntryBooking> result;
    std::thread booking([&] {
        // The 5 and the 9 come back in the posted body as user_id and activity_id.
        client.BookTimeEntry(
            issue, 5, 9, seconds, day, [&result](const TimeEntryBooking& b) { result.set_value(b); });
    });
    // Joining first means BookTimeEntry has returned on its thread before the future is read.
    booking.join();
    return result.get_future().get();
}

// The result the booking was sorted from.
ApiResponse<NewTimeEntryResponse> Book(Redmine& client, qint64 seconds, int issue = 42)
{
    // Only the raw ApiResponse is kept, and the sorted outcome is dropped.
    return BookSorted(client, seconds, QDate(), issue).Response;
}

// A redirect is an HTML reply with a Location header added; the sorting rows expect some reasons
// to quote that location.
ScriptedReply Redirect(int status, const QByteArray& location)
{
    ScriptedReply reply = ScriptedReply::Html(status, "<html>moved</html>");
    reply.Headers.append({ "Location", location });
    return reply;
}

} // namespace

// Lets Outcome be a QTest data column.
Q_DECLARE_METATYPE(TimeEntryBooking::Outcome)

class TimeEntryBookingTest : public QObject
{
    Q_OBJECT

    ScriptedHttpServer m_server;
    // One owner is shared by all slots; initTestCase points it at the shared server, and its key
    // is checked in the request header and must never show in a message.
    FakeOwner m_owner;

private slots:
    void initTestCase()
    {
        Redmine::SetRequestTimeout(10s);
        m_owner.SetAccess(m_server.Url(), "booking-key");
    }

    void hoursBooked_data()
    {
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<QByteArray>("hours"); // as written in the body; empty: nothing sent
        // Anything under two minutes, zero and negatives included, books nothing, so no POST is
        // sent.
        QTest::newRow("nothing") << qint64(0) << QByteArray();
        QTest::newRow("one minute") << qint64(60) << QByteArray();
        QTest::newRow("119 s") << qint64(119) << QByteArray();
        QTest::newRow("negative") << qint64(-600) << QByteArray();
        // 120 s is 2 minutes; 2/60 is 0.0333, written as 0.03, so leftover minutes are cut to
        // hundredths of an hour.
        QTest::newRow("two minutes") << qint64(120) << QByteArray("0.03");
        QTest::newRow("6 min") << qint64(360) << QByteArray("0.1");
        QTest::newRow("20 min") << qint64(1200) << QByteArray("0.33");
        QTest::newRow("59 min 59 s") << qint64(3599) << QByteArray("0.98");
        // A whole number of hours is written without a fraction.
        QTest::newRow("one hour") << qint64(3600) << QByteArray("1");
        // 3660 s is 1 h and 1 min; 1/60 is 0.0167, and cutting it gives 0.01 where rounding would
        // give 0.02.
        QTest::newRow("1 h 1 min: 1 + 0.01") << qint64(3660) << QByteArray("1.01");
        // 4920 s is 1 h and 22 min; 22/60 is 0.3667, cut to 0.36; adding it to 1 as a double is
        // written as 1.3599999999999999.
        QTest::newRow("1 h 22 min: 1 + 0.36") << qint64(4920) << QByteArray("1.3599999999999999");
        QTest::newRow("1 h 30 min") << qint64(5400) << QByteArray("1.5");
        // 5459 s is 90 min and 59 s; the 59 s are dropped and 90 min gives 1.5.
        QTest::newRow("seconds dropped") << qint64(5459) << QByteArray("1.5");
        QTest::newRow("23 h 59 min") << qint64(86340) << QByteArray("23.98");
        // A day or more books every hour of it.
        QTest::newRow("24 h 1 min") << qint64(86460) << QByteArray("24.01");
        QTest::newRow("25 h 30 min") << qint64(91800) << QByteArray("25.5");
        // 259200 s is exactly 72 h, written with no fraction.
        QTest::newRow("three days") << qint64(3 * 86400) << QByteArray("72");
    }

    void hoursBooked()
    {
        QFETCH(qint64, seconds);
        QFETCH(QByteArray, hours);
        m_server.SetReply(ScriptedReply::Json(201, RedmineReply("time-entry-created.json")));
        const int before = m_server.RequestCount();
        Redmine client;
        client.SetOwner(&m_owner);

        const QString dayBefore = QDate::currentDate().toString("yyyy-MM-dd");
        const auto result = Book(client, seconds);
        const QString dayAfter = QDate::currentDate().toString("yyyy-MM-dd");

        // Even when nothing is posted, the message must be empty and not null.
        QCOMPARE(result.ErrorMessage, QString(""));
        QVERIFY(!result.ErrorMessage.isNull());
        // A skipped booking reports 200 with no Data; the 20 ms wait lets a stray POST arrive
        // before the count is checked.
        if (hours.isEmpty()) {
            QCOMPARE(result.StatusCode, 200);
            QVERIFY(!result.Data);
            QTest::qWait(20);
            QCOMPARE(m_server.RequestCount(), before);
            return;
        }
        QCOMPARE(result.StatusCode, 201);
        QCOMPARE(m_server.RequestCount(), before + 1);
        // The last request is this booking's own POST, since the count rose by exactly one.
        const auto request = m_server.Requests().last();
        QCOMPARE(request.Method, QByteArray("POST"));
        QCOMPARE(request.Target, QByteArray("/time_entries.json"));
        QCOMPARE(request.Header("X-Redmine-API-Key"), QByteArray("booking-key"));
        QCOMPARE(request.Header("Content-Type"), QByteArray("application/json; charset=utf-8"));
        // The expected body is an exact byte string, so key order, empty comments and the number
        // format must all match.
        const auto expected = [&](const QString& day) {
            return "{\"time_entry\":{\"hours\":" + hours + ",\"spent_on\":\"" + day.toLatin1()
                + "\",\"activity_id\":9,\"comments\":\"\",\"user_id\":5,\"issue_id\":42}}";
        };
        // spent_on is the local date when the post went out; a run straddling midnight may see
        // either day.
        if (request.Body != expected(dayAfter))
            QCOMPARE(request.Body, expected(dayBefore));
    }

    void sortedOutcomes_data()
    {
        using Outcome = TimeEntryBooking::Outcome;
        QTest::addColumn<ScriptedReply>("script");
        QTest::addColumn<Outcome>("outcome");
        QTest::addColumn<QString>("reason"); // a part of the reason told to the user
        const QByteArray created = RedmineReply("time-entry-created.json");
        // A 200 or 201 carrying the created entry is booked with no reason.
        QTest::newRow("201 with the entry") << ScriptedReply::Json(201, created) << Outcome::Booked << "";
        QTest::newRow("200 with the entry") << ScriptedReply::Json(200, created) << Outcome::Booked << "";
        // A login page in front of the server: nothing was booked, or nobody can tell.
        QTest::newRow("200 HTML") << ScriptedReply::Html(200, "<html>Sign in</html>") << Outcome::Kept
                                  << "200 OK without the booked time entry";
        // 204, redirects, 401, 408, 429, 5xx and transport failures are all kept rather than
        // refused.
        QTest::newRow("204") << ScriptedReply::Empty(204) << Outcome::Kept << "204";
        // A proxy's or a broken server's null reads well and holds no record.
        QTest::newRow("200 JSON null")
            << ScriptedReply::Json(200, "null") << Outcome::Kept << "200 OK without the booked time entry";
        QTest::newRow("200 JSON null, spaced") << ScriptedReply::Json(200, " null \n") << Outcome::Kept
                                               << "200 OK without the booked time entry";
        // Created, as a 201 says whatever its body is (see "created, no body" below).
        QTest::newRow("201 JSON null") << ScriptedReply::Json(201, "null") << Outcome::Booked << "";
        // For 301 and 302 the reason quotes the Location; for 307 only the status is expected in
        // it.
        QTest::newRow("301") << Redirect(301, "https://redmine.example/time_entries.json") << Outcome::Kept
                             << "points to https://redmine.example/time_entries.json";
        QTest::newRow("302") << Redirect(302, "https://sso.example/login") << Outcome::Kept
                             << "points to https://sso.example/login";
        QTest::newRow("307") << Redirect(307, "https://redmine.example/time_entries.json") << Outcome::Kept
                             << "307";
        // 400, 403 and 404 are refused, and the reason names the status and its name.
        QTest::newRow("400") << ScriptedReply::Empty(400) << Outcome::Refused << "400 BadRequest";
        // A 401 is kept, with a reason about the API key.
        QTest::newRow("401") << ScriptedReply::Empty(401) << Outcome::Kept << "did not accept the API key";
        QTest::newRow("403") << ScriptedReply::Empty(403) << Outcome::Refused << "403 Forbidden";
        QTest::newRow("404") << ScriptedReply::Html(404, "<html>none</html>") << Outcome::Refused
                             << "404 NotFound";
        QTest::newRow("408") << ScriptedReply::Empty(408) << Outcome::Kept << "408";
        // Redmine's reasons are joined with "; " in the order given.
        QTest::newRow("422 with reasons")
            << ScriptedReply::Json(
                   422, R"({"errors":["Activity is not included in the list","Issue is invalid"]})")
            << Outcome::Refused << "Activity is not included in the list; Issue is invalid";
        QTest::newRow("429") << ScriptedReply::Empty(429) << Outcome::Kept << "429 TooManyRequests";
        QTest::newRow("500") << ScriptedReply::Html(500, "<html>oops</html>") << Outcome::Kept << "500";
        QTest::newRow("502") << ScriptedReply::Html(502, "<html>proxy</html>") << Outcome::Kept << "502";
        QTest::newRow("503") << ScriptedReply::Empty(503) << Outcome::Kept << "503";
        // Headers that arrive with no body count the same as a close with no reply at all.
        QTest::newRow("headers, then closed") << ScriptedReply::Truncated(500, "{}", 0) << Outcome::Kept
                                              << "before the server's answer arrived";
        QTest::newRow("closed after the request, no reply")
            << ScriptedReply::Closed() << Outcome::Kept << "before the server's answer arrived";
        // The silence row ends through the 500 ms timeout set in sortedOutcomes.
        QTest::newRow("silence") << ScriptedReply::Silent() << Outcome::Kept << "did not answer in time";
    }

    // Every answer is sorted into booked, refused or kept, and the server sees one POST:
    // no redirect is followed (as a GET or otherwise) and Qt does not send it again.
    void sortedOutcomes()
    {
        QFETCH(ScriptedReply, script);
        QFETCH(TimeEntryBooking::Outcome, outcome);
        QFETCH(QString, reason);
        m_server.SetReply(script);
        // Short enough that the silence row finishes quickly; it is restored at once after
        // booking, before any check can return early.
        Redmine::SetRequestTimeout(500ms);
        Redmine client;
        client.SetOwner(&m_owner);
        const int before = m_server.RequestCount();

        const TimeEntryBooking booking = BookSorted(client, 1800);
        Redmine::SetRequestTimeout(10s);

        QCOMPARE(booking.Result, outcome);
        // The raw message is empty exactly when the outcome is Booked.
        QCOMPARE(booking.Response.ErrorMessage.isEmpty(), outcome == TimeEntryBooking::Outcome::Booked);
        QVERIFY2(booking.Reason.contains(reason), qPrintable(booking.Reason));
        // Every scripted server received the post, so every row may have booked something.
        QVERIFY(booking.MayHaveArrived);
        // Give a re-send or a followed redirect the time to show up.
        QTest::qWait(300);
        // Only requests made after the count was taken belong to this row, since the server is
        // shared.
        const auto requests = m_server.Requests().mid(before);
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests.first().Method, QByteArray("POST"));
    }

    // A post that never left (nothing listens) is kept and known not to have arrived; the day
    // given is the day booked.
    void unreachableAndDated()
    {
        FakeOwner nowhere;
        // Port 1 on the loopback address, so the connection is refused before anything is sent.
        nowhere.SetAccess("http://127.0.0.1:1", "booking-key");
        Redmine client;
        client.SetOwner(&nowhere);
        const TimeEntryBooking unreachable = BookSorted(client, 1800);
        QCOMPARE(unreachable.Result, TimeEntryBooking::Outcome::Kept);
        QVERIFY(!unreachable.MayHaveArrived);

        m_server.SetReply(ScriptedReply::Json(201, RedmineReply("time-entry-created.json")));
        Redmine dated;
        dated.SetOwner(&m_owner);
        // An explicit day replaces today as spent_on.
        const QDate friday(2026, 12, 11);
        QCOMPARE(BookSorted(dated, 1800, friday).Result, TimeEntryBooking::Outcome::Booked);
        // The booked day is read back from the last POST body the server received.
        const QJsonObject body = QJsonDocument::fromJson(m_server.Requests().last().Body).object();
        QCOMPARE(body.value("time_entry").toObject().value("spent_on").toString(), QString("2026-12-11"));
    }

    // With the server the entry is for named, its post and its check go out only while the
    // owner's address names that server, however either is written; nothing goes to another.
    void onlyTheNamedServerIsAsked_data()
    {
        QTest::addColumn<QString>("named"); // %1 stands for the owner's address
        QTest::addColumn<bool>("sent");
        // With no server named, both the post and the check go out.
        QTest::newRow("none named") << "" << true;
        QTest::newRow("the owner's") << "%1" << true;
        // Surrounding blanks and a trailing slash still match the owner's address.
        QTest::newRow("the owner's with blanks and a slash") << " %1/ " << true;
        // A different port, path or scheme blocks both calls, so nothing reaches any server.
        QTest::newRow("another port") << "http://127.0.0.1:1" << false;
        QTest::newRow("another path") << "%1/redmine" << false;
        QTest::newRow("another scheme") << "https://127.0.0.1" << false;
    }

    void onlyTheNamedServerIsAsked()
    {
        QFETCH(QString, named);
        QFETCH(bool, sent);
        // Each %1 is swapped for the shared server's URL before the row runs.
        named.replace(QStringLiteral("%1"), m_server.Url());
        m_server.SetReply(ScriptedReply::Json(201, RedmineReply("time-entry-created.json")));
        Redmine client;
        client.SetOwner(&m_owner);
        const int before = m_server.RequestCount();
        std::promise<TimeEntryBooking> booked;
        std::promise<QString> listed;
        // The booking and the listing run in turn on one thread, and the thread is joined before
        // the promises are read.
        std::thread([&] {
            client.BookTimeEntry(
                42, 5, 9, 1800, QDate(2026, 12, 11),
                [&booked](const TimeEntryBooking& booking) { booked.set_value(booking); }, named);
            client.FindTimeEntries(
                42, 5, QDate(2026, 12, 11),
                [&listed](const ApiResponse<TimeEntries>& list) { listed.set_value(list.ErrorMessage); },
                named);
        }).join();
        const TimeEntryBooking booking = booked.get_future().get();
        const QString listError = listed.get_future().get();
        // When sent, the server sees two requests: the booking POST and the listing's request.
        QCOMPARE(m_server.RequestCount() - before, sent ? 2 : 0);
        QCOMPARE(booking.Result, sent ? TimeEntryBooking::Outcome::Booked : TimeEntryBooking::Outcome::Kept);
        if (!sent) {
            QVERIFY(!booking.MayHaveArrived);
            // Both refusals quote the named address that failed to match.
            QVERIFY2(booking.Reason.contains(named), qPrintable(booking.Reason));
            QVERIFY2(listError.contains(named), qPrintable(listError));
        }
    }

    void outcomes_data()
    {
        QTest::addColumn<ScriptedReply>("script");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("booked");
        QTest::addColumn<bool>("hasData");
        QTest::newRow("created") << ScriptedReply::Json(201, RedmineReply("time-entry-created.json")) << 201
                                 << true << true;
        // A 201 means the entry was made even if the body is unreadable; reporting a failure
        // would make the caller book it a second time.
        QTest::newRow("created, HTML reply")
            << ScriptedReply::Html(201, "<html>ok</html>") << 201 << true << false;
        // JSON without a usable entry still counts as booked on a 201, with no Data.
        QTest::newRow("created, other JSON")
            << ScriptedReply::Json(201, R"({"time_entry":{"id":null}})") << 201 << true << false;
        QTest::newRow("created, no body") << ScriptedReply::Empty(201) << 201 << true << false;
        QTest::newRow("refused entry")
            << ScriptedReply::Json(422, RedmineReply("time-entry-422.json")) << 422 << false << false;
        QTest::newRow("wrong key") << ScriptedReply::Empty(401) << 401 << false << false;
        QTest::newRow("connection dropped") << ScriptedReply::Closed() << 500 << false << false;
        // A 201 cut short keeps its status and counts as booked, though nothing decodes.
        QTest::newRow("created, reply cut short")
            << ScriptedReply::Truncated(201, RedmineReply("time-entry-created.json"), 30) << 201 << true
            << false;
        // A 422 cut short is reported as status 500, like a transport failure, and is not booked.
        QTest::newRow("refused, reply cut short")
            << ScriptedReply::Truncated(422, RedmineReply("time-entry-422.json"), 10) << 500 << false
            << false;
    }

    void outcomes()
    {
        QFETCH(ScriptedReply, script);
        QFETCH(int, status);
        QFETCH(bool, booked);
        QFETCH(bool, hasData);
        m_server.SetReply(script);
        Redmine client;
        client.SetOwner(&m_owner);

        // Issue 2 is booked here instead of the default 42.
        const auto result = Book(client, 1800, 2);

        QCOMPARE(result.StatusCode, status);
        QCOMPARE(result.ErrorMessage.isEmpty(), booked);
        QCOMPARE(bool(result.Data), hasData);
        // No message may echo the API key.
        QVERIFY(!result.ErrorMessage.contains("booking-key"));
        if (status == 422)
            QCOMPARE(result.ErrorMessage, QString("Request failed with status code: UnprocessableEntity"));
        if (hasData) {
            QVERIFY(result.Data->time_entry);
            // The fixture's entry has id 3 and 0.5 hours, the same as the 1800 s booked.
            QCOMPARE(result.Data->time_entry->id, 3);
            QCOMPARE(result.Data->time_entry->hours, 0.5);
        }
    }
};

// QCoreApplication gives the event loop without a GUI.
QTEST_GUILESS_MAIN(TimeEntryBookingTest)
#include "TimeEntryBookingTest.moc"
