// Dialogs and menu commands checked on this run's private Redmine: what the new-issue and
// edit dialogs send is what the server stores, an issue nobody assigned keeps no assignee,
// a rejected save reaches the user, and starting with no settings file ends in a window
// full of issues.

#include "../shell/WindowControls.h"
#include "RedmineTestSupport.h"
#include "dialogs/EditDialog.h"
#include "dialogs/NewDialog.h"
#include "dialogs/SettingsDialog.h"
#include "records/IssueReplies.h"
#include "records/ReplyContracts.h"
#include "redmine/Redmine.h"
#include "shell/IssuePanel.h"
#include "shell/IssuePanelViewModel.h"
#include "shell/MainWindow.h"
#include "shell/MessageDialog.h"
#include "shell/SettingsStore.h"
#include "support/RedmineServerInfo.h"
#include "support/RelayedReply.h"
#include "support/ScriptedHttpServer.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QUrlQuery>
#include <QUuid>
#include <atomic>
#include <chrono>
#include <memory>

using Quorvel::EditDialog;
using Quorvel::IssuePanel;
using Quorvel::MainWindow;
using Quorvel::MessageDialog;
using Quorvel::NewDialog;
using Quorvel::Settings;
using Quorvel::SettingsDialog;
using Quorvel::SettingsStore;
using Quorvel::Testing::RestCall;
using Quorvel::Testing::RestReply;
using namespace DialogTest;

// Runs against a Redmine server described by RedmineServerInfo. Each test gets a fresh HOME, so
// the settings file the window reads and writes lives in a new folder every time.
class DialogsRedmineTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void newIssueArrivesAsChosen();
    void refusedCreationIsTold();
    void creationWithoutAnswerIsMadeOnce_data();
    void creationWithoutAnswerIsMadeOnce();
    void editChangesTheIssueOnTheServer();
    void editKeepsAnUnassignedIssueUnassigned();
    void refusedUpdateIsTold();
    void refusedEditComesBackAsTyped();
    void editWithoutAnswerWritesItsNoteOnce();
    void privacyTheRoleMayNotSetIsTold();
    void settingsMenuSavesAndTestsTheNewSettings();
    void firstStartAsksForTheSettingsAndFillsTheWindow();

private:
    QJsonObject User(const QString& which) const { return m_info.Json()["users"][which].toObject(); }
    QJsonObject Project(const QString& identifier) const;
    QString AdminKey() const { return User("admin")["api_key"].toString(); }
    QString Url() const { return m_info.String("url"); }
    // Settings for the key given, the admin's when none is.
    void WriteSettings(const QString& key = {});
    // A window signed in with the key given (the admin's when none is), with its account and
    // every list of the refresh chain received.
    std::unique_ptr<MainWindow> SignedInWindow(const QString& key = {});
    int CreateIssue(const QString& subject, bool assigned);
    QJsonObject ServerIssue(int id);
    QJsonObject FindBySubject(const QString& subject);
    QList<int> IdsWithSubject(const QString& subject);
    std::unique_ptr<IssuePanel> PanelFor(MainWindow& window, int issueId);
    MessageDialog* WaitForSaveMessage(MainWindow& window);

    Quorvel::Testing::RedmineServerInfo m_info;
    std::unique_ptr<QTemporaryDir> m_home;
    QByteArray m_oldHome;
};

// The server description is loaded once for all tests. Requests get 30 seconds each; the
// silent-answer case lowers this and then sets it back.
void DialogsRedmineTest::initTestCase()
{
    m_info = Quorvel::Testing::RedmineServerInfo::Load();
    QVERIFY2(m_info.Ok(), qPrintable(m_info.Error()));
    Quorvel::Redmine::SetRequestTimeout(std::chrono::seconds(30));
}

void DialogsRedmineTest::init()
{
    // A new temporary home per test keeps settings written by one test from being read by the
    // next.
    m_home = std::make_unique<QTemporaryDir>();
    QVERIFY(m_home->isValid());
    m_oldHome = qgetenv("HOME");
    // HOME points at the temporary folder, where the window's settings file is later looked for
    // under .Quorvel.
    qputenv("HOME", QFile::encodeName(m_home->path()));
}

void DialogsRedmineTest::cleanup()
{
    // HOME is restored before the temporary folder is deleted.
    qputenv("HOME", m_oldHome);
    m_home.reset();
}

QJsonObject DialogsRedmineTest::Project(const QString& identifier) const
{
    // Returns the first project with the given identifier, or an empty object when the server
    // description has none.
    for (const QJsonValue value : m_info.Json()["projects"].toArray())
        if (value.toObject()["identifier"].toString() == identifier)
            return value.toObject();
    return {};
}

void DialogsRedmineTest::WriteSettings(const QString& key)
{
    Settings settings;
    settings.RedmineUrl = Url();
    settings.ApiKey = key.isEmpty() ? AdminKey() : key;
    settings.ShowAllIssues = true;
    // An empty time entry is saved so the file holds an IssueTime object, as the settings test
    // checks after a save.
    settings.IssueTime = std::make_shared<Quorvel::Timer>();
    SettingsStore store(SettingsStore::EnsureSettingsFolder(m_home->path()));
    QVERIFY(store.Save(settings));
}

std::unique_ptr<MainWindow> DialogsRedmineTest::SignedInWindow(const QString& key)
{
    WriteSettings(key);
    auto window = std::make_unique<MainWindow>(nullptr);
    // Waits for all five lists the refresh chain loads. A timeout only warns, so the test goes on
    // and fails where it uses a missing list.
    if (!QTest::qWaitFor(
            [&] {
                return window->Projects() && window->Trackers() && window->IssueStatuses()
                    && window->IssuePriorities() && window->Account();
            },
            30000))
        qWarning("the lists of the refresh chain did not arrive");
    // The window is shown only after its lists have arrived.
    window->show();
    return window;
}

