// The real program against the real Redmine of this test run, watched only from outside:
// through Redmine's log and REST interface, the settings file and the console.

#include "RunningProgram.h"
#include "XvfbDisplay.h"
#include "records/SettingsFile.h"
#include "support/RedmineServerInfo.h"
#include "support/RestCall.h"
#include "support/TcpForwarder.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>
#include <algorithm>
#include <csignal>
#include <memory>
#include <sys/stat.h>

using Quorvel::Settings;
using Quorvel::SettingsContract;
using Quorvel::Testing::RestCall;
using Quorvel::Testing::RestReply;
using Quorvel::Testing::RunningProgram;
using Quorvel::Testing::XvfbDisplay;

namespace {

// One request as Redmine's log tells it.
struct LoggedRequest
{
    QString method;
    QString target; // path and query as sent
    QString user; // login from "Current user:", "anonymous" for no or a wrong key
};

// The requests that reached the server after `offset` bytes of its log, in order of arrival.
QList<LoggedRequest> LoggedRequests(const QString& logPath, qint64 offset)
{
    QFile log(logPath);
    if (!log.open(QIODevice::ReadOnly) || !log.seek(offset))
        return {};
    static const QRegularExpression tagged(QStringLiteral("\\[([0-9a-f-]{36})\\] (.*)$"));
    static const QRegularExpression started(QStringLiteral("^Started (\\w+) \"([^\"]*)\""));
    static const QRegularExpression currentUser(QStringLiteral("^\\s*Current user: (\\S+)"));
    QList<LoggedRequest> requests;
    QHash<QString, qsizetype> byId;
    for (const QByteArray& line : log.readAll().split('\n')) {
        const auto match = tagged.match(QString::fromUtf8(line));
        if (!match.hasMatch())
            continue;
        const QString id = match.captured(1);
        const QString text = match.captured(2);
        if (const auto start = started.match(text); start.hasMatch()) {
            byId[id] = requests.size();
            requests.append({ start.captured(1), start.captured(2), {} });
        } else if (const auto user = currentUser.match(text); user.hasMatch() && byId.contains(id)) {
            requests[byId[id]].user = user.captured(1);
        }
    }
    return requests;
}

QList<LoggedRequest> RequestsBy(const QList<LoggedRequest>& requests, const QString& login)
{
    QList<LoggedRequest> mine;
    for (const auto& request : requests)
        if (request.user == login)
            mine.append(request);
    return mine;
}

QStringList Targets(const QList<LoggedRequest>& requests)
{
    QStringList targets;
    for (const auto& request : requests)
        targets << request.method + QLatin1Char(' ') + request.target;
    return targets;
}

qsizetype IndexOf(const QStringList& targets, const QString& prefix, qsizetype from = 0)
{
    for (qsizetype i = from; i < targets.size(); ++i)
        if (targets[i].startsWith(prefix))
            return i;
    return -1;
}

int Mode(const QString& path)
{
    struct stat status
    {
    };
    return ::stat(QFile::encodeName(path).constData(), &status) == 0 ? int(status.st_mode & 07777) : -1;
}

quint64 Inode(const QString& path)
{
    struct stat status
    {
    };
    return ::stat(QFile::encodeName(path).constData(), &status) == 0 ? quint64(status.st_ino) : 0;
}

std::shared_ptr<Settings> ReadSettingsFile(const QString& home)
{
    QFile file(RunningProgram::SettingsFile(home));
    if (!file.open(QIODevice::ReadOnly))
        return nullptr;
    auto read = SettingsContract::Default().Settings.Read(file.readAll());
    return read.Ok() ? read.Record : nullptr;
}

} // namespace

class EndToEndRedmineTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void startFollowsTheChainAndBooksThePendingEntryOnce();
    void wrongKeyIsToldOnTheConsole();
    void logoutAndKillKeepTheRunningTime();
    void serverThatComesUpIsFoundWithoutARestart();

