// MainWindow, offscreen, talking to this run's private Redmine: the account name, every list
// the refresh chain loads, the timed refresh, booking a pending entry saved by a previous
// session, recovering once an unreachable server or a bad key is fixed, and "my issues"
// found past the first page of the full list.

#include "WindowControls.h"
#include "dialogs/SettingsDialog.h"
#include "records/SettingsFile.h"
#include "redmine/Redmine.h"
#include "shell/IssuePanel.h"
#include "shell/IssuePanelViewModel.h"
#include "shell/MainWindow.h"
#include "shell/SettingsStore.h"
#include "support/RedmineServerInfo.h"
#include "support/RestCall.h"
#include "support/TcpForwarder.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>
#include <algorithm>
#include <chrono>
#include <memory>

using Quorvel::IssuePanel;
using Quorvel::MainWindow;
using Quorvel::Settings;
using Quorvel::SettingsStore;
using Quorvel::Testing::RestCall;
using Quorvel::Testing::RestReply;

namespace {

// Collects the ids of the issues in list order. Null entries are skipped, so a hole in a reply
// does not crash the comparison.
QList<int> Ids(const QList<std::shared_ptr<Quorvel::Issue>>& issues)
{
    QList<int> ids;
    for (const auto& issue : issues)
        if (issue)
            ids << issue->id;
    return ids;
}

} // namespace

// Each test writes a settings file under a fresh temporary HOME before it builds the window. The
// window is checked against a live server whose users, projects and seeded issues come from
// RedmineServerInfo.
class MainWindowRedmineTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void nameAndListsArrive();
    void refreshRepeatsTheChain();
    void wrongKeyIsTestedAgainAtEveryInterval();
    void serverThatComesUpFillsTheWindow();
    void wrongKeyFixedInSettingsSignsIn();
    void assignedToMeIsTheServersOwnList();
    void pendingEntryIsBookedOnceAndSettled();
    void shortPendingEntryIsSettledWithoutBooking();

private:
    // Reads a user record from the server info by role key. An unknown key yields an empty object,
    // whose fields read as empty or 0.
    QJsonObject User(const QString& which) const { return m_info.Json()["users"][which].toObject(); }
    QJsonObject Project(const QString& identifier) const;
    void WriteSettings(const Settings& settings);
    Settings ServerSettings(const QString& user) const;
    // A fresh issue in the Web project, created with the admin key, assigned to `assignee`
    // (0: nobody).
    int CreateIssue(int assignee = 0);
    // Logs `hours` on the issue as the admin.
    void LogTime(int issueId, double hours);
    // Times two minutes on the issue's panel and books them; false when it could not.
    bool BookTwoMinutes(MainWindow& window, int issueId);
    // The ids of the server's own answer to "issues assigned to me" for that key, in its order.
    QList<int> AssignedOnServer(const QString& key);
    static QList<int> PanelIds(MainWindow& window);
    QJsonArray TimeEntries(int issueId);
    // Builds a MainWindow with no parent. It reads the settings file written under the temporary
    // HOME, so WriteSettings must come first.
    std::unique_ptr<MainWindow> Build() { return std::make_unique<MainWindow>(nullptr); }

    // Loaded once in initTestCase and shared, read-only, by every test.
    Quorvel::Testing::RedmineServerInfo m_info;
    // Created in init and removed in cleanup, so no test sees another's settings.
    std::unique_ptr<QTemporaryDir> m_home;
    QByteArray m_oldHome;
};

void MainWindowRedmineTest::initTestCase()
{
    // If the server info cannot be loaded, every test is skipped, since none can run without the
    // server.
    m_info = Quorvel::Testing::RedmineServerInfo::Load();
    QVERIFY2(m_info.Ok(), qPrintable(m_info.Error()));
    // A process-wide setting that holds for every request the window sends in this run.
    Quorvel::Redmine::SetRequestTimeout(std::chrono::seconds(30));
}

