#pragma once

#include "records/CreatedIssueReply.h"
#include "records/ReplyContracts.h"
#include "records/ServerErrorsReply.h"
#include "redmine/AccountEventArgs.h"
#include "redmine/ApiResponse.h"
#include "redmine/ConnectionTestResult.h"
#include "redmine/Console.h"
#include "redmine/Event.h"
#include "redmine/HttpReply.h"
#include "redmine/HttpStatus.h"
#include "redmine/HttpTransport.h"
#include "redmine/IssueCreation.h"
#include "redmine/IssueEventArgs.h"
#include "redmine/IssuePrioritiesEventArgs.h"
#include "redmine/IssueStatusesEventArgs.h"
#include "redmine/IssueUpdate.h"
#include "redmine/IssuesEventArgs.h"
#include "redmine/MembershipsEventArgs.h"
#include "redmine/ProjectsEventArgs.h"
#include "redmine/ReadFailedEventArgs.h"
#include "redmine/RedmineOwner.h"
#include "redmine/SharedGets.h"
#include "redmine/TimeEntryBooking.h"
#include "redmine/TrackersEventArgs.h"

#include <QByteArray>
#include <QFuture>
#include <QPromise>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>

namespace Quorvel {

// The one client of the Redmine server: one operation per server call. The
// reading operations report what they loaded through the event of the same
// name, and raise ReadFailed instead when the call failed; the server address
// and key are read from the owner at the start of every call. A list longer than
// its request's `limit` is cut to that many entries before it is raised.
//
// Threads: a call started on the UI thread decodes its reply and raises its
// event on the UI thread; one started on any other thread does so on a worker
// thread of the global pool. Each operation returns a future that finishes
// after its event has been raised (or after it was decided not to raise), so
// a background caller can wait on it. Never wait on such a future on the UI
// thread for a call started there: its reply is handled by the UI thread's
// event loop. No call blocks.
class Redmine
{
public:
    template <class T> class RedmineHelper;

    Redmine();
    // Calls still under way end without raising anything; their futures finish.
    ~Redmine();
    // No event is raised from now on, and no handler is called: a call queued for the UI thread
    // is dropped there. Returns once every raise under way on another thread has finished, so
    // nothing a handler reads is in use any more. The owner calls it on the UI thread before it
    // frees what its handlers read; the operations themselves still work. Never from inside a
    // handler.
    void StopEvents();
    Redmine(const Redmine&) = delete;
    Redmine& operator=(const Redmine&) = delete;

    // Set once, right after construction, before any operation runs.
    void SetOwner(RedmineOwner* owner) { m_owner = owner; }

    // Handlers run in the order they were added, with this client as sender,
    // on the thread described above, or on the UI thread for a handler added
    // with a widget as its context (see Event); one that throws ends that
    // raise and the handlers after it are skipped. Adding is safe from any
    // thread.
    Event<Redmine, AccountEventArgs> GetAccountLoaded;
    Event<Redmine, IssuesEventArgs> GetIssuesLoaded;
    Event<Redmine, IssuesEventArgs> GetIssuesWatchersLoaded;
    Event<Redmine, IssuesEventArgs> GetIssuesAssignedLoaded;
    Event<Redmine, IssueEventArgs> GetIssueLoaded;
    Event<Redmine, ProjectsEventArgs> GetProjectsLoaded;
    Event<Redmine, IssueStatusesEventArgs> GetIssueStatusesLoaded;
    Event<Redmine, MembershipsEventArgs> GetMembershipsLoaded;
    Event<Redmine, TrackersEventArgs> GetTrackersLoaded;
    Event<Redmine, IssuePrioritiesEventArgs> GetIssuePrioritiesLoaded;
    // Which read failed and why, in place of its own event; raised like it.
    Event<Redmine, ReadFailedEventArgs> ReadFailed;

