#include "redmine/Redmine.h"

#include "records/NewTimeEntryBody.h"
#include "redmine/Console.h"
#include "redmine/UrlValidator.h"

#include <QDate>
#include <QDateTime>
#include <QSet>
#include <QUrl>
#include <QUrlQuery>
#include <atomic>
#include <limits>
#include <mutex>
#include <shared_mutex>
#include <type_traits>

namespace Quorvel {

namespace {

std::atomic<qint64> requestTimeoutMs { 100'000 };

// The list that a reply of each listing read holds.
auto* ListOf(Issues& reply)
{
    return &reply.issues;
}
auto* ListOf(Projects& reply)
{
    return &reply.projects;
}
auto* ListOf(IssueStatuses& reply)
{
    return &reply.issue_statuses;
}
auto* ListOf(Memberships& reply)
{
    return &reply.memberships;
}
auto* ListOf(Trackers& reply)
{
    return &reply.trackers;
}
auto* ListOf(IssuePriorities& reply)
{
    return &reply.issue_priorities;
}

// The `limit` that a request's query asks for; none without one.
std::optional<qsizetype> AskedLimit(const QString& path)
{
    bool valid = false;
    const int limit = QUrlQuery(QUrl(path)).queryItemValue(QStringLiteral("limit")).toInt(&valid);
    return valid && limit >= 0 ? std::optional<qsizetype>(limit) : std::nullopt;
}

// Why a record that read well is still no answer to its read; empty when it is one. A reply
// without its list (or an account without its user, a sign-in page's JSON) would otherwise
// pass for an empty list and show as a success.
template <class T> QString MissingPart(T& record)
{
    if constexpr (requires { ListOf(record); }) {
        if (!*ListOf(record))
            return QStringLiteral("the reply holds no list");
    } else if constexpr (std::is_same_v<T, Account>) {
        if (!record.user)
            return QStringLiteral("the reply holds no user");
    }
    return {};
}

// However long a reply's list, no more of it is taken than the request asked for.
template <class T> void CutToLimit(T& record, std::optional<qsizetype> limit)
{
    if constexpr (requires { ListOf(record); }) {
        auto& list = *ListOf(record);
        if (limit && list && list->size() > *limit)
            list->resize(*limit);
    }
}

QString ReadName(ReadFailedEventArgs::Read read)
{
    using Read = ReadFailedEventArgs::Read;
    switch (read) {
    case Read::Account:
        return QStringLiteral("account");
    case Read::Projects:
        return QStringLiteral("project list");
    case Read::Issues:
    case Read::IssuesWatchers:
    case Read::IssuesAssigned:
        return QStringLiteral("issue list");
    case Read::Issue:
    case Read::IssueDetails:
        return QStringLiteral("issue");
    case Read::IssueStatuses:
        return QStringLiteral("list of statuses");
    case Read::Memberships:
        return QStringLiteral("list of members");
    case Read::Trackers:
        return QStringLiteral("list of trackers");
    case Read::IssuePriorities:
        return QStringLiteral("list of priorities");
    }
    return QStringLiteral("reply");
}

// The failure of one read, from the reply and from what its decoding said (`why`).
ReadFailedEventArgs ReadFailure(ReadFailedEventArgs::Read read, const HttpReply& reply, QString why)
{
    const QString prefix = QStringLiteral("Exception occurred: ");
    if (why.startsWith(prefix))
        why = why.mid(prefix.size());
    const QString unreadable = QStringLiteral("The %1 could not be read: %2").arg(ReadName(read), why);
    switch (reply.Failure) {
    case HttpReply::FailureKind::Network:
    case HttpReply::FailureKind::Timeout:
        return { read, QStringLiteral("Cannot reach the server"), unreadable };
    case HttpReply::FailureKind::TooLarge:
        return { read, reply.ErrorMessage, reply.ErrorMessage };
    case HttpReply::FailureKind::Other:
    case HttpReply::FailureKind::None:
        break;
    }
    return { read, unreadable, unreadable };
}

QString OtherServerMessage(const QString& server)
{
    return QStringLiteral("the address in Settings names another server than %1").arg(server);
}

} // namespace

// Replies that arrive after the client is gone, or after StopEvents, must not
// touch it or its handlers. A raise holds the lock shared (so raises on several
// threads run side by side); StopEvents takes it exclusively and marks the
// events ended. A raise never nests another on its thread: every call resumes
// later, never inside its caller.
struct Redmine::Lifetime
{
    std::shared_mutex lock;
    bool alive = true;
};

Redmine::Redmine()
    : m_lifetime(std::make_shared<Lifetime>())
    , m_transport(std::make_unique<HttpTransport>())
    , m_sharedGets(std::make_unique<SharedGets>(*m_transport))
{
}

Redmine::~Redmine()
{
    StopEvents();
    m_transport.reset();
}

void Redmine::StopEvents()
{
    {
        std::unique_lock lock(m_lifetime->lock);
        m_lifetime->alive = false;
    }
    // Calls queued for the UI thread by raises before now are dropped there too.
    GetAccountLoaded.Clear();
    GetIssuesLoaded.Clear();
    GetIssuesWatchersLoaded.Clear();
    GetIssuesAssignedLoaded.Clear();
    GetIssueLoaded.Clear();
    GetProjectsLoaded.Clear();
    GetIssueStatusesLoaded.Clear();
    GetMembershipsLoaded.Clear();
    GetTrackersLoaded.Clear();
    GetIssuePrioritiesLoaded.Clear();
    ReadFailed.Clear();
}

std::chrono::milliseconds Redmine::RequestTimeout()
{
    return std::chrono::milliseconds(requestTimeoutMs.load());
}

void Redmine::SetRequestTimeout(std::chrono::milliseconds timeout)
{
    requestTimeoutMs = timeout.count();
}

RedmineAccess Redmine::CurrentAccess() const
{
    return m_owner ? m_owner->CurrentAccess() : RedmineAccess {};
}

template <class TArgs> void Redmine::Raise(const Event<Redmine, TArgs>& event, const TArgs& args)
{
    if (!event.Empty())
        event.Raise(this, args);
}

template <class T>
QFuture<void> Redmine::Read(
    ReadFailedEventArgs::Read which, const QString& path, std::function<void(std::shared_ptr<T>)> raise)
{
    const RedmineAccess access = CurrentAccess();
    auto done = std::make_shared<QPromise<void>>();
    done->start();
    QFuture<void> future = done->future();
    RedmineHelper<T>(*m_transport, m_sharedGets.get())
        .ReadJson(access.RedmineUrl + path, access.ApiKey,
            [this, lifetime = m_lifetime, which, limit = AskedLimit(path), raise = std::move(raise), done](
                const HttpReply& reply, const ApiResponse<T>& response) {
                // The catch-all: nothing a handler does reaches the caller.
                try {
                    // The record is this call's own (see RedmineHelper::Run), so it may be cut.
                    QString why = response.ErrorMessage;
                    if (why.isEmpty())
                        why = response.Data ? MissingPart(*response.Data)
                                            : QStringLiteral("the reply holds no record");
                    if (why.isEmpty())
                        CutToLimit(*response.Data, limit);
                    std::shared_lock lock(lifetime->lock);
                    if (lifetime->alive) {
                        if (why.isEmpty())
                            raise(response.Data);
                        else
                            Raise(ReadFailed, ReadFailure(which, reply, why));
                    }
                } catch (...) {
                    Console::Caught(QStringLiteral("Reading a server reply into its event failed"));
                }
                done->finish();
            });
    return future;
}

namespace {

// A later page names its offset; the first is asked as a single read would be.
// A collection read whole, up to a bound that no company's Redmine comes near, so that a server
// that names an endless total cannot have pages asked of it without end.
constexpr int All = 20000;

std::function<QString(int)> FromOffset(const QString& path)
{
    return [path](int offset) {
        if (offset == 0)
            return path;
        return path + (path.contains(QLatin1Char('?')) ? QLatin1Char('&') : QLatin1Char('?'))
            + QStringLiteral("offset=%1").arg(offset);
    };
}

} // namespace

// One read of a collection, page by page. Each page is asked from the resume of the one before,
// so it resumes on the same kind of thread, and the record grows on one thread at a time.
template <class T> struct Redmine::PagedRead : std::enable_shared_from_this<PagedRead<T>>
{
    Redmine* client = nullptr;
    ReadFailedEventArgs::Read which {};
    Redmine::PagePath pagePath;
    int most = 0;
    RedmineAccess access;
    std::shared_ptr<Lifetime> lifetime;
    HttpTransport* transport = nullptr;
    SharedGets* sharedGets = nullptr;
    std::function<void(std::shared_ptr<T>)> raise;
    std::shared_ptr<QPromise<void>> done;
    std::shared_ptr<T> whole;
    QSet<int> ids;

    void Ask(int offset)
    {
        const QString path = pagePath(offset);
        RedmineHelper<T>(*transport, sharedGets)
            .ReadJson(access.RedmineUrl + path, access.ApiKey,
                [self = this->shared_from_this(), offset, limit = AskedLimit(path)](const HttpReply& reply,
                    const ApiResponse<T>& response) { self->Take(reply, response, offset, limit); });
    }

    void Take(
        const HttpReply& reply, const ApiResponse<T>& response, int offset, std::optional<qsizetype> limit)
    {
        // The catch-all: nothing a handler does reaches the caller.
        try {
            // The record is this call's own (see RedmineHelper::Run), so it may be cut.
            QString why = response.ErrorMessage;
            if (why.isEmpty())
                why = response.Data ? MissingPart(*response.Data)
                                    : QStringLiteral("the reply holds no record");
            if (why.isEmpty())
                CutToLimit(*response.Data, limit);
            const int had = whole && *ListOf(*whole) ? int((*ListOf(*whole))->size()) : 0;
            const int pageSize = why.isEmpty() ? Append(response.Data) : 0;
            const int have = whole && *ListOf(*whole) ? int((*ListOf(*whole))->size()) : 0;
            const int next = offset + pageSize;
            // The transport is freed only after the events have stopped, which waits for this lock.
            std::shared_lock lock(lifetime->lock);
            if (!lifetime->alive) {
                done->finish();
                return;
            }
            if (!why.isEmpty()) {
                // A failed page fails the whole read: what was loaded before stays.
                client->Raise(client->ReadFailed, ReadFailure(which, reply, why));
                done->finish();
                return;
            }
            // A page that brings nothing new (only records the pages before held) ends the read
            // too: a server that answers every offset with the same page is not asked forever.
            if (pageSize > 0 && have > had && next < response.Data->total_count && have < most) {
                Ask(next);
                return;
            }
            raise(whole);
        } catch (...) {
        }
        done->finish();
    }

    // Adds the page's records to the whole, up to `most`, and returns how many the page held. A
    // record that an earlier page held already (the list moved between two requests) is not
    // listed twice.
    int Append(const std::shared_ptr<T>& page)
    {
        const auto& records = *ListOf(*page);
        const int pageSize = records ? int(records->size()) : 0;
        if (!whole) {
            whole = page;
            auto& kept = *ListOf(*whole);
            if (kept && kept->size() > most)
                kept->resize(most);
            if (kept)
                for (const auto& record : *kept)
                    if (record)
                        ids.insert(record->id);
            return pageSize;
        }
        if (!records)
            return pageSize;
        auto& kept = *ListOf(*whole);
        if (!kept)
            kept.emplace();
        for (const auto& record : *records) {
            if (kept->size() >= most)
                break;
            if (record && ids.contains(record->id))
                continue;
            if (record)
                ids.insert(record->id);
            kept->append(record);
        }
        return pageSize;
    }
};

template <class T>
QFuture<void> Redmine::ReadPages(ReadFailedEventArgs::Read which, PagePath pagePath, int most,
    std::function<void(std::shared_ptr<T>)> raise)
{
    auto read = std::make_shared<PagedRead<T>>();
    read->client = this;
    read->which = which;
    read->pagePath = std::move(pagePath);
    read->most = most;
    read->access = CurrentAccess();
    read->lifetime = m_lifetime;
    read->transport = m_transport.get();
    read->sharedGets = m_sharedGets.get();
    read->raise = std::move(raise);
    read->done = std::make_shared<QPromise<void>>();
    read->done->start();
    QFuture<void> future = read->done->future();
    read->Ask(0);
    return future;
}

bool Redmine::ValidateUrl(const QString& url)
{
    if (url.trimmed().isEmpty())
        return false;
    const QUrl parsed(url.trimmed());
    if (!parsed.isValid() || parsed.isRelative())
        return false;
    const QString scheme = parsed.scheme();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

QFuture<void> Redmine::GetAccount()
{
    if (!ValidateUrl(CurrentAccess().RedmineUrl))
        return QtFuture::makeReadyFuture();
    return Read<Account>(ReadFailedEventArgs::Read::Account, QStringLiteral("/my/account.json"),
        [this](std::shared_ptr<Account> account) {
            Raise(GetAccountLoaded, AccountEventArgs { std::move(account) });
        });
}

QFuture<void> Redmine::GetIssues()
{
    return ReadPages<Issues>(
        ReadFailedEventArgs::Read::Issues,
        [](int offset) {
            return QStringLiteral("/issues.json?offset=%1&limit=%2&include=attachments&sort=updated_on:desc")
                .arg(offset)
                .arg(PageLength);
        },
        IssueListLength,
        [this](std::shared_ptr<Issues> issues) {
            Raise(GetIssuesLoaded, IssuesEventArgs { std::move(issues) });
        });
}

QFuture<void> Redmine::GetIssuesWatchers()
{
    return ReadPages<Issues>(
        ReadFailedEventArgs::Read::IssuesWatchers,
        [](int offset) {
            return QStringLiteral(
                "/issues.json?watcher_id=me&offset=%1&limit=%2&include=attachments,watchers,"
                "journals&sort=updated_on:desc")
                .arg(offset)
                .arg(PageLength);
        },
        IssueListLength,
        [this](std::shared_ptr<Issues> issues) {
            Raise(GetIssuesWatchersLoaded, IssuesEventArgs { std::move(issues) });
        });
}

QFuture<void> Redmine::GetIssuesAssigned()
{
    return ReadPages<Issues>(
        ReadFailedEventArgs::Read::IssuesAssigned,
        [](int offset) {
            return QStringLiteral(
                "/issues.json?assigned_to_id=me&offset=%1&limit=%2&include=attachments&sort=updated_on:desc")
                .arg(offset)
                .arg(PageLength);
        },
        IssueListLength,
        [this](std::shared_ptr<Issues> issues) {
            Raise(GetIssuesAssignedLoaded, IssuesEventArgs { std::move(issues) });
        });
}

QFuture<void> Redmine::GetIssue(int issueId)
{
    return Read<IssueRoot>(ReadFailedEventArgs::Read::Issue, QStringLiteral("/issues/%1.json").arg(issueId),
        [this](std::shared_ptr<IssueRoot> root) { Raise(GetIssueLoaded, IssueEventArgs { root->issue }); });
}

QFuture<void> Redmine::GetIssueDetails(int issueId)
{
    return Read<IssueRoot>(ReadFailedEventArgs::Read::IssueDetails,
        QStringLiteral("/issues/%1.json?include=allowed_statuses").arg(issueId),
        [this](std::shared_ptr<IssueRoot> root) { Raise(GetIssueLoaded, IssueEventArgs { root->issue }); });
}

QFuture<void> Redmine::GetProjects()
{
    return ReadPages<Projects>(ReadFailedEventArgs::Read::Projects,
        FromOffset(QStringLiteral(
            "/projects.json?include=time_entry_activities,trackers,enabled_modules&limit=100")),
        All, [this](std::shared_ptr<Projects> projects) {
            Raise(GetProjectsLoaded, ProjectsEventArgs { std::move(projects) });
        });
}

QFuture<void> Redmine::GetIssueStatuses()
{
    return ReadPages<IssueStatuses>(ReadFailedEventArgs::Read::IssueStatuses,
        FromOffset(QStringLiteral("/issue_statuses.json?limit=100")), All,
        [this](std::shared_ptr<IssueStatuses> statuses) {
            Raise(GetIssueStatusesLoaded, IssueStatusesEventArgs { std::move(statuses) });
        });
}

QFuture<IssueUpdate> Redmine::UpdateIssue(int issueId, const QByteArray& editIssueJson)
{
    auto promise = std::make_shared<QPromise<IssueUpdate>>();
    promise->start();
    QFuture<IssueUpdate> future = promise->future();
    const RedmineAccess access = CurrentAccess();
    const auto sentAt = std::chrono::steady_clock::now();
    std::function<void()> noteWrite = m_sharedGets->WriteNoter();
    noteWrite();
    m_transport->Send("PUT", access.RedmineUrl + QStringLiteral("/issues/%1.json").arg(issueId),
        access.ApiKey, editIssueJson, RequestTimeout(),
        [promise, sentAt, noteWrite = std::move(noteWrite)](const HttpReply& reply) {
            noteWrite();
            IssueUpdate update = IssueUpdate::FromReply(reply, RedmineHelper<QString>::DecodeText(reply));
            update.SentAt = sentAt;
            promise->addResult(update);
            promise->finish();
        });
    return future;
}

QFuture<IssueCreation> Redmine::CreateIssue(const QByteArray& newIssueJson)
{
    auto promise = std::make_shared<QPromise<IssueCreation>>();
    promise->start();
    QFuture<IssueCreation> future = promise->future();
    const RedmineAccess access = CurrentAccess();
    const auto sentAt = std::chrono::steady_clock::now();
    // The list read after it must not share one sent before the new issue was there.
    std::function<void()> noteWrite = m_sharedGets->WriteNoter();
    noteWrite();
    m_transport->Send("POST", access.RedmineUrl + QStringLiteral("/issues.json"), access.ApiKey, newIssueJson,
        RequestTimeout(), [promise, sentAt, noteWrite = std::move(noteWrite)](const HttpReply& reply) {
            noteWrite();
            IssueCreation creation
                = IssueCreation::FromReply(reply, RedmineHelper<CreatedIssue>::DecodeJson(reply));
            creation.SentAt = sentAt;
            promise->addResult(creation);
            promise->finish();
        });
    return future;
}

QFuture<CreatedIssueSearch> Redmine::FindCreatedIssue(
    int projectId, const QString& subject, std::chrono::steady_clock::time_point sentAt)
{
    auto promise = std::make_shared<QPromise<CreatedIssueSearch>>();
    promise->start();
    QFuture<CreatedIssueSearch> future = promise->future();
    // Redmine matches "~" by its words; the exact subject and the project itself (not one of
    // its subprojects) are checked here.
    const QString wanted = subject.trimmed();
    const QString path = QStringLiteral(
        "/issues.json?project_id=%1&author_id=me&status_id=*&subject=~%2&sort=id:asc&limit=100")
                             .arg(projectId)
                             .arg(QString::fromLatin1(QUrl::toPercentEncoding(wanted)));
    const RedmineAccess access = CurrentAccess();
    m_transport->Send("GET", access.RedmineUrl + path, access.ApiKey, std::nullopt, RequestTimeout(),
        [promise, projectId, wanted, sentAt](const HttpReply& reply) {
            promise->addResult(JudgeCreatedIssueSearch(reply, projectId, wanted, sentAt));
            promise->finish();
        });
    return future;
}

namespace {

// The instant a Date header names. HTTP writes "Sun, 06 Nov 1994 08:49:37 GMT"; Qt reads the
// form only with a numeric zone.
QDateTime ServerTime(const QByteArray& dateHeader)
{
    QString text = QString::fromLatin1(dateHeader).trimmed();
    for (const QLatin1String zone : { QLatin1String(" GMT"), QLatin1String(" UTC") })
        if (text.endsWith(zone))
            text = text.chopped(zone.size()) + QStringLiteral(" +0000");
    return QDateTime::fromString(text, Qt::RFC2822Date);
}

} // namespace

CreatedIssueSearch Redmine::JudgeCreatedIssueSearch(const HttpReply& reply, int projectId,
    const QString& subject, std::chrono::steady_clock::time_point sentAt)
{
    const ApiResponse<Issues> found = RedmineHelper<Issues>::DecodeJson(reply);
    CreatedIssueSearch search;
    if (!found.ErrorMessage.isEmpty() || !found.Data || !found.Data->issues) {
        search.Cause = found.ErrorMessage.isEmpty()
            ? QStringLiteral("The server's answer held no list of issues")
            : found.ErrorMessage;
        return search;
    }
    search.Searched = true;
    // The post went out this long before the server wrote its Date. Both the Date and
    // created_on are cut to the second, hence the margin.
    const auto sinceSent
        = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - sentAt);
    const QDateTime serverNow = ServerTime(reply.Date);
    const QDateTime earliest
        = serverNow.isValid() ? serverNow.addMSecs(-qint64(sinceSent.count()) - 2000) : QDateTime();
    for (const std::shared_ptr<Issue>& issue : *found.Data->issues) {
        if (!issue || !issue->project || issue->project->id != projectId
            || issue->subject.trimmed() != subject)
            continue;
        // Without the server's clock an equal issue of the user's counts as made by the post:
        // better an issue named than one made twice.
        if (earliest.isValid() && (!issue->created_on || issue->created_on->ToQDateTime() < earliest))
            continue;
        search.IssueId = issue->id;
        break;
    }
    return search;
}

QFuture<IssueReadBack> Redmine::ReadBackIssue(int issueId, std::chrono::steady_clock::time_point since)
{
    auto promise = std::make_shared<QPromise<IssueReadBack>>();
    promise->start();
    QFuture<IssueReadBack> future = promise->future();
    const RedmineAccess access = CurrentAccess();
    m_transport->Send("GET",
        access.RedmineUrl + QStringLiteral("/issues/%1.json?include=journals").arg(issueId), access.ApiKey,
        std::nullopt, RequestTimeout(), [promise, since](const HttpReply& reply) {
            const ApiResponse<IssueHistoryReply> read = RedmineHelper<IssueHistoryReply>::DecodeJson(reply);
            IssueReadBack readBack;
            if (!read.ErrorMessage.isEmpty() || !read.Data || !read.Data->issue) {
                readBack.Cause = read.ErrorMessage.isEmpty()
                    ? QStringLiteral("The server's answer held no issue")
                    : read.ErrorMessage;
            } else {
                readBack.Read = true;
                readBack.Issue = read.Data->issue;
                // As for a created issue: the Date and created_on are cut to the second.
                const auto sinceThen = std::chrono::duration_cast<std::chrono::milliseconds>(
                    std::chrono::steady_clock::now() - since);
                const QDateTime serverNow = ServerTime(reply.Date);
                if (serverNow.isValid())
                    readBack.Since = serverNow.addMSecs(-qint64(sinceThen.count()) - 2000);
            }
            promise->addResult(readBack);
            promise->finish();
        });
    return future;
}

QFuture<void> Redmine::GetMemberships(int projectId)
{
    return ReadPages<Memberships>(ReadFailedEventArgs::Read::Memberships,
        FromOffset(QStringLiteral("/projects/%1/memberships.json?limit=100").arg(projectId)), All,
        [this, projectId](std::shared_ptr<Memberships> memberships) {
            Raise(GetMembershipsLoaded, MembershipsEventArgs { std::move(memberships), projectId });
        });
}

QFuture<void> Redmine::GetTrackers()
{
    return ReadPages<Trackers>(ReadFailedEventArgs::Read::Trackers,
        FromOffset(QStringLiteral("/trackers.json?limit=100")), All,
        [this](std::shared_ptr<Trackers> trackers) {
            Raise(GetTrackersLoaded, TrackersEventArgs { std::move(trackers) });
        });
}

QFuture<void> Redmine::GetIssuePriorities()
{
    return ReadPages<IssuePriorities>(ReadFailedEventArgs::Read::IssuePriorities,
        FromOffset(QStringLiteral("/enumerations/issue_priorities.json?limit=100")), All,
        [this](std::shared_ptr<IssuePriorities> priorities) {
            Raise(GetIssuePrioritiesLoaded, IssuePrioritiesEventArgs { std::move(priorities) });
        });
}

QStringList Redmine::ServerReasons(const QByteArray& body)
{
    const auto read = ServerErrorsContract::Default().ServerErrors.Read(body);
    if (!read.Ok() || !read.Record || !read.Record->errors)
        return {};
    QStringList reasons;
    for (const QString& reason : *read.Record->errors)
        if (!reason.trimmed().isEmpty())
            reasons.append(reason.trimmed());
    return reasons;
}

QString Redmine::RedirectCause(const HttpReply& reply)
{
    const QString target = QString::fromUtf8(reply.Location);
    return QStringLiteral("The server points to ")
        + (target.isEmpty() ? QStringLiteral("no address") : target);
}

double Redmine::HoursOf(qint64 seconds)
{
    // Whole hours count the days too, so a timer left running past midnight
    // books all of its time. Minutes are booked in whole hundredths of an
    // hour, truncated; the seconds are dropped.
    const qint64 hoursComponent = seconds / 3600;
    const qint64 minutesComponent = (seconds / 60) % 60;
    const double minutePart = minutesComponent == 0 ? 0.0 : double(minutesComponent * 100 / 60) / 100.0;
    return double(hoursComponent) + minutePart;
}

void Redmine::BookTimeEntry(int issueId, int userId, int activityId, qint64 seconds, QDate spentOn,
    std::function<void(const TimeEntryBooking&)> done, const QString& onlyOn)
{
    const double hours = HoursOf(seconds);
    if (hours < 0.02) {
        done(TimeEntryBooking::NotSent());
        return;
    }

    NewTimeEntry entry;
    entry.time_entry = std::make_shared<NewTimeEntry::TimeEntry>();
    entry.time_entry->hours = hours;
    entry.time_entry->spent_on
        = (spentOn.isValid() ? spentOn : QDate::currentDate()).toString(QStringLiteral("yyyy-MM-dd"));
    entry.time_entry->activity_id = activityId;
    entry.time_entry->comments = QStringLiteral("");
    entry.time_entry->user_id = userId;
    entry.time_entry->issue_id = issueId;
    const QByteArray body = NewTimeEntryContract::Default().NewTimeEntry.Write(entry);

    const RedmineAccess access = CurrentAccess();
    // Judged on the access the post would use: ids of one server mean other issues and other
    // people on another.
    if (!onlyOn.isEmpty() && !UrlValidator::SameServer(access.RedmineUrl, onlyOn)) {
        HttpReply notSent = HttpReply::Failed(HttpReply::FailureKind::Other, OtherServerMessage(onlyOn));
        notSent.MayHaveArrived = false;
        done(TimeEntryBooking::FromReply(notSent));
        return;
    }
    // The reload of the issue's total that follows must not share a read sent before the post.
    std::function<void()> noteWrite = m_sharedGets->WriteNoter();
    noteWrite();
    m_transport->Send("POST", access.RedmineUrl + QStringLiteral("/time_entries.json"), access.ApiKey, body,
        RequestTimeout(), [done = std::move(done), noteWrite = std::move(noteWrite)](const HttpReply& reply) {
            noteWrite();
            done(TimeEntryBooking::FromReply(reply));
        });
}

void Redmine::FindTimeEntries(int issueId, int userId, QDate spentOn,
    std::function<void(const ApiResponse<TimeEntries>&)> done, const QString& onlyOn)
{
    const RedmineAccess access = CurrentAccess();
    if (!onlyOn.isEmpty() && !UrlValidator::SameServer(access.RedmineUrl, onlyOn)) {
        done({ nullptr, 500, QStringLiteral("Exception occurred: ") + OtherServerMessage(onlyOn) });
        return;
    }
    const QString path = QStringLiteral("/time_entries.json?issue_id=%1&user_id=%2&spent_on=%3&limit=100")
                             .arg(issueId)
                             .arg(userId)
                             .arg(spentOn.toString(QStringLiteral("yyyy-MM-dd")));
    RedmineHelper<TimeEntries>(*m_transport)
        .MakeGetCallResponseAsJson(access.RedmineUrl + path, access.ApiKey, std::move(done));
}

std::optional<QString> Redmine::ConnectionTestUrl(const RedmineAccess& access)
{
    if (access.RedmineUrl.trimmed().isEmpty() || access.ApiKey.trimmed().isEmpty())
        return std::nullopt;
    QString url = access.RedmineUrl;
    while (url.endsWith(QLatin1Char('/')))
        url.chop(1);
    return url + QStringLiteral("/users/current.json");
}

ConnectionTestResult Redmine::JudgeConnectionTest(const HttpReply& reply, const QString& serverUrl)
{
    // The console keeps the whole finding; the status bar gets a few words of it.
    const auto failed = [](const QString& line, const QString& cause) {
        Console::Line(line);
        return ConnectionTestResult { false, cause };
    };
    switch (reply.Failure) {
    case HttpReply::FailureKind::None:
        break;
    case HttpReply::FailureKind::Network:
        return failed(QStringLiteral("Network error: ") + reply.ErrorMessage,
            QStringLiteral("Cannot reach the server"));
    case HttpReply::FailureKind::Timeout:
        return failed(QStringLiteral("Connection timeout: ") + reply.ErrorMessage,
            QStringLiteral("Cannot reach the server"));
    case HttpReply::FailureKind::Other:
        // Mostly an address that no request can be sent to; the user can correct it in Settings
        // once the status bar says what is wrong with it.
        return failed(QStringLiteral("Connection test failed: ") + reply.ErrorMessage,
            UrlValidator::AddressFault(serverUrl).value_or(QStringLiteral("Connection test failed")));
    case HttpReply::FailureKind::TooLarge:
        return failed(reply.ErrorMessage, reply.ErrorMessage);
    }

    if (HttpStatus::IsSuccess(reply.StatusCode)) {
        const HttpReply::DecodedText body = reply.BodyText();
        if (!body.Text)
            return failed(QStringLiteral("Connection test failed: ") + body.Error,
                QStringLiteral("Connection test failed"));
        const QString& text = *body.Text;
        if (!text.trimmed().isEmpty()
            && (text.contains(QLatin1String("\"user\"")) || text.contains(QLatin1String("\"project\""))))
            return { true, QString() };
    }

    QString line;
    if (IsRedirect(reply.StatusCode))
        line = RedirectCause(reply);
    else if (reply.StatusCode == 401)
        line = QStringLiteral("Invalid API key or insufficient permissions");
    else if (reply.StatusCode == 404)
        line = QStringLiteral("Redmine endpoint not found. Check base URL");
    else
        line = QStringLiteral("Connection failed with status: ") + HttpStatus::Name(reply.StatusCode);
    return failed(line, line);
}

void Redmine::StartConnectionTest(std::function<void(const ConnectionTestResult&)> done)
{
    const RedmineAccess access = CurrentAccess();
    const std::optional<QString> url = ConnectionTestUrl(access);
    if (!url) {
        done({ false, QStringLiteral("No server address or API key") });
        return;
    }
    m_transport->Send("GET", *url, access.ApiKey, std::nullopt, RequestTimeout(),
        [done = std::move(done), server = access.RedmineUrl](
            const HttpReply& reply) { done(JudgeConnectionTest(reply, server)); });
}

} // namespace Quorvel