void MainWindowRedmineTest::init()
{
    // HOME is pointed at the temporary folder so the window reads and writes its settings there.
    // The old value is kept so cleanup can restore it.
    m_home = std::make_unique<QTemporaryDir>();
    QVERIFY(m_home->isValid());
    m_oldHome = qgetenv("HOME");
    qputenv("HOME", QFile::encodeName(m_home->path()));
}

void MainWindowRedmineTest::cleanup()
{
    // HOME is restored before the folder it points at is deleted.
    qputenv("HOME", m_oldHome);
    m_home.reset();
}

// A linear search over the seeded projects. An empty object comes back when none matches, so an
// ["id"] read on it gives 0.
QJsonObject MainWindowRedmineTest::Project(const QString& identifier) const
{
    for (const QJsonValue value : m_info.Json()["projects"].toArray())
        if (value.toObject()["identifier"].toString() == identifier)
            return value.toObject();
    return {};
}

void MainWindowRedmineTest::WriteSettings(const Settings& settings)
{
    // A failing QVERIFY here only returns from this helper. The failure is recorded, but the
    // calling test goes on.
    SettingsStore store(SettingsStore::EnsureSettingsFolder(m_home->path()));
    QVERIFY(store.Save(settings));
}

Settings MainWindowRedmineTest::ServerSettings(const QString& user) const
{
    // The key of the named user on the run's server, the full issue list, and a fresh Timer whose
    // pending-entry fields tests can fill in.
    Settings settings;
    settings.RedmineUrl = m_info.String("url");
    settings.ApiKey = User(user)["api_key"].toString();
    settings.ShowAllIssues = true;
    settings.IssueTime = std::make_shared<Quorvel::Timer>();
    return settings;
}

int MainWindowRedmineTest::CreateIssue(int assignee)
{
    // The UUID in the subject keeps issues from repeated runs apart.
    QJsonObject issue {
        { "project_id", Project("web")["id"].toInt() },
        { "subject",
            QStringLiteral("Pending booking %1").arg(QUuid::createUuid().toString(QUuid::WithoutBraces)) },
    };
    // With 0 the field is left out entirely.
    if (assignee != 0)
        issue["assigned_to_id"] = assignee;
    const RestReply reply = RestCall("POST", m_info.String("url") + QStringLiteral("/issues.json"),
        User("admin")["api_key"].toString(), QJsonObject { { "issue", issue } });
    // On failure this only warns. The missing id then reads as 0, which is why callers check
    // issueId > 0.
    if (reply.Status != 201)
        qWarning() << "creating an issue gave" << reply.Status << reply.Json;
    return reply.Json["issue"]["id"].toInt();
}

void MainWindowRedmineTest::LogTime(int issueId, double hours)
{
    // Entries are logged under the Design activity id listed in the server info.
    const QJsonObject entry { { "issue_id", issueId }, { "hours", hours },
        { "activity_id", m_info.Json()["activities"]["Design"].toInt() } };
    const RestReply reply = RestCall("POST", m_info.String("url") + QStringLiteral("/time_entries.json"),
        User("admin")["api_key"].toString(), QJsonObject { { "time_entry", entry } });
    QCOMPARE(reply.Status, 201);
}

bool MainWindowRedmineTest::BookTwoMinutes(MainWindow& window, int issueId)
{
    // FindPanel is null when the shown list has no panel for that issue.
    IssuePanel* panel = window.IssuePanelViewModel()->FindPanel(issueId);
    if (!panel)
        return false;
    // findText returns -1 when the panel's activity box has no "Development" entry.
    const int development = panel->ActivityBox()->findText(QStringLiteral("Development"));
    if (development < 0)
        return false;
    panel->ActivityBox()->setCurrentIndex(development);
    // The first click starts the panel's timer and the second, after at least 150 counted seconds,
    // stops it. The helper then waits up to 30 seconds for the Booker's pending bookings.
    panel->OnStartClicked();
    if (!QTest::qWaitFor([&] { return panel->Seconds() >= 150; }, 10000))
        return false;
    panel->OnStartClicked();
    return window.IssuePanelViewModel()->Booker().WaitForBookings(std::chrono::seconds(30));
}

