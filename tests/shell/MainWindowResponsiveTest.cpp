// The main window never waits on the network: its connection tests run while it shows and
// stays usable, an older test's late outcome leaves a newer one standing, an ending signal is
// handled meanwhile, its end does not wait for a booking on its way, and a new refresh
// interval counts from the settings dialog's OK. The address confirmed there is saved without
// blanks, the status bar names what is wrong with one that cannot be used, and a pending entry
// is booked on its own server alone. Against scripted servers, with short time-outs.

#include "../redmine/Replies.h"
#include "WindowControls.h"
#include "dialogs/SettingsDialog.h"
#include "records/SettingsFile.h"
#include "redmine/Redmine.h"
#include "shell/IssuePanelViewModel.h"
#include "shell/MainWindow.h"
#include "shell/ProcessEnding.h"
#include "shell/SettingsStore.h"
#include "support/ScriptedHttpServer.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <atomic>
#include <csignal>
#include <memory>
#include <mutex>
#include <optional>

using Quorvel::MainWindow;
using Quorvel::Redmine;
using Quorvel::Settings;
using Quorvel::SettingsDialog;
using Quorvel::SettingsStore;
using Quorvel::Testing::ScriptedHttpServer;
using Quorvel::Testing::ScriptedReply;
using Quorvel::Testing::ScriptedRequest;

namespace {

const QString GoodKey = QStringLiteral("0123456789abcdef");
const QString BadKey = QStringLiteral("fedcba9876543210");

// What Redmine answers to the window's requests, from replies a real one sent.
ScriptedReply RedmineAnswer(const ScriptedRequest& request)
{
    const QByteArray path = request.Path();
    if (path == "/users/current.json")
        return ScriptedReply::Json(200, RedmineReply("users-current.json"));
    if (path == "/my/account.json")
        return ScriptedReply::Json(200, RedmineReply("my-account.json"));
    if (path == "/projects.json")
        return ScriptedReply::Json(200, RedmineReply("projects.json"));
    if (path == "/issues.json")
        return ScriptedReply::Json(200,
            RedmineReply(request.Query().contains("watcher_id") ? "issues-watched.json" : "issues.json"));
    if (path == "/issue_statuses.json")
        return ScriptedReply::Json(200, RedmineReply("issue-statuses.json"));
    if (path == "/enumerations/issue_priorities.json")
        return ScriptedReply::Json(200, RedmineReply("issue-priorities.json"));
    if (path == "/trackers.json")
        return ScriptedReply::Json(200, RedmineReply("trackers.json"));
    return ScriptedReply::Empty(404);
}

// A scripted Redmine: `choose` may answer a request in its own way (first with the number of
// earlier requests of the same path); what it leaves is answered as Redmine would.
class ScriptedRedmine
{
public:
    using Choice = std::function<std::optional<ScriptedReply>(const ScriptedRequest&, int earlier)>;

