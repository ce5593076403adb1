// The real program, refreshing every second, against a server that misbehaves in every way
// in turn for a minute: it must stay up, keep its settings file valid, keep its memory
// bounded, and load its lists again once the server answers properly.

#include "RunningProgram.h"
#include "records/SettingsFile.h"
#include "support/ScriptedHttpServer.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMutex>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <atomic>
#include <functional>
#include <sys/stat.h>

using Quorvel::Settings;
using Quorvel::SettingsContract;
using Quorvel::Testing::RunningProgram;
using Quorvel::Testing::ScriptedReply;
using Quorvel::Testing::ScriptedRequest;

namespace {

QByteArray Fixture(const QString& name)
{
    QFile file(QStringLiteral(QUORVEL_FIXTURES "/redmine-replies/") + name);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", qPrintable(name));
    return file.readAll();
}

// What a well-behaved Redmine answers, from the captured replies.
ScriptedReply GoodReply(const ScriptedRequest& request)
{
    const QByteArray path = request.Path();
    if (request.Method == "POST" && path == "/time_entries.json")
        return ScriptedReply::Json(201, Fixture(QStringLiteral("time-entry-created.json")));
    if (request.Method != "GET")
        return ScriptedReply::Empty(404);
    static const QRegularExpression issuePath(QStringLiteral("^/issues/(\\d+)\\.json$"));
    static const QRegularExpression membershipsPath(QStringLiteral("^/projects/\\d+/memberships\\.json$"));
    if (path == "/users/current.json")
        return ScriptedReply::Json(200, Fixture(QStringLiteral("users-current.json")));
    if (path == "/my/account.json")
        return ScriptedReply::Json(200, Fixture(QStringLiteral("my-account.json")));
    if (path == "/projects.json")
        return ScriptedReply::Json(200, Fixture(QStringLiteral("projects.json")));
    if (path == "/issues.json")
        return ScriptedReply::Json(200,
            Fixture(request.Query().contains("watcher_id") ? QStringLiteral("issues-watched.json")
                                                           : QStringLiteral("issues.json")));
    if (path == "/issue_statuses.json")
        return ScriptedReply::Json(200, Fixture(QStringLiteral("issue-statuses.json")));
    if (path == "/enumerations/issue_priorities.json")
        return ScriptedReply::Json(200, Fixture(QStringLiteral("issue-priorities.json")));
    if (path == "/trackers.json")
        return ScriptedReply::Json(200, Fixture(QStringLiteral("trackers.json")));
    if (path == "/time_entries.json")
        return ScriptedReply::Json(200, Fixture(QStringLiteral("time-entries.json")));
    if (membershipsPath.match(QString::fromLatin1(path)).hasMatch())
        return ScriptedReply::Json(200, Fixture(QStringLiteral("memberships.json")));
    if (const auto match = issuePath.match(QString::fromLatin1(path)); match.hasMatch()) {
        QByteArray issue = Fixture(QStringLiteral("issue-2.json"));
        issue.replace("{\"issue\":{\"id\":2,", "{\"issue\":{\"id\":" + match.captured(1).toLatin1() + ',');
        return ScriptedReply::Json(200, issue);
    }
    return ScriptedReply::Empty(404);
}

// One way of misbehaving; `good` is what the server should have answered.
struct Fault
{
    const char* name;
    std::function<ScriptedReply(const ScriptedReply& good)> reply;
};

QByteArray DeepNesting(int depth)
{
    return "{\"issues\":" + QByteArray(depth, '[') + QByteArray(depth, ']') + '}';
}

// Valid JSON of several megabytes: the expected record with one member that no record has.
QByteArray Padded(const QByteArray& body, int megabytes)
{
    const QByteArray padding = "\"padding\":\"" + QByteArray(megabytes << 20, 'x') + '"';
    if (body.startsWith('{') && body.size() > 2)
        return '{' + padding + ',' + body.mid(1);
    return '{' + padding + '}';
}

// Several megabytes that never become JSON: an array that is never closed.
QByteArray HugeUnfinished(int megabytes)
{
    QByteArray body = "{\"issues\":[";
    body.reserve((megabytes << 20) + 16);
    while (body.size() < (megabytes << 20))
        body += "{\"id\":1,\"subject\":\"s\"},";
    return body;
}

const QList<Fault>& Faults()
{
    static const QList<Fault> faults {
        { "401 without a body", [](const ScriptedReply&) { return ScriptedReply::Empty(401); } },
        { "403 HTML page",
            [](const ScriptedReply&) {
                return ScriptedReply::Html(403, "<html><body><h1>403 Forbidden</h1></body></html>");
            } },
        { "404 HTML page",
            [](const ScriptedReply&) {
                return ScriptedReply::Html(404, "<!DOCTYPE html><html><body>Not Found</body></html>");
            } },
        { "422 with errors",
            [](const ScriptedReply&) {
                return ScriptedReply::Json(422, "{\"errors\":[\"Activity is not included in the list\"]}");
            } },
        { "500 HTML page",
            [](const ScriptedReply&) {
                return ScriptedReply::Html(
                    500, "<html><body>We're sorry, but something went wrong.</body></html>");
            } },
        { "503 with Retry-After",
            [](const ScriptedReply&) {
                ScriptedReply reply
                    = ScriptedReply::Html(503, "<html><body>Service Unavailable</body></html>");
                reply.Headers.append(qMakePair(QByteArray("Retry-After"), QByteArray("1")));
                return reply;
            } },
        { "200 HTML page",
            [](const ScriptedReply&) {
                return ScriptedReply::Html(
                    200, "<!DOCTYPE html><html><head><title>Redmine</title></head><body>Login</body></html>");
            } },
        { "200 JSON cut in the middle",
            [](const ScriptedReply& good) {
                return ScriptedReply::Json(200, good.Body.left(std::max<qsizetype>(1, good.Body.size() / 2)));
            } },
        { "200 JSON array instead of an object",
            [](const ScriptedReply&) { return ScriptedReply::Json(200, "[1,2,3]"); } },
        { "200 object where a list belongs",
            [](const ScriptedReply&) {
                return ScriptedReply::Json(200,
                    "{\"issues\":{\"id\":1},\"projects\":{\"id\":1},\"trackers\":{\"id\":1},"
                    "\"issue_statuses\":{\"id\":1},\"issue_priorities\":{\"id\":1},\"memberships\":{\"id\":1}"
                    ","
                    "\"time_entries\":{\"id\":1},\"issue\":[1],\"user\":[1]}");
            } },
        { "200 text where a number belongs",
            [](const ScriptedReply&) {
                return ScriptedReply::Json(200,
                    "{\"issues\":[{\"id\":\"seven\"}],\"projects\":[{\"id\":\"seven\"}],"
                    "\"trackers\":[{\"id\":\"seven\"}],\"issue_statuses\":[{\"id\":\"seven\"}],"
                    "\"issue_priorities\":[{\"id\":\"seven\"}],\"memberships\":[{\"id\":\"seven\"}],"
                    "\"time_entries\":[{\"id\":\"seven\"}],\"issue\":{\"id\":\"seven\"},"
                    "\"user\":{\"id\":\"seven\"}}");
            } },
        // Readable records that hold nothing but nulls: the program gets them as successes.
        { "200 lists of nulls and null records",
            [](const ScriptedReply&) {
                return ScriptedReply::Json(200,
                    "{\"issues\":[null],\"projects\":[null],\"trackers\":[null],\"issue_statuses\":[null],"
                    "\"issue_priorities\":[null],\"memberships\":[null],\"time_entries\":[null],"
                    "\"issue\":null,\"user\":null,\"total_count\":1}");
            } },
        { "200 records without their members",
            [](const ScriptedReply&) { return ScriptedReply::Json(200, "{}"); } },
        { "200 JSON null", [](const ScriptedReply&) { return ScriptedReply::Json(200, "null"); } },
        { "200 empty body", [](const ScriptedReply&) { return ScriptedReply::Json(200, ""); } },
        { "200 the right record for another request",
            [](const ScriptedReply& good) {
                return ScriptedReply::Json(200,
                    good.Body.contains("\"projects\"") ? Fixture(QStringLiteral("issues.json"))
                                                       : Fixture(QStringLiteral("projects.json")));
            } },
        { "200 nested 100000 deep",
            [](const ScriptedReply&) { return ScriptedReply::Json(200, DeepNesting(100000)); } },
        { "200 valid JSON of 8 MB",
            [](const ScriptedReply& good) { return ScriptedReply::Json(200, Padded(good.Body, 8)); } },
        { "200 unfinished JSON of 6 MB",
            [](const ScriptedReply&) { return ScriptedReply::Json(200, HugeUnfinished(6)); } },
        { "200 bytes that are not UTF-8",
            [](const ScriptedReply& good) {
                QByteArray body = good.Body.isEmpty() ? QByteArray("{\"issues\":[]}") : good.Body;
                body.replace("\"name\":\"", "\"name\":\"\xff\xfe\xc3");
                return ScriptedReply::Json(200, body);
            } },
        { "200 in a character set nobody knows",
            [](const ScriptedReply& good) {
                ScriptedReply reply = good;
                reply.ContentType = "application/json; charset=x-unheard-of";
                return reply;
            } },
        { "slow good reply (4 s)",
            [](const ScriptedReply& good) { return ScriptedReply(good).Delayed(4000); } },
        { "slow 500 (3 s)", [](const ScriptedReply&) { return ScriptedReply::Empty(500).Delayed(3000); } },
        { "closed in the middle of the body",
            [](const ScriptedReply& good) {
                const QByteArray body
                    = good.Body.isEmpty() ? Fixture(QStringLiteral("issues.json")) : good.Body;
                return ScriptedReply::Truncated(200, body, int(body.size() / 2));
            } },
        { "closed after the headers",
            [](const ScriptedReply& good) {
                return ScriptedReply::Truncated(200, Padded(good.Body, 1), 0);
            } },
        { "closed without a reply", [](const ScriptedReply&) { return ScriptedReply::Closed(); } },
        // No answer at all. The server gives up on the connection after 10 s, as a proxy would;
        // a connection held forever would keep one of the client's few connections to this
        // server for its whole 100-second time-out.
        { "no answer (10 s)", [](const ScriptedReply&) { return ScriptedReply::Closed().Delayed(10000); } },
    };
    return faults;
}

// The server of the soak: good, then a cycle of faults, then good again.
class SoakServer
{
public:
    SoakServer()
        : m_served(Faults().size())
    {
        for (auto& count : m_served)
            count = 0;
        m_server.SetHandler([this](const ScriptedRequest& request) { return Answer(request); });
    }

