// Timing work on an issue against the real Redmine of this test run: the booked entry as the
// server stores it, a short run that books nothing, and a booking that fails while the server
// is out of reach and is booked exactly once when it is back.

#include "WindowControls.h"
#include "records/SettingsFile.h"
#include "redmine/Redmine.h"
#include "shell/IssuePanel.h"
#include "shell/IssuePanelViewModel.h"
#include "shell/MainWindow.h"
#include "shell/MessageDialog.h"
#include "shell/SettingsStore.h"
#include "shell/TimeEntryBooker.h"
#include "support/RedmineServerInfo.h"
#include "support/RestCall.h"
#include "support/ScriptedHttpServer.h"

#include <QApplication>
#include <QComboBox>
#include <QDate>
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
#include <thread>

using Quorvel::IssuePanel;
using Quorvel::MainWindow;
using Quorvel::MessageDialog;
using Quorvel::Settings;
using Quorvel::SettingsStore;
using Quorvel::Testing::RestCall;
using Quorvel::Testing::RestReply;

namespace {

void CloseNotices()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* dialog = qobject_cast<MessageDialog*>(widget))
            dialog->close();
    }
}

bool NoticeShown(const QString& title)
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* dialog = qobject_cast<MessageDialog*>(widget);
        if (dialog && dialog->isVisible() && dialog->windowTitle() == title)
            return true;
    }
    return false;
}

// Hands a request on to the real server and gives back its answer. It goes from a thread of
// its own, so the scripted server's thread just waits and takes no other request meanwhile; not
// through a program of its own, as a child started from this threaded process would confuse
// ThreadSanitizer's view of the process. Only the manager's `finished` is connected: the
// connections of a reply may be freed on Qt's HTTP thread.
Quorvel::Testing::ScriptedReply Forward(
    const Quorvel::Testing::ScriptedRequest& request, const QString& server)
{
    int status = 0;
    QByteArray body;
    std::thread([&] {
        QNetworkAccessManager network;
        QNetworkRequest outgoing { QUrl(server + QString::fromUtf8(request.Target)) };
        outgoing.setRawHeader("X-Redmine-API-Key", request.Header("X-Redmine-API-Key"));
        if (!request.Body.isEmpty())
            outgoing.setRawHeader("Content-Type", "application/json");
        outgoing.setTransferTimeout(30000);
        QEventLoop loop;
        QObject::connect(&network, &QNetworkAccessManager::finished, &loop, &QEventLoop::quit);
        QNetworkReply* reply = network.sendCustomRequest(outgoing, request.Method, request.Body);
        loop.exec();
        status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        body = reply->readAll();
        delete reply;
    }).join();
    return Quorvel::Testing::ScriptedReply::Json(status, body);
}

// Points `window` at `url` as the same server at another address (a proxy in front of it, or a
// port where nothing answers for it): the entry counted for the server moves along, as an
// entry is booked only at the address it was counted for.
void MoveServer(MainWindow& window, const QString& url)
{
    window.ChangeSettings([&url](Settings& settings) {
        settings.RedmineUrl = url;
        if (settings.IssueTime && !settings.IssueTime->Submitted)
            settings.IssueTime->Server = url;
    });
}

} // namespace

class IssueTimerRedmineTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void stopBooksTheCountedTimeOnTheServer();
    void failedBookingIsBookedOnceWhenTheServerIsBack();
    void lostAnswerIsBookedOnce();
    void pendingEntryOfYesterdayIsBookedOnYesterday();
    void thePostsOwnEntryIsToldByTheServerNotByTheClock_data();
    void thePostsOwnEntryIsToldByTheServerNotByTheClock();
    void projectWithoutTimeTrackingOffersNoStart();
    void aRoleThatMayNotLogTimeIsToldSo();