QList<int> MainWindowRedmineTest::AssignedOnServer(const QString& key)
{
    // The same query the test takes as the server's own "assigned to me" list, newest update
    // first. Order matters because panel ids are compared to it as a list.
    const RestReply reply = RestCall("GET",
        m_info.String("url")
            + QStringLiteral(
                "/issues.json?assigned_to_id=me&offset=0&limit=100&include=attachments&sort=updated_on:desc"),
        key);
    QList<int> ids;
    for (const QJsonValue value : reply.Json["issues"].toArray())
        ids << value.toObject()["id"].toInt();
    return ids;
}

QList<int> MainWindowRedmineTest::PanelIds(MainWindow& window)
{
    QList<int> ids;
    for (const auto& panel : window.IssuePanelViewModel()->IssuePanels())
        ids << panel->Issue()->id;
    return ids;
}

QJsonArray MainWindowRedmineTest::TimeEntries(int issueId)
{
    // Read with the admin key, so entries logged by any user are included.
    const RestReply reply = RestCall("GET",
        m_info.String("url") + QStringLiteral("/time_entries.json?issue_id=%1&limit=100").arg(issueId),
        User("admin")["api_key"].toString());
    return reply.Json["time_entries"].toArray();
}

void MainWindowRedmineTest::nameAndListsArrive()
{
    WriteSettings(ServerSettings("member"));
    auto window = Build();
    // The settings file written just before means this start is not treated as a first start.
    QVERIFY(!window->FirstStart());
    // The start's test goes on while the window shows; its outcome comes from the event loop.
    QTRY_COMPARE_WITH_TIMEOUT(window->Connected(), true, 20000);

    const QJsonObject mia = User("member");
    QTRY_COMPARE_WITH_TIMEOUT(Controls(window).lblAccountName->text(),
        mia["firstname"].toString() + QLatin1Char(' ') + mia["lastname"].toString(), 20000);
    // The account record must be Mia's, not only her displayed name.
    QCOMPARE(window->Account()->user->id, mia["id"].toInt());

    QTRY_VERIFY_WITH_TIMEOUT(window->IssuesLoaded(), 30000);
    QTRY_VERIFY_WITH_TIMEOUT(window->IssuesWatchers() && window->IssueStatuses() && window->IssuePriorities()
            && window->Trackers(),
        30000);

    const auto projects = window->Projects();
    QVERIFY(projects && projects->projects);
    QList<int> projectIds;
    for (const auto& project : *projects->projects)
        projectIds << project->id;
    for (const QString& identifier :
        { QStringLiteral("web"), QStringLiteral("mobile"), QStringLiteral("docs") })
        QVERIFY2(projectIds.contains(Project(identifier)["id"].toInt()), qPrintable(identifier));

    // Every seeded issue assigned to Mia is in the all-issues list.
    const auto issues = window->Issues();
    QVERIFY(issues && issues->issues);
    const QList<int> issueIds = Ids(*issues->issues);
    // Counts the matches so the test cannot pass when no seeded issue is assigned to Mia.
    int assignedToMia = 0;
    for (const QJsonValue value : m_info.Json()["issues"].toArray()) {
        const QJsonObject seeded = value.toObject();
        if (seeded["assigned_to_id"].toInt() == mia["id"].toInt()) {
            ++assignedToMia;
            QVERIFY2(issueIds.contains(seeded["id"].toInt()), qPrintable(seeded["subject"].toString()));
        }
    }
    QVERIFY(assignedToMia > 0);

    QList<int> trackerIds;
    for (const auto& tracker : *window->Trackers()->trackers)
        trackerIds << tracker->id;
    QVERIFY(trackerIds.contains(m_info.Json()["trackers"]["Bug"].toInt()));
    QVERIFY(!window->IssueStatuses()->issue_statuses->isEmpty());
    QVERIFY(!window->IssuePriorities()->issue_priorities->isEmpty());

    // The issue list was rebuilt from the all-issues list once it was there: one panel per
    // issue, in the list's order.
    QTRY_COMPARE_WITH_TIMEOUT(window->IssuePanelViewModel()->IssuePanels().size(), issueIds.size(), 60000);
    QList<int> panelIds;
    for (const auto& panel : window->IssuePanelViewModel()->IssuePanels())
        panelIds << panel->Issue()->id;
    QCOMPARE(panelIds, issueIds);
    QCOMPARE(Controls(window).StatusPanel->text(), QStringLiteral("Ready"));
}

