#pragma once

// A scripted Redmine for the issue-panel tests: projects, the signed-in user and issues are
// handed to the main window directly; the server answers the panels' own requests (memberships,
// the issue after a booking, its details for Edit), the booking's check of time entries and the
// bookings, as each test sets it up.

#include "WindowControls.h"
#include "records/AccountReply.h"
#include "records/IssueReplies.h"
#include "records/ProjectsReply.h"
#include "redmine/Redmine.h"
#include "shell/App.h"
#include "shell/IssuePanel.h"
#include "shell/IssuePanelViewModel.h"
#include "shell/MainWindow.h"
#include "support/ScriptedHttpServer.h"

#include <QApplication>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLayout>
#include <QRegularExpression>
#include <QUrlQuery>
#include <condition_variable>
#include <mutex>
#include <optional>

namespace PanelTest {

using namespace Quorvel;
using Quorvel::Testing::ScriptedHttpServer;
using Quorvel::Testing::ScriptedReply;
using Quorvel::Testing::ScriptedRequest;

inline App* Application()
{
    return static_cast<App*>(qApp);
}

inline MainWindow* Window()
{
    return Application()->MainWindow();
}

inline IssuePanelViewModel* ViewModel()
{
    return Window()->IssuePanelViewModel();
}

constexpr int UserId = 5;
constexpr int WebProject = 1; // activities Design (9) and Development (10)
constexpr int EmptyProject = 2; // no activity to book on
constexpr int DesignActivity = 9;
constexpr int DevelopmentActivity = 10;

inline std::shared_ptr<Issue> MakeIssue(int id, const QString& subject,
    const QString& description = QString(), int projectId = WebProject,
    const QString& status = QStringLiteral("New"))
{
    auto issue = std::make_shared<Issue>();
    issue->id = id;
    issue->subject = subject;
    issue->description = description;
    issue->project = std::make_shared<NamedReference>();
    issue->project->id = projectId;
    issue->project->name = projectId == WebProject ? QStringLiteral("Web") : QStringLiteral("Other");
    issue->priority = std::make_shared<NamedReference>();
    issue->priority->name = QStringLiteral("Normal");
    issue->status = std::make_shared<Status>();
    issue->status->name = status;
    issue->tracker = std::make_shared<NamedReference>();
    issue->tracker->id = 3;
    issue->tracker->name = QStringLiteral("Support");
    return issue;
}

inline std::shared_ptr<Quorvel::Projects> MakeProjects()
{
    auto activity = [](int id, const QString& name) {
        auto a = std::make_shared<NamedReference>();
        a->id = id;
        a->name = name;
        return a;
    };
    auto web = std::make_shared<Quorvel::Project>();
    web->id = WebProject;
    web->name = QStringLiteral("Web");
    web->time_entry_activities = QList<std::shared_ptr<NamedReference>> {
        activity(DesignActivity, QStringLiteral("Design")),
        activity(DevelopmentActivity, QStringLiteral("Development")),
    };
    auto empty = std::make_shared<Quorvel::Project>();
    empty->id = EmptyProject;
    empty->name = QStringLiteral("Other");
    empty->time_entry_activities = QList<std::shared_ptr<NamedReference>> {};
    auto projects = std::make_shared<Quorvel::Projects>();
    projects->projects = QList<std::shared_ptr<Quorvel::Project>> { web, empty };
    return projects;
}

inline std::shared_ptr<Account> MakeAccount()
{
    auto account = std::make_shared<Account>();
    account->user = std::make_shared<User>();
    account->user->id = UserId;
    account->user->firstname = QStringLiteral("Ada");
    account->user->lastname = QStringLiteral("Lovelace");
    return account;
}

// Answers the panels' requests from the hours logged per issue and books posts as the test says.
class FakeRedmine
{
public:
    FakeRedmine()
    {
        m_server.SetHandler([this](const ScriptedRequest& request) { return Answer(request); });
    }
    ~FakeRedmine() { ReleasePosts(); }

    QString Url() const { return m_server.Url(); }