private:
    QJsonObject Admin() const { return m_info.Json()["users"]["admin"].toObject(); }
    QJsonObject WebProject() const;
    int CreateIssue();
    // A project of this test's own, public, with the standard trackers and these modules;
    // its id, 0 when the server refused it.
    int CreateProject(const QString& name, const QStringList& modules);
    int CreateIssueIn(int projectId);
    QJsonArray TimeEntries(int issueId);
    // A main window signed in as the admin (or the owner of `apiKey`), showing all issues, with
    // the panel of the issue.
    IssuePanel* PanelOf(int issueId, const QString& apiKey = QString());
    // No booking on its way and no entry kept: nothing is left that could still be posted.
    bool NothingMoreToPost() const
    {
        const auto& booker = m_window->IssuePanelViewModel()->Booker();
        return !booker.BookingUnderWay() && !booker.EntryPending();
    }

    Quorvel::Testing::RedmineServerInfo m_info;
    std::unique_ptr<QTemporaryDir> m_home;
    QByteArray m_oldHome;
    std::unique_ptr<MainWindow> m_window;
};

void IssueTimerRedmineTest::initTestCase()
{
    m_info = Quorvel::Testing::RedmineServerInfo::Load();
    QVERIFY2(m_info.Ok(), qPrintable(m_info.Error()));
    Quorvel::Redmine::SetRequestTimeout(std::chrono::seconds(30));
    // Runs of a few minutes are counted in a second.
    IssuePanel::SetClockPeriod(std::chrono::milliseconds(2));
}

void IssueTimerRedmineTest::init()
{
    m_home = std::make_unique<QTemporaryDir>();
    QVERIFY(m_home->isValid());
    m_oldHome = qgetenv("HOME");
    qputenv("HOME", QFile::encodeName(m_home->path()));
}

void IssueTimerRedmineTest::cleanup()
{
    Quorvel::TimeEntryBooker::SetClock({});
    CloseNotices();
    m_window.reset();
    qputenv("HOME", m_oldHome);
    m_home.reset();
}

QJsonObject IssueTimerRedmineTest::WebProject() const
{
    for (const QJsonValue value : m_info.Json()["projects"].toArray())
        if (value.toObject()["identifier"].toString() == QLatin1String("web"))
            return value.toObject();
    return {};
}

int IssueTimerRedmineTest::CreateIssue()
{
    return CreateIssueIn(WebProject()["id"].toInt());
}

int IssueTimerRedmineTest::CreateProject(const QString& name, const QStringList& modules)
{
    const QJsonObject project {
        { "name", name },
        { "identifier", QStringLiteral("timer-") + QUuid::createUuid().toString(QUuid::Id128).left(12) },
        { "is_public", true },
        { "tracker_ids", WebProject()["tracker_ids"] },
        { "enabled_module_names", QJsonArray::fromStringList(modules) },
    };
    const RestReply reply = RestCall("POST", m_info.String("url") + QStringLiteral("/projects.json"),
        Admin()["api_key"].toString(), QJsonObject { { "project", project } });
    if (reply.Status != 201)
        qWarning() << "creating a project gave" << reply.Status << reply.Body;
    return reply.Json["project"]["id"].toInt();
}

int IssueTimerRedmineTest::CreateIssueIn(int projectId)
{
    QJsonObject issue {
        { "project_id", projectId },
        { "subject",
            QStringLiteral("Timed work %1").arg(QUuid::createUuid().toString(QUuid::WithoutBraces)) },
    };
    const RestReply reply = RestCall("POST", m_info.String("url") + QStringLiteral("/issues.json"),
        Admin()["api_key"].toString(), QJsonObject { { "issue", issue } });
    if (reply.Status != 201)
        qWarning() << "creating an issue gave" << reply.Status << reply.Json;
    return reply.Json["issue"]["id"].toInt();
}

QJsonArray IssueTimerRedmineTest::TimeEntries(int issueId)
{
    const RestReply reply = RestCall("GET",
        m_info.String("url") + QStringLiteral("/time_entries.json?issue_id=%1&limit=100").arg(issueId),
        Admin()["api_key"].toString());
    return reply.Json["time_entries"].toArray();
}