    explicit ScriptedRedmine(Choice choose = {})
        : m_choose(std::move(choose))
    {
        m_server.SetHandler([this](const ScriptedRequest& request) {
            int earlier = 0;
            for (const ScriptedRequest& seen : m_server.Requests())
                earlier += seen.Path() == request.Path() ? 1 : 0;
            // The request itself is already among them.
            --earlier;
            if (m_choose)
                if (std::optional<ScriptedReply> reply = m_choose(request, earlier))
                    return *reply;
            return RedmineAnswer(request);
        });
    }
    QString Url() const { return m_server.Url(); }
    int Count(const QByteArray& path) const
    {
        int n = 0;
        for (const ScriptedRequest& request : m_server.Requests())
            n += request.Path() == path ? 1 : 0;
        return n;
    }
    // "GET /path" of each request so far, in order of arrival.
    QStringList Targets() const
    {
        QStringList targets;
        for (const ScriptedRequest& request : m_server.Requests())
            targets << QString::fromUtf8(request.Method + ' ' + request.Path());
        return targets;
    }

private:
    Choice m_choose;
    // Last, so that it stops answering before what its handler reads goes away.
    ScriptedHttpServer m_server;
};

QString SettingsFolder(const QTemporaryDir& home)
{
    return home.path() + QStringLiteral("/.Quorvel");
}

QString StatusText(const std::unique_ptr<MainWindow>& window)
{
    return Controls(window).StatusPanel->text();
}

// Opens the settings dialog over `window`, lets `edit` change its boxes and presses OK; the
// time the press took to return.
qint64 ConfirmSettings(MainWindow& window, const std::function<void(SettingsDialog&)>& edit)
{
    window.OnSettingsClick();
    SettingsDialog* dialog = nullptr;
    if (!QTest::qWaitFor(
            [&] { return (dialog = window.findChild<SettingsDialog*>()) && dialog->isVisible(); }))
        return -1;
    edit(*dialog);
    auto* ok = dialog->findChild<QPushButton*>(QStringLiteral("btnOk"));
    if (!ok)
        return -1;
    QElapsedTimer press;
    press.start();
    QTest::mouseClick(ok, Qt::LeftButton);
    return press.elapsed();
}

void SetBox(SettingsDialog& dialog, const char* name, const QString& text)
{
    auto* box = dialog.findChild<QLineEdit*>(QString::fromLatin1(name));
    QVERIFY2(box, name);
    box->setText(text);
}

} // namespace

class MainWindowResponsiveTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void startUpTestLeavesTheWindowFree_data();
    void startUpTestLeavesTheWindowFree();
    void olderTestNeverOverridesANewerOne_data();
    void olderTestNeverOverridesANewerOne();
    void settingsTestLeavesTheWindowFreeAndTheEndingSignalHandled();
    void endDoesNotWaitForABookingOnItsWay_data();
    void endDoesNotWaitForABookingOnItsWay();
    void newRefreshIntervalCountsFromTheSettingsOk_data();
    void newRefreshIntervalCountsFromTheSettingsOk();
    void typedAddressIsSavedTrimmedAndItsFaultTold_data();
    void typedAddressIsSavedTrimmedAndItsFaultTold();
    void pendingEntryIsBookedOnItsOwnServerOnly_data();
    void pendingEntryIsBookedOnItsOwnServerOnly();

private:
    void WriteSettingsFile(const Settings& settings);
    Settings ServerSettings(const QString& url, const QString& key, int interval) const;

    std::unique_ptr<QTemporaryDir> m_home;
    QByteArray m_oldHome;
    std::chrono::milliseconds m_oldTimeout {};
};

void MainWindowResponsiveTest::init()
{
    m_home = std::make_unique<QTemporaryDir>();
    QVERIFY(m_home->isValid());
    m_oldHome = qgetenv("HOME");
    qputenv("HOME", QFile::encodeName(m_home->path()));
    m_oldTimeout = Redmine::RequestTimeout();
}

void MainWindowResponsiveTest::cleanup()
{
    Redmine::SetRequestTimeout(m_oldTimeout);
    qputenv("HOME", m_oldHome);
    m_home.reset();
}

Settings MainWindowResponsiveTest::ServerSettings(const QString& url, const QString& key, int interval) const
{
    Settings settings;
    settings.RedmineUrl = url;
    settings.ApiKey = key;
    settings.IssueListUpdateInterval = interval;
    settings.IssueTime = std::make_shared<Quorvel::Timer>();
    return settings;
}

void MainWindowResponsiveTest::WriteSettingsFile(const Settings& settings)
{
    QVERIFY(QDir().mkpath(SettingsFolder(*m_home)));
    QFile file(SettingsFolder(*m_home) + QStringLiteral("/.Quorvel.json"));
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    const QByteArray text = Quorvel::SettingsContract::Default().Settings.Write(settings);
    QCOMPARE(file.write(text), text.size());
}

