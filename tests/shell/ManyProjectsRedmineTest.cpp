// MainWindow, offscreen, against this run's private Redmine, for a user who belongs to more
// projects than the server hands out in one answer and has more issues assigned than fit on one
// page: every project is loaded, every listed issue has its panel, the list goes past the 100th
// issue, and the start asks for no memberships (the edit dialog does, once).
//
// The user, the projects and the issues are made once per run of this executable, through the
// admin key, with names of their own. The projects are private and the user is their only member
// besides the administrator, so the other tests sharing the server see none of it.

#include "WindowControls.h"
#include "dialogs/EditDialog.h"
#include "records/SettingsFile.h"
#include "redmine/Redmine.h"
#include "shell/IssuePanel.h"
#include "shell/IssuePanelViewModel.h"
#include "shell/MainWindow.h"
#include "shell/SettingsStore.h"
#include "support/RedmineServerInfo.h"
#include "support/RestCall.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>
#include <chrono>
#include <memory>

using Quorvel::IssuePanel;
using Quorvel::MainWindow;
using Quorvel::Settings;
using Quorvel::SettingsStore;
using Quorvel::Testing::RestCall;
using Quorvel::Testing::RestReply;

namespace {

// More than one answer of the server holds, of both.
constexpr int ProjectCount = 104;
constexpr int ExtraIssuesInTheLastProject = 8;

// The targets of the requests made with `login` after `offset` bytes of the server's log.
QStringList LoggedTargets(const QString& logPath, qint64 offset, const QString& login)
{
    QFile log(logPath);
    if (!log.open(QIODevice::ReadOnly) || !log.seek(offset))
        return {};
    static const QRegularExpression tagged(QStringLiteral("\\[([0-9a-f-]{36})\\] (.*)$"));
    static const QRegularExpression started(QStringLiteral("^Started (\\w+) \"([^\"]*)\""));
    static const QRegularExpression currentUser(QStringLiteral("^\\s*Current user: (\\S+)"));
    QHash<QString, QString> targetOf;
    QStringList targets;
    for (const QByteArray& line : log.readAll().split('\n')) {
        const auto match = tagged.match(QString::fromUtf8(line));
        if (!match.hasMatch())
            continue;
        const QString id = match.captured(1);
        const QString text = match.captured(2);
        if (const auto start = started.match(text); start.hasMatch())
            targetOf[id] = start.captured(1) + QLatin1Char(' ') + start.captured(2);
        else if (const auto user = currentUser.match(text);
                 user.hasMatch() && targetOf.contains(id) && user.captured(1) == login)
            targets.append(targetOf.take(id));
    }
    return targets;
}

} // namespace

class ManyProjectsRedmineTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void everyProjectAndEveryListedIssueHasItsPanel();
    void theListGoesPastTheHundredthIssue();
    void theStartAsksForNoMemberships();

private:
    QString Url() const { return m_info.String("url"); }
    QString AdminKey() const { return m_info.Json()["users"]["admin"]["api_key"].toString(); }
    // The server's own answer to "issues assigned to me" for the user, every page, in its order.
    QList<int> AssignedOnServer() const;
    // A window of the user showing the issues assigned to them, once every panel is there.
    std::unique_ptr<MainWindow> FilledWindow();
    static QList<int> PanelIds(MainWindow& window);

    Quorvel::Testing::RedmineServerInfo m_info;
    QString m_login;
    QString m_key;
    QList<int> m_projectIds;
    std::unique_ptr<QTemporaryDir> m_home;
    QByteArray m_oldHome;
};