IssuePanel* IssueTimerRedmineTest::PanelOf(int issueId, const QString& apiKey)
{
    Settings settings;
    settings.RedmineUrl = m_info.String("url");
    settings.ApiKey = apiKey.isEmpty() ? Admin()["api_key"].toString() : apiKey;
    settings.ShowAllIssues = true;
    settings.IssueTime = std::make_shared<Quorvel::Timer>();
    SettingsStore store(SettingsStore::EnsureSettingsFolder(m_home->path()));
    if (!store.Save(settings))
        return nullptr;
    m_window = std::make_unique<MainWindow>(nullptr);
    // The start-up chain builds the list: account, projects, all issues, panels.
    static_cast<void>(QTest::qWaitFor(
        [&] { return m_window->IssuePanelViewModel()->FindPanel(issueId) != nullptr; }, 30000));
    return m_window->IssuePanelViewModel()->FindPanel(issueId);
}

void IssueTimerRedmineTest::stopBooksTheCountedTimeOnTheServer()
{
    const int issueId = CreateIssue();
    QVERIFY(issueId > 0);
    IssuePanel* panel = PanelOf(issueId);
    QVERIFY(panel);
    const int development = m_info.Json()["activities"]["Development"].toInt();
    const int index = panel->ActivityBox()->findText(QStringLiteral("Development"));
    QVERIFY(index >= 0);
    panel->ActivityBox()->setCurrentIndex(index);

    QTest::mouseClick(panel->StartButton(), Qt::LeftButton);
    QCOMPARE(panel->StartButton()->text(), QStringLiteral("Stop"));
    QCOMPARE(m_window->RunningIssue(), issueId);
    QVERIFY(!Controls(m_window).eSearch->isEnabled());
    QTRY_VERIFY_WITH_TIMEOUT(panel->Seconds() >= 150, 60000);
    QTest::mouseClick(panel->StartButton(), Qt::LeftButton);
    QCOMPARE(panel->StartButton()->text(), QStringLiteral("Start"));
    QVERIFY(Controls(m_window).eSearch->isEnabled());
    QVERIFY(m_window->IssuePanelViewModel()->Booker().WaitForBookings(std::chrono::seconds(30)));

    // Two whole minutes, for the chosen activity and the signed-in user.
    QJsonArray entries = TimeEntries(issueId);
    QCOMPARE(entries.size(), 1);
    QCOMPARE(entries.first()["hours"].toDouble(), 0.03);
    QCOMPARE(entries.first()["activity"]["id"].toInt(), development);
    QCOMPARE(entries.first()["user"]["id"].toInt(), Admin()["id"].toInt());
    QCOMPARE(entries.first()["comments"].toString(), QString());
    QVERIFY(m_window->SettingsSnapshot().IssueTime->Submitted);
    // The total is loaded again: 0.03 h is 1.8 minutes, shown as the nearest whole minute.
    QTRY_COMPARE_WITH_TIMEOUT(panel->TimeLogLabel()->text(), QStringLiteral("00:02"), 60000);

    // A short run books nothing.
    IssuePanel::SetClockPeriod(std::chrono::milliseconds(1000));
    panel->OnStartClicked();
    QTest::qWait(200);
    panel->OnStartClicked();
    IssuePanel::SetClockPeriod(std::chrono::milliseconds(2));
    QVERIFY(m_window->IssuePanelViewModel()->Booker().WaitForBookings(std::chrono::seconds(30)));
    QVERIFY(NothingMoreToPost());
    QCOMPARE(TimeEntries(issueId).size(), 1);
    QVERIFY(!NoticeShown(QStringLiteral("Save")));
}