void MainWindowResponsiveTest::startUpTestLeavesTheWindowFree_data()
{
    QTest::addColumn<bool>("silent");
    QTest::addColumn<QString>("outcome");
    // A server that accepts and never answers: the test ends by its time-out.
    QTest::newRow("silent server") << true << QStringLiteral("Cannot reach the server");
    // A slow one: the test's answer comes late, the rest of the chain then at once.
    QTest::newRow("late answer") << false << QStringLiteral("Ready");
}

void MainWindowResponsiveTest::startUpTestLeavesTheWindowFree()
{
    QFETCH(bool, silent);
    QFETCH(QString, outcome);
    Redmine::SetRequestTimeout(std::chrono::milliseconds(4000));
    ScriptedRedmine server([silent](const ScriptedRequest& request, int) -> std::optional<ScriptedReply> {
        if (silent)
            return ScriptedReply::Silent();
        if (request.Path() == "/users/current.json")
            return ScriptedReply::Json(200, RedmineReply("users-current.json")).Delayed(3000);
        return std::nullopt;
    });
    WriteSettingsFile(ServerSettings(server.Url(), GoodKey, 3600));

    QElapsedTimer watch;
    watch.start();
    auto window = std::make_unique<MainWindow>(nullptr);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    QVERIFY2(watch.elapsed() < 1500, qPrintable(QString::number(watch.elapsed())));
    QCOMPARE(StatusText(window), QStringLiteral("Connecting..."));
    QVERIFY(!window->Connected());

    // Usable meanwhile: the search builds the (empty) list and leaves the status as it is.
    Controls(window).eSearch->setText(QStringLiteral("report"));
    QTest::mouseClick(Controls(window).btnSearch, Qt::LeftButton);
    QCOMPARE(StatusText(window), QStringLiteral("Connecting..."));
    QTRY_COMPARE(server.Targets(), QStringList { QStringLiteral("GET /users/current.json") });
    QCOMPARE(StatusText(window), QStringLiteral("Connecting..."));

    QTRY_COMPARE_WITH_TIMEOUT(StatusText(window), outcome, 10000);
    QCOMPARE(window->Connected(), !silent);
    // The account request follows the test's outcome, as the chain has it.
    QTRY_VERIFY_WITH_TIMEOUT(server.Count("/my/account.json") == 1, 5000);
    QCOMPARE(server.Targets().mid(0, 2),
        (QStringList { QStringLiteral("GET /users/current.json"), QStringLiteral("GET /my/account.json") }));
    if (!silent) {
        QTRY_VERIFY_WITH_TIMEOUT(window->IssuesLoaded(), 5000);
        QCOMPARE(server.Targets().at(2), QStringLiteral("GET /projects.json"));
        QCOMPARE(StatusText(window), QStringLiteral("Ready"));
    }
}

void MainWindowResponsiveTest::olderTestNeverOverridesANewerOne_data()
{
    QTest::addColumn<QString>("startUpKey");
    QTest::addColumn<QString>("confirmedKey");
    QTest::addColumn<QString>("outcome");
    QTest::newRow("late refusal of the old key") << BadKey << GoodKey << QStringLiteral("Ready");
    QTest::newRow("late pass of the old key")
        << GoodKey << BadKey << QStringLiteral("Invalid API key or insufficient permissions");
}