    // Does nothing unless ValidateUrl accepts the server URL.
    QFuture<void> GetAccount();
    // Each list of issues holds the IssueListLength most recently updated, asked a page of 100
    // at a time and raised once, when every page is in.
    QFuture<void> GetIssues();
    QFuture<void> GetIssuesWatchers();
    // The issues assigned to the key's user (or to a group of the user), asked of the server
    // itself, with the same pages, order and attachments as GetIssues.
    QFuture<void> GetIssuesAssigned();
    // The issue alone, as the lists give it (its spent_hours are the logged total).
    QFuture<void> GetIssue(int issueId);
    // The issue with the statuses it may move to, for its edit dialog.
    QFuture<void> GetIssueDetails(int issueId);
    // The collections below are read whole, page by page, and raised once.
    QFuture<void> GetProjects();
    QFuture<void> GetIssueStatuses();
    // `editIssueJson`: an EditIssue as written by EditIssueContract (UTF-8). The outcome comes
    // sorted for the caller (see IssueUpdate).
    QFuture<IssueUpdate> UpdateIssue(int issueId, const QByteArray& editIssueJson);
    // The issue with its history as the server holds it now, not shared with a read sent before.
    // `since` (by the steady clock) comes back on the server's clock: the Date of its answer,
    // less the time gone by since then, so a client clock that is off changes nothing.
    QFuture<IssueReadBack> ReadBackIssue(int issueId, std::chrono::steady_clock::time_point since);
    // `newIssueJson`: a NewIssue as written by NewIssueContract (UTF-8). The outcome comes
    // sorted for the caller (see IssueCreation).
    QFuture<IssueCreation> CreateIssue(const QByteArray& newIssueJson);
    // Whether a post of a new issue whose answer never came made the issue after all: among the
    // key's user's issues of the project with that subject, the one the server made after
    // `sentAt`. The server's clock decides (the Date of its answer, less the time gone by on the
    // steady clock since `sentAt`), so a client clock that is off neither doubles nor drops.
    QFuture<CreatedIssueSearch> FindCreatedIssue(
        int projectId, const QString& subject, std::chrono::steady_clock::time_point sentAt);
    QFuture<void> GetMemberships(int projectId);
    QFuture<void> GetTrackers();
    QFuture<void> GetIssuePriorities();

    // Books `seconds` on the issue for the day the time was worked (today when `spentOn` is
    // null), with an empty comment and its outcome sorted for the caller (see
    // TimeEntryBooking): an entry under 0.02 h is not sent at all, and durations of a day or
    // more book all their hours. `done` runs once, on the thread the call resumes on (see
    // above), or at once for a duration too short to send. With `onlyOn` given, the post goes
    // out only while the owner's address names that server (UrlValidator::SameServer); else
    // nothing is sent and the entry is kept.
    void BookTimeEntry(int issueId, int userId, int activityId, qint64 seconds, QDate spentOn,
        std::function<void(const TimeEntryBooking&)> done, const QString& onlyOn = QString());
    // The hours that a booking of `seconds` sends.
    static double HoursOf(qint64 seconds);
    // Redmine's own sentences from an {"errors":[...]} body, trimmed, in its order; none when
    // the body is not such a list.
    static QStringList ServerReasons(const QByteArray& body);

    // The user's time entries of one issue on one day, handed to `done` and not raised as an
    // event: the booking asks for them to learn whether a post whose answer was lost was
    // booked after all. `onlyOn` as for BookTimeEntry: no request while the address names
    // another server, and a failed result at once.
    void FindTimeEntries(int issueId, int userId, QDate spentOn,
        std::function<void(const ApiResponse<TimeEntries>&)> done, const QString& onlyOn = QString());

    // Asks the server who the key belongs to: `done` runs once with the outcome, on the
    // thread described above (at once, on the calling thread, for a blank
    // address or key). Findings go to the console; the key never does. A test
    // still under way when the client goes ends as "Cannot reach the server".
    void StartConnectionTest(std::function<void(const ConnectionTestResult&)> done);

    // The most issues one list holds, and the most records Redmine answers per request.
    static constexpr int IssueListLength = 200;
    static constexpr int PageLength = 100;

    // 3xx: never followed, so always a failure of its request.
    static bool IsRedirect(int statusCode) { return statusCode >= 300 && statusCode <= 399; }
    // "The server points to <Location>", for the user to correct the address in Settings.
    static QString RedirectCause(const HttpReply& reply);

