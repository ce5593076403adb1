// The chain from the projects on as the server sees it, and the list it builds: each list is shown
// when its own reply arrives, one rebuild per refresh, the user's own list asked for only while
// it is the one shown, and no request per panel in the fill or the refresh.

#include "../redmine/Replies.h"
#include "../shell/WindowControls.h"
#include "records/SettingsFile.h"
#include "shell/IssuePanel.h"
#include "shell/IssuePanelViewModel.h"
#include "shell/MainWindow.h"
#include "support/ScriptedHttpServer.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <atomic>
#include <memory>

using Quorvel::MainWindow;
using Quorvel::Settings;
using Quorvel::Testing::ScriptedHttpServer;
using Quorvel::Testing::ScriptedReply;
using Quorvel::Testing::ScriptedRequest;

namespace {

enum class Shown { All, Watched, Assigned };

const QList<int> AllIds { 1, 2, 3, 4, 5 };
const QList<int> WatchedIds { 11, 12 };
const QList<int> AssignedIds { 21, 22, 23 };

QByteArray IssuesReply(const QList<int>& ids)
{
    QStringList issues;
    for (int id : ids)
        issues.append(
            QStringLiteral(R"({"id":%1,"project":{"id":1,"name":"Web"},"tracker":{"id":1,"name":"Bug"},)"
                           R"("status":{"id":1,"name":"New"},"priority":{"id":2,"name":"Normal"},)"
                           R"("subject":"Issue %1","description":"","done_ratio":0,"spent_hours":0.5})")
                .arg(id));
    return QStringLiteral(R"({"issues":[%1],"total_count":%2,"offset":0,"limit":200})")
        .arg(issues.join(QLatin1Char(',')))
        .arg(ids.size())
        .toUtf8();
}

// Answers the chain; the reply of the list on show comes `lateMs` after the others, so that a
// rebuild by another list's reply is seen.
class ChainRedmine
{
public:
    ChainRedmine(Shown shown, int lateMs, QList<int> allIds = AllIds)
        : m_shown(shown)
        , m_lateMs(lateMs)
        , m_allIds(std::move(allIds))
    {
        m_server.SetHandler([this](const ScriptedRequest& request) { return Answer(request); });
    }
    QString Url() const { return m_server.Url(); }
    QStringList Targets() const
    {
        QStringList targets;
        for (const ScriptedRequest& request : m_server.Requests())
            targets.append(QString::fromUtf8(request.Method + ' ' + request.Target));
        return targets;
    }
    int Count(const QString& start) const
    {
        int n = 0;
        for (const QString& target : Targets())
            n += target.startsWith(start) ? 1 : 0;
        return n;
    }

private:
    ScriptedReply Answer(const ScriptedRequest& request) const
    {
        const QByteArray path = request.Path();
        if (path == "/users/current.json")
            return ScriptedReply::Json(200, RedmineReply("users-current.json"));
        if (path == "/my/account.json")
            return ScriptedReply::Json(200, RedmineReply("my-account.json"));
        if (path == "/projects.json")
            return ScriptedReply::Json(200,
                R"({"projects":[{"id":1,"name":"Web","identifier":"web","time_entry_activities":)"
                R"([{"id":9,"name":"Design"}]}],"total_count":1,"offset":0,"limit":200})");
        if (path == "/issues.json") {
            const QByteArray query = request.Query();
            const Shown list = query.contains("watcher_id") ? Shown::Watched
                : query.contains("assigned_to_id")          ? Shown::Assigned
                                                            : Shown::All;
            ScriptedReply reply = ScriptedReply::Json(200,
                IssuesReply(list == Shown::All   ? m_allIds
                        : list == Shown::Watched ? WatchedIds
                                                 : AssignedIds));
            return list == m_shown ? reply.Delayed(m_lateMs) : reply;
        }
        if (path == "/issue_statuses.json")
            return ScriptedReply::Json(200, RedmineReply("issue-statuses.json"));
        if (path == "/enumerations/issue_priorities.json")
            return ScriptedReply::Json(200, RedmineReply("issue-priorities.json"));
        if (path == "/trackers.json")
            return ScriptedReply::Json(200, RedmineReply("trackers.json"));
        if (path == "/projects/1/memberships.json")
            return ScriptedReply::Json(200, R"({"memberships":[],"total_count":0,"offset":0,"limit":200})");
        return ScriptedReply::Empty(404);
    }

    const Shown m_shown;
    const int m_lateMs;
    const QList<int> m_allIds;
    // Last, so that it stops answering before what its handler reads goes away.
    ScriptedHttpServer m_server;
};

QList<int> PanelIds(MainWindow& window)
{
    QList<int> ids;
    for (const auto& panel : window.IssuePanelViewModel()->IssuePanels())
        ids.append(panel->Name().toInt());
    return ids;
}

} // namespace

Q_DECLARE_METATYPE(Shown)

class ListRefreshTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void eachListIsShownByItsOwnReply_data();
    void eachListIsShownByItsOwnReply();
    void oneRebuildAndTheChainOnlyPerRefresh_data();
    void oneRebuildAndTheChainOnlyPerRefresh();
    void searchAndEscapeShowTheListFromItsTopARefreshLeavesItWhereItIs_data();
    void searchAndEscapeShowTheListFromItsTopARefreshLeavesItWhereItIs();

private:
    std::unique_ptr<MainWindow> Start(const ChainRedmine& server, Shown shown, int interval);

    std::unique_ptr<QTemporaryDir> m_home;
    QByteArray m_oldHome;
};

void ListRefreshTest::init()
{
    m_home = std::make_unique<QTemporaryDir>();
    QVERIFY(m_home->isValid());
    m_oldHome = qgetenv("HOME");
    qputenv("HOME", QFile::encodeName(m_home->path()));
}

void ListRefreshTest::cleanup()
{
    qputenv("HOME", m_oldHome);
    m_home.reset();
}

std::unique_ptr<MainWindow> ListRefreshTest::Start(const ChainRedmine& server, Shown shown, int interval)
{
    Settings settings;
    settings.RedmineUrl = server.Url();
    settings.ApiKey = QStringLiteral("0123456789abcdef");
    settings.ShowAllIssues = shown == Shown::All;
    settings.ShowWatcher = shown == Shown::Watched;
    settings.IssueListUpdateInterval = interval;
    const QString folder = m_home->path() + QStringLiteral("/.Quorvel");
    QDir().mkpath(folder);
    QFile file(folder + QStringLiteral("/.Quorvel.json"));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return nullptr;
    file.write(Quorvel::SettingsContract::Default().Settings.Write(settings));
    file.close();
    return std::make_unique<MainWindow>(nullptr);
}

void ListRefreshTest::eachListIsShownByItsOwnReply_data()
{
    QTest::addColumn<Shown>("shown");
    QTest::addColumn<QList<int>>("ids");
    QTest::newRow("all issues") << Shown::All << AllIds;
    QTest::newRow("watched") << Shown::Watched << WatchedIds;
    QTest::newRow("assigned") << Shown::Assigned << AssignedIds;
}

// The list on show answers half a second after the others: it is built from its own reply, at
// the first fill, once, and nothing is asked for its panels, not even their project's memberships.
void ListRefreshTest::eachListIsShownByItsOwnReply()
{
    QFETCH(Shown, shown);
    QFETCH(QList<int>, ids);
    ChainRedmine server(shown, 500);
    auto window = Start(server, shown, 3600);
    QVERIFY(window);
    QSignalSpy rebuilds(window->IssuePanelViewModel(), &Quorvel::IssuePanelViewModel::Reconciled);
    QTRY_COMPARE_WITH_TIMEOUT(PanelIds(*window), ids, 5000);
    // Let any later rebuild or panel request arrive before it is counted.
    QTest::qWait(800);
    QCOMPARE(PanelIds(*window), ids);
    QCOMPARE(rebuilds.size(), 1);

    const QStringList targets = server.Targets();
    const QString all = targets.join(u'\n');
    QVERIFY2(server.Count(QStringLiteral("GET /time_entries.json")) == 0, qPrintable(all));
    QVERIFY2(server.Count(QStringLiteral("GET /issues/")) == 0, qPrintable(all));
    // Only a dialog asks for them.
    QCOMPARE(server.Count(QStringLiteral("GET /projects/1/memberships.json")), 0);
    QCOMPARE(server.Count(QStringLiteral("GET /issues.json?assigned_to_id=me&")),
        shown == Shown::Assigned ? 1 : 0);
    QCOMPARE(server.Count(QStringLiteral("GET /issues.json?watcher_id=me&")), 1);
    QCOMPARE(server.Count(QStringLiteral("GET /issues.json?offset=0&")), 1);
    window.reset();
}

void ListRefreshTest::oneRebuildAndTheChainOnlyPerRefresh_data()
{
    QTest::addColumn<Shown>("shown");
    QTest::newRow("all issues") << Shown::All;
    QTest::newRow("watched") << Shown::Watched;
    QTest::newRow("assigned") << Shown::Assigned;
}