    void SetLoggedHours(int issueId, const QList<double>& hours)
    {
        std::lock_guard lock(m_mutex);
        m_hours[issueId] = hours;
    }
    // The statuses an issue's details offer (New and Closed by default).
    void SetAllowedStatuses(const QStringList& names)
    {
        std::lock_guard lock(m_mutex);
        m_allowedStatuses = names;
    }
    // Whether the issue's replies carry its spent_hours (as for a user who may see time entries).
    void SetSpentHoursShown(bool shown)
    {
        std::lock_guard lock(m_mutex);
        m_spentShown = shown;
    }
    // GETs of the issue alone, or with its details (include=allowed_statuses).
    int IssueReads(int issueId, bool details) const
    {
        int count = 0;
        for (const ScriptedRequest& request :
            Requests("GET", QStringLiteral("/issues/%1.json").arg(issueId).toUtf8()))
            count += request.Query().contains("allowed_statuses") == details ? 1 : 0;
        return count;
    }
    // When the time entries it lists were made (ISO 8601; an old date by default).
    void SetEntriesCreatedOn(const QString& createdOn)
    {
        std::lock_guard lock(m_mutex);
        m_createdOn = createdOn;
    }
    // What a read of time entries gets instead of the list, when set.
    void SetTimeEntriesReply(std::optional<ScriptedReply> reply)
    {
        std::lock_guard lock(m_mutex);
        m_timeEntriesReply = std::move(reply);
    }
    // What a booking gets (201 with the entry by default).
    void SetPostReply(const ScriptedReply& reply)
    {
        std::lock_guard lock(m_mutex);
        m_postReply = reply;
    }
    void ResetPostReply() { SetPostReply(DefaultPostReply()); }

    // While held, a booking's post waits at the server for ReleasePosts before it is answered,
    // so that what the booking carries is still in flight when the test looks at it. Release
    // well within the client's time-out.
    void HoldPosts()
    {
        std::lock_guard lock(m_holdMutex);
        m_holding = true;
    }
    void ReleasePosts()
    {
        {
            std::lock_guard lock(m_holdMutex);
            m_holding = false;
        }
        m_released.notify_all();
    }

    // Requests before this moment are no longer counted (each test starts from here).
    void Mark() { m_mark = m_server.RequestCount(); }

    QList<ScriptedRequest> Requests(const QByteArray& method, const QByteArray& path) const
    {
        QList<ScriptedRequest> matching;
        const QList<ScriptedRequest> requests = m_server.Requests();
        for (const ScriptedRequest& request : requests.mid(m_mark)) {
            if (request.Method == method && request.Path() == path)
                matching.append(request);
        }
        return matching;
    }
    QList<ScriptedRequest> Posts() const { return Requests("POST", "/time_entries.json"); }
    int TimeEntryReads(int issueId) const
    {
        int count = 0;
        for (const ScriptedRequest& request : Requests("GET", "/time_entries.json")) {
            const QUrlQuery query(QString::fromUtf8(request.Query()));
            // The booker's listing of one user's day before a post is no read of the total.
            if (query.queryItemValue(QStringLiteral("issue_id")) == QString::number(issueId)
                && !query.hasQueryItem(QStringLiteral("user_id")))
                ++count;
        }
        return count;
    }