private:
    QJsonObject Project(const QString& identifier) const;
    QString AdminKey() const { return m_info.Json()["users"]["admin"]["api_key"].toString(); }
    QString Url() const { return m_info.String("url"); }
    // A settings file as an earlier run left it, private to the user.
    void WriteSettingsFile(const QString& home, const Settings& settings);

    Quorvel::Testing::RedmineServerInfo m_info;
    // A user of this test alone, so that its requests can be told apart in the shared log.
    QString m_login;
    int m_userId = 0;
    QString m_userKey;
    XvfbDisplay m_display;
};

void EndToEndRedmineTest::initTestCase()
{
    QVERIFY2(QFile::exists(QStringLiteral(QUORVEL_BINARY)), "the program is not built: " QUORVEL_BINARY);
    m_info = Quorvel::Testing::RedmineServerInfo::Load();
    QVERIFY2(m_info.Ok(), qPrintable(m_info.Error()));
    QVERIFY2(QFile::exists(m_info.String("log")), qPrintable(m_info.String("log")));

    // An administrator may book on every project without a membership, so no shared project
    // or membership changes for this user.
    m_login = QStringLiteral("e2e-") + QUuid::createUuid().toString(QUuid::Id128).left(12);
    const QJsonObject user {
        { "login", m_login },
        { "firstname", "Erin" },
        { "lastname", "Endtoend" },
        { "mail", m_login + QStringLiteral("@example.net") },
        { "password", QUuid::createUuid().toString(QUuid::Id128) },
        { "admin", true },
    };
    const RestReply created
        = RestCall("POST", Url() + QStringLiteral("/users.json"), AdminKey(), { { "user", user } });
    QVERIFY2(created.Status == 201, qPrintable(QJsonDocument(created.Json).toJson()));
    m_userId = created.Json["user"]["id"].toInt();
    const RestReply shown
        = RestCall("GET", Url() + QStringLiteral("/users/%1.json").arg(m_userId), AdminKey());
    m_userKey = shown.Json["user"]["api_key"].toString();
    QVERIFY2(m_userKey.size() == 40, qPrintable(QJsonDocument(shown.Json).toJson()));

    QVERIFY2(m_display.Start(), qPrintable(m_display.Error()));
}

QJsonObject EndToEndRedmineTest::Project(const QString& identifier) const
{
    for (const QJsonValue value : m_info.Json()["projects"].toArray())
        if (value.toObject()["identifier"].toString() == identifier)
            return value.toObject();
    return {};
}