void MainWindowRedmineTest::refreshRepeatsTheChain()
{
    Settings settings = ServerSettings("member");
    // The shortest interval, so refreshes follow each other quickly.
    settings.IssueListUpdateInterval = 1;
    WriteSettings(settings);
    auto window = Build();
    QTRY_VERIFY_WITH_TIMEOUT(window->IssuesLoaded(), 30000);
    // Both records are kept to compare against later replies.
    const auto firstProjects = window->Projects();
    const auto firstIssues = window->Issues();
    // Each reply is a new record, so a refresh shows as a replaced reference.
    QTRY_VERIFY_WITH_TIMEOUT(window->Projects() != firstProjects, 60000);
    QTRY_VERIFY_WITH_TIMEOUT(window->Issues() != firstIssues, 60000);
    QVERIFY(window->Issues()->issues);
}

void MainWindowRedmineTest::wrongKeyIsTestedAgainAtEveryInterval()
{
    Settings settings = ServerSettings("member");
    settings.ApiKey = QString(40, QLatin1Char('0'));
    settings.IssueListUpdateInterval = 1;
    WriteSettings(settings);
    auto window = Build();
    QTRY_COMPARE_WITH_TIMEOUT(Controls(window).StatusPanel->text(),
        QStringLiteral("Invalid API key or insufficient permissions"), 20000);
    QCOMPARE(window->Connected(), false);
    // Lets further timed retries run. None of them may fill in projects or the account while the
    // key is still refused.
    QTest::qWait(1500);
    QVERIFY(!window->Projects());
    QVERIFY(!window->Account());
    QCOMPARE(Controls(window).lblAccountName->text(), QStringLiteral("Your Name"));
    QCOMPARE(
        Controls(window).StatusPanel->text(), QStringLiteral("Invalid API key or insufficient permissions"));

    // The right key in place: the next test succeeds and the window signs in by itself.
    const QString rightKey = User("member")["api_key"].toString();
    // ChangeSettings edits the live settings in place, with no restart.
    window->ChangeSettings([&](Settings& live) { live.ApiKey = rightKey; });
    const QJsonObject mia = User("member");
    QTRY_COMPARE_WITH_TIMEOUT(Controls(window).lblAccountName->text(), mia["name"].toString(), 60000);
    QCOMPARE(window->Account()->user->id, mia["id"].toInt());
    QTRY_VERIFY_WITH_TIMEOUT(window->Projects() && window->IssuesLoaded(), 60000);
    QTRY_COMPARE_WITH_TIMEOUT(Controls(window).StatusPanel->text(), QStringLiteral("Ready"), 60000);
}