    static ScriptedReply DefaultPostReply()
    {
        return ScriptedReply::Json(201,
            R"({"time_entry":{"id":1,"hours":0.03,"comments":"","spent_on":"2024-05-01",)"
            R"("created_on":"2024-05-01T08:30:00Z","updated_on":"2024-05-01T08:30:00Z"}})");
    }

private:
    ScriptedReply Answer(const ScriptedRequest& request)
    {
        if (request.Method == "POST") {
            std::unique_lock hold(m_holdMutex);
            m_released.wait(hold, [this] { return !m_holding; });
        }
        std::lock_guard lock(m_mutex);
        const QString path = QString::fromUtf8(request.Path());
        const QUrlQuery query(QString::fromUtf8(request.Query()));
        if (request.Method == "POST" && path == QLatin1String("/time_entries.json"))
            return m_postReply;
        // The key is accepted, so the window counts as connected. No account is served: the
        // window's own lists would take the place of the panels a test makes.
        if (path == QLatin1String("/users/current.json"))
            return ScriptedReply::Json(200, R"({"user":{"id":5,"login":"ada"}})");
        if (path == QLatin1String("/time_entries.json")) {
            if (m_timeEntriesReply)
                return *m_timeEntriesReply;
            const int issueId = query.queryItemValue(QStringLiteral("issue_id")).toInt();
            QStringList entries;
            for (double h : m_hours.value(issueId))
                entries.append(QStringLiteral(R"({"id":%1,"hours":%2,"created_on":"%3",)"
                                              R"("updated_on":"2024-05-01T08:30:00Z"})")
                                   .arg(entries.size() + 1)
                                   .arg(h)
                                   .arg(m_createdOn));
            return ScriptedReply::Json(200,
                QStringLiteral(R"({"time_entries":[%1],"total_count":%2,"offset":0,"limit":100})")
                    .arg(entries.join(QLatin1Char(',')))
                    .arg(entries.size())
                    .toUtf8());
        }
        static const QRegularExpression memberships(QStringLiteral("^/projects/(\\d+)/memberships\\.json$"));
        if (memberships.match(path).hasMatch())
            return ScriptedReply::Json(
                200, R"({"memberships":[{"id":1,"user":{"id":5,"name":"Ada Lovelace"}}],"total_count":1})");
        static const QRegularExpression issue(QStringLiteral("^/issues/(\\d+)\\.json$"));
        if (const auto match = issue.match(path); match.hasMatch()) {
            const int issueId = match.captured(1).toInt();
            QString members = QStringLiteral(R"("id":%1,"subject":"from server")").arg(issueId);
            if (m_spentShown) {
                double spent = 0;
                for (double h : m_hours.value(issueId))
                    spent += h;
                members += QStringLiteral(R"(,"spent_hours":%1)").arg(spent);
            }
            if (query.queryItemValue(QStringLiteral("include")).contains(QLatin1String("allowed_statuses"))) {
                QStringList statuses;
                for (qsizetype i = 0; i < m_allowedStatuses.size(); ++i)
                    statuses.append(QStringLiteral(R"({"id":%1,"name":"%2","is_closed":false})")
                                        .arg(i + 1)
                                        .arg(m_allowedStatuses.at(i)));
                members += QStringLiteral(R"(,"allowed_statuses":[%1])").arg(statuses.join(QLatin1Char(',')));
            }
            return ScriptedReply::Json(200, QStringLiteral("{\"issue\":{%1}}").arg(members).toUtf8());
        }
        return ScriptedReply::Empty(404);
    }

    std::atomic<int> m_mark { 0 };
    mutable std::mutex m_mutex;
    QHash<int, QList<double>> m_hours;
    QStringList m_allowedStatuses { QStringLiteral("New"), QStringLiteral("Closed") };
    bool m_spentShown = true;
    QString m_createdOn = QStringLiteral("2024-05-01T08:30:00Z");
    std::optional<ScriptedReply> m_timeEntriesReply;
    ScriptedReply m_postReply = DefaultPostReply();
    std::mutex m_holdMutex;
    std::condition_variable m_released;
    bool m_holding = false;
    // Last, so that it stops answering before the state its handler reads goes away.
    ScriptedHttpServer m_server;
};

// Points the main window at the fake server with the signed-in user and the projects loaded,
// and no pending entry.
inline void Connect(FakeRedmine& server)
{
    Window()->ChangeSettings([&server](Settings& settings) {
        settings.RedmineUrl = server.Url();
        settings.ApiKey = QStringLiteral("0123456789abcdef");
        settings.IssueTime = std::make_shared<Quorvel::Timer>();
    });
    Window()->StoreProjects(MakeProjects());
    Window()->StoreAccount(MakeAccount());
}

inline QList<int> PanelIds()
{
    QList<int> ids;
    for (const auto& panel : ViewModel()->IssuePanels())
        ids.append(panel->Name().toInt());
    return ids;
}

// Issue ids in the order the window shows their blocks.
inline QList<int> ShownIds()
{
    QList<int> ids;
    QLayout* layout = Controls(Window()).DynamicContainer->layout();
    for (int i = 0; i < layout->count(); ++i) {
        if (QWidget* widget = layout->itemAt(i)->widget())
            ids.append(widget->objectName().mid(QStringLiteral("IssuePanel").size()).toInt());
    }
    return ids;
}

inline QList<std::shared_ptr<Issue>> IssuesOf(const QList<int>& ids)
{
    QList<std::shared_ptr<Issue>> issues;
    for (int id : ids)
        issues.append(MakeIssue(id, QStringLiteral("Issue %1").arg(id)));
    return issues;
}

inline void ClearPanels()
{
    if (Window()->RunningIssue() != 0)
        if (IssuePanel* running = ViewModel()->FindPanel(Window()->RunningIssue()))
            running->OnStartClicked();
    ViewModel()->AddIssues({});
}

} // namespace PanelTest