void EndToEndRedmineTest::WriteSettingsFile(const QString& home, const Settings& settings)
{
    const QString folder = RunningProgram::SettingsFolder(home);
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(QFile::setPermissions(
        folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    QFile file(RunningProgram::SettingsFile(home));
    QVERIFY(file.open(QIODevice::WriteOnly));
    QVERIFY(file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    QVERIFY(file.write(SettingsContract::Default().Settings.Write(settings)) > 0);
}

void EndToEndRedmineTest::startFollowsTheChainAndBooksThePendingEntryOnce()
{
    const QJsonObject web = Project(QStringLiteral("web"));
    const int activity = web["activity_ids"].toArray().first().toInt();
    const QJsonObject issue {
        { "project_id", web["id"].toInt() },
        { "subject", QStringLiteral("End to end %1").arg(m_login) },
    };
    const RestReply created
        = RestCall("POST", Url() + QStringLiteral("/issues.json"), AdminKey(), { { "issue", issue } });
    QVERIFY2(created.Status == 201, qPrintable(QJsonDocument(created.Json).toJson()));
    const int issueId = created.Json["issue"]["id"].toInt();

    QTemporaryDir home;
    QTemporaryDir runtime;
    QVERIFY(home.isValid() && runtime.isValid());
    Settings settings;
    settings.RedmineUrl = Url();
    settings.ApiKey = m_userKey;
    settings.ShowAllIssues = true;
    // No periodic refresh in the way of the order of the start-up chain.
    settings.IssueListUpdateInterval = 3600;
    settings.LastIssue = issueId;
    // An unbooked timer from a previous session: 10 min 20 s, i.e. 0.16 h.
    settings.IssueTime = std::make_shared<Quorvel::Timer>();
    settings.IssueTime->Issue = issueId;
    settings.IssueTime->UserID = m_userId;
    settings.IssueTime->Activity = activity;
    settings.IssueTime->Seconds = 10 * 60 + 20;
    settings.IssueTime->Submitted = false;
    WriteSettingsFile(home.path(), settings);
    const QString settingsFile = RunningProgram::SettingsFile(home.path());
    const quint64 writtenInode = Inode(settingsFile);

    const QString logPath = m_info.String("log");
    const qint64 logOffset = QFileInfo(logPath).size();
    RunningProgram first(home.path(), runtime.path());
    first.StartWithOpenUmask();
    QVERIFY(first.Start());
    const auto diagnose = [&first] {
        return QByteArray("console:\n") + first.Console().right(4000) + "\nerrors:\n"
            + first.Errors().right(8000);
    };

    // The entry is booked and the file settles.
    QTRY_VERIFY2_WITH_TIMEOUT(
        [&] {
            const auto saved = ReadSettingsFile(home.path());
            return saved && saved->IssueTime && saved->IssueTime->Submitted;
        }(),
        diagnose().constData(), 60000);
    const auto saved = ReadSettingsFile(home.path());
    QCOMPARE(saved->IssueTime->Issue, 0);
    QCOMPARE(saved->IssueTime->UserID, 0);
    QCOMPARE(saved->IssueTime->Activity, 0);
    QCOMPARE(saved->IssueTime->Seconds, qint64(0));
    QCOMPARE(saved->RedmineUrl, settings.RedmineUrl);
    QCOMPARE(saved->ApiKey, settings.ApiKey);
    QCOMPARE(saved->LastIssue, issueId);
    QCOMPARE(saved->IssueListUpdateInterval, settings.IssueListUpdateInterval);
    // Rewritten by the program (it is settled now; a new file renamed over the old one, whose
    // inode number may come back after two saves) with nothing taken away by the umask, and
    // still private.
    Q_UNUSED(writtenInode);
    QCOMPARE(QString::number(Mode(settingsFile), 8), QStringLiteral("600"));

    // Booked exactly once, as this user, with the hours of 10 minutes.
    QTest::qWait(3000);
    const RestReply entries = RestCall(
        "GET", Url() + QStringLiteral("/time_entries.json?issue_id=%1&limit=100").arg(issueId), AdminKey());
    QCOMPARE(entries.Status, 200);
    const QJsonArray booked = entries.Json["time_entries"].toArray();
    QCOMPARE(booked.size(), 1);
    QCOMPARE(booked.first()["hours"].toDouble(), 0.16);
    QCOMPARE(booked.first()["user"]["id"].toInt(), m_userId);
    QCOMPARE(booked.first()["activity"]["id"].toInt(), activity);

    // The order of arrival: connection test, account, projects, then the five lists, and the
    // booking once the issues are there.
    const QStringList mine = Targets(RequestsBy(LoggedRequests(logPath, logOffset), m_login));
    const QString got = mine.join(u'\n');
    qInfo("requests of the start, in order of arrival:\n%s", qPrintable(got));
    QVERIFY2(mine.size() >= 9, qPrintable(got));
    QCOMPARE(mine[0], QStringLiteral("GET /users/current.json"));
    QCOMPARE(mine[1], QStringLiteral("GET /my/account.json"));
    QCOMPARE(mine[2],
        QStringLiteral(
            "GET /projects.json?include=time_entry_activities,trackers,enabled_modules&limit=100"));
    for (const QString& list : { QStringLiteral("GET /issues.json?watcher_id=me&"),
             QStringLiteral("GET /issues.json?offset=0&"), QStringLiteral("GET /issue_statuses.json"),
             QStringLiteral("GET /enumerations/issue_priorities.json"),
             QStringLiteral("GET /trackers.json") }) {
        QVERIFY2(IndexOf(mine, list) > 2, qPrintable(list + QStringLiteral(" in\n") + got));
        QCOMPARE(IndexOf(mine, list, IndexOf(mine, list) + 1), -1);
    }
    const qsizetype booking = IndexOf(mine, QStringLiteral("POST /time_entries.json"));
    QVERIFY2(booking > IndexOf(mine, QStringLiteral("GET /issues.json?offset=0&")), qPrintable(got));
    QCOMPARE(IndexOf(mine, QStringLiteral("POST /time_entries.json"), booking + 1), -1);

    // A second start while the first runs is refused: its notice, "OK", exit code 0, and
    // nothing of it reaches the server.
    const qint64 secondOffset = QFileInfo(logPath).size();
    RunningProgram second(home.path(), runtime.path());
    m_display.Prepare(second.Environment());
    QVERIFY(second.Start());
    QStringList notices;
    QVERIFY2(
        !(notices = m_display.WaitForWindows(QStringLiteral("Application Already Running"), 30000)).isEmpty(),
        second.Errors().constData());
    QVERIFY(m_display.PressKey(notices.first(), QStringLiteral("Return")));
    QVERIFY2(second.FinishedWith(0, 20000), second.Errors().constData());
    QVERIFY2(first.Running(), diagnose().constData());
    const QStringList afterSecond = Targets(RequestsBy(LoggedRequests(logPath, secondOffset), m_login));
    QCOMPARE(IndexOf(afterSecond, QStringLiteral("GET /users/current.json")), -1);
    QCOMPARE(IndexOf(afterSecond, QStringLiteral("GET /my/account.json")), -1);

    first.Kill();
    QCOMPARE(QString::number(Mode(settingsFile), 8), QStringLiteral("600"));
    QVERIFY(ReadSettingsFile(home.path()));
}

void EndToEndRedmineTest::wrongKeyIsToldOnTheConsole()
{
    QTemporaryDir home;
    QTemporaryDir runtime;
    QVERIFY(home.isValid() && runtime.isValid());
    Settings settings;
    settings.RedmineUrl = Url();
    settings.ApiKey = QStringLiteral("wrongkey").repeated(5);
    // Saved again every second: the file the program writes must stay private as well.
    settings.TimeEntryInterval = 1;
    settings.IssueTime = std::make_shared<Quorvel::Timer>();
    WriteSettingsFile(home.path(), settings);
    const QString settingsFile = RunningProgram::SettingsFile(home.path());
    // A line end the program does not write: its first save has something to replace.
    {
        QFile file(settingsFile);
        QVERIFY(file.open(QIODevice::Append));
        QCOMPARE(file.write("\n"), qint64(1));
    }
    const quint64 writtenInode = Inode(settingsFile);

    RunningProgram program(home.path(), runtime.path());
    program.StartWithOpenUmask();
    QVERIFY(program.Start());
    QTRY_VERIFY2_WITH_TIMEOUT(program.Console().contains("Invalid API key or insufficient permissions\n"),
        program.Console().constData(), 30000);
    QTRY_VERIFY_WITH_TIMEOUT(Inode(settingsFile) != writtenInode, 60000);
    QVERIFY2(program.Running(), program.Errors().constData());
    QCOMPARE(QString::number(Mode(settingsFile), 8), QStringLiteral("600"));
    const auto saved = ReadSettingsFile(home.path());
    QVERIFY(saved);
    QCOMPARE(saved->ApiKey, settings.ApiKey);
    // The key itself is never shown.
    QVERIFY(!program.Console().contains(settings.ApiKey.toLatin1()));
    QVERIFY(!program.Errors().contains(settings.ApiKey.toLatin1()));
    program.Kill();
}

// Two users' programs time the same issue for a little over two minutes; one is ended as a
// logout ends it (SIGTERM), the other is killed outright. The next start of each books what its
// file holds, once: all of the first run, all but at most a minute of the second.
void EndToEndRedmineTest::logoutAndKillKeepTheRunningTime()
{
    // A project of this test alone, with this test's user as its only member, and one issue
    // assigned to that user: the list that opens shows exactly that issue.
    const QString identifier = QStringLiteral("endings-") + m_login.mid(4).toLower();
    const RestReply project = RestCall("POST", Url() + QStringLiteral("/projects.json"), AdminKey(),
        { { "project",
            QJsonObject { { "name", identifier }, { "identifier", identifier },
                { "enabled_module_names", QJsonArray { "issue_tracking", "time_tracking" } },
                { "tracker_ids",
                    QJsonArray { Project(QStringLiteral("web"))["tracker_ids"].toArray().first() } } } } });
    QVERIFY2(project.Status == 201, qPrintable(QJsonDocument(project.Json).toJson()));
    const int projectId = project.Json["project"]["id"].toInt();
    const RestReply roles = RestCall("GET", Url() + QStringLiteral("/roles.json"), AdminKey());
    const int role = roles.Json["roles"].toArray().first()["id"].toInt();
    const RestReply member = RestCall("POST",
        Url() + QStringLiteral("/projects/%1/memberships.json").arg(projectId), AdminKey(),
        { { "membership", QJsonObject { { "user_id", m_userId }, { "role_ids", QJsonArray { role } } } } });
    QVERIFY2(member.Status == 201, qPrintable(QJsonDocument(member.Json).toJson()));
    const RestReply created = RestCall("POST", Url() + QStringLiteral("/issues.json"), AdminKey(),
        { { "issue",
            QJsonObject { { "project_id", projectId }, { "subject", QStringLiteral("Timed until the end") },
                { "assigned_to_id", m_userId } } } });
    QVERIFY2(created.Status == 201, qPrintable(QJsonDocument(created.Json).toJson()));
    const int issueId = created.Json["issue"]["id"].toInt();

    QTemporaryDir homes[2];
    QTemporaryDir runtimes[2];
    std::unique_ptr<RunningProgram> programs[2];
    QElapsedTimer sinceStart[2];
    for (int i = 0; i < 2; ++i) {
        QVERIFY(homes[i].isValid() && runtimes[i].isValid());
        Settings settings;
        settings.RedmineUrl = Url();
        settings.ApiKey = m_userKey;
        settings.IssueListUpdateInterval = 3600;
        settings.TimeEntryInterval = 3600; // only the timer's own writes count here
        settings.IssueTime = std::make_shared<Quorvel::Timer>();
        WriteSettingsFile(homes[i].path(), settings);
        programs[i] = std::make_unique<RunningProgram>(homes[i].path(), runtimes[i].path());
        m_display.Prepare(programs[i]->Environment());
        const QStringList before = m_display.Windows(QStringLiteral("Quorvel"));
        QVERIFY(programs[i]->Start());
        QStringList now;
        QVERIFY2(
            QTest::qWaitFor(
                [&] { return (now = m_display.Windows(QStringLiteral("Quorvel"))).size() > before.size(); },
                30000),
            programs[i]->Errors().constData());
        QString window;
        for (const QString& id : now)
            if (!before.contains(id))
                window = id;
        // Side by side, so that each click reaches its own window.
        QVERIFY(m_display.Xdotool({ QStringLiteral("windowmove"), QStringLiteral("--sync"), window,
            QString::number(i * 500), QStringLiteral("0") }));
        // Its one panel, then "Start" on it (the window's layout is fixed: 397,229).
        const QString file = RunningProgram::SettingsFile(homes[i].path());
        const bool started = QTest::qWaitFor(
            [&] {
                m_display.Xdotool(
                    { QStringLiteral("mousemove"), QStringLiteral("--window"), window, QStringLiteral("397"),
                        QStringLiteral("229"), QStringLiteral("click"), QStringLiteral("1") });
                QTest::qWait(300);
                const auto saved = ReadSettingsFile(homes[i].path());
                return saved && saved->IssueTime && !saved->IssueTime->Submitted;
            },
            30000);
        sinceStart[i].start();
        QVERIFY2(started, programs[i]->Console().constData());
        QCOMPARE(ReadSettingsFile(homes[i].path())->IssueTime->Issue, issueId);
    }

    // A little over two minutes of work on each.
    QVERIFY(QTest::qWaitFor([&] { return sinceStart[1].elapsed() > 126000; }, 140000));
    QVERIFY(programs[0]->Running() && programs[1]->Running());

    // Logout (SIGTERM): the program saves the running time and exits promptly with 0.
    const qint64 counted = sinceStart[0].elapsed() / 1000;
    QElapsedTimer ending;
    ending.start();
    QCOMPARE(::kill(pid_t(programs[0]->Pid()), SIGTERM), 0);
    QVERIFY2(programs[0]->FinishedWith(0, 10000), programs[0]->Errors().constData());
    QVERIFY(ending.elapsed() < 5000);
    const auto terminated = ReadSettingsFile(homes[0].path())->IssueTime;
    QVERIFY(!terminated->Submitted);
    QVERIFY2(terminated->Seconds >= counted - 2 && terminated->Seconds <= counted + 3,
        qPrintable(QString::number(terminated->Seconds)));

    // Killed outright: the file is at most a minute behind.
    const qint64 killedAfter = sinceStart[1].elapsed() / 1000;
    programs[1]->Kill();
    const auto killed = ReadSettingsFile(homes[1].path())->IssueTime;
    QVERIFY(!killed->Submitted);
    QVERIFY2(killed->Seconds >= 120 && killedAfter - killed->Seconds <= 61,
        qPrintable(QStringLiteral("%1 of %2").arg(killed->Seconds).arg(killedAfter)));

    // The next start books each, once.
    const QList<qint64> kept { terminated->Seconds, killed->Seconds };
    for (int i = 0; i < 2; ++i) {
        RunningProgram next(homes[i].path(), runtimes[i].path());
        QVERIFY(next.Start());
        QTRY_VERIFY2_WITH_TIMEOUT(
            [&] {
                const auto saved = ReadSettingsFile(homes[i].path());
                return saved && saved->IssueTime && saved->IssueTime->Submitted;
            }(),
            next.Console().constData(), 60000);
        next.Kill();
    }
    const RestReply entries = RestCall(
        "GET", Url() + QStringLiteral("/time_entries.json?issue_id=%1&limit=100").arg(issueId), AdminKey());
    const QJsonArray booked = entries.Json["time_entries"].toArray();
    QCOMPARE(booked.size(), 2);
    QList<double> hours;
    for (const QJsonValue entry : booked) {
        QCOMPARE(entry["user"]["id"].toInt(), m_userId);
        hours.append(entry["hours"].toDouble());
    }
    std::sort(hours.begin(), hours.end());
    QList<double> expected;
    for (const qint64 seconds : kept)
        expected.append(double((seconds / 60) * 100 / 60) / 100.0);
    std::sort(expected.begin(), expected.end());
    QCOMPARE(hours, expected);
}

void EndToEndRedmineTest::serverThatComesUpIsFoundWithoutARestart()
{
    const QJsonObject issue {
        { "project_id", Project(QStringLiteral("web"))["id"].toInt() },
        { "subject", QStringLiteral("Comes up %1").arg(m_login) },
    };
    const RestReply created
        = RestCall("POST", Url() + QStringLiteral("/issues.json"), AdminKey(), { { "issue", issue } });
    QVERIFY2(created.Status == 201, qPrintable(QJsonDocument(created.Json).toJson()));
    // An issue of the web project, so that the fill has panels of it.
    QVERIFY(created.Json["issue"]["id"].toInt() > 0);

    // The program starts before the server is up: its port refuses.
    Quorvel::Testing::TcpForwarder forwarder(QStringLiteral("127.0.0.1"), QUrl(Url()).port());
    QTemporaryDir home;
    QTemporaryDir runtime;
    QVERIFY(home.isValid() && runtime.isValid());
    Settings settings;
    settings.RedmineUrl = forwarder.Url();
    settings.ApiKey = m_userKey;
    settings.ShowAllIssues = true;
    settings.IssueListUpdateInterval = 2;
    settings.IssueTime = std::make_shared<Quorvel::Timer>();
    WriteSettingsFile(home.path(), settings);
    RunningProgram program(home.path(), runtime.path());
    QVERIFY(program.Start());
    QTRY_VERIFY2_WITH_TIMEOUT(
        program.Console().contains("Network error: "), program.Console().constData(), 30000);

    const QString logPath = m_info.String("log");
    const qint64 logOffset = QFileInfo(logPath).size();
    QVERIFY(forwarder.Open());
    // Found at the next interval: the test, then the chain from the account on (the user's own
    // list is not the one shown, so not asked for); the logged totals come with the list, and
    // the memberships wait for a dialog.
    const QStringList lists { QStringLiteral("GET /issues.json?watcher_id=me&"),
        QStringLiteral("GET /issues.json?offset=0&"), QStringLiteral("GET /issue_statuses.json"),
        QStringLiteral("GET /enumerations/issue_priorities.json"), QStringLiteral("GET /trackers.json") };
    // The account request of the start may still be on its way when the port opens (a slow
    // start), and then gets through first; what counts is what follows the first test.
    const auto chainAfterTest = [&](const QStringList& mine) {
        const qsizetype test = IndexOf(mine, QStringLiteral("GET /users/current.json"));
        const qsizetype account = test < 0 ? -1 : IndexOf(mine, QStringLiteral("GET /my/account.json"), test);
        const qsizetype projects
            = account < 0 ? -1 : IndexOf(mine, QStringLiteral("GET /projects.json?"), account);
        return projects >= 0 && std::all_of(lists.begin(), lists.end(), [&](const QString& list) {
            return IndexOf(mine, list, projects) >= 0;
        });
    };
    QTRY_VERIFY2_WITH_TIMEOUT(
        chainAfterTest(Targets(RequestsBy(LoggedRequests(logPath, logOffset), m_login))),
        program.Console().constData(), 30000);
    const QStringList mine = Targets(RequestsBy(LoggedRequests(logPath, logOffset), m_login));
    const QString got = mine.join(u'\n');
    QVERIFY2(chainAfterTest(mine), qPrintable(got));
    qInfo("requests after the server came up, in order of arrival:\n%s", qPrintable(got));
    // No request per panel or project, and no list that is not shown.
    QVERIFY2(mine.filter(QStringLiteral("/memberships.json")).isEmpty(), qPrintable(got));
    QVERIFY2(IndexOf(mine, QStringLiteral("GET /time_entries.json?issue_id=")) < 0, qPrintable(got));
    QVERIFY2(IndexOf(mine, QStringLiteral("GET /issues/")) < 0, qPrintable(got));
    QVERIFY2(IndexOf(mine, QStringLiteral("GET /issues.json?assigned_to_id=me&")) < 0, qPrintable(got));
    QVERIFY(forwarder.ConnectionCount() > 0);
    QVERIFY2(program.Running(), program.Errors().constData());
    program.Kill();
}

QTEST_GUILESS_MAIN(EndToEndRedmineTest)
#include "EndToEndRedmineTest.moc"