void MainWindowResponsiveTest::olderTestNeverOverridesANewerOne()
{
    QFETCH(QString, startUpKey);
    QFETCH(QString, confirmedKey);
    QFETCH(QString, outcome);
    constexpr int Late = 2500;
    Redmine::SetRequestTimeout(std::chrono::milliseconds(10000));
    // The first test is answered late, whatever its key; a wrong key is refused everywhere.
    std::mutex firstMutex;
    QElapsedTimer firstArrived;
    ScriptedRedmine server([&](const ScriptedRequest& request, int earlier) -> std::optional<ScriptedReply> {
        const bool good = request.Header("X-Redmine-API-Key") == GoodKey.toLatin1();
        ScriptedReply reply = good ? RedmineAnswer(request) : ScriptedReply::Empty(401);
        if (request.Path() == "/users/current.json" && earlier == 0) {
            std::lock_guard lock(firstMutex);
            firstArrived.start();
            return reply.Delayed(Late);
        }
        return reply;
    });
    WriteSettingsFile(ServerSettings(server.Url(), startUpKey, 3600));
    auto window = std::make_unique<MainWindow>(nullptr);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    QCOMPARE(StatusText(window), QStringLiteral("Connecting..."));

    // The settings are confirmed while the start's test waits for its answer.
    const qint64 press
        = ConfirmSettings(*window, [&](SettingsDialog& dialog) { SetBox(dialog, "ApiBox", confirmedKey); });
    QVERIFY(press >= 0);
    QTRY_COMPARE_WITH_TIMEOUT(StatusText(window), outcome, 5000);
    QCOMPARE(window->Connected(), confirmedKey == GoodKey);
    {
        std::lock_guard lock(firstMutex);
        QVERIFY(firstArrived.isValid());
        // The first answer was not in yet when the newer one was taken.
        QVERIFY2(firstArrived.elapsed() < Late, qPrintable(QString::number(firstArrived.elapsed())));
    }

    // Well after the late answer has come, the newer verdict stands.
    QVERIFY(QTest::qWaitFor(
        [&] {
            std::lock_guard lock(firstMutex);
            return firstArrived.elapsed() > Late + 1500;
        },
        10000));
    QCOMPARE(StatusText(window), outcome);
    QCOMPARE(window->Connected(), confirmedKey == GoodKey);
    QCOMPARE(server.Count("/users/current.json"), 2);
}

void MainWindowResponsiveTest::settingsTestLeavesTheWindowFreeAndTheEndingSignalHandled()
{
    Redmine::SetRequestTimeout(std::chrono::milliseconds(4000));
    ScriptedRedmine server;
    ScriptedHttpServer silent;
    silent.SetReply(ScriptedReply::Silent());
    WriteSettingsFile(ServerSettings(server.Url(), GoodKey, 3600));
    auto window = std::make_unique<MainWindow>(nullptr);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    QTRY_VERIFY_WITH_TIMEOUT(window->IssuesLoaded(), 5000);
    QTRY_COMPARE(StatusText(window), QStringLiteral("Ready"));

    // The signal's way out, as the program has it while time is at stake (a booking on its
    // way, say): through the UI thread's event loop.
    std::atomic<bool> ended { false };
    auto ending = std::make_unique<Quorvel::ProcessEnding>([&ended] { ended = true; }, nullptr, nullptr);
    Quorvel::ProcessEnding::SetTimeAtStake(true);

    QElapsedTimer watch;
    watch.start();
    const qint64 press
        = ConfirmSettings(*window, [&](SettingsDialog& dialog) { SetBox(dialog, "UrlBox", silent.Url()); });
    QVERIFY2(press >= 0 && press < 1000, qPrintable(QString::number(press)));
    QCOMPARE(StatusText(window), QStringLiteral("Connecting..."));
    QTRY_VERIFY(silent.RequestCount() == 1);
    ::raise(SIGTERM);
    QTRY_VERIFY_WITH_TIMEOUT(ended.load(), 1000);
    const qint64 handledAfter = watch.elapsed();
    Quorvel::ProcessEnding::SetTimeAtStake(false);
    ending.reset();
    QVERIFY2(handledAfter < 2500, qPrintable(QString::number(handledAfter)));
    QCOMPARE(StatusText(window), QStringLiteral("Connecting..."));

    QTRY_COMPARE_WITH_TIMEOUT(StatusText(window), QStringLiteral("Cannot reach the server"), 10000);
    QVERIFY(!window->Connected());
}