void ManyProjectsRedmineTest::initTestCase()
{
    m_info = Quorvel::Testing::RedmineServerInfo::Load();
    QVERIFY2(m_info.Ok(), qPrintable(m_info.Error()));
    Quorvel::Redmine::SetRequestTimeout(std::chrono::seconds(60));

    const QString run = QUuid::createUuid().toString(QUuid::Id128).left(10);
    m_login = QStringLiteral("paging-") + run;
    const QJsonObject user {
        { "login", m_login },
        { "firstname", "Pia" },
        { "lastname", "Paging" },
        { "mail", m_login + QStringLiteral("@example.net") },
        { "password", QUuid::createUuid().toString(QUuid::Id128) },
    };
    const RestReply created
        = RestCall("POST", Url() + QStringLiteral("/users.json"), AdminKey(), { { "user", user } });
    QVERIFY2(created.Status == 201, created.Body.constData());
    const int userId = created.Json["user"]["id"].toInt();
    const RestReply shown = RestCall("GET", Url() + QStringLiteral("/users/%1.json").arg(userId), AdminKey());
    m_key = shown.Json["user"].toObject()["api_key"].toString();
    QCOMPARE(m_key.size(), 40);

    int developer = 0;
    const RestReply roles = RestCall("GET", Url() + QStringLiteral("/roles.json"), AdminKey());
    for (const QJsonValue role : roles.Json["roles"].toArray())
        if (role["name"].toString() == QStringLiteral("Developer"))
            developer = role["id"].toInt();
    QVERIFY(developer > 0);
    QJsonArray trackers;
    for (const QJsonValue project : m_info.Json()["projects"].toArray())
        if (project["identifier"].toString() == QStringLiteral("web"))
            trackers = project["tracker_ids"].toArray();
    QVERIFY(!trackers.isEmpty());

    QElapsedTimer watch;
    watch.start();
    for (int i = 0; i < ProjectCount; ++i) {
        const QString identifier = QStringLiteral("paging-%1-%2").arg(run).arg(i, 3, 10, QLatin1Char('0'));
        const QJsonObject project {
            { "name", QStringLiteral("Paging %1 %2").arg(run).arg(i, 3, 10, QLatin1Char('0')) },
            { "identifier", identifier }, { "is_public", false }, { "tracker_ids", trackers }
        };
        const RestReply made = RestCall(
            "POST", Url() + QStringLiteral("/projects.json"), AdminKey(), { { "project", project } });
        QVERIFY2(made.Status == 201, made.Body.constData());
        const int projectId = made.Json["project"]["id"].toInt();
        m_projectIds.append(projectId);
        const RestReply member = RestCall("POST",
            Url() + QStringLiteral("/projects/%1/memberships.json").arg(projectId), AdminKey(),
            { { "membership",
                QJsonObject { { "user_id", userId }, { "role_ids", QJsonArray { developer } } } } });
        QVERIFY2(member.Status == 201, member.Body.constData());
        // The projects that sort last hold most of the issues: the ones a first page of projects
        // would miss.
        const int issues = i == ProjectCount - 1 ? 1 + ExtraIssuesInTheLastProject : 1;
        for (int n = 0; n < issues; ++n) {
            const QJsonObject issue { { "project_id", projectId }, { "assigned_to_id", userId },
                { "subject", QStringLiteral("Paged issue %1 of project %2").arg(n).arg(i) } };
            const RestReply made = RestCall(
                "POST", Url() + QStringLiteral("/issues.json"), AdminKey(), { { "issue", issue } });
            QVERIFY2(made.Status == 201, made.Body.constData());
        }
    }
    qInfo("made %d projects and their issues in %lld ms", ProjectCount, watch.elapsed());
}

void ManyProjectsRedmineTest::init()
{
    m_home = std::make_unique<QTemporaryDir>();
    QVERIFY(m_home->isValid());
    m_oldHome = qgetenv("HOME");
    qputenv("HOME", QFile::encodeName(m_home->path()));
    Settings settings;
    settings.RedmineUrl = Url();
    settings.ApiKey = m_key;
    settings.ShowAllIssues = false;
    settings.ShowWatcher = false;
    settings.IssueListUpdateInterval = 3600;
    settings.IssueTime = std::make_shared<Quorvel::Timer>();
    QVERIFY(SettingsStore(SettingsStore::EnsureSettingsFolder(m_home->path())).Save(settings));
}

void ManyProjectsRedmineTest::cleanup()
{
    qputenv("HOME", m_oldHome);
    m_home.reset();
}

QList<int> ManyProjectsRedmineTest::AssignedOnServer() const
{
    QList<int> ids;
    for (int offset = 0;; offset += 100) {
        const RestReply reply = RestCall("GET",
            Url()
                + QStringLiteral("/issues.json?assigned_to_id=me&offset=%1&limit=100&sort=updated_on:desc")
                      .arg(offset),
            m_key);
        const QJsonArray page = reply.Json["issues"].toArray();
        for (const QJsonValue value : page)
            ids << value["id"].toInt();
        if (page.isEmpty() || ids.size() >= reply.Json["total_count"].toInt())
            return ids;
    }
}