void IssueTimerRedmineTest::failedBookingIsBookedOnceWhenTheServerIsBack()
{
    const int issueId = CreateIssue();
    QVERIFY(issueId > 0);
    IssuePanel* panel = PanelOf(issueId);
    QVERIFY(panel);
    const int design = m_info.Json()["activities"]["Design"].toInt();
    panel->ActivityBox()->setCurrentIndex(panel->ActivityBox()->findText(QStringLiteral("Design")));

    panel->OnStartClicked();
    QTRY_VERIFY_WITH_TIMEOUT(panel->Seconds() >= 300, 60000);
    // The server drops out of reach while the timer runs.
    const QString url = m_info.String("url");
    MoveServer(*m_window, QStringLiteral("http://127.0.0.1:1"));
    panel->OnStartClicked();
    QVERIFY(m_window->IssuePanelViewModel()->Booker().WaitForBookings(std::chrono::seconds(30)));
    QTRY_VERIFY(NoticeShown(QStringLiteral("Save")));
    CloseNotices();

    // The counted time waits in the settings file.
    SettingsStore store(m_window->HomeDirectory());
    const auto saved = store.Load().Settings.IssueTime;
    QVERIFY(!saved->Submitted);
    QCOMPARE(saved->Issue, issueId);
    QCOMPARE(saved->Activity, design);
    QCOMPARE(saved->UserID, Admin()["id"].toInt());
    QVERIFY(saved->Seconds >= 300);
    QCOMPARE(TimeEntries(issueId).size(), 0);

    // Back: a start is refused, and the entry is booked, once.
    MoveServer(*m_window, url);
    panel->OnStartClicked();
    QCOMPARE(panel->StartButton()->text(), QStringLiteral("Start"));
    QVERIFY(NoticeShown(QStringLiteral("Notice")));
    panel->OnStartClicked();
    QTRY_VERIFY_WITH_TIMEOUT(m_window->SettingsSnapshot().IssueTime->Submitted, 30000);
    QTRY_VERIFY_WITH_TIMEOUT(store.Load().Settings.IssueTime->Submitted, 30000);
    QTRY_VERIFY_WITH_TIMEOUT(NothingMoreToPost(), 30000);
    const QJsonArray entries = TimeEntries(issueId);
    QCOMPARE(entries.size(), 1);
    const qint64 minutes = saved->Seconds / 60;
    QCOMPARE(entries.first()["hours"].toDouble(), double(minutes * 100 / 60) / 100.0);
    QCOMPARE(entries.first()["activity"]["id"].toInt(), design);
    CloseNotices();

    // And the next start runs.
    panel->OnStartClicked();
    QVERIFY(panel->Running());
    m_window->IssuePanelViewModel()->PrepareForExit();
}

// The server books the entry, and its answer never comes back (the connection closes after the
// request). The entry stays pending, marked as sent; neither the next retry nor the next start
// posts it again: both find it on the server.
void IssueTimerRedmineTest::lostAnswerIsBookedOnce()
{
    const int issueId = CreateIssue();
    QVERIFY(issueId > 0);
    IssuePanel* panel = PanelOf(issueId);
    QVERIFY(panel);
    const QString url = m_info.String("url");
    std::atomic<int> posts { 0 };
    Quorvel::Testing::ScriptedHttpServer proxy;
    proxy.SetHandler([&](const Quorvel::Testing::ScriptedRequest& request) {
        const auto answer = Forward(request, url);
        if (request.Method != "POST")
            return answer;
        ++posts;
        return Quorvel::Testing::ScriptedReply::Closed();
    });
    auto& booker = m_window->IssuePanelViewModel()->Booker();

    for (const bool restart : { false, true }) {
        const int before = TimeEntries(issueId).size();
        panel->OnStartClicked();
        QTRY_VERIFY_WITH_TIMEOUT(panel->Seconds() >= 400, 60000);
        MoveServer(*m_window, proxy.Url());
        panel->OnStartClicked();
        QVERIFY(booker.WaitForBookings(std::chrono::seconds(30)));
        CloseNotices();
        QCOMPARE(TimeEntries(issueId).size(), before + 1);
        const auto kept = m_window->SettingsSnapshot().IssueTime;
        QVERIFY(!kept->Submitted);
        QVERIFY(!kept->SentAt.isEmpty());
        const int postsSoFar = posts.load();

        MoveServer(*m_window, url);
        if (restart) {
            // The program ends with the entry pending; the next one starts from the file.
            m_window->IssuePanelViewModel()->PrepareForExit();
            m_window.reset();
            m_window = std::make_unique<MainWindow>(nullptr);
            QTRY_VERIFY_WITH_TIMEOUT(m_window->SettingsSnapshot().IssueTime->Submitted, 30000);
        } else {
            QVERIFY(booker.SubmitKept(Quorvel::TimeEntryBooker::Trigger::Refresh));
            QVERIFY(booker.WaitForBookings(std::chrono::seconds(30)));
            QVERIFY(m_window->SettingsSnapshot().IssueTime->Submitted);
        }
        QTRY_VERIFY_WITH_TIMEOUT(NothingMoreToPost(), 30000);
        QCOMPARE(posts.load(), postsSoFar);
        QCOMPARE(TimeEntries(issueId).size(), before + 1);
    }
}