int DialogsRedmineTest::CreateIssue(const QString& subject, bool assigned)
{
    // Issues are made directly through the REST API as the admin, in the project with identifier
    // mobile.
    QJsonObject issue { { "project_id", Project("mobile")["id"].toInt() }, { "subject", subject } };
    if (assigned)
        issue.insert("assigned_to_id", User("member")["id"].toInt());
    const RestReply reply
        = RestCall("POST", Url() + QStringLiteral("/issues.json"), AdminKey(), { { "issue", issue } });
    // 201 means created. Any other status only warns; the id read below is then 0, and callers
    // check for an id above zero.
    if (reply.Status != 201)
        qWarning() << "creating an issue gave" << reply.Status << reply.Body;
    return reply.Json["issue"]["id"].toInt();
}

QJsonObject DialogsRedmineTest::ServerIssue(int id)
{
    // Watchers are included because the new-issue test checks them.
    return RestCall("GET", Url() + QStringLiteral("/issues/%1.json?include=watchers").arg(id), AdminKey())
        .Json["issue"]
        .toObject();
}

QJsonObject DialogsRedmineTest::FindBySubject(const QString& subject)
{
    // status_id=* includes closed issues, and the subject filter matches substrings, so the newest
    // hundred are filtered again for an exact subject.
    const RestReply reply = RestCall("GET",
        Url() + QStringLiteral("/issues.json?status_id=*&sort=id:desc&limit=100&subject=~")
            + QString::fromUtf8(QUrl::toPercentEncoding(subject)),
        AdminKey());
    for (const QJsonValue value : reply.Json["issues"].toArray())
        if (value.toObject()["subject"].toString() == subject)
            return value.toObject();
    return {};
}

QList<int> DialogsRedmineTest::IdsWithSubject(const QString& subject)
{
    // Same search as FindBySubject, but all matching ids are kept, so a test can count duplicates.
    const RestReply reply = RestCall("GET",
        Url() + QStringLiteral("/issues.json?status_id=*&sort=id:desc&limit=100&subject=~")
            + QString::fromUtf8(QUrl::toPercentEncoding(subject)),
        AdminKey());
    QList<int> ids;
    for (const QJsonValue value : reply.Json["issues"].toArray())
        if (value.toObject()["subject"].toString() == subject)
            ids.append(value.toObject()["id"].toInt());
    return ids;
}

std::unique_ptr<IssuePanel> DialogsRedmineTest::PanelFor(MainWindow& window, int issueId)
{
    // The allowed statuses are included so the panel's edit dialog can offer them.
    const RestReply reply = RestCall(
        "GET", Url() + QStringLiteral("/issues/%1.json?include=allowed_statuses").arg(issueId), AdminKey());
    // The reply is read with the application's own reply contract, as the window reads it; a reply
    // it cannot read ends the run.
    auto read = Quorvel::ReplyContracts::Options().Read<Quorvel::IssueRoot>(reply.Body);
    if (!read.Ok() || !read.Record || !read.Record->issue)
        qFatal("cannot read issue %d", issueId);
    // Its Edit asks for the project's memberships itself.
    return std::make_unique<IssuePanel>(&window, read.Record->issue);
}

MessageDialog* DialogsRedmineTest::WaitForSaveMessage(MainWindow& window)
{
    // Both top-level widgets and the window's children are searched, since a message may be
    // parented to a dialog or to nothing; the last visible one found wins.
    MessageDialog* found = nullptr;
    (void)QTest::qWaitFor(
        [&] {
            for (QWidget* widget : QApplication::topLevelWidgets())
                if (auto* message = qobject_cast<MessageDialog*>(widget); message && message->isVisible())
                    found = message;
            for (MessageDialog* message : window.findChildren<MessageDialog*>())
                if (message->isVisible())
                    found = message;
            return found != nullptr;
        },
        30000);
    // Null when no message shows within 30 seconds; callers check it.
    return found;
}