QList<int> ManyProjectsRedmineTest::PanelIds(MainWindow& window)
{
    QList<int> ids;
    for (const auto& panel : window.IssuePanelViewModel()->IssuePanels())
        ids << panel->Issue()->id;
    return ids;
}

std::unique_ptr<MainWindow> ManyProjectsRedmineTest::FilledWindow()
{
    auto window = std::make_unique<MainWindow>(nullptr);
    const bool filled = QTest::qWaitFor(
        [&] {
            const auto assigned = window->IssuesAssigned();
            return assigned && assigned->issues && window->Projects()
                && PanelIds(*window).size() == assigned->issues->size();
        },
        120000);
    if (!filled)
        qWarning("the window was not filled");
    return window;
}

void ManyProjectsRedmineTest::everyProjectAndEveryListedIssueHasItsPanel()
{
    auto window = FilledWindow();
    QSet<int> loaded;
    for (const auto& project : *window->Projects()->projects)
        loaded.insert(project->id);
    for (int id : m_projectIds)
        QVERIFY2(loaded.contains(id), qPrintable(QString::number(id)));

    const QList<int> onServer = AssignedOnServer();
    QCOMPARE(onServer.size(), ProjectCount + ExtraIssuesInTheLastProject);
    QCOMPARE(PanelIds(*window), onServer);
    // Each panel knows its project: an activity to book on, as the project offers.
    for (const auto& panel : window->IssuePanelViewModel()->IssuePanels())
        QVERIFY2(panel->Project(), qPrintable(panel->Name()));
}

void ManyProjectsRedmineTest::theListGoesPastTheHundredthIssue()
{
    const QList<int> onServer = AssignedOnServer();
    QVERIFY(onServer.size() > 100);
    auto window = FilledWindow();
    const QList<int> shown = PanelIds(*window);
    QVERIFY2(shown.size() > 100, qPrintable(QString::number(shown.size())));
    QCOMPARE(shown.value(100), onServer.value(100));
    QVERIFY(window->IssuePanelViewModel()->FindPanel(onServer.last()));
}

void ManyProjectsRedmineTest::theStartAsksForNoMemberships()
{
    const QString log = m_info.String("log");
    QVERIFY2(QFileInfo::exists(log), qPrintable(log));
    const qint64 offset = QFileInfo(log).size();
    auto window = FilledWindow();
    QVERIFY(!PanelIds(*window).isEmpty());
    // Whatever else the start sends has time to arrive before it is counted.
    QTest::qWait(1000);
    const auto memberships
        = [&] { return LoggedTargets(log, offset, m_login).filter(QStringLiteral("/memberships.json")); };
    const QStringList atStart = LoggedTargets(log, offset, m_login);
    QVERIFY2(!atStart.isEmpty(), "the server's log shows none of the user's requests");
    QVERIFY2(memberships().isEmpty(), qPrintable(atStart.join(u'\n')));

    // Edit asks for its project's members, once, and lists them.
    IssuePanel* panel = window->IssuePanelViewModel()->IssuePanels().first();
    for (int time = 0; time < 2; ++time) {
        panel->EditButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(window->findChild<Quorvel::EditDialog*>(), 60000);
        auto* dialog = window->findChild<Quorvel::EditDialog*>();
        auto* assignee = dialog->findChild<QComboBox*>(QStringLiteral("cbAssignee"));
        QVERIFY(assignee->findText(QStringLiteral("Pia Paging")) >= 0);
        dialog->reject();
        QTRY_VERIFY(!window->findChild<Quorvel::EditDialog*>());
    }
    QTRY_COMPARE_WITH_TIMEOUT(memberships().size(), 1, 10000);
    QVERIFY2(memberships().first().contains(
                 QStringLiteral("/projects/%1/memberships.json").arg(panel->Issue()->project->id)),
        qPrintable(memberships().first()));
}

QTEST_MAIN(ManyProjectsRedmineTest)
#include "ManyProjectsRedmineTest.moc"