// Every refresh sends the chain from the projects on and nothing else, and rebuilds the list once.
void ListRefreshTest::oneRebuildAndTheChainOnlyPerRefresh()
{
    QFETCH(Shown, shown);
    ChainRedmine server(shown, 300);
    auto window = Start(server, shown, 1);
    QVERIFY(window);
    QSignalSpy rebuilds(window->IssuePanelViewModel(), &Quorvel::IssuePanelViewModel::Reconciled);
    QTRY_VERIFY_WITH_TIMEOUT(server.Count(QStringLiteral("GET /projects.json")) >= 3, 10000);
    // No refresh after the one that may be waiting now.
    window->ChangeSettings([](Settings& settings) { settings.IssueListUpdateInterval = 3600; });
    QTest::qWait(2500);

    const int projects = server.Count(QStringLiteral("GET /projects.json"));
    const QStringList targets = server.Targets();
    const QString all = targets.join(u'\n');
    QVERIFY2(projects >= 3, qPrintable(all));
    QVERIFY2(rebuilds.size() == projects,
        qPrintable(
            QStringLiteral("%1 rebuilds for %2 refreshes and the fill\n").arg(rebuilds.size()).arg(projects)
            + all));
    // The test and the account once; per projects reply the lists, the shown one included;
    // nothing else.
    const QStringList each { QStringLiteral("GET /issues.json?watcher_id=me&"),
        QStringLiteral("GET /issues.json?offset=0&"), QStringLiteral("GET /issue_statuses.json"),
        QStringLiteral("GET /enumerations/issue_priorities.json"), QStringLiteral("GET /trackers.json") };
    for (const QString& list : each)
        QVERIFY2(server.Count(list) == projects, qPrintable(list + QLatin1Char('\n') + all));
    const int assigned = server.Count(QStringLiteral("GET /issues.json?assigned_to_id=me&"));
    QVERIFY2(assigned == (shown == Shown::Assigned ? projects : 0), qPrintable(all));
    // Neither the fill nor a refresh asks for memberships.
    QCOMPARE(server.Count(QStringLiteral("GET /projects/1/memberships.json")), 0);
    QCOMPARE(targets.size(), 2 + projects * (1 + int(each.size())) + assigned);
    window.reset();
}

void ListRefreshTest::searchAndEscapeShowTheListFromItsTopARefreshLeavesItWhereItIs_data()
{
    QTest::addColumn<bool>("byButton");
    QTest::newRow("Return in the search box") << false;
    QTest::newRow("the Search button") << true;
}

// The list scrolled to its end, a search narrows it and Escape brings it all back: each time the
// list shows its first panel at the top and the scroll bar stands at its start. A refresh that
// changes nothing leaves the list where it was scrolled to.
void ListRefreshTest::searchAndEscapeShowTheListFromItsTopARefreshLeavesItWhereItIs()
{
    QFETCH(bool, byButton);
    QList<int> ids;
    for (int id = 1; id <= 24; ++id)
        ids.append(id);
    ChainRedmine server(Shown::All, 0, ids);
    auto window = Start(server, Shown::All, 1);
    QVERIFY(window);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    QTRY_COMPARE_WITH_TIMEOUT(PanelIds(*window), ids, 10000);
    const WindowControls controls = Controls(window.get());
    auto* list = window->findChild<QScrollArea*>(QStringLiteral("IssueScrollViewer"));
    QVERIFY(list);
    QScrollBar* bar = list->verticalScrollBar();
    // Lets the list be laid out anew, then tells where the view shows it from: the top of the
    // list's content in the view, in pixels down the list.
    const auto shownFrom = [&] {
        QCoreApplication::sendPostedEvents();
        return -list->widget()->y();
    };
    const auto firstPanelTop = [&] {
        const auto panels = window->IssuePanelViewModel()->IssuePanels();
        return panels.isEmpty() ? -1 : panels.first()->mapTo(list->viewport(), QPoint(0, 0)).y();
    };
    QTRY_VERIFY(bar->maximum() > 0);

    bar->setValue(bar->maximum());
    QVERIFY(shownFrom() > 0);
    controls.eSearch->setText(QStringLiteral("Issue 1"));
    if (byButton)
        QTest::mouseClick(controls.btnSearch, Qt::LeftButton);
    else
        QTest::keyClick(controls.eSearch, Qt::Key_Return);
    QCOMPARE(PanelIds(*window), (QList<int> { 1, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19 }));
    QCOMPARE(shownFrom(), 0);
    QCOMPARE(bar->value(), 0);
    QCOMPARE(firstPanelTop(), 0);

    bar->setValue(bar->maximum());
    QVERIFY(shownFrom() > 0);
    QTest::keyClick(controls.eSearch, Qt::Key_Escape);
    QCOMPARE(PanelIds(*window), ids);
    QCOMPARE(shownFrom(), 0);
    QCOMPARE(bar->value(), 0);
    QCOMPARE(firstPanelTop(), 0);

    // A refresh rebuilds the same list: the view stays where the user left it.
    QSignalSpy rebuilds(window->IssuePanelViewModel(), &Quorvel::IssuePanelViewModel::Reconciled);
    bar->setValue(bar->maximum() / 2);
    const int scrolled = shownFrom();
    QVERIFY(scrolled > 0);
    QCOMPARE(bar->value(), scrolled);
    QTRY_VERIFY_WITH_TIMEOUT(rebuilds.size() >= 2, 10000);
    QCOMPARE(PanelIds(*window), ids);
    QCOMPARE(shownFrom(), scrolled);
    QCOMPARE(bar->value(), scrolled);
    window.reset();
}

QTEST_MAIN(ListRefreshTest)
#include "ListRefreshTest.moc"
