// The main window built offscreen against the real Redmine of this test run: the name line,
// the lists of the refresh chain, the periodic refresh, and the booking of a time entry that
// an earlier run left pending.

#include "records/SettingsSerializerContext.h"
#include "redmine/Redmine.h"
#include "shell/IssuePanel.h"
#include "shell/IssuePanelViewModel.h"
#include "shell/MainWindow.h"
#include "shell/SettingsStore.h"
#include "support/RedmineServerInfo.h"
#include "support/RestCall.h"

#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>
#include <algorithm>
#include <chrono>
#include <memory>

using Quorvel::MainWindow;
using Quorvel::SettingsStore;
using Quorvel::App_Data::Settings;

namespace {


QList<int> Ids(const QList<std::shared_ptr<Quorvel::App_Data::Issue>>& issues)
{
    QList<int> ids;
    for (const auto& issue : issues)
        if (issue)
            ids << issue->id;
    return ids;
}

} // namespace

class MainWindowRedmineTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void nameAndListsArrive();
    void refreshRepeatsTheChain();
    void wrongKeyMeansNoRefresh();
    void pendingEntryIsBookedOnceAndSettled();
    void shortPendingEntryIsSettledWithoutBooking();

private:
    QJsonObject User(const QString& which) const { return m_info.json()["users"][which].toObject(); }
    QJsonObject Project(const QString& identifier) const;
    void WriteSettings(const Settings& settings);
    Settings ServerSettings(const QString& user) const;
    // A fresh issue in the Web project, created with the admin key.
    int CreateIssue();
    QJsonArray TimeEntries(int issueId);
    std::unique_ptr<MainWindow> Build() { return std::make_unique<MainWindow>(nullptr); }

    Quorvel::Testing::RedmineServerInfo m_info;
    std::unique_ptr<QTemporaryDir> m_home;
    QByteArray m_oldHome;
};

void MainWindowRedmineTest::initTestCase()
{
    m_info = Quorvel::Testing::RedmineServerInfo::load();
    QVERIFY2(m_info.ok(), qPrintable(m_info.error()));
    Quorvel::App_Data::Redmine::SetRequestTimeout(std::chrono::seconds(30));
}

void MainWindowRedmineTest::init()
{
    m_home = std::make_unique<QTemporaryDir>();
    QVERIFY(m_home->isValid());
    m_oldHome = qgetenv("HOME");
    qputenv("HOME", QFile::encodeName(m_home->path()));
}

void MainWindowRedmineTest::cleanup()
{
    qputenv("HOME", m_oldHome);
    m_home.reset();
}

QJsonObject MainWindowRedmineTest::Project(const QString& identifier) const
{
    for (const QJsonValue value : m_info.json()["projects"].toArray())
        if (value.toObject()["identifier"].toString() == identifier)
            return value.toObject();
    return {};
}

void MainWindowRedmineTest::WriteSettings(const Settings& settings)
{
    SettingsStore store(SettingsStore::EnsureSettingsFolder(m_home->path()));
    QVERIFY(store.Save(settings));
}

Settings MainWindowRedmineTest::ServerSettings(const QString& user) const
{
    Settings settings;
    settings.RedmineUrl = m_info.string("url");
    settings.ApiKey = User(user)["api_key"].toString();
    settings.ShowAllIssues = true;
    settings.IssueTime = std::make_shared<Quorvel::Timer>();
    return settings;
}

int MainWindowRedmineTest::CreateIssue()
{
    QJsonObject issue {
        { "project_id", Project("web")["id"].toInt() },
        { "subject",
            QStringLiteral("Pending booking %1").arg(QUuid::createUuid().toString(QUuid::WithoutBraces)) },
    };
    const RestReply reply = RestCall("POST", m_info.string("url") + QStringLiteral("/issues.json"),
        User("admin")["api_key"].toString(), QJsonObject { { "issue", issue } });
    if (reply.status != 201)
        qWarning() << "creating an issue gave" << reply.status << reply.json;
    return reply.json["issue"]["id"].toInt();
}

QJsonArray MainWindowRedmineTest::TimeEntries(int issueId)
{
    const RestReply reply = RestCall("GET",
        m_info.string("url") + QStringLiteral("/time_entries.json?issue_id=%1&limit=100").arg(issueId),
        User("admin")["api_key"].toString());
    return reply.json["time_entries"].toArray();
}