// Friday's time booked on Monday still lands on Friday.
void IssueTimerRedmineTest::pendingEntryOfYesterdayIsBookedOnYesterday()
{
    const int issueId = CreateIssue();
    QVERIFY(issueId > 0);
    const QString yesterday = QDate::currentDate().addDays(-1).toString(QStringLiteral("yyyy-MM-dd"));
    Settings settings;
    settings.RedmineUrl = m_info.String("url");
    settings.ApiKey = Admin()["api_key"].toString();
    settings.ShowAllIssues = true;
    settings.IssueTime = std::make_shared<Quorvel::Timer>();
    settings.IssueTime->Issue = issueId;
    settings.IssueTime->UserID = Admin()["id"].toInt();
    settings.IssueTime->Activity = m_info.Json()["activities"]["Design"].toInt();
    settings.IssueTime->Seconds = 45 * 60;
    settings.IssueTime->Submitted = false;
    settings.IssueTime->SpentOn = yesterday;
    SettingsStore store(SettingsStore::EnsureSettingsFolder(m_home->path()));
    QVERIFY(store.Save(settings));

    m_window = std::make_unique<MainWindow>(nullptr);
    QTRY_VERIFY_WITH_TIMEOUT(store.Load().Settings.IssueTime->Submitted, 30000);
    const QJsonArray entries = TimeEntries(issueId);
    QCOMPARE(entries.size(), 1);
    QCOMPARE(entries.first()["spent_on"].toString(), yesterday);
    QCOMPARE(entries.first()["hours"].toDouble(), 0.75);
}

void IssueTimerRedmineTest::thePostsOwnEntryIsToldByTheServerNotByTheClock_data()
{
    QTest::addColumn<int>("clockShift"); // seconds the client's clock is ahead of the server's
    QTest::addColumn<bool>("reached"); // the post reached the server, and its answer was lost
    QTest::addColumn<bool>("olderEntry"); // an equal entry was made shortly before the post
    for (const int shift : { 0, 20 * 60, 3600, -3600 }) {
        for (const bool reached : { true, false }) {
            for (const bool older : { false, true })
                QTest::addRow("clock %+d s, post %s, %s", shift, reached ? "booked" : "never arrived",
                    older ? "an equal entry before it" : "alone")
                    << shift << reached << older;
        }
    }
}