void MainWindowRedmineTest::serverThatComesUpFillsTheWindow()
{
    const QJsonObject mia = User("member");
    // 1.5 hours logged by the admin shows on the panel as "01:30", that is one hour and thirty
    // minutes.
    const int issueId = CreateIssue(mia["id"].toInt());
    QVERIFY(issueId > 0);
    LogTime(issueId, 1.5);

    // The server's port refuses until the forwarder opens: a server that is not up yet.
    Quorvel::Testing::TcpForwarder forwarder(QStringLiteral("127.0.0.1"), QUrl(m_info.String("url")).port());
    const int interval = 3;
    Settings settings = ServerSettings("member");
    settings.RedmineUrl = forwarder.Url();
    settings.ShowAllIssues = false; // the user's own issues
    settings.IssueListUpdateInterval = interval;
    WriteSettings(settings);
    auto window = Build();
    QTRY_COMPARE_WITH_TIMEOUT(
        Controls(window).StatusPanel->text(), QStringLiteral("Cannot reach the server"), 20000);
    QCOMPARE(window->Connected(), false);
    QCOMPARE(Controls(window).lblAccountName->text(), QStringLiteral("Your Name"));

    QVERIFY(forwarder.Open());
    QElapsedTimer since;
    since.start();
    // Without a restart: the name, the panels, the logged totals. The retry comes within an
    // interval and the chain follows at once (the times are printed); the waits leave room for
    // a loaded machine under a sanitizer, where the chain alone can take longer than an interval.
    QTRY_COMPARE_WITH_TIMEOUT(Controls(window).lblAccountName->text(), mia["name"].toString(), 60000);
    const qint64 nameAfter = since.elapsed();
    QCOMPARE(window->Account()->user->id, mia["id"].toInt());
    QTRY_VERIFY_WITH_TIMEOUT(window->IssuePanelViewModel()->FindPanel(issueId), 60000);
    IssuePanel* panel = window->IssuePanelViewModel()->FindPanel(issueId);
    QTRY_COMPARE_WITH_TIMEOUT(panel->TimeLogLabel()->text(), QStringLiteral("01:30"), 60000);
    qInfo("name %lld ms, panel with its total %lld ms after the server came up", nameAfter, since.elapsed());
    QCOMPARE(Controls(window).StatusPanel->text(), QStringLiteral("Ready"));
    // Shows the window's traffic really went through the forwarder.
    QVERIFY(forwarder.ConnectionCount() > 0);
    // The panels are the server's own list of Mia's issues. Other tests may add to it meanwhile and
    // a refresh rebuilds the panels, so both sides are read together, once a round, until they
    // agree; the pair compared is the pair read.
    QList<int> shown;
    QList<int> assigned;
    const bool agreed = QTest::qWaitFor(
        [&] {
            shown = PanelIds(*window);
            assigned = AssignedOnServer(mia["api_key"].toString());
            return shown == assigned;
        },
        60000);
    // Compared before QVERIFY so a mismatch prints both lists.
    QCOMPARE(shown, assigned);
    QVERIFY(agreed);

    // A booking now carries Mia's id.
    const auto period = IssuePanel::ClockPeriod();
    // A short clock period makes the panel count seconds fast enough for BookTwoMinutes's
    // 10-second wait. It is put back before QVERIFY, which would return early on failure and leave
    // it changed for later tests.
    IssuePanel::SetClockPeriod(std::chrono::milliseconds(2));
    const bool booked = BookTwoMinutes(*window, issueId);
    IssuePanel::SetClockPeriod(period);
    QVERIFY(booked);
    // Exactly two entries are expected: the admin's 1.5 hours and Mia's booking. Sorting makes
    // their order irrelevant.
    QList<int> users;
    for (const QJsonValue entry : TimeEntries(issueId))
        users << entry["user"]["id"].toInt();
    std::sort(users.begin(), users.end());
    QList<int> expected { User("admin")["id"].toInt(), mia["id"].toInt() };
    std::sort(expected.begin(), expected.end());
    QCOMPARE(users, expected);
}