void DialogsRedmineTest::newIssueArrivesAsChosen()
{
    auto window = SignedInWindow();
    window->OnNewIssueClick();
    NewDialog* dialog = WaitForDialog<NewDialog>(*window);
    QVERIFY(dialog);

    auto* project = Control<QComboBox>(dialog, "cbProject");
    QVERIFY(IndexOf(project, "Mobile") >= 0);
    project->setCurrentIndex(IndexOf(project, "Mobile"));
    auto* assignee = Control<QComboBox>(dialog, "cbAssignee");
    const QString mia = User("member")["name"].toString();
    // The assignee list fills only after the project choice has loaded its members, which may take
    // up to 60 seconds.
    QTRY_VERIFY_WITH_TIMEOUT(IndexOf(assignee, mia) >= 0, 60000);
    assignee->setCurrentIndex(IndexOf(assignee, mia));
    auto* watcher = Control<QComboBox>(dialog, "cbWatcher");
    const QString admin = User("admin")["name"].toString();
    watcher->setCurrentIndex(IndexOf(watcher, admin));
    auto* tracker = Control<QComboBox>(dialog, "cbTracker");
    tracker->setCurrentIndex(IndexOf(tracker, "Feature"));
    auto* priority = Control<QComboBox>(dialog, "cbPriority");
    priority->setCurrentIndex(IndexOf(priority, "High"));
    QVERIFY(priority->currentIndex() >= 0);
    Control<QComboBox>(dialog, "cbEstimatedHours")->setCurrentIndex(4); // 3 hours
    const QString subject = Unique("Created from the dialog");
    // Blanks around the subject are added; finding the issue by its exact subject later proves
    // they were trimmed before sending.
    Control<QLineEdit>(dialog, "txtSubject")->setText(QStringLiteral("  ") + subject + QStringLiteral(" "));
    Control<QPlainTextEdit>(dialog, "txtDescription")->setPlainText(QStringLiteral("Line one\nLine two\n"));
    QTest::mouseClick(Control<QPushButton>(dialog, "btnOk"), Qt::LeftButton);

    QJsonObject created;
    // The server is polled until the new issue can be found by its subject.
    QTRY_VERIFY_WITH_TIMEOUT(!(created = FindBySubject(subject)).isEmpty(), 30000);
    const QJsonObject issue = ServerIssue(created["id"].toInt());
    QCOMPARE(issue["project"]["name"].toString(), QStringLiteral("Mobile"));
    QCOMPARE(issue["tracker"]["name"].toString(), QStringLiteral("Feature"));
    QCOMPARE(issue["priority"]["name"].toString(), QStringLiteral("High"));
    QCOMPARE(issue["assigned_to"]["id"].toInt(), User("member")["id"].toInt());
    // Redmine keeps line breaks as CR LF.
    QCOMPARE(issue["description"].toString().replace(QStringLiteral("\r\n"), QStringLiteral("\n")),
        QStringLiteral("Line one\nLine two"));
    QCOMPARE(issue["estimated_hours"].toDouble(), 3.0);
    // The private box was left unticked, so the issue must be public.
    QCOMPARE(issue["is_private"].toBool(), false);
    const QJsonArray watchers = issue["watchers"].toArray();
    // Exactly one watcher, the admin, shows the dialog added only the chosen watcher.
    QCOMPARE(watchers.size(), 1);
    QCOMPARE(watchers.at(0)["id"].toInt(), User("admin")["id"].toInt());
    // The status is the tracker's default status, chosen without touching the box.
    const QJsonArray trackers
        = RestCall("GET", Url() + QStringLiteral("/trackers.json"), AdminKey()).Json["trackers"].toArray();
    for (const QJsonValue value : trackers)
        if (value["name"].toString() == QStringLiteral("Feature"))
            QCOMPARE(issue["status"]["name"].toString(), value["default_status"]["name"].toString());
}

void DialogsRedmineTest::refusedCreationIsTold()
{
    auto window = SignedInWindow();
    window->OnNewIssueClick();
    NewDialog* dialog = WaitForDialog<NewDialog>(*window);
    QVERIFY(dialog);
    // Waiting for assignees makes sure the dialog has finished loading before Create is pressed.
    QTRY_VERIFY_WITH_TIMEOUT(Control<QComboBox>(dialog, "cbAssignee")->count() > 0, 60000);
    // The subject is left blank on purpose: the dialog does not check it, Redmine rejects it
    // and gives a reason.
    Control<QPlainTextEdit>(dialog, "txtDescription")
        ->setPlainText(QStringLiteral("Typed before the refusal"));
    QTest::mouseClick(Control<QPushButton>(dialog, "btnOk"), Qt::LeftButton);
    MessageDialog* message = WaitForSaveMessage(*window);
    QVERIFY(message);
    QCOMPARE(message->windowTitle(), QStringLiteral("Save"));
    const QStringList lines = message->TextBlock()->text().split(QLatin1Char('\n'));
    // The first line is the dialog's own text; the check below needs at least one more line for
    // the server's reason.
    QCOMPARE(lines.first(), QStringLiteral("Error creating issue"));
    QVERIFY2(lines.size() >= 2, qPrintable(message->TextBlock()->text()));
    // The dialog is back with what was typed.
    QVERIFY(dialog->isVisible());
    QCOMPARE(Control<QPlainTextEdit>(dialog, "txtDescription")->toPlainText(),
        QStringLiteral("Typed before the refusal"));
    message->OkButton()->click();
    // The dialog is closed so nothing from this test stays open.
    dialog->reject();
}

// Between the window and the Redmine a proxy hands every request through, but loses what the
// first post of a new issue comes back with. Pressing Create once more asks the server first;
// the issue is made once, and the message names it. A refused issue (422) and a post that
// never reached the server are sent again at once, as before.
void DialogsRedmineTest::creationWithoutAnswerIsMadeOnce_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<bool>("mayHaveArrived"); // the first message says the server may have it
    QTest::addColumn<int>("posts"); // POSTs the proxy sees in all
    // The proxy relays the request and then closes the connection: the server has the issue, the
    // client has no answer.
    QTest::newRow("connection closed after the request") << "closed" << true << 1;
    // The server stores the issue, but the client gets a 502 page in place of its answer.
    QTest::newRow("502 after the request") << "502" << true << 1;
    // The client waits out its request timeout after the server has stored the issue.
    QTest::newRow("no answer in time") << "silent" << true << 1;
    // The proxy closes before relaying, so the server never sees the first post; the client cannot
    // tell this from a lost answer, so it still says the issue may exist, looks, finds none and
    // posts again.
    QTest::newRow("closed before the request reached the server") << "lost on the way" << true << 2;
    // The server answers 422 to the blank subject; that is a clear refusal, so no look is made and
    // the fixed issue is posted again.
    QTest::newRow("refused, 422") << "refused" << false << 2;
}