void MainWindowResponsiveTest::endDoesNotWaitForABookingOnItsWay_data()
{
    QTest::addColumn<bool>("sentBefore");
    QTest::addColumn<QString>("waitsOn");
    // Never sent: it is posted, and the post waits.
    QTest::newRow("post") << false << QStringLiteral("POST /time_entries.json");
    // Sent by an earlier run whose answer was lost: the server is asked about it first.
    QTest::newRow("server check") << true << QStringLiteral("GET /time_entries.json");
}

void MainWindowResponsiveTest::endDoesNotWaitForABookingOnItsWay()
{
    QFETCH(bool, sentBefore);
    QFETCH(QString, waitsOn);
    Redmine::SetRequestTimeout(std::chrono::milliseconds(10000));
    ScriptedRedmine server([sentBefore](const ScriptedRequest& request, int) -> std::optional<ScriptedReply> {
        if (request.Path() != "/time_entries.json")
            return std::nullopt;
        // Before a first post the day is listed; that answer comes, the post's does not.
        if (!sentBefore && request.Method == "GET")
            return ScriptedReply::Json(200, R"({"time_entries":[],"total_count":0,"offset":0,"limit":100})");
        return ScriptedReply::Silent();
    });
    Settings settings = ServerSettings(server.Url(), GoodKey, 3600);
    settings.IssueTime->Issue = 7;
    settings.IssueTime->UserID = 1;
    settings.IssueTime->Activity = 9;
    settings.IssueTime->Seconds = 3600;
    settings.IssueTime->SpentOn = QStringLiteral("2026-01-05");
    settings.IssueTime->Submitted = false;
    if (sentBefore)
        settings.IssueTime->SentAt = QStringLiteral("2026-01-05T10:00:00Z");
    WriteSettingsFile(settings);

    auto window = std::make_unique<MainWindow>(nullptr);
    QTRY_VERIFY_WITH_TIMEOUT(server.Targets().contains(waitsOn), 10000);
    QElapsedTimer ending;
    ending.start();
    window.reset();
    QVERIFY2(ending.elapsed() < 2000, qPrintable(QString::number(ending.elapsed())));

    QVERIFY(!server.Targets().contains(QStringLiteral("POST /time_entries.json")) || !sentBefore);
    const Settings kept = SettingsStore(SettingsFolder(*m_home)).Load().Settings;
    QVERIFY(kept.IssueTime);
    QVERIFY(!kept.IssueTime->Submitted);
    QCOMPARE(kept.IssueTime->Issue, 7);
    QCOMPARE(kept.IssueTime->Seconds, 3600);
    QVERIFY(!kept.IssueTime->SentAt.isEmpty());
}

void MainWindowResponsiveTest::newRefreshIntervalCountsFromTheSettingsOk_data()
{
    QTest::addColumn<int>("before");
    QTest::addColumn<int>("after");
    QTest::newRow("shorter") << 60 << 2;
    QTest::newRow("longer") << 2 << 60;
}

void MainWindowResponsiveTest::newRefreshIntervalCountsFromTheSettingsOk()
{
    QFETCH(int, before);
    QFETCH(int, after);
    ScriptedRedmine server;
    WriteSettingsFile(ServerSettings(server.Url(), GoodKey, before));
    auto window = std::make_unique<MainWindow>(nullptr);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    QTRY_VERIFY_WITH_TIMEOUT(window->IssuesLoaded() && window->Connected(), 5000);
    // With the short interval first, once a periodic refresh has come: the loop runs.
    if (before < after)
        QTRY_VERIFY_WITH_TIMEOUT(server.Count("/projects.json") >= 2, 10000);
    const int refreshes = server.Count("/projects.json");

    QElapsedTimer sinceOk;
    const qint64 press = ConfirmSettings(*window, [&](SettingsDialog& dialog) {
        SetBox(dialog, "UpdateInterval", QString::number(after));
        sinceOk.start();
    });
    QVERIFY(press >= 0);
    QCOMPARE(window->SettingsSnapshot().IssueListUpdateInterval, after);
    QTRY_COMPARE(StatusText(window), QStringLiteral("Ready"));

    if (after < before) {
        // The next refresh one new interval after the OK, not one old interval after the last.
        QTRY_VERIFY_WITH_TIMEOUT(server.Count("/projects.json") > refreshes, 8000);
        const qint64 came = sinceOk.elapsed();
        QVERIFY2(came >= after * 1000 - 100, qPrintable(QString::number(came)));
    } else {
        // The old interval's wait does not run out into a refresh.
        QTest::qWait(before * 1000 + 1500);
        QCOMPARE(server.Count("/projects.json"), refreshes);
    }
}