void MainWindowRedmineTest::nameAndListsArrive()
{
    WriteSettings(ServerSettings("member"));
    auto window = Build();
    QVERIFY(!window->FirstStart);
    QCOMPARE(window->Connected.load(), true);

    const QJsonObject mia = User("member");
    QTRY_COMPARE_WITH_TIMEOUT(window->lblAccountName->text(),
        mia["firstname"].toString() + QLatin1Char(' ') + mia["lastname"].toString(), 20000);
    QCOMPARE(window->Account.load()->user->id, mia["id"].toInt());

    QTRY_VERIFY_WITH_TIMEOUT(window->IssuesLoaded, 30000);
    QTRY_VERIFY_WITH_TIMEOUT(window->IssuesWatchers.load() && window->IssueStatuses.load()
            && window->IssuePriorites.load() && window->Trackers.load(),
        30000);

    const auto projects = window->Projects.load();
    QVERIFY(projects && projects->projects);
    QList<int> projectIds;
    for (const auto& project : *projects->projects)
        projectIds << project->id;
    for (const QString& identifier :
        { QStringLiteral("web"), QStringLiteral("mobile"), QStringLiteral("docs") })
        QVERIFY2(projectIds.contains(Project(identifier)["id"].toInt()), qPrintable(identifier));

    // Every seeded issue assigned to Mia is in the all-issues list.
    const auto issues = window->Issues.load();
    QVERIFY(issues && issues->issues);
    const QList<int> issueIds = Ids(*issues->issues);
    int assignedToMia = 0;
    for (const QJsonValue value : m_info.json()["issues"].toArray()) {
        const QJsonObject seeded = value.toObject();
        if (seeded["assigned_to_id"].toInt() == mia["id"].toInt()) {
            ++assignedToMia;
            QVERIFY2(issueIds.contains(seeded["id"].toInt()), qPrintable(seeded["subject"].toString()));
        }
    }
    QVERIFY(assignedToMia > 0);

    QList<int> trackerIds;
    for (const auto& tracker : *window->Trackers.load()->trackers)
        trackerIds << tracker->id;
    QVERIFY(trackerIds.contains(m_info.json()["trackers"]["Bug"].toInt()));
    QVERIFY(!window->IssueStatuses.load()->issue_statuses->isEmpty());
    QVERIFY(!window->IssuePriorites.load()->issue_priorities->isEmpty());

    // The issue list was rebuilt from the all-issues list once it was there: one panel per
    // issue, in the list's order.
    QTRY_COMPARE_WITH_TIMEOUT(window->IssuePanelViewModel->IssuePanels().size(), issueIds.size(), 10000);
    QList<int> panelIds;
    for (const auto& panel : window->IssuePanelViewModel->IssuePanels())
        panelIds << panel->Issue->id;
    QCOMPARE(panelIds, issueIds);
    QCOMPARE(window->StatusPanel->text(), QStringLiteral("Ready"));
}

void MainWindowRedmineTest::refreshRepeatsTheChain()
{
    Settings settings = ServerSettings("member");
    settings.IssueListUpdateInterval = 1;
    WriteSettings(settings);
    auto window = Build();
    QTRY_VERIFY_WITH_TIMEOUT(window->IssuesLoaded, 30000);
    const auto firstProjects = window->Projects.load();
    const auto firstIssues = window->Issues.load();
    // Each reply is a new record, so a refresh shows as a replaced reference.
    QTRY_VERIFY_WITH_TIMEOUT(window->Projects.load() != firstProjects, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(window->Issues.load() != firstIssues, 10000);
    QVERIFY(window->Issues.load()->issues);
}

void MainWindowRedmineTest::wrongKeyMeansNoRefresh()
{
    Settings settings = ServerSettings("member");
    settings.ApiKey = QString(40, QLatin1Char('0'));
    settings.IssueListUpdateInterval = 1;
    WriteSettings(settings);
    auto window = Build();
    QCOMPARE(window->Connected.load(), false);
    // With the right key now in place, a refresh would load the projects; none may come
    // while the last connection test failed.
    const QString rightKey = User("member")["api_key"].toString();
    window->ChangeSettings([&](Settings& live) { live.ApiKey = rightKey; });
    QTest::qWait(3000);
    QVERIFY(!window->Projects.load());
    QVERIFY(!window->Account.load());
    QCOMPARE(window->lblAccountName->text(), QStringLiteral("Your Name"));
}

void MainWindowRedmineTest::pendingEntryIsBookedOnceAndSettled()
{
    const int issueId = CreateIssue();
    QVERIFY(issueId > 0);
    const int activity = Project("web")["activity_ids"].toArray().first().toInt();
    Settings settings = ServerSettings("admin");
    settings.LastIssue = issueId;
    settings.IssueTime->Issue = issueId;
    settings.IssueTime->UserID = User("admin")["id"].toInt();
    settings.IssueTime->Activity = activity;
    settings.IssueTime->Seconds = 10 * 60 + 20;
    settings.IssueTime->Submitted = false;
    WriteSettings(settings);

    auto window = Build();
    SettingsStore store(window->HomeDirectory);
    QTRY_VERIFY_WITH_TIMEOUT(store.Load().settings.IssueTime->Submitted, 30000);
    const auto saved = store.Load().settings;
    QCOMPARE(saved.IssueTime->Issue, 0);
    QCOMPARE(saved.IssueTime->UserID, 0);
    QCOMPARE(saved.IssueTime->Activity, 0);
    QCOMPARE(saved.IssueTime->Seconds, qint64(0));
    QCOMPARE(saved.LastIssue, issueId);
    QVERIFY(window->SettingsSnapshot().IssueTime->Submitted);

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
    settings.IssueTime->Seconds = 119;
    settings.IssueTime->Submitted = false;
    WriteSettings(settings);

    auto window = Build();
    SettingsStore store(window->HomeDirectory);
    QTRY_VERIFY_WITH_TIMEOUT(store.Load().settings.IssueTime->Submitted, 30000);
    QCOMPARE(store.Load().settings.IssueTime->Issue, 0);
    QCOMPARE(TimeEntries(issueId).size(), 0);
}

QTEST_MAIN(MainWindowRedmineTest)
#include "MainWindowRedmineTest.moc"