    QString Url() const { return m_server.Url(); }
    QList<ScriptedRequest> Requests() const { return m_server.Requests(); }
    void SetFaulty(bool faulty) { m_faulty = faulty; }
    int Served(int fault) const { return m_served[fault]; }

private:
    ScriptedReply Answer(const ScriptedRequest& request)
    {
        const ScriptedReply good = GoodReply(request);
        if (!m_faulty)
            return good;
        // Every other projects request is answered well, so that the lists it leads to are
        // requested, and meet the faults in their turn.
        if (request.Path() == "/projects.json" && (m_projectRequests++ % 2) == 0)
            return good;
        const int fault = int(m_next++ % Faults().size());
        ++m_served[fault];
        return Faults()[fault].reply(good);
    }

    Quorvel::Testing::ScriptedHttpServer m_server;
    std::atomic<bool> m_faulty { false };
    std::atomic<quint64> m_next { 0 };
    std::atomic<quint64> m_projectRequests { 0 };
    std::vector<std::atomic<int>> m_served;
};

const QList<QByteArray>& ListPaths()
{
    static const QList<QByteArray> paths { "/issues.json?watcher_id=", "/issues.json?offset=",
        "/issue_statuses.json", "/enumerations/issue_priorities.json", "/trackers.json" };
    return paths;
}

// True when, from `from` on, a projects request arrived and after it a request for each of
// the five lists.
bool ListsRequestedAfterProjects(const QList<ScriptedRequest>& requests, qsizetype from)
{
    qsizetype projects = -1;
    for (qsizetype i = from; i < requests.size() && projects < 0; ++i)
        if (requests[i].Path() == "/projects.json")
            projects = i;
    if (projects < 0)
        return false;
    for (const QByteArray& list : ListPaths()) {
        bool seen = false;
        for (qsizetype i = projects + 1; i < requests.size() && !seen; ++i)
            seen = requests[i].Target.startsWith(list);
        if (!seen)
            return false;
    }
    return true;
}

int CountPath(const QList<ScriptedRequest>& requests, qsizetype from, const QByteArray& path)
{
    int count = 0;
    for (qsizetype i = from; i < requests.size(); ++i)
        count += requests[i].Path() == path;
    return count;
}

} // namespace

class FaultSoakTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void programOutlastsAMisbehavingServer();

private:
    // Reads the settings file with the records reader; empty when it holds what was written.
    QString SettingsFileProblem() const;

    QTemporaryDir m_home;
    QTemporaryDir m_runtime;
    Settings m_written;
    int m_seconds = 60;
};

void FaultSoakTest::initTestCase()
{
    QVERIFY2(QFile::exists(QStringLiteral(QUORVEL_BINARY)), "the program is not built: " QUORVEL_BINARY);
    QVERIFY(m_home.isValid() && m_runtime.isValid());
    // A longer soak by hand: QUORVEL_SOAK_SECONDS=600 ctest -R FaultSoakTest -V
    if (const int seconds = qEnvironmentVariableIntValue("QUORVEL_SOAK_SECONDS"); seconds > 0)
        m_seconds = seconds;
}

QString FaultSoakTest::SettingsFileProblem() const
{
    const QString path = RunningProgram::SettingsFile(m_home.path());
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("cannot open the settings file: ") + file.errorString();
    const QByteArray bytes = file.readAll();
    const auto read = SettingsContract::Default().Settings.Read(bytes);
    if (!read.Ok())
        return QStringLiteral("the settings file does not read: ") + read.Error + QStringLiteral("\n")
            + QString::fromUtf8(bytes.left(400));
    if (!read.Record || !read.Record->IssueTime)
        return QStringLiteral("the settings file holds no record or no IssueTime: ")
            + QString::fromUtf8(bytes);
    const Settings& settings = *read.Record;
    if (settings.RedmineUrl != m_written.RedmineUrl || settings.ApiKey != m_written.ApiKey
        || settings.IssueListUpdateInterval != m_written.IssueListUpdateInterval
        || settings.TimeEntryInterval != m_written.TimeEntryInterval
        || settings.ShowAllIssues != m_written.ShowAllIssues || !settings.IssueTime->Submitted)
        return QStringLiteral("the settings file changed: ") + QString::fromUtf8(bytes);
    if (QFile::exists(path + QStringLiteral(".bad")))
        return QStringLiteral("the settings file was moved aside as bad");
    return {};
}