void MainWindowResponsiveTest::typedAddressIsSavedTrimmedAndItsFaultTold_data()
{
    // In `typed` and `saved`, %1 stands for the server's address and %2 for it without its scheme.
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("saved");
    QTest::addColumn<QString>("status");
    QTest::newRow("pasted with blanks around it") << " %1 \t"
                                                  << "%1"
                                                  << "Ready";
    QTest::newRow("address and port without scheme") << "%2"
                                                     << "%2"
                                                     << "The address must start with http:// or https://";
    QTest::newRow("port out of range") << "http://127.0.0.1:99999"
                                       << "http://127.0.0.1:99999"
                                       << "Invalid port";
}

void MainWindowResponsiveTest::typedAddressIsSavedTrimmedAndItsFaultTold()
{
    QFETCH(QString, typed);
    QFETCH(QString, saved);
    QFETCH(QString, status);
    ScriptedRedmine server;
    const QString bare = server.Url().mid(QStringLiteral("http://").size());
    for (QString* text : { &typed, &saved })
        text->replace(QStringLiteral("%1"), server.Url()).replace(QStringLiteral("%2"), bare);
    WriteSettingsFile(ServerSettings(server.Url(), GoodKey, 3600));
    auto window = std::make_unique<MainWindow>(nullptr);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    QTRY_VERIFY_WITH_TIMEOUT(window->IssuesLoaded() && window->Connected(), 5000);

    QVERIFY(ConfirmSettings(*window, [&](SettingsDialog& dialog) { SetBox(dialog, "UrlBox", typed); }) >= 0);
    QTRY_COMPARE_WITH_TIMEOUT(StatusText(window), status, 5000);
    QCOMPARE(window->SettingsSnapshot().RedmineUrl, saved);
    QCOMPARE(SettingsStore(SettingsFolder(*m_home)).Load().Settings.RedmineUrl, saved);
}

void MainWindowResponsiveTest::pendingEntryIsBookedOnItsOwnServerOnly_data()
{
    QTest::addColumn<bool>("restart"); // the address changes in the file between two runs, else in Settings
    QTest::addColumn<bool>("olderEntry"); // the entry names no server, as an older version wrote it
    QTest::newRow("in Settings") << false << false;
    QTest::newRow("in Settings, an older entry") << false << true;
    QTest::newRow("in the file at a restart") << true << false;
    QTest::newRow("in the file at a restart, an older entry") << true << true;
}