void DialogsRedmineTest::creationWithoutAnswerIsMadeOnce()
{
    QFETCH(QString, fault);
    QFETCH(bool, mayHaveArrived);
    QFETCH(int, posts);
    auto window = SignedInWindow();
    const QString url = Url();
    // Atomic counters are shared by the proxy's handler and the test, which reads them after the
    // proxy has done its work.
    std::atomic<int> postsSeen { 0 };
    std::atomic<int> looks { 0 };
    Quorvel::Testing::ScriptedHttpServer proxy;
    proxy.SetHandler([&, fault](const Quorvel::Testing::ScriptedRequest& request) {
        // fetch_add returns the count before the increment, so only the first POST is treated as
        // faulty and every later one is relayed.
        const bool firstPost = request.Method == "POST" && postsSeen.fetch_add(1) == 0;
        // A GET for the user's own issues is counted as the look for an issue that may have been
        // made.
        if (request.Method == "GET" && request.Target.contains("author_id=me"))
            ++looks;
        // Returned before the request is relayed, so the server never sees this post.
        if (firstPost && fault == QStringLiteral("lost on the way"))
            return Quorvel::Testing::ScriptedReply::Closed();
        // The request is relayed before the fault is chosen, so for the closed, 502 and silent
        // cases the server has the issue even though the client never learns it.
        const Quorvel::Testing::ScriptedReply answer = Quorvel::Testing::RelayedReply(request, url);
        if (!firstPost || fault == QStringLiteral("refused"))
            return answer;
        if (fault == QStringLiteral("502"))
            return Quorvel::Testing::ScriptedReply::Html(502, "<html>Bad Gateway</html>");
        if (fault == QStringLiteral("silent"))
            return Quorvel::Testing::ScriptedReply::Silent();
        // The remaining fault, closed, drops the connection after the server has answered.
        return Quorvel::Testing::ScriptedReply::Closed();
    });

    window->OnNewIssueClick();
    QPointer<NewDialog> dialog = WaitForDialog<NewDialog>(*window);
    QVERIFY(dialog);
    auto* project = Control<QComboBox>(dialog, "cbProject");
    project->setCurrentIndex(IndexOf(project, "Mobile"));
    QTRY_VERIFY_WITH_TIMEOUT(Control<QComboBox>(dialog, "cbAssignee")->count() > 0, 60000);
    const QString subject = Unique("Answer lost");
    // The refused issue has no subject yet; it gets one before it is sent again.
    if (fault != QStringLiteral("refused"))
        Control<QLineEdit>(dialog, "txtSubject")->setText(subject);
    Control<QPlainTextEdit>(dialog, "txtDescription")->setPlainText(QStringLiteral("Typed once"));
    // Only the creation goes through the proxy, which hands one request through at a time: the
    // window's own requests, made before, do not queue up in front of it.
    window->ChangeSettings([&proxy](Settings& settings) { settings.RedmineUrl = proxy.Url(); });
    if (fault == QStringLiteral("silent"))
        Quorvel::Redmine::SetRequestTimeout(std::chrono::seconds(3));
    QTest::mouseClick(Control<QPushButton>(dialog, "btnOk"), Qt::LeftButton);

    MessageDialog* message = WaitForSaveMessage(*window);
    Quorvel::Redmine::SetRequestTimeout(std::chrono::seconds(30));
    QVERIFY(message);
    // Its words are checked once the outcome is known.
    const QString told = message->TextBlock()->text();
    // The dialog stays open with the text as typed, ready for a second press of Create.
    QVERIFY(dialog && dialog->isVisible());
    QCOMPARE(Control<QPlainTextEdit>(dialog, "txtDescription")->toPlainText(), QStringLiteral("Typed once"));
    message->OkButton()->click();
    if (fault == QStringLiteral("refused"))
        Control<QLineEdit>(dialog, "txtSubject")->setText(subject);
    QTest::mouseClick(Control<QPushButton>(dialog, "btnOk"), Qt::LeftButton);

    // Collects the texts of any visible messages, so a timeout below reports what the user was
    // shown.
    const auto shown = [&window] {
        QStringList texts;
        for (MessageDialog* other : window->findChildren<MessageDialog*>())
            if (other->isVisible())
                texts.append(other->TextBlock()->text());
        return texts.join(QStringLiteral(" | "));
    };
    // The dialog closes once the second press has made or found the issue.
    QTRY_VERIFY2_WITH_TIMEOUT(!dialog, qPrintable(shown()), 60000);
    QTRY_VERIFY_WITH_TIMEOUT(!IdsWithSubject(subject).isEmpty(), 30000);
    // Give a second post the time to arrive.
    QTest::qWait(500);
    const QList<int> made = IdsWithSubject(subject);
    // Exactly one issue with the subject, whatever the fault.
    QCOMPARE(made.size(), 1);
    // One POST where the look found the issue, two where it had to be sent again.
    QCOMPARE(postsSeen.load(), posts);
    const QStringList lines = told.split(QLatin1Char('\n'));
    QCOMPARE(lines.first(), QStringLiteral("Error creating issue"));
    QVERIFY2(lines.size() >= 2, qPrintable(told));
    // Only a fault after which the server may hold the issue adds this line.
    QCOMPARE(lines.contains(QStringLiteral("The server may have created it")), mayHaveArrived);
    // Only a post that may have arrived is looked for.
    QCOMPARE(looks.load() > 0, mayHaveArrived);
    // When the look found the issue, a second message names it by its number.
    if (posts == 1) {
        MessageDialog* named = WaitForSaveMessage(*window);
        QVERIFY(named);
        QVERIFY2(named->TextBlock()->text().contains(QStringLiteral("#%1").arg(made.first())),
            qPrintable(named->TextBlock()->text()));
        named->OkButton()->click();
    } else {
        // After a second post, no message is left on screen.
        for (MessageDialog* other : window->findChildren<MessageDialog*>())
            QVERIFY2(!other->isVisible(), qPrintable(other->TextBlock()->text()));
    }
}