void FaultSoakTest::programOutlastsAMisbehavingServer()
{
    SoakServer server;

    m_written.RedmineUrl = server.Url();
    m_written.ApiKey = QStringLiteral("0123456789abcdef0123456789abcdef01234567");
    m_written.ShowAllIssues = true;
    m_written.IssueListUpdateInterval = 1;
    // Rewritten every second as well, so that a save interrupted or garbled by the turmoil
    // would show in the file.
    m_written.TimeEntryInterval = 1;
    m_written.IssueTime = std::make_shared<Quorvel::Timer>();
    QVERIFY(QDir().mkpath(RunningProgram::SettingsFolder(m_home.path())));
    {
        QFile file(RunningProgram::SettingsFile(m_home.path()));
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        file.write(SettingsContract::Default().Settings.Write(m_written));
    }

    RunningProgram program(m_home.path(), m_runtime.path());
    QVERIFY(program.Start());
    const auto diagnose = [&program] {
        return QByteArray("console:\n") + program.Console().right(4000) + "\nerrors:\n"
            + program.Errors().right(8000);
    };

    // A good start: connection test, account, projects, the five lists.
    QTRY_VERIFY2_WITH_TIMEOUT(
        ListsRequestedAfterProjects(server.Requests(), 0), diagnose().constData(), 60000);
    QTest::qWait(2000);
    QVERIFY2(program.Running(), diagnose().constData());
    const qint64 startKiB = program.ResidentKiB();
    qint64 peakKiB = startKiB;

    server.SetFaulty(true);
    const qsizetype faultsFrom = server.Requests().size();
    QString timeline;
    int second = 0;
    QElapsedTimer soak;
    soak.start();
    while (soak.elapsed() < m_seconds * 1000) {
        QTest::qWait(1000);
        QVERIFY2(program.Running(), diagnose().constData());
        const qint64 nowKiB = program.ResidentKiB();
        peakKiB = std::max(peakKiB, nowKiB);
        if (++second % 10 == 0)
            timeline += QStringLiteral(" %1 s: %2 KiB;").arg(second).arg(nowKiB);
        const QString problem = SettingsFileProblem();
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
    }
    const qint64 endKiB = program.ResidentKiB();
    peakKiB = std::max(peakKiB, endKiB);

    const QList<ScriptedRequest> duringFaults = server.Requests().mid(faultsFrom);
    const int projectRounds = CountPath(duringFaults, 0, "/projects.json");
    const int connectionTests = CountPath(duringFaults, 0, "/users/current.json");
    qInfo("%d s of faults: %lld requests, %d of them for the projects, %d connection tests", m_seconds,
        qlonglong(duringFaults.size()), projectRounds, connectionTests);
    qInfo("resident size: %lld KiB at the start, %lld KiB at the end, %lld KiB at the peak",
        qlonglong(startKiB), qlonglong(endKiB), qlonglong(peakKiB));
    qInfo("resident size during the faults:%s", qPrintable(timeline));
    for (int fault = 0; fault < Faults().size(); ++fault)
        QVERIFY2(server.Served(fault) > 0, Faults()[fault].name);
    // The refresh went on through it all, about once a second: a round asks for the projects,
    // or, after a failed one, tests the connection again until a test succeeds.
    QVERIFY2(projectRounds + connectionTests >= m_seconds / 3, diagnose().constData());
    QVERIFY2(projectRounds > 0, diagnose().constData());

    // Bounded: the replies of a minute, several of them megabytes long, are not kept. Under
    // AddressSanitizer freed memory waits in its quarantine (256 MB) before it is reused;
    // ThreadSanitizer keeps the shadow of all memory once touched.
    const bool sanitized
        = qEnvironmentVariableIsSet("ASAN_OPTIONS") || qEnvironmentVariableIsSet("TSAN_OPTIONS");
    const qint64 allowanceKiB = (sanitized ? 256 + 100 : 100) * qint64(1024);
    QVERIFY2(endKiB - startKiB < allowanceKiB,
        qPrintable(QStringLiteral("grew from %1 KiB to %2 KiB").arg(startKiB).arg(endKiB)));

    // Good again: the next refresh loads the projects, and they the five lists. Requests of the
    // faulty minute may still come in for 10 s (the unanswered ones, sent again once the
    // server closed them); only what came after them counts.
    server.SetFaulty(false);
    QTest::qWait(11000);
    const qsizetype goodFrom = server.Requests().size();
    QTRY_VERIFY2_WITH_TIMEOUT(
        ListsRequestedAfterProjects(server.Requests(), goodFrom), diagnose().constData(), 30000);
    QVERIFY2(program.Running(), diagnose().constData());
    const QString problem = SettingsFileProblem();
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    program.Kill();
}

QTEST_GUILESS_MAIN(FaultSoakTest)
#include "FaultSoakTest.moc"