void MainWindowResponsiveTest::pendingEntryIsBookedOnItsOwnServerOnly()
{
    QFETCH(bool, restart);
    QFETCH(bool, olderEntry);
    Redmine::SetRequestTimeout(std::chrono::milliseconds(5000));
    // The entry's own server refuses it for now (503), then books it.
    std::atomic<bool> refusing { true };
    ScriptedRedmine own([&refusing](const ScriptedRequest& request, int) -> std::optional<ScriptedReply> {
        if (request.Path() != "/time_entries.json")
            return std::nullopt;
        if (request.Method == "GET")
            return ScriptedReply::Json(200, R"({"time_entries":[],"total_count":0,"offset":0,"limit":100})");
        if (refusing)
            return ScriptedReply::Json(503, "{}");
        return ScriptedReply::Json(201, RedmineReply("time-entry-created.json"));
    });
    // Another server, where the entry's ids would be other issues and other people.
    ScriptedRedmine other;
    const auto posts = [](const ScriptedRedmine& server) {
        return server.Targets().count(QStringLiteral("POST /time_entries.json"));
    };

    Settings settings = ServerSettings(own.Url(), GoodKey, 3600);
    settings.IssueTime->Issue = 7;
    settings.IssueTime->UserID = 1;
    settings.IssueTime->Activity = 9;
    settings.IssueTime->Seconds = 45 * 60;
    settings.IssueTime->SpentOn = QStringLiteral("2026-01-05");
    settings.IssueTime->Submitted = false;
    if (!olderEntry)
        settings.IssueTime->Server = own.Url();
    WriteSettingsFile(settings);

    std::unique_ptr<MainWindow> window;
    const auto start = [&] {
        window = std::make_unique<MainWindow>(nullptr);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    };
    const auto pointAt = [&](const QString& url) {
        if (restart) {
            window.reset();
            Settings file = SettingsStore(SettingsFolder(*m_home)).Load().Settings;
            file.RedmineUrl = url;
            WriteSettingsFile(file);
            start();
        } else {
            QVERIFY(ConfirmSettings(*window, [&](SettingsDialog& dialog) { SetBox(dialog, "UrlBox", url); })
                >= 0);
        }
    };

    start();
    // The start-up booking is refused: the entry stays pending.
    QTRY_COMPARE_WITH_TIMEOUT(posts(own), 1, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(!window->IssuePanelViewModel()->Booker().BookingUnderWay(), 10000);
    QVERIFY(!window->SettingsSnapshot().IssueTime->Submitted);

    pointAt(other.Url());
    // Told, with the entry and the server it waits for.
    QTRY_VERIFY_WITH_TIMEOUT(StatusText(window).contains(own.Url()), 10000);
    for (const QString& part :
        { QStringLiteral("#7"), QStringLiteral("0.75 h"), QStringLiteral("2026-01-05") })
        QVERIFY2(StatusText(window).contains(part), qPrintable(StatusText(window)));
    // The chain on the other server has run up to its issue lists, and the booking that follows a
    // refresh there starts nothing, as a direct request does not.
    QTRY_VERIFY_WITH_TIMEOUT(window->IssuesLoaded() && other.Count("/issues.json") >= 2, 10000);
    auto& booker = window->IssuePanelViewModel()->Booker();
    QVERIFY(!booker.SubmitKept(Quorvel::TimeEntryBooker::Trigger::Refresh));
    QVERIFY(booker.WaitForBookings(std::chrono::seconds(5)));
    QCOMPARE(other.Count("/time_entries.json"), 0);
    QCOMPARE(posts(own), 1);
    const Settings kept = SettingsStore(SettingsFolder(*m_home)).Load().Settings;
    QVERIFY(!kept.IssueTime->Submitted);
    QCOMPARE(kept.IssueTime->Server, own.Url());

    // Back on its own server, it is booked there, once.
    refusing = false;
    pointAt(own.Url());
    QTRY_VERIFY_WITH_TIMEOUT(window->SettingsSnapshot().IssueTime->Submitted, 10000);
    QVERIFY(window->IssuePanelViewModel()->Booker().WaitForBookings(std::chrono::seconds(5)));
    QTRY_COMPARE_WITH_TIMEOUT(StatusText(window), QStringLiteral("Ready"), 5000);
    QCOMPARE(posts(own), 2);
    QCOMPARE(other.Count("/time_entries.json"), 0);
    QTRY_VERIFY_WITH_TIMEOUT(
        SettingsStore(SettingsFolder(*m_home)).Load().Settings.IssueTime->Submitted, 5000);
}

QTEST_MAIN(MainWindowResponsiveTest)
#include "MainWindowResponsiveTest.moc"