void MainWindowRedmineTest::wrongKeyFixedInSettingsSignsIn()
{
    const QJsonObject mia = User("member");
    const int issueId = CreateIssue(mia["id"].toInt());
    QVERIFY(issueId > 0);
    Settings settings = ServerSettings("member");
    settings.ApiKey = QString(40, QLatin1Char('0'));
    settings.IssueListUpdateInterval = 3600; // only the settings can put it right
    WriteSettings(settings);
    auto window = Build();
    window->show();
    QTRY_COMPARE_WITH_TIMEOUT(Controls(window).StatusPanel->text(),
        QStringLiteral("Invalid API key or insufficient permissions"), 20000);
    QCOMPARE(Controls(window).lblAccountName->text(), QStringLiteral("Your Name"));

    // Opens the settings dialog the way the button would. The key box and the OK button are found
    // by object name.
    window->OnSettingsClick();
    Quorvel::SettingsDialog* dialog = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT(
        (dialog = window->findChild<Quorvel::SettingsDialog*>()) && dialog->isVisible(), 10000);
    auto* key = dialog->findChild<QLineEdit*>(QStringLiteral("ApiBox"));
    auto* ok = dialog->findChild<QPushButton*>(QStringLiteral("btnOk"));
    QVERIFY(key && ok);
    key->setText(mia["api_key"].toString());
    QTest::mouseClick(ok, Qt::LeftButton);

    // The test of the confirmed settings goes on while the window is in use.
    QTRY_COMPARE_WITH_TIMEOUT(Controls(window).StatusPanel->text(), QStringLiteral("Ready"), 20000);
    QVERIFY(window->Connected());
    QTRY_COMPARE_WITH_TIMEOUT(Controls(window).lblAccountName->text(), mia["name"].toString(), 60000);
    QCOMPARE(window->Account()->user->id, mia["id"].toInt());
    QTRY_VERIFY_WITH_TIMEOUT(window->IssuePanelViewModel()->FindPanel(issueId), 30000);

    const auto period = IssuePanel::ClockPeriod();
    IssuePanel::SetClockPeriod(std::chrono::milliseconds(2));
    const bool booked = BookTwoMinutes(*window, issueId);
    IssuePanel::SetClockPeriod(period);
    QVERIFY(booked);
    const QJsonArray entries = TimeEntries(issueId);
    QCOMPARE(entries.size(), 1);
    QCOMPARE(entries.first()["user"]["id"].toInt(), mia["id"].toInt());
    // The booked time arrives as 0.03 hours, all of it on Mia's account.
    QCOMPARE(entries.first()["hours"].toDouble(), 0.03);
    // A completed booking also marks the live pending entry as submitted.
    QVERIFY(window->SettingsSnapshot().IssueTime->Submitted);
}

void MainWindowRedmineTest::assignedToMeIsTheServersOwnList()
{
    // Olle's five issues are the oldest of the many he sees.
    const QJsonObject olle = User("archivist");
    // The five archive issues assigned to Olle, as seeded.
    QList<int> seeded;
    for (const QJsonValue id : m_info.Json()["archive"]["assigned_issue_ids"].toArray())
        seeded << id.toInt();
    QCOMPARE(seeded.size(), 5);
    // A list holds the 200 most recently updated: the archive gets fillers newer than Olle's five
    // until the 200 newest he sees leave all five out.
    const QString olleKey = olle["api_key"].toString();
    // With limit=1 the reply still carries total_count, the number of issues Olle can see.
    const int seen = RestCall("GET", m_info.String("url") + QStringLiteral("/issues.json?limit=1"), olleKey)
                         .Json["total_count"]
                         .toInt();
    // Adds fillers until Olle sees IssueListLength + 5 issues. For example, if 150 are seen and
    // the length is 200, fillers 150 to 204 are created, 55 in all, so the 200 newest leave out
    // his five older ones.
    for (int filler = seen; filler < Quorvel::Redmine::IssueListLength + seeded.size(); ++filler) {
        const QJsonObject issue { { "project_id", m_info.Json()["archive"]["project_id"].toInt() },
            { "subject", QStringLiteral("Archive filler beyond a list %1").arg(filler) } };
        QCOMPARE(RestCall("POST", m_info.String("url") + QStringLiteral("/issues.json"),
                     User("admin")["api_key"].toString(), QJsonObject { { "issue", issue } })
                     .Status,
            201);
    }
    Settings settings = ServerSettings("archivist");
    // With both the all-issues and the watcher lists off, the window shows the assigned list.
    settings.ShowAllIssues = false;
    settings.ShowWatcher = false;
    WriteSettings(settings);
    auto window = Build();
    QTRY_VERIFY_WITH_TIMEOUT(window->Connected(), 20000);

    // Read after sign-in, so it includes the fillers. Sorted, it must be exactly the seeded five;
    // unsorted, it gives the order the panels must follow.
    const QList<int> onServer = AssignedOnServer(olle["api_key"].toString());
    QList<int> sortedOnServer = onServer;
    std::sort(sortedOnServer.begin(), sortedOnServer.end());
    QCOMPARE(sortedOnServer, seeded);
    QTRY_COMPARE_WITH_TIMEOUT(PanelIds(*window), onServer, 30000);
    QCOMPARE(Controls(window).StatusPanel->text(), QStringLiteral("Ready"));

    // None of them is on the page of all issues, so no filter of that page could show them.
    QTRY_VERIFY_WITH_TIMEOUT(window->IssuesLoaded(), 30000);
    const auto all = window->Issues();
    QVERIFY(all && all->issues);
    // The all-issues page is full while the total is larger, so the page is cut short.
    QCOMPARE(all->issues->size(), qsizetype(Quorvel::Redmine::IssueListLength));
    QVERIFY(all->total_count > Quorvel::Redmine::IssueListLength);
    for (const int id : seeded)
        QVERIFY2(!Ids(*all->issues).contains(id), qPrintable(QString::number(id)));
}