// A pending entry goes out through a path that loses the answer to its post (after the server
// booked it, or before it got there), and is then sent again to the server itself. Whatever
// the client's clock says, and whether or not an equal entry was made a moment before, the
// issue ends with the post's entry exactly once.
void IssueTimerRedmineTest::thePostsOwnEntryIsToldByTheServerNotByTheClock()
{
    QFETCH(int, clockShift);
    QFETCH(bool, reached);
    QFETCH(bool, olderEntry);
    const int issueId = CreateIssue();
    QVERIFY(issueId > 0);
    const QString url = m_info.String("url");
    const int design = m_info.Json()["activities"]["Design"].toInt();
    const QString today = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    if (olderEntry) {
        const QJsonObject entry { { "issue_id", issueId }, { "hours", 0.75 }, { "spent_on", today },
            { "activity_id", design } };
        const RestReply made = RestCall("POST", url + QStringLiteral("/time_entries.json"),
            Admin()["api_key"].toString(), QJsonObject { { "time_entry", entry } });
        QCOMPARE(made.Status, 201);
    }
    const int before = TimeEntries(issueId).size();
    Quorvel::TimeEntryBooker::SetClock(
        [clockShift] { return QDateTime::currentDateTimeUtc().addSecs(clockShift); });

    std::atomic<int> posts { 0 };
    Quorvel::Testing::ScriptedHttpServer proxy;
    proxy.SetHandler([&](const Quorvel::Testing::ScriptedRequest& request) {
        if (request.Method != "POST")
            return Forward(request, url);
        ++posts;
        if (reached)
            static_cast<void>(Forward(request, url));
        return Quorvel::Testing::ScriptedReply::Closed();
    });
    Settings settings;
    settings.RedmineUrl = proxy.Url();
    settings.ApiKey = Admin()["api_key"].toString();
    settings.ShowAllIssues = true;
    settings.IssueTime = std::make_shared<Quorvel::Timer>();
    settings.IssueTime->Issue = issueId;
    settings.IssueTime->UserID = Admin()["id"].toInt();
    settings.IssueTime->Activity = design;
    settings.IssueTime->Seconds = 45 * 60;
    settings.IssueTime->Submitted = false;
    settings.IssueTime->SpentOn = today;
    SettingsStore store(SettingsStore::EnsureSettingsFolder(m_home->path()));
    QVERIFY(store.Save(settings));

    // The start-up submission's post loses its answer: kept, marked as sent.
    m_window = std::make_unique<MainWindow>(nullptr);
    QTRY_COMPARE_WITH_TIMEOUT(posts.load(), 1, 30000);
    auto& booker = m_window->IssuePanelViewModel()->Booker();
    QTRY_VERIFY_WITH_TIMEOUT(!booker.BookingUnderWay(), 30000);
    const auto kept = m_window->SettingsSnapshot().IssueTime;
    QVERIFY(!kept->Submitted);
    QVERIFY(!kept->SentAt.isEmpty());
    QCOMPARE(TimeEntries(issueId).size(), before + (reached ? 1 : 0));

    // The server itself again: the check decides whether the entry goes out once more.
    MoveServer(*m_window, url);
    QVERIFY(booker.SubmitKept(Quorvel::TimeEntryBooker::Trigger::Refresh));
    QVERIFY(booker.WaitForBookings(std::chrono::seconds(30)));
    QVERIFY(m_window->SettingsSnapshot().IssueTime->Submitted);
    const QJsonArray entries = TimeEntries(issueId);
    QCOMPARE(entries.size(), (olderEntry ? 1 : 0) + 1);
    for (const QJsonValue entry : entries)
        QCOMPARE(entry["hours"].toDouble(), 0.75);
    QCOMPARE(posts.load(), 1);
}