void DialogsRedmineTest::editChangesTheIssueOnTheServer()
{
    auto window = SignedInWindow();
    // Assigned to the member user, so a change of assignee can be seen.
    const int id = CreateIssue(Unique("Edited from the dialog"), true);
    QVERIFY(id > 0);
    auto panel = PanelFor(*window, id);
    // Edit asks for the project's members; the choice below needs them.
    panel->OnEditClicked();
    EditDialog* dialog = WaitForDialog<EditDialog>(*window);
    QVERIFY(dialog);
    // The title carries the issue's number.
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Edit Issue - %1").arg(id));

    const QString subject = Unique("Changed");
    // Trailing blanks are added; the server must store the subject without them.
    Control<QLineEdit>(dialog, "txtSubject")->setText(subject + QStringLiteral("  "));
    // Leading blanks are added; the server must store the description without them.
    Control<QPlainTextEdit>(dialog, "txtDescription")->setPlainText(QStringLiteral("  New description"));
    auto* status = Control<QComboBox>(dialog, "cbStatus");
    QVERIFY(IndexOf(status, "In Progress") >= 0);
    status->setCurrentIndex(IndexOf(status, "In Progress"));
    Control<QComboBox>(dialog, "cbDone")->setCurrentIndex(5); // 50 %
    auto* assignee = Control<QComboBox>(dialog, "cbAssignee");
    QVERIFY(IndexOf(assignee, User("admin")["name"].toString()) >= 0);
    assignee->setCurrentIndex(IndexOf(assignee, User("admin")["name"].toString()));
    Control<QPlainTextEdit>(dialog, "txtNotes")->setPlainText(QStringLiteral("Looked into it"));
    QTest::mouseClick(Control<QPushButton>(dialog, "btnOk"), Qt::LeftButton);

    // The panel shows the new values at once.
    QCOMPARE(panel->NameLabel()->text(), subject);
    QCOMPARE(panel->DescriptionLabel()->text(), QStringLiteral("New description"));
    QVERIFY(panel->InfoLabel()->text().contains(QStringLiteral("In Progress")));

    // Polled until the subject arrives; the other fields are then read once.
    QTRY_COMPARE_WITH_TIMEOUT(ServerIssue(id)["subject"].toString(), subject, 30000);
    const QJsonObject issue = ServerIssue(id);
    QCOMPARE(issue["status"]["name"].toString(), QStringLiteral("In Progress"));
    QCOMPARE(issue["done_ratio"].toInt(), 50);
    QCOMPARE(issue["assigned_to"]["id"].toInt(), User("admin")["id"].toInt());
    QCOMPARE(issue["description"].toString(), QStringLiteral("New description"));
    const RestReply journals
        = RestCall("GET", Url() + QStringLiteral("/issues/%1.json?include=journals").arg(id), AdminKey());
    // The note is stored as a journal, so the raw reply with journals is searched for it.
    QVERIFY(journals.Body.contains("Looked into it"));
}

void DialogsRedmineTest::editKeepsAnUnassignedIssueUnassigned()
{
    auto window = SignedInWindow();
    const int id = CreateIssue(Unique("Edited without assignee"), false);
    QVERIFY(id > 0);
    auto panel = PanelFor(*window, id);
    panel->OnEditClicked();
    EditDialog* dialog = WaitForDialog<EditDialog>(*window);
    QVERIFY(dialog);
    // -1 means no assignee is preselected for an issue that has none.
    QCOMPARE(Control<QComboBox>(dialog, "cbAssignee")->currentIndex(), -1);
    const QString subject = Unique("Edited, nobody assigned");
    Control<QLineEdit>(dialog, "txtSubject")->setText(subject);
    QTest::mouseClick(Control<QPushButton>(dialog, "btnOk"), Qt::LeftButton);

    QTRY_COMPARE_WITH_TIMEOUT(ServerIssue(id)["subject"].toString(), subject, 30000);
    // The server leaves assigned_to out of an unassigned issue, so its absence proves the save
    // sent no assignee.
    QVERIFY(!ServerIssue(id).contains("assigned_to"));
    // A save that succeeds shows no message.
    for (MessageDialog* message : window->findChildren<MessageDialog*>())
        QVERIFY(!message->isVisible());
}

void DialogsRedmineTest::refusedUpdateIsTold()
{
    auto window = SignedInWindow();
    const QString original = Unique("Refused edit");
    const int id = CreateIssue(original, true);
    QVERIFY(id > 0);
    auto panel = PanelFor(*window, id);
    panel->OnEditClicked();
    EditDialog* dialog = WaitForDialog<EditDialog>(*window);
    QVERIFY(dialog);
    // Blanks only: after trimming, the subject is empty and the server refuses it.
    Control<QLineEdit>(dialog, "txtSubject")->setText(QStringLiteral("   "));
    QTest::mouseClick(Control<QPushButton>(dialog, "btnOk"), Qt::LeftButton);

    MessageDialog* message = WaitForSaveMessage(*window);
    QVERIFY(message);
    QCOMPARE(message->windowTitle(), QStringLiteral("Save"));
    // The server's own reasons follow the first line.
    const QStringList lines = message->TextBlock()->text().split(QLatin1Char('\n'));
    QCOMPARE(lines.first(), QStringLiteral("Error updating issue"));
    QVERIFY2(lines.size() >= 2, qPrintable(message->TextBlock()->text()));
    // The refusal left the stored subject as it was.
    QCOMPARE(ServerIssue(id)["subject"].toString(), original);
    message->OkButton()->click();
}