    // True for an absolute http or https URL (scheme in any letter case).
    static bool ValidateUrl(const QString& url);

    // The longest a call may take before it fails (default 100 s). Tests lower it.
    static std::chrono::milliseconds RequestTimeout();
    static void SetRequestTimeout(std::chrono::milliseconds timeout);

private:
    struct Lifetime;

    RedmineAccess CurrentAccess() const;
    // Every raise of the client goes through here, and only while its events have not stopped
    // (the caller holds the lifetime's lock).
    template <class TArgs> void Raise(const Event<Redmine, TArgs>& event, const TArgs& args);
    // The test URL for `access`, or nothing (no request at all) for a blank address or key.
    static std::optional<QString> ConnectionTestUrl(const RedmineAccess& access);
    // What a connection test's reply means; writes the console line of a failure.
    // `serverUrl` is the address tested, whose own fault is named when the request could not
    // be sent to it.
    static ConnectionTestResult JudgeConnectionTest(const HttpReply& reply, const QString& serverUrl);
    static CreatedIssueSearch JudgeCreatedIssueSearch(const HttpReply& reply, int projectId,
        const QString& subject, std::chrono::steady_clock::time_point sentAt);
    // GET `path` below the server URL and hand a successful reply to `raise`, or raise the
    // failure of read `which` with ReadFailed, on the thread described above, unless the
    // client is gone by then.
    template <class T>
    QFuture<void> Read(
        ReadFailedEventArgs::Read which, const QString& path, std::function<void(std::shared_ptr<T>)> raise);
    // The path below the server URL of the page that starts at `offset`.
    using PagePath = std::function<QString(int offset)>;
    template <class T> struct PagedRead;
    // Read for a collection, which Redmine hands out at most 100 records at a time: page after
    // page until the reply's total_count, or `most` records, are in. `raise` gets them as one
    // record (the first page's, the later pages' records appended), or, when any page failed,
    // ReadFailed is raised with the failure of read `which`.
    template <class T>
    QFuture<void> ReadPages(ReadFailedEventArgs::Read which, PagePath pagePath, int most,
        std::function<void(std::shared_ptr<T>)> raise);