// Redmine refuses every time entry of a project whose time tracking is off, though it lists the
// shared activities for it: such a panel has nothing to start.
void IssueTimerRedmineTest::projectWithoutTimeTrackingOffersNoStart()
{
    const QString name
        = QStringLiteral("No timesheets %1").arg(QUuid::createUuid().toString(QUuid::Id128).left(8));
    const int projectId = CreateProject(name, { QStringLiteral("issue_tracking") });
    QVERIFY(projectId > 0);
    const int issueId = CreateIssueIn(projectId);
    QVERIFY(issueId > 0);
    IssuePanel* panel = PanelOf(issueId);
    QVERIFY(panel);
    QVERIFY(panel->ActivityBox()->count() > 0);
    QVERIFY(!panel->StartButton()->isEnabled());
    QCOMPARE(panel->StartButton()->toolTip(), QStringLiteral("Time tracking is off in ") + name);
    // The tray's "Play" reaches the toggle directly: no timer either.
    panel->OnStartClicked();
    QVERIFY(!panel->Running());
    QCOMPARE(m_window->RunningIssue(), 0);

    // A project of the same server with time tracking on is startable.
    const int tracked = CreateIssue();
    QVERIFY(tracked > 0);
    m_window.reset();
    IssuePanel* other = PanelOf(tracked);
    QVERIFY(other);
    QVERIFY(other->StartButton()->isEnabled());
    QVERIFY(other->StartButton()->toolTip().isEmpty());
}

// A user who is no member of a public project has its "Non member" role there, which may see
// the issues and may not log time: Redmine answers the booking with 403 and an empty body.
void IssueTimerRedmineTest::aRoleThatMayNotLogTimeIsToldSo()
{
    const QString url = m_info.String("url");
    const QString admin = Admin()["api_key"].toString();
    const QString suffix = QUuid::createUuid().toString(QUuid::Id128).left(8);
    const QString name = QStringLiteral("Watched from outside %1").arg(suffix);
    const int projectId
        = CreateProject(name, { QStringLiteral("issue_tracking"), QStringLiteral("time_tracking") });
    QVERIFY(projectId > 0);
    const QJsonObject user {
        { "login", QStringLiteral("outsider") + suffix },
        { "firstname", QStringLiteral("Outside") },
        { "lastname", QStringLiteral("Reader") },
        { "mail", QStringLiteral("outsider%1@example.net").arg(suffix) },
        { "password", QUuid::createUuid().toString(QUuid::Id128) },
    };
    const RestReply made = RestCall("POST", url + QStringLiteral("/users.json"), admin, { { "user", user } });
    QVERIFY2(made.Status == 201, made.Body.constData());
    const int userId = made.Json["user"]["id"].toInt();
    const RestReply read = RestCall("GET", url + QStringLiteral("/users/%1.json").arg(userId), admin);
    const QString key = read.Json["user"]["api_key"].toString();
    QVERIFY2(key.size() == 40, read.Body.constData());
    const int issueId = CreateIssueIn(projectId);
    QVERIFY(issueId > 0);

    IssuePanel* panel = PanelOf(issueId, key);
    QVERIFY(panel);
    QVERIFY(panel->StartButton()->isEnabled());
    panel->OnStartClicked();
    QTRY_VERIFY_WITH_TIMEOUT(panel->Seconds() >= 150, 60000);
    panel->OnStartClicked();
    const qint64 seconds = m_window->SettingsSnapshot().IssueTime->Seconds;
    QVERIFY(m_window->IssuePanelViewModel()->Booker().WaitForBookings(std::chrono::seconds(30)));
    QTRY_VERIFY_WITH_TIMEOUT(NoticeShown(QStringLiteral("Save")), 30000);
    QString told;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* dialog = qobject_cast<MessageDialog*>(widget);
        if (dialog && dialog->isVisible() && dialog->windowTitle() == QLatin1String("Save"))
            told = dialog->TextBlock()->text();
    }
    // The issue, hours and day as for every refusal, and what the refusal means.
    const QString day = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    const double hours = double(seconds / 60 * 100 / 60) / 100.0;
    QVERIFY2(
        told.contains(QStringLiteral("Not booked: issue #%1, %2 h on %3").arg(issueId).arg(hours).arg(day)),
        qPrintable(told));
    QVERIFY2(told.contains(QStringLiteral("\nYour role may not log time on ") + name + QLatin1Char('\n')),
        qPrintable(told));
    QVERIFY(NothingMoreToPost());
    QCOMPARE(TimeEntries(issueId).size(), 0);
}

QTEST_MAIN(IssueTimerRedmineTest)
#include "IssueTimerRedmineTest.moc"