void MainWindowRedmineTest::pendingEntryIsBookedOnceAndSettled()
{
    const int issueId = CreateIssue();
    QVERIFY(issueId > 0);
    // The first activity the Web project allows.
    const int activity = Project("web")["activity_ids"].toArray().first().toInt();
    Settings settings = ServerSettings("admin");
    settings.LastIssue = issueId;
    settings.IssueTime->Issue = issueId;
    settings.IssueTime->UserID = User("admin")["id"].toInt();
    settings.IssueTime->Activity = activity;
    // A pending entry of 620 seconds, not yet submitted, left over as if from a previous session.
    settings.IssueTime->Seconds = 10 * 60 + 20;
    settings.IssueTime->Submitted = false;
    WriteSettings(settings);

    auto window = Build();
    SettingsStore store(window->HomeDirectory());
    // The file is read again on each poll, so this sees what the window saved, not the values
    // written above.
    QTRY_VERIFY_WITH_TIMEOUT(store.Load().Settings.IssueTime->Submitted, 30000);
    const auto saved = store.Load().Settings;
    // Settling clears every pending field but keeps LastIssue.
    QCOMPARE(saved.IssueTime->Issue, 0);
    QCOMPARE(saved.IssueTime->UserID, 0);
    QCOMPARE(saved.IssueTime->Activity, 0);
    QCOMPARE(saved.IssueTime->Seconds, qint64(0));
    QCOMPARE(saved.LastIssue, issueId);
    QVERIFY(window->SettingsSnapshot().IssueTime->Submitted);

    // Gives a second booking time to appear before the entries are counted, so exactly one entry
    // must be there.
    QTest::qWait(1500);
    const QJsonArray entries = TimeEntries(issueId);
    QCOMPARE(entries.size(), 1);
    QCOMPARE(entries.first()["hours"].toDouble(), 0.16);
    QCOMPARE(entries.first()["activity"]["id"].toInt(), activity);
    QCOMPARE(entries.first()["user"]["id"].toInt(), User("admin")["id"].toInt());
}

void MainWindowRedmineTest::shortPendingEntryIsSettledWithoutBooking()
{
    const int issueId = CreateIssue();
    QVERIFY(issueId > 0);
    Settings settings = ServerSettings("admin");
    settings.IssueTime->Issue = issueId;
    settings.IssueTime->UserID = User("admin")["id"].toInt();
    settings.IssueTime->Activity = Project("web")["activity_ids"].toArray().first().toInt();
    // 119 seconds, one under two minutes. The entry must be settled while nothing is booked on the
    // server.
    settings.IssueTime->Seconds = 119;
    settings.IssueTime->Submitted = false;
    WriteSettings(settings);

    auto window = Build();
    SettingsStore store(window->HomeDirectory());
    QTRY_VERIFY_WITH_TIMEOUT(store.Load().Settings.IssueTime->Submitted, 30000);
    QCOMPARE(store.Load().Settings.IssueTime->Issue, 0);
    QCOMPARE(TimeEntries(issueId).size(), 0);
}

// A full application object, since the window and its panels are widgets.
QTEST_MAIN(MainWindowRedmineTest)
#include "MainWindowRedmineTest.moc"