    RedmineOwner* m_owner = nullptr;
    std::shared_ptr<Lifetime> m_lifetime;
    std::unique_ptr<HttpTransport> m_transport;
    std::unique_ptr<SharedGets> m_sharedGets;
};

// Sends one GET and turns its outcome into an ApiResponse<T>:
//   ""                                       and the status, for a 2xx reply;
//   "Request failed with status code: Name"  and the status, for any other status;
//   "Exception occurred: reason"             and 500, when there is no usable reply
//                                            (no connection, time-out, undecodable body...).
// `then`, when given, runs with the result on the thread the call resumes on
// (see Redmine) before the returned future finishes.
template <class T> class Redmine::RedmineHelper
{
public:
    using Then = std::function<void(const ApiResponse<T>&)>;
    // The same, also given the reply the result was made from.
    using ThenWithReply = std::function<void(const HttpReply&, const ApiResponse<T>&)>;

    // GETs go through `sharedGets` when given (and while sharing is on).
    explicit RedmineHelper(HttpTransport& transport, SharedGets* sharedGets = nullptr)
        : m_transport(transport)
        , m_sharedGets(sharedGets)
    {
    }

    // Data: the reply read from JSON as T.
    QFuture<ApiResponse<T>> MakeGetCallResponseAsJson(
        const QString& url, const QString& apiKey, Then then = {})
    {
        return Get(url, apiKey, WithReply(std::move(then)));
    }

    // The same GET, whose `then` also sees the reply.
    QFuture<ApiResponse<T>> ReadJson(const QString& url, const QString& apiKey, ThenWithReply then)
    {
        return Get(url, apiKey, std::move(then));
    }

    static ThenWithReply WithReply(Then then)
    {
        if (!then)
            return {};
        return [then = std::move(then)](const HttpReply&, const ApiResponse<T>& result) { then(result); };
    }

    QFuture<ApiResponse<T>> Get(const QString& url, const QString& apiKey, ThenWithReply then)
    {
        auto promise = std::make_shared<QPromise<ApiResponse<T>>>();
        promise->start();
        QFuture<ApiResponse<T>> future = promise->future();
        // Each caller decodes its own record from the reply, shared or not.
        HttpTransport::Resume resume = [promise, then = std::move(then)](const HttpReply& reply) {
            const ApiResponse<T> result = DecodeJson(reply);
            if (then) {
                try {
                    then(reply, result);
                } catch (...) {
                    Console::Caught(QStringLiteral("A handler of a server reply failed"));
                }
            }
            promise->addResult(result);
            promise->finish();
        };
        if (m_sharedGets && SharedGets::Enabled())
            m_sharedGets->Send(url, apiKey, Redmine::RequestTimeout(), std::move(resume));
        else
            m_transport.Send("GET", url, apiKey, std::nullopt, Redmine::RequestTimeout(), std::move(resume));
        return future;
    }

    static ApiResponse<T> Failed(const QString& reason)
    {
        return { nullptr, 500, QStringLiteral("Exception occurred: ") + reason };
    }

    // Everything but the reading of a 2xx body, which `read` does.
    template <class Read> static ApiResponse<T> DecodeWith(const HttpReply& reply, Read read)
    {
        if (!reply.Received())
            return Failed(reply.ErrorMessage);
        const HttpReply::DecodedText body = reply.BodyText();
        if (!body.Text)
            return Failed(body.Error);
        const QString& text = *body.Text;
        if (!HttpStatus::IsSuccess(reply.StatusCode))
            return { nullptr, reply.StatusCode, StatusFailure(reply), RefusalReasons(reply) };
        if (text.trimmed().isEmpty()) {
            // A record was asked for, and a blank 2xx holds none: a failure, so that it never
            // takes the place of what was loaded before. Only a write's text may be blank.
            if constexpr (std::is_same_v<T, QString>)
                return { nullptr, reply.StatusCode, QStringLiteral("") };
            else
                return Failed(QStringLiteral("the reply holds no record"));
        }
        return read(reply, text);
    }

    // "Request failed with status code: Name"; a redirect also says where it points, since
    // it is never followed (see HttpTransport).
    static QString StatusFailure(const HttpReply& reply)
    {
        QString message
            = QStringLiteral("Request failed with status code: ") + HttpStatus::Name(reply.StatusCode);
        if (Redmine::IsRedirect(reply.StatusCode))
            message += QStringLiteral(". ") + Redmine::RedirectCause(reply);
        return message;
    }

    // The reasons of a 422 reply whose body is Redmine's list of errors; none otherwise.
    static QStringList RefusalReasons(const HttpReply& reply)
    {
        if (reply.StatusCode != 422)
            return {};
        return Redmine::ServerReasons(reply.Body);
    }

    static ApiResponse<T> DecodeJson(const HttpReply& reply)
    {
        return DecodeWith(reply, [](const HttpReply& reply, const QString& text) -> ApiResponse<T> {
            if constexpr (std::is_same_v<T, QString>) {
                return { std::make_shared<QString>(text), reply.StatusCode, QStringLiteral("") };
            } else {
                auto read = ReplyContracts::Options().Read<T>(text.toUtf8());
                if (!read.Ok())
                    return Failed(read.Error);
                // JSON null reads well and yields no record, which is no answer either.
                if (!read.Record)
                    return Failed(QStringLiteral("the reply holds no record"));
                return { read.Record, reply.StatusCode, QStringLiteral("") };
            }
        });
    }

    static ApiResponse<T> DecodeText(const HttpReply& reply)
    {
        return DecodeWith(reply, [](const HttpReply& reply, const QString& text) -> ApiResponse<T> {
            if constexpr (std::is_same_v<T, QString>)
                return { std::make_shared<QString>(text), reply.StatusCode, QStringLiteral("") };
            else
                return Failed(QStringLiteral("the reply's text cannot be taken as a record"));
        });
    }

private:
    HttpTransport& m_transport;
    SharedGets* m_sharedGets = nullptr;
};

} // namespace Quorvel