// The server refuses the edit (no subject): the dialog comes back with the note and every choice
// as they were, the message over it, and what is sent next is what the user sees.
void DialogsRedmineTest::refusedEditComesBackAsTyped()
{
    auto window = SignedInWindow();
    const QString original = Unique("Edit refused, then fixed");
    const int id = CreateIssue(original, true);
    QVERIFY(id > 0);
    auto panel = PanelFor(*window, id);
    panel->OnEditClicked();
    QPointer<EditDialog> dialog = WaitForDialog<EditDialog>(*window);
    QVERIFY(dialog);
    Control<QLineEdit>(dialog, "txtSubject")->clear();
    Control<QPlainTextEdit>(dialog, "txtNotes")->setPlainText(QStringLiteral("Written before the refusal"));
    auto* status = Control<QComboBox>(dialog, "cbStatus");
    QVERIFY(IndexOf(status, "In Progress") >= 0);
    status->setCurrentIndex(IndexOf(status, "In Progress"));
    Control<QComboBox>(dialog, "cbDone")->setCurrentIndex(4); // 40 %
    auto* assignee = Control<QComboBox>(dialog, "cbAssignee");
    QVERIFY(IndexOf(assignee, User("admin")["name"].toString()) >= 0);
    assignee->setCurrentIndex(IndexOf(assignee, User("admin")["name"].toString()));
    Control<QCheckBox>(dialog, "ckPrivateNotes")->setChecked(true);
    QTest::mouseClick(Control<QPushButton>(dialog, "btnOk"), Qt::LeftButton);

    MessageDialog* message = WaitForSaveMessage(*window);
    QVERIFY(message);
    QCOMPARE(message->windowTitle(), QStringLiteral("Save"));
    const QStringList lines = message->TextBlock()->text().split(QLatin1Char('\n'));
    QCOMPARE(lines.first(), QStringLiteral("Error updating issue"));
    QVERIFY2(
        lines.contains(QStringLiteral("Subject cannot be blank")), qPrintable(message->TextBlock()->text()));
    QVERIFY(dialog);
    // The message is parented to the edit dialog, so it shows over it.
    QCOMPARE(message->parentWidget(), dialog.data());
    QVERIFY(dialog->isVisible());
    QCOMPARE(Control<QLineEdit>(dialog, "txtSubject")->text(), QString());
    QCOMPARE(Control<QPlainTextEdit>(dialog, "txtNotes")->toPlainText(),
        QStringLiteral("Written before the refusal"));
    QCOMPARE(Control<QComboBox>(dialog, "cbStatus")->currentText(), QStringLiteral("In Progress"));
    // Index 4 of the done box reads as 40.
    QCOMPARE(Control<QComboBox>(dialog, "cbDone")->currentText(), QStringLiteral("40"));
    QCOMPARE(Control<QComboBox>(dialog, "cbAssignee")->currentText(), User("admin")["name"].toString());
    QVERIFY(Control<QCheckBox>(dialog, "ckPrivateNotes")->isChecked());
    // Nothing was saved by the refused update.
    QCOMPARE(ServerIssue(id)["subject"].toString(), original);
    message->OkButton()->click();

    const QString fixed = Unique("Fixed after the refusal");
    Control<QLineEdit>(dialog, "txtSubject")->setText(fixed);
    QTest::mouseClick(Control<QPushButton>(dialog, "btnOk"), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(ServerIssue(id)["subject"].toString(), fixed, 30000);
    // The dialog closes only after the fixed update succeeds.
    QTRY_VERIFY_WITH_TIMEOUT(!dialog, 30000);
    const QJsonObject issue = ServerIssue(id);
    QCOMPARE(issue["status"]["name"].toString(), QStringLiteral("In Progress"));
    QCOMPARE(issue["done_ratio"].toInt(), 40);
    QCOMPARE(issue["assigned_to"]["id"].toInt(), User("admin")["id"].toInt());
    const QJsonArray journals
        = RestCall("GET", Url() + QStringLiteral("/issues/%1.json?include=journals").arg(id), AdminKey())
              .Json["issue"]
              .toObject()["journals"]
              .toArray();
    int notes = 0;
    // Only notes with this text are counted, so other journals, such as those from the issue's
    // creation, do not count.
    for (const QJsonValue journal : journals)
        if (journal["notes"].toString() == QStringLiteral("Written before the refusal")) {
            ++notes;
            QVERIFY(journal["private_notes"].toBool());
        }
    // One journal with the note: it was sent by the second, accepted update, with its private flag
    // kept.
    QCOMPARE(notes, 1);
}

// Between the window and the Redmine a proxy hands every request through, but loses what the
// first update comes back with: the server has the edit and its note, the user is told it may.
// Update once more reads the issue's history first and finds the note there: it is not written
// a second time, and the message says so.
void DialogsRedmineTest::editWithoutAnswerWritesItsNoteOnce()
{
    auto window = SignedInWindow();
    const int id = CreateIssue(Unique("Edit whose answer is lost"), true);
    QVERIFY(id > 0);
    auto panel = PanelFor(*window, id);
    const QString url = Url();
    std::atomic<int> puts { 0 };
    Quorvel::Testing::ScriptedHttpServer proxy;
    proxy.SetHandler([&](const Quorvel::Testing::ScriptedRequest& request) {
        // Only the first PUT is treated as faulty; later ones are relayed and answered.
        const bool firstPut = request.Method == "PUT" && puts.fetch_add(1) == 0;
        // The request is relayed before the fault is chosen, so the server has the edit and its
        // note though the client sees a closed connection.
        const Quorvel::Testing::ScriptedReply answer = Quorvel::Testing::RelayedReply(request, url);
        // Every request but the first PUT gets the server's own answer.
        return firstPut ? Quorvel::Testing::ScriptedReply::Closed() : answer;
    });
    // The issue was already created through the server directly; only the window's requests from
    // here on go through the proxy.
    window->ChangeSettings([&proxy](Settings& settings) { settings.RedmineUrl = proxy.Url(); });
    panel->OnEditClicked();
    QPointer<EditDialog> dialog = WaitForDialog<EditDialog>(*window);
    QVERIFY(dialog);
    const QString note = Unique("Written once");
    Control<QPlainTextEdit>(dialog, "txtNotes")->setPlainText(note);
    auto* status = Control<QComboBox>(dialog, "cbStatus");
    status->setCurrentIndex(IndexOf(status, "In Progress"));
    QTest::mouseClick(Control<QPushButton>(dialog, "btnOk"), Qt::LeftButton);

    MessageDialog* message = WaitForSaveMessage(*window);
    QVERIFY(message);
    QVERIFY2(message->TextBlock()
                 ->text()
                 .split(QLatin1Char('\n'))
                 .contains(QStringLiteral("The server may have saved it")),
        qPrintable(message->TextBlock()->text()));
    // The dialog stays open for the second press of Update.
    QVERIFY(dialog && dialog->isVisible());
    message->OkButton()->click();
    // The second press reads the issue's history first and finds the note already there.
    QTest::mouseClick(Control<QPushButton>(dialog, "btnOk"), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!dialog, 60000);
    MessageDialog* told = WaitForSaveMessage(*window);
    QVERIFY(told);
    QCOMPARE(told->TextBlock()->text(),
        QStringLiteral("The server had saved the note already: it was not sent again."));
    told->OkButton()->click();

    const QJsonArray journals
        = RestCall("GET", Url() + QStringLiteral("/issues/%1.json?include=journals").arg(id), AdminKey())
              .Json["issue"]
              .toObject()["journals"]
              .toArray();
    int notes = 0;
    for (const QJsonValue journal : journals)
        notes += journal["notes"].toString() == note ? 1 : 0;
    // The note is stored once although Update was pressed twice.
    QCOMPARE(notes, 1);
    const QJsonObject after = ServerIssue(id);
    QCOMPARE(after["status"]["name"].toString(), QStringLiteral("In Progress"));
    // The lost PUT is the first; the test allows either zero or one further PUT.
    QVERIFY(puts.load() <= 2);
}

// A user whose only role in a project may add issues but not make them private ticks "Is
// Private": Redmine makes the issue public without refusing it, and the message says so.
void DialogsRedmineTest::privacyTheRoleMayNotSetIsTold()
{
    // Redmine 5.0 makes no roles through its API; one of those it has is taken.
    int roleId = 0;
    // Each role's permissions are read one by one until a role fits.
    for (const QJsonValue value :
        RestCall("GET", Url() + QStringLiteral("/roles.json"), AdminKey()).Json["roles"].toArray()) {
        const QJsonArray permissions
            = RestCall("GET", Url() + QStringLiteral("/roles/%1.json").arg(value["id"].toInt()), AdminKey())
                  .Json["role"]
                  .toObject()["permissions"]
                  .toArray();
        const auto has
            = [&permissions](const char* name) { return permissions.contains(QString::fromLatin1(name)); };
        // The role may add and view issues, but may not make any issue private, not even its own.
        if (has("add_issues") && has("view_issues") && !has("set_issues_private")
            && !has("set_own_issues_private")) {
            roleId = value["id"].toInt();
            break;
        }
    }
    QVERIFY2(roleId > 0, "the server has no role that may add issues but not make them private");

    // A 12-character tag makes the login, mail, project name and identifier unique on every run.
    const QString tag = QUuid::createUuid().toString(QUuid::Id128).left(12);
    const RestReply user = RestCall("POST", Url() + QStringLiteral("/users.json"), AdminKey(),
        { { "user",
            QJsonObject { { "login", QStringLiteral("privacy") + tag }, { "firstname", "Rita" },
                { "lastname", QStringLiteral("Reporter ") + tag },
                { "mail", QStringLiteral("privacy%1@example.net").arg(tag) },
                { "password", QUuid::createUuid().toString(QUuid::Id128) } } } });
    QVERIFY2(user.Status == 201, user.Body.constData());
    const int userId = user.Json["user"]["id"].toInt();
    const QJsonObject shown
        = RestCall("GET", Url() + QStringLiteral("/users/%1.json").arg(userId), AdminKey()).Json;
    // Read through the admin's key, the user record includes the new user's API key.
    const QString key = shown["user"]["api_key"].toString();
    QVERIFY(!key.isEmpty());
    QJsonArray trackerIds;
    // Every tracker the server description lists is enabled for the new project.
    for (const QJsonValue trackerId : m_info.Json()["trackers"].toObject())
        trackerIds.append(trackerId.toInt());
    const QString projectName = QStringLiteral("Privacy ") + tag;
    const RestReply project = RestCall("POST", Url() + QStringLiteral("/projects.json"), AdminKey(),
        { { "project",
            QJsonObject { { "name", projectName }, { "identifier", QStringLiteral("privacy-") + tag },
                { "is_public", false }, { "tracker_ids", trackerIds } } } });
    QVERIFY2(project.Status == 201, project.Body.constData());
    const int projectId = project.Json["project"]["id"].toInt();
    const RestReply membership = RestCall("POST",
        Url() + QStringLiteral("/projects/%1/memberships.json").arg(projectId), AdminKey(),
        { { "membership", QJsonObject { { "user_id", userId }, { "role_ids", QJsonArray { roleId } } } } });
    QVERIFY2(membership.Status == 201, membership.Body.constData());
    // The project and user are deleted when the test ends, even when a check returns early.
    const auto removeAll = qScopeGuard([&] {
        RestCall("DELETE", Url() + QStringLiteral("/projects/%1.json").arg(projectId), AdminKey());
        RestCall("DELETE", Url() + QStringLiteral("/users/%1.json").arg(userId), AdminKey());
    });

    // The window signs in with the new user's key, so the role's limits apply.
    auto window = SignedInWindow(key);
    window->OnNewIssueClick();
    QPointer<NewDialog> dialog = WaitForDialog<NewDialog>(*window);
    QVERIFY(dialog);
    auto* projects = Control<QComboBox>(dialog, "cbProject");
    QTRY_VERIFY_WITH_TIMEOUT(IndexOf(projects, projectName) >= 0, 30000);
    projects->setCurrentIndex(IndexOf(projects, projectName));
    // A chosen status shows the project's data has loaded.
    QTRY_VERIFY_WITH_TIMEOUT(Control<QComboBox>(dialog, "cbStatus")->currentIndex() >= 0, 30000);
    const QString subject = Unique("Meant to be private");
    Control<QLineEdit>(dialog, "txtSubject")->setText(subject);
    Control<QCheckBox>(dialog, "ckIsPrivate")->setChecked(true);
    QTest::mouseClick(Control<QPushButton>(dialog, "btnOk"), Qt::LeftButton);

    // The dialog closes because the server accepted the issue.
    QTRY_VERIFY_WITH_TIMEOUT(!dialog, 30000);
    MessageDialog* message = WaitForSaveMessage(*window);
    QVERIFY(message);
    const QJsonObject created = FindBySubject(subject);
    QVERIFY(!created.isEmpty());
    // The server made it public despite the ticked box.
    QCOMPARE(created["is_private"].toBool(), false);
    QCOMPARE(message->TextBlock()->text(),
        QStringLiteral("Redmine created #%1 as public: your role may not make issues private")
            .arg(created["id"].toInt()));
    message->OkButton()->click();
}

void DialogsRedmineTest::settingsMenuSavesAndTestsTheNewSettings()
{
    auto window = SignedInWindow();
    QVERIFY(window->Connected());
    // A value set outside the dialog, to check that the dialog's save keeps it.
    const int lastIssue = 4242;
    window->ChangeSettings([&](Settings& settings) { settings.LastIssue = lastIssue; });

    window->OnSettingsClick();
    SettingsDialog* dialog = WaitForDialog<SettingsDialog>(*window);
    QVERIFY(dialog);
    QCOMPARE(Control<QLineEdit>(dialog, "UrlBox")->text(), Url());
    Control<QLineEdit>(dialog, "ApiBox")->setText(QStringLiteral("0000000000000000000000000000000000000000"));
    // This value is read back from the saved file below.
    Control<QLineEdit>(dialog, "TimeEntryInterval")->setText(QStringLiteral("3600"));
    QTest::mouseClick(Control<QPushButton>(dialog, "btnOk"), Qt::LeftButton);

    // The wrong key fails the connection test at once; the file holds the new
    // values beside the unchanged last issue.
    QTRY_VERIFY_WITH_TIMEOUT(!window->Connected(), 30000);
    QCOMPARE(window->SettingsSnapshot().ApiKey, QStringLiteral("0000000000000000000000000000000000000000"));
    // The settings file lies under the temporary HOME set in init.
    QFile file(m_home->filePath(QStringLiteral(".Quorvel/.Quorvel.json")));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QJsonObject saved = QJsonDocument::fromJson(file.readAll()).object();
    QCOMPARE(saved["ApiKey"].toString(), QStringLiteral("0000000000000000000000000000000000000000"));
    QCOMPARE(saved["TimeEntryInterval"].toInt(), 3600);
    QCOMPARE(saved["LastIssue"].toInt(), lastIssue);
    // The time entry written by WriteSettings survives the dialog's save.
    QVERIFY(saved["IssueTime"].isObject());
    // The account name shown is still that of the earlier sign-in.
    QCOMPARE(Controls(window).lblAccountName->text(), User("admin")["name"].toString());
}

void DialogsRedmineTest::firstStartAsksForTheSettingsAndFillsTheWindow()
{
    auto window = std::make_unique<MainWindow>(nullptr);
    // The fresh HOME has no settings file, so the window knows it is starting for the first time.
    QVERIFY(window->FirstStart());
    QCoreApplication::processEvents();
    // Nothing opens before the window is on screen.
    QTest::qWait(200);
    QVERIFY(window->findChildren<SettingsDialog*>().isEmpty());

    window->show();
    SettingsDialog* dialog = WaitForDialog<SettingsDialog>(*window);
    QVERIFY(dialog);
    // A first start offers an empty URL, an error saying it is needed, and an update interval of
    // 60.
    QCOMPARE(Control<QLineEdit>(dialog, "UrlBox")->text(), QString(""));
    QCOMPARE(Control<QLabel>(dialog, "txtErrorMessage")->text(), QStringLiteral("URL cannot be empty"));
    QCOMPARE(Control<QLineEdit>(dialog, "UpdateInterval")->text(), QStringLiteral("60"));
    Control<QLineEdit>(dialog, "UrlBox")->setText(Url());
    Control<QLineEdit>(dialog, "ApiBox")->setText(AdminKey());
    // Clicked near the box's left edge at half height, where its indicator is, so the click ticks
    // it.
    QTest::mouseClick(Control<QCheckBox>(dialog, "ShowAllIssuesBox"), Qt::LeftButton, {},
        QPoint(8, Control<QCheckBox>(dialog, "ShowAllIssuesBox")->height() / 2));
    QTest::mouseClick(Control<QPushButton>(dialog, "btnOk"), Qt::LeftButton);

    // The test of the confirmed settings goes on while the window is in use.
    QTRY_VERIFY_WITH_TIMEOUT(window->Connected(), 30000);
    QTRY_COMPARE_WITH_TIMEOUT(
        Controls(window).lblAccountName->text(), User("admin")["name"].toString(), 30000);
    // Issues are loaded after sign-in; the list must then hold at least one issue.
    QTRY_VERIFY_WITH_TIMEOUT(window->IssuesLoaded(), 30000);
    QTRY_VERIFY_WITH_TIMEOUT(
        window->Issues() && window->Issues()->issues && !window->Issues()->issues->isEmpty(), 30000);
    // The list shows the issues as panels.
    QTRY_VERIFY_WITH_TIMEOUT(!window->IssuePanelViewModel()->IssuePanels().isEmpty(), 30000);
    // Confirming the dialog wrote the settings file.
    QVERIFY(QFile::exists(m_home->filePath(QStringLiteral(".Quorvel/.Quorvel.json"))));
}

QTEST_MAIN(DialogsRedmineTest)
#include "DialogsRedmineTest.moc"
