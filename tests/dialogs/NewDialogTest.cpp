/*
 * Tests NewDialog, the new-issue dialog, against an owner holding fixed lists: a TestRedmineView,
 * or a test MainWindow where the menu command or a server is involved. Members answers are
 * injected by raising GetMembershipsLoaded on the client of whichever owner exists. Results are
 * read through Result and its serialized body. Server tests run a ScriptedHttpServer, point the
 * owner's settings at it, and then poll with timeouts for MessageDialogs that report refusals,
 * lost answers, or fields the server stored differently. init builds a fresh owner for each test,
 * and cleanup destroys both owners.
 */
#include "dialogs/NewDialog.h"

#include "DialogConsole.h"
#include "DialogControls.h"
#include "RecordBuilders.h"
#include "TestMainWindow.h"
#include "TestRedmineView.h"
#include "records/NewIssueBody.h"
#include "redmine/MembershipsEventArgs.h"
#include "redmine/Redmine.h"
#include "shell/MessageDialog.h"
#include "support/ScriptedHttpServer.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <atomic>

using namespace Quorvel;
using namespace DialogTest;

// The lists the dialog's owner holds in these tests (a stand-in for the main window, or the
// window itself where a test is about the menu command's flow):
//   trackers  Bug (default status "New", id 99), Feature ("In Progress"), Support ("New")
//   statuses  1 New, 2 In Progress, 7 New (same name, other id), 8 new (other case)
//   priorities 2 Low, 3 Normal
//   projects  10 Web (Bug, Feature), 11 Empty (no tracker), 12 Mobile (Support)
class NewDialogTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestRedmineView> m_owner;
    // Created on first use by Window(). Only tests that call Window() have a main window, and
    // Members sends through its client when it exists.
    std::unique_ptr<MainWindow> m_window;

    // A template, so the same four Store calls fill either kind of owner. Bug's default status id
    // 99 matches no stored status, so statuses can only be matched to it by name.
    template <class Owner> static void StoreLists(Owner& owner)
    {
        owner.StoreTrackers(MakeTrackers({ MakeTracker(1, "Bug", 99, "New"),
            MakeTracker(4, "Feature", 2, "In Progress"), MakeTracker(5, "Support", 1, "New") }));
        owner.StoreIssueStatuses(
            MakeStatuses({ { 1, "New" }, { 2, "In Progress" }, { 7, "New" }, { 8, "new" } }));
        owner.StoreIssuePriorities(MakePriorities({ { 2, "Low" }, { 3, "Normal" } }));
        owner.StoreProjects(MakeProjects({ MakeProject(10, "Web", { { 1, "Bug" }, { 4, "Feature" } }),
            MakeProject(11, "Empty", {}), MakeProject(12, "Mobile", { { 5, "Support" } }) }));
    }

    // The main window with the same lists, for the tests of the menu command.
    MainWindow& Window()
    {
        // Made once and kept until cleanup, so every Window() call in a test shares one window and
        // the dialogs parented to it.
        if (!m_window) {
            m_window = MakeTestMainWindow();
            StoreLists(*m_window);
        }
        return *m_window;
    }

    // The memberships answer, raised by the client of whoever opened the dialog.
    void Members(int projectId, const QList<std::pair<int, QString>>& members)
    {
        Quorvel::MembershipsEventArgs args;
        args.ProjectId = projectId;
        args.Memberships = MakeMemberships(members);
        // The answer must come from the client the dialog listens to: the window's client when a
        // window was made, otherwise the owner's. Raise passes that client as the sender.
        Quorvel::Redmine& client = m_window ? m_window->Redmine() : m_owner->Redmine();
        client.GetMembershipsLoaded.Raise(&client, args);
    }

    static QByteArray Body(const NewDialog& dialog)
    {
        // Returning "<no result>" makes QCOMPARE print a readable mismatch when Create was refused
        // instead of dereferencing an empty result.
        if (!dialog.Result())
            return "<no result>";
        return Quorvel::NewIssueContract::Default().NewIssue.Write(*dialog.Result());
    }

    static void Create(NewDialog& dialog)
    {
        // A real mouse click on btnOk, so the test goes through the button itself rather than
        // calling accept.
        QTest::mouseClick(Control<QPushButton>(dialog, "btnOk"), Qt::LeftButton);
    }

private slots:
    void init()
    {
        // A fresh owner per test, so lists a test sets to null or empty never reach the next one.
        m_owner = std::make_unique<TestRedmineView>();
        StoreLists(*m_owner);
    }
    void cleanup()
    {
        // Resetting the window also destroys the dialogs and messages parented to it, so each test
        // starts with none.
        m_window.reset();
        m_owner.reset();
    }

    void showsItsControls()
    {
        NewDialog dialog(*m_owner);
        dialog.show();
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Create New Issue"));
        // 450x650 is the designed size. Equal minimum and maximum sizes mean the user cannot
        // resize the dialog.
        QCOMPARE(dialog.size(), QSize(450, 650));
        QCOMPARE(dialog.minimumSize(), dialog.maximumSize());
        const QList<std::pair<const char*, const char*>> labels { { "lblProject", "Project:" },
            { "lblTracker", "Tracker:" }, { "lblSubject", "Subject:" }, { "lblDescription", "Description:" },
            { "lblEstimatedHours", "Estimated Hours:" }, { "lblStatus", "Status:" },
            { "lblPriority", "Priority:" }, { "lblAssignee", "Assignee:" }, { "lblWatcher", "Watcher:" } };
        for (const auto& [name, text] : labels)
            QCOMPARE(Control<QLabel>(dialog, name)->text(), QString::fromLatin1(text));
        QCOMPARE(Control<QCheckBox>(dialog, "ckIsPrivate")->text(), QStringLiteral("Is Private"));
        QCOMPARE(Control<QPushButton>(dialog, "btnCancel")->text(), QStringLiteral("Cancel"));
        QCOMPARE(Control<QPushButton>(dialog, "btnOk")->text(), QStringLiteral("Create"));
        QVERIFY(Control<QPushButton>(dialog, "btnOk")->isDefault());
        QCOMPARE(Control<QComboBox>(dialog, "cbProject")->width(), 250);
        QCOMPARE(Control<QPlainTextEdit>(dialog, "txtDescription")->minimumHeight(), 60);
    }

    void loadingOffersTheListsAndTellsTheConsole()
    {
        NewDialog dialog(*m_owner);
        // CaptureStdout records what show() prints while filling the boxes. The exact lines and
        // their order are checked, including the one for id -1.
        const QString console = CaptureStdout([&] { dialog.show(); });
        // The projects box offers only projects with a tracker.
        QCOMPARE(Texts(Control<QComboBox>(dialog, "cbProject")), (QStringList { "Web", "Mobile" }));
        QCOMPARE(Control<QComboBox>(dialog, "cbProject")->currentText(), QStringLiteral("Web"));
        // The tracker box now shows Web's trackers, the remembered first of all selected.
        QCOMPARE(Texts(Control<QComboBox>(dialog, "cbTracker")), (QStringList { "Bug", "Feature" }));
        QCOMPARE(Control<QComboBox>(dialog, "cbTracker")->currentText(), QStringLiteral("Bug"));
        // Bug's default status is named "New", so both "New" statuses (ids 1 and 7) are offered.
        // Id 8, "new" in lower case, is not, so the name match is case sensitive.
        QCOMPARE(Texts(Control<QComboBox>(dialog, "cbStatus")), (QStringList { "New", "New" }));
        QCOMPARE(Texts(Control<QComboBox>(dialog, "cbPriority")), (QStringList { "Low", "Normal" }));
        QCOMPARE(Control<QComboBox>(dialog, "cbPriority")->currentText(), QStringLiteral("Low"));
        auto* hours = Control<QComboBox>(dialog, "cbEstimatedHours");
        // 102 entries: one empty entry meaning no estimate, then 0 to 100 in steps of 1, which is
        // 101 values. The empty entry starts selected.
        QCOMPARE(hours->count(), 102);
        QCOMPARE(hours->itemText(0), QString(""));
        QCOMPARE(hours->itemText(1), QStringLiteral("0"));
        QCOMPARE(hours->itemText(101), QStringLiteral("100"));
        QCOMPARE(hours->currentIndex(), 0);
        // The assignee box stays empty until a memberships answer arrives.
        QCOMPARE(Control<QComboBox>(dialog, "cbAssignee")->count(), 0);
        QCOMPARE(Control<QLineEdit>(dialog, "txtSubject")->text(), QString(""));

        QCOMPARE(console,
            QStringLiteral("Selected ID: 1, Name: Bug\n"
                           "Selected ID: -1, Name: \n"
                           "Selected ID: 2, Name: Low\n"
                           "Selected ID: 10, Name: Web\n"
                           "Tracker ID: 1, Name: Bug\n"
                           "Tracker ID: 4, Name: Feature\n"));

        // The answer for project 10 matches the shown project (Web), so it fills the boxes and
        // prints the selection lines checked below.
        const QString members = CaptureStdout([&] { Members(10, { { 5, "Mia" }, { 1, "Admin" } }); });
        QCOMPARE(members, QStringLiteral("Selected ID: 5, Name: Mia\nSelected ID: -1, Name: \n"));
    }

    void defaultsGiveAnEmptyWatcherListAndNoEstimate()
    {
        NewDialog dialog(*m_owner);
        dialog.show();
        // Mia, the first member, becomes the assignee. The watcher box starts on its empty entry,
        // which gives an empty watcher list.
        Members(10, { { 5, "Mia" }, { 1, "Admin" } });
        Create(dialog);
        QVERIFY(!dialog.isVisible());
        // Tracing the defaults: project 10 Web, tracker 1 Bug, status 1 (the first "New"),
        // priority 2 Low, assignee 5, empty subject and description. estimated_hours is null
        // because the empty hours entry is selected.
        QCOMPARE(Body(dialog),
            QByteArray(
                "{\"issue\":{\"project_id\":10,\"tracker_id\":1,\"status_id\":1,\"priority_id\":2,"
                "\"subject\":\"\","
                "\"description\":\"\",\"assigned_to_id\":5,\"watcher_user_ids\":[],\"is_private\":false,"
                "\"estimated_hours\":null}}"));
    }

    void createTakesTheChoicesMade()
    {
        NewDialog dialog(*m_owner);
        dialog.show();
        Members(10, { { 5, "Mia" }, { 1, "Admin" } });
        Control<QComboBox>(dialog, "cbTracker")->setCurrentIndex(1); // Feature
        // Picking Feature narrows the statuses to those named like its default, "In Progress", so
        // status 2 is sent.
        QCOMPARE(Texts(Control<QComboBox>(dialog, "cbStatus")), QStringList { "In Progress" });
        Control<QComboBox>(dialog, "cbPriority")->setCurrentIndex(1);
        // Assignee index 1 is Admin (id 1). Watcher index 1 is Mia (id 5), because the watcher box
        // begins with an empty entry.
        Control<QComboBox>(dialog, "cbAssignee")->setCurrentIndex(1);
        Control<QComboBox>(dialog, "cbWatcher")->setCurrentIndex(1);
        Control<QComboBox>(dialog, "cbEstimatedHours")->setCurrentIndex(1); // 0 hours
        // The subject is trimmed, and its quotes and backslash are escaped in the body. The
        // description is trimmed at both ends, including the leading newline, and keeps its inner
        // newline.
        Control<QLineEdit>(dialog, "txtSubject")->setText(QStringLiteral("  Login \"fails\" \\ badly  "));
        Control<QPlainTextEdit>(dialog, "txtDescription")
            ->setPlainText(QStringLiteral("\n Steps:\n1. open \n"));
        Control<QCheckBox>(dialog, "ckIsPrivate")->setChecked(true);
        Create(dialog);
        QCOMPARE(Body(dialog),
            QByteArray("{\"issue\":{\"project_id\":10,\"tracker_id\":4,\"status_id\":2,\"priority_id\":3,"
                       "\"subject\":\"Login \\\"fails\\\" \\\\ badly\",\"description\":\"Steps:\\n1. "
                       "open\",\"assigned_to_id\":1,"
                       "\"watcher_user_ids\":[5],\"is_private\":true,\"estimated_hours\":0}}"));
    }

    void trackerOffersStatusesNamedLikeItsDefault()
    {
        NewDialog dialog(*m_owner);
        dialog.show();
        // Bug's default status is "New" with id 99: the statuses named "New"
        // are offered whatever their id, and the first is taken unasked.
        auto* statuses = Control<QComboBox>(dialog, "cbStatus");
        QCOMPARE(Texts(statuses), (QStringList { "New", "New" }));
        QCOMPARE(statuses->currentIndex(), 0);
        Members(10, { { 5, "Mia" } });
        // Picking the second "New" sends id 7, so the choice is kept by position among statuses of
        // the same name, not by name.
        statuses->setCurrentIndex(1);
        Create(dialog);
        QVERIFY(dialog.Result());
        QCOMPARE(dialog.Result()->issue->status_id, 7);
    }

    void theTrackerBoxShowsTheTrackerThatIsSent_data()
    {
        // Web offers Bug and Feature, Mobile only Support.
        QTest::addColumn<QStringList>("steps"); // "project:<index>" or "tracker:<index>"
        // Each row applies its steps in order; shown is the tracker the box must display, and the
        // sent ids must match it. Example: Feature then Web keeps Feature (4, status 2). Mobile
        // only offers Support (5, status 1). Going back to Web after Support falls to Web's first
        // tracker, Bug.
        QTest::addColumn<QString>("shown");
        QTest::addColumn<int>("trackerSent");
        QTest::addColumn<int>("statusSent");
        QTest::newRow("as opened") << QStringList {} << "Bug" << 1 << 1;
        QTest::newRow("project offering the remembered tracker")
            << QStringList { "tracker:1", "project:0" } << "Feature" << 4 << 2;
        QTest::newRow("project not offering it")
            << QStringList { "tracker:1", "project:1" } << "Support" << 5 << 1;
        QTest::newRow("and back") << QStringList { "tracker:1", "project:1", "project:0" } << "Bug" << 1 << 1;
    }

    void theTrackerBoxShowsTheTrackerThatIsSent()
    {
        QFETCH(QStringList, steps);
        QFETCH(QString, shown);
        QFETCH(int, trackerSent);
        QFETCH(int, statusSent);
        NewDialog dialog(*m_owner);
        dialog.show();
        auto* project = Control<QComboBox>(dialog, "cbProject");
        auto* tracker = Control<QComboBox>(dialog, "cbTracker");
        for (const QString& step : steps) {
            // The index is the number after the colon: "project:1" gives 1.
            const int index = step.section(QLatin1Char(':'), 1).toInt();
            if (step.startsWith(QLatin1String("project"))) {
                // Reselecting the shown project runs its handler as a change would.
                if (project->currentIndex() == index)
                    project->setCurrentIndex(-1);
                project->setCurrentIndex(index);
            } else {
                tracker->setCurrentIndex(index);
            }
        }
        QCOMPARE(tracker->currentText(), shown);
        // Index 0 is Web (10), any other is Mobile (12). Members must be sent for the shown
        // project, because answers for other projects are ignored.
        Members(project->currentIndex() == 0 ? 10 : 12, { { 5, "Mia" } });
        Create(dialog);
        QVERIFY(dialog.Result());
        QCOMPARE(dialog.Result()->issue->tracker_id, trackerSent);
        QCOMPARE(dialog.Result()->issue->status_id, statusSent);
    }

    void aLaterMembersAnswerKeepsTheChoicesMade()
    {
        // A panel of the same project asks for its members while the dialog is open.
        NewDialog dialog(*m_owner);
        dialog.show();
        auto* assignees = Control<QComboBox>(dialog, "cbAssignee");
        auto* watchers = Control<QComboBox>(dialog, "cbWatcher");
        Members(10, { { 5, "Mia" }, { 1, "Admin" } });
        assignees->setCurrentIndex(1); // Admin
        watchers->setCurrentIndex(1); // Mia
        // The second answer puts Zoe first. Admin and Mia stay selected at their new positions, so
        // the choices follow the people, not the indexes.
        Members(10, { { 7, "Zoe" }, { 5, "Mia" }, { 1, "Admin" } });
        QCOMPARE(Texts(assignees), (QStringList { "Zoe", "Mia", "Admin" }));
        QCOMPARE(assignees->currentText(), QStringLiteral("Admin"));
        QCOMPARE(watchers->currentText(), QStringLiteral("Mia"));
        Create(dialog);
        QVERIFY(dialog.Result());
        QCOMPARE(dialog.Result()->issue->assigned_to_id, std::optional<int>(1));
        QCOMPARE(dialog.Result()->issue->watcher_user_ids, std::optional<QList<int>>(QList<int> { 5 }));
    }

    // The first dialog of a project asks for its members; they are kept, and the next dialog lists
    // them as it opens, without asking again.
    void membersAreAskedOnceAndKeptForTheNextDialog()
    {
        Quorvel::Testing::ScriptedHttpServer server;
        server.SetHandler([](const Quorvel::Testing::ScriptedRequest& request) {
            // Only the memberships path of project 10 gets an answer; every other request gets
            // 404.
            if (request.Path() == "/projects/10/memberships.json")
                return Quorvel::Testing::ScriptedReply::Json(
                    200, R"({"memberships":[{"id":1,"user":{"id":5,"name":"Mia"}}],"total_count":1})");
            return Quorvel::Testing::ScriptedReply::Empty(404);
        });
        // Pointing the owner's client at the server makes the first dialog send a real memberships
        // request.
        m_owner->ChangeSettings([&](Quorvel::Settings& settings) {
            settings.RedmineUrl = server.Url();
            settings.ApiKey = QStringLiteral("0123456789abcdef");
        });
        {
            NewDialog first(*m_owner);
            first.show();
            // The members arrive asynchronously, so the box is polled. The first dialog is
            // destroyed at the end of the block, before the next one opens.
            QTRY_COMPARE(Texts(Control<QComboBox>(first, "cbAssignee")), QStringList { "Mia" });
        }
        NewDialog next(*m_owner);
        next.show();
        // Checked with no waiting: the kept members are already listed once show() returns.
        QCOMPARE(Texts(Control<QComboBox>(next, "cbAssignee")), QStringList { "Mia" });
        // The 100 ms wait gives a second request time to arrive before the count is checked.
        QTest::qWait(100);
        QCOMPARE(server.RequestCount(), 1);
    }

    void choicesNoLongerListedAreNotKept()
    {
        NewDialog dialog(*m_owner);
        dialog.show();
        Members(10, { { 5, "Mia" }, { 1, "Admin" } });
        Control<QComboBox>(dialog, "cbAssignee")->setCurrentIndex(1); // Admin
        Control<QComboBox>(dialog, "cbWatcher")->setCurrentIndex(2); // Admin
        // Admin is gone from the new answer, so the assignee falls back to the first member (Mia,
        // 5) and the watcher box to its empty entry, which sends an empty list.
        Members(10, { { 5, "Mia" } });
        QCOMPARE(Control<QComboBox>(dialog, "cbAssignee")->currentText(), QStringLiteral("Mia"));
        QCOMPARE(Control<QComboBox>(dialog, "cbWatcher")->currentIndex(), 0);
        Create(dialog);
        QCOMPARE(dialog.Result()->issue->assigned_to_id, std::optional<int>(5));
        QCOMPARE(dialog.Result()->issue->watcher_user_ids, std::optional<QList<int>>(QList<int>()));
    }

    void membershipsOfAnotherProjectAreIgnoredAndGroupsSkipped()
    {
        NewDialog dialog(*m_owner);
        dialog.show();
        auto* assignees = Control<QComboBox>(dialog, "cbAssignee");
        auto* watchers = Control<QComboBox>(dialog, "cbWatcher");
        // 12 is Mobile, not the shown Web project, so both boxes stay empty.
        Members(12, { { 7, "Elsewhere" } });
        QCOMPARE(assignees->count(), 0);
        QCOMPARE(watchers->count(), 0);

        Members(10, { { 0, "Developers" }, { 5, "Mia" }, { 1, "Admin" } });
        QCOMPARE(Texts(assignees), (QStringList { "Mia", "Admin" }));
        QCOMPARE(assignees->currentText(), QStringLiteral("Mia"));
        // Unlike the assignee box, the watcher box begins with an empty entry and starts on it.
        QCOMPARE(Texts(watchers), (QStringList { "", "Mia", "Admin" }));
        QCOMPARE(watchers->currentIndex(), 0);

        // A later answer for another project changes nothing either.
        Members(12, { { 7, "Elsewhere" } });
        QCOMPARE(Texts(assignees), (QStringList { "Mia", "Admin" }));
        Create(dialog);
        QCOMPARE(dialog.Result()->issue->assigned_to_id, std::optional<int>(5));
    }

    void projectWithoutMembersCreatesAnUnassignedIssue()
    {
        NewDialog dialog(*m_owner);
        dialog.show();
        Members(10, { { 5, "Mia" } });
        Control<QComboBox>(dialog, "cbWatcher")->setCurrentIndex(1);
        // Mobile answers with a group only: nobody from Web stays chosen.
        Control<QComboBox>(dialog, "cbProject")->setCurrentIndex(1);
        Members(12, { { 0, "Developers" } });
        QCOMPARE(Control<QComboBox>(dialog, "cbAssignee")->count(), 0);
        Create(dialog);
        QVERIFY(dialog.Result());
        QVERIFY(!dialog.Result()->issue->assigned_to_id.has_value());
        QCOMPARE(dialog.Result()->issue->watcher_user_ids, std::optional<QList<int>>(QList<int>()));
        // An absent assignee is written as null and the watcher list as an empty array.
        QVERIFY(Body(dialog).contains("\"assigned_to_id\":null,\"watcher_user_ids\":[]"));
    }

    void createBeforeTheListsArriveSaysWhatIsMissing()
    {
        // With all four lists null, the dialog still opens, with empty boxes.
        m_owner->StoreTrackers(nullptr);
        m_owner->StoreIssueStatuses(nullptr);
        m_owner->StoreIssuePriorities(nullptr);
        m_owner->StoreProjects(nullptr);
        NewDialog dialog(*m_owner);
        dialog.show();
        QCOMPARE(Control<QComboBox>(dialog, "cbProject")->count(), 0);
        // Create is refused: the dialog stays open with no result, and lblMissing names each
        // missing list.
        Create(dialog);
        QVERIFY(dialog.isVisible());
        QVERIFY(!dialog.Result());
        auto* missing = Control<QLabel>(dialog, "lblMissing");
        QVERIFY(missing->isVisible());
        for (const char* word : { "project", "tracker", "status", "priority" })
            QVERIFY2(missing->text().contains(QLatin1String(word)), qPrintable(missing->text()));
    }

    void createWithOnlyThePriorityMissingNamesIt()
    {
        // An empty priorities list counts as missing just like a null one. The other lists are
        // present, so only the priority is named.
        m_owner->StoreIssuePriorities(MakePriorities({}));
        NewDialog dialog(*m_owner);
        dialog.show();
        Create(dialog);
        QVERIFY(dialog.isVisible());
        auto* missing = Control<QLabel>(dialog, "lblMissing");
        QVERIFY(missing->text().contains(QLatin1String("priority")));
        QVERIFY(!missing->text().contains(QLatin1String("project")));
    }

    void tabInTheDescriptionMovesOn()
    {
        NewDialog dialog(*m_owner);
        dialog.show();
        // Focus needs an active window, so the test waits for activation before setting focus and
        // then polls until the description has it.
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        auto* description = Control<QPlainTextEdit>(dialog, "txtDescription");
        description->setFocus();
        QTRY_VERIFY(description->hasFocus());
        QTest::keyClicks(description, QStringLiteral("Steps"));
        // Tab moves on to the next control, estimated hours, instead of inserting a tab into the
        // text.
        QTest::keyClick(description, Qt::Key_Tab);
        QCOMPARE(description->toPlainText(), QStringLiteral("Steps"));
        QTRY_VERIFY(Control<QComboBox>(dialog, "cbEstimatedHours")->hasFocus());
    }

    void cancelAndEscapeGiveNoResult()
    {
        // Each way of closing runs on a new dialog.
        for (bool escape : { false, true }) {
            NewDialog dialog(*m_owner);
            dialog.show();
            QVERIFY(QTest::qWaitForWindowExposed(&dialog));
            if (escape)
                QTest::keyClick(Control<QLineEdit>(dialog, "txtSubject"), Qt::Key_Escape);
            else
                QTest::mouseClick(Control<QPushButton>(dialog, "btnCancel"), Qt::LeftButton);
            QVERIFY(!dialog.isVisible());
            QVERIFY(!dialog.Result());
        }
    }

    void menuCommandWritesItsLineFirstAndCancelSendsNothing()
    {
        NewDialog* dialog = nullptr;
        MainWindow& window = Window();
        // The dialog is looked up inside the capture, right after the menu handler returns. That
        // shows the dialog is shown without blocking, and it is a child of the window.
        const QString console = CaptureStdout([&] {
            window.OnNewIssueClick();
            dialog = m_window->findChild<NewDialog*>();
        });
        QVERIFY(console.startsWith(QStringLiteral("New Issue clicked\n")));
        QVERIFY(dialog);
        QVERIFY(dialog->isVisible());
        QVERIFY(dialog->isModal());
        QTest::mouseClick(Control<QPushButton>(*dialog, "btnCancel"), Qt::LeftButton);
        // Without a server any request would fail and be told; nothing is.
        QTest::qWait(300);
        QVERIFY(m_window->findChildren<MessageDialog*>().isEmpty());
    }

    void aCreationTheServerRefusesIsTold()
    {
        // This window has no server, so the creation fails.
        Window().OnNewIssueClick();
        NewDialog* dialog = m_window->findChild<NewDialog*>();
        QVERIFY(dialog);
        Members(10, { { 5, "Mia" } });
        Create(*dialog);
        // The window has no server URL, so the creation fails asynchronously. The test polls up to
        // 10 s for exactly one message.
        QTRY_COMPARE_WITH_TIMEOUT(m_window->findChildren<MessageDialog*>().size(), 1, 10000);
        MessageDialog* message = m_window->findChild<MessageDialog*>();
        QCOMPARE(message->windowTitle(), QStringLiteral("Save"));
        QCOMPARE(message->TextBlock()->text(), QStringLiteral("Error creating issue"));
        QVERIFY(message->isVisible());
        message->OkButton()->click();
    }

    void aRefusedIssueComesBackWithTheServersReasons()
    {
        Quorvel::Testing::ScriptedHttpServer server;
        server.SetHandler([](const Quorvel::Testing::ScriptedRequest& request) {
            // Every issue POST is refused with 422 and two reasons.
            if (request.Method == "POST" && request.Path() == "/issues.json")
                return Quorvel::Testing::ScriptedReply::Json(
                    422, R"({"errors":["Subject cannot be blank","Assignee is invalid"]})");
            return Quorvel::Testing::ScriptedReply::Empty(404);
        });
        Window().ChangeSettings([&](Quorvel::Settings& settings) {
            settings.RedmineUrl = server.Url();
            settings.ApiKey = QStringLiteral("0123456789abcdef");
        });
        Window().OnNewIssueClick();
        QPointer<NewDialog> dialog = m_window->findChild<NewDialog*>();
        QVERIFY(dialog);
        Members(10, { { 5, "Mia" }, { 1, "Admin" } });
        Control<QComboBox>(*dialog, "cbAssignee")->setCurrentIndex(1);
        // In the hours box, index 3 is "2": index 0 is empty and index 1 is "0".
        Control<QComboBox>(*dialog, "cbEstimatedHours")->setCurrentIndex(3);
        Control<QPlainTextEdit>(*dialog, "txtDescription")->setPlainText(QStringLiteral("What happened"));
        Create(*dialog);
        // The dialog hides as soon as Create is clicked, before the server answers.
        QVERIFY(!dialog->isVisible());

        // The same dialog opens again, as the user left it, with the reasons over it.
        QTRY_VERIFY_WITH_TIMEOUT(!m_window->findChildren<MessageDialog*>().isEmpty(), 10000);
        // The QPointer is still set, so the refused dialog was kept. The message is parented to it
        // and lists the reasons one per line after the heading.
        QVERIFY(dialog);
        MessageDialog* message = m_window->findChild<MessageDialog*>();
        QCOMPARE(message->parentWidget(), dialog.data());
        QCOMPARE(message->windowTitle(), QStringLiteral("Save"));
        QCOMPARE(message->TextBlock()->text(),
            QStringLiteral("Error creating issue\nSubject cannot be blank\nAssignee is invalid"));
        QVERIFY(dialog->isVisible());
        QCOMPARE(Control<QComboBox>(*dialog, "cbAssignee")->currentText(), QStringLiteral("Admin"));
        QCOMPARE(Control<QComboBox>(*dialog, "cbEstimatedHours")->currentText(), QStringLiteral("2"));
        QCOMPARE(Control<QPlainTextEdit>(*dialog, "txtDescription")->toPlainText(),
            QStringLiteral("What happened"));
        message->OkButton()->click();

        // Sent again with a subject, then cancelled: what is sent is what the user sees.
        Control<QLineEdit>(*dialog, "txtSubject")->setText(QStringLiteral("Now with a subject"));
        Create(*dialog);
        // Collects the bodies of POST requests only, so memberships GETs are left out of the
        // count.
        const auto creations = [&server] {
            QList<QByteArray> bodies;
            for (const auto& request : server.Requests())
                if (request.Method == "POST")
                    bodies.append(request.Body);
            return bodies;
        };
        // Two POSTs: the refused one and the resend. The resend's body reflects the fields as they
        // are now: the new subject, Admin (1) and 2 hours.
        QTRY_COMPARE_WITH_TIMEOUT(creations().size(), 2, 10000);
        const QByteArray second = creations().at(1);
        QVERIFY2(second.contains("\"subject\":\"Now with a subject\""), second.constData());
        QVERIFY2(second.contains("\"assigned_to_id\":1,"), second.constData());
        QVERIFY2(second.contains("\"estimated_hours\":2"), second.constData());
        // This server refuses the resend too, so the dialog comes back. Cancel then destroys it,
        // which sets the QPointer to null, and no third POST is made.
        QTRY_VERIFY_WITH_TIMEOUT(dialog && dialog->isVisible(), 10000);
        QTest::mouseClick(Control<QPushButton>(*dialog, "btnCancel"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!dialog, 10000);
        QCOMPARE(creations().size(), 2);
    }

    // After a post whose answer was lost, Create asks the server before it sends the issue
    // again; while the server cannot be asked, nothing is sent and the dialog stays.
    void aLostAnswerIsLookedForBeforeTheIssueIsSentAgain()
    {
        Quorvel::Testing::ScriptedHttpServer server;
        // The handler reads this flag and the test changes it halfway through to let lookups
        // succeed.
        std::atomic<bool> looksFail { true };
        server.SetHandler([&looksFail](const Quorvel::Testing::ScriptedRequest& request) {
            // Every POST gets a closed connection, so the answer to a creation is always lost.
            if (request.Method == "POST")
                return Quorvel::Testing::ScriptedReply::Closed();
            if (request.Path() == "/issues.json" && !looksFail)
                return Quorvel::Testing::ScriptedReply::Json(200,
                    R"({"issues":[{"id":314,"project":{"id":10,"name":"Web"},"subject":"Printer jams",)"
                    R"("created_on":"2001-01-01T00:00:00Z"}],"total_count":1,"offset":0,"limit":100})");
            // Everything else, including a lookup while looksFail is set, gets an HTML 500.
            return Quorvel::Testing::ScriptedReply::Html(500, "<html>oops</html>");
        });
        Window().ChangeSettings([&](Quorvel::Settings& settings) {
            settings.RedmineUrl = server.Url();
            settings.ApiKey = QStringLiteral("0123456789abcdef");
        });
        const auto posts = [&server] {
            int count = 0;
            for (const auto& request : server.Requests())
                count += request.Method == "POST" ? 1 : 0;
            return count;
        };
        // Returns the text of the first visible message, or an empty string when none is shown.
        const auto shownText = [this] {
            for (MessageDialog* message : m_window->findChildren<MessageDialog*>())
                if (message->isVisible())
                    return message->TextBlock()->text();
            return QString();
        };
        const auto closeMessage = [this] {
            for (MessageDialog* message : m_window->findChildren<MessageDialog*>())
                if (message->isVisible())
                    message->OkButton()->click();
        };
        Window().OnNewIssueClick();
        QPointer<NewDialog> dialog = m_window->findChild<NewDialog*>();
        QVERIFY(dialog);
        Members(10, { { 5, "Mia" } });
        Control<QLineEdit>(*dialog, "txtSubject")->setText(QStringLiteral("Printer jams"));
        // The first Create loses its answer. The dialog stays open, and the message warns that the
        // issue may exist.
        Create(*dialog);
        QTRY_VERIFY_WITH_TIMEOUT(!shownText().isEmpty(), 10000);
        QCOMPARE(shownText(),
            QStringLiteral(
                "Error creating issue\nThe server may have created it\nThe connection broke before the "
                "server's answer arrived\nCreate looks for it there before sending it again."));
        QVERIFY(dialog->isVisible());
        closeMessage();

        // The second Create does not post. It first tries to look the issue up with a GET, which
        // fails, so the POST count stays at 1.
        Create(*dialog);
        QTRY_VERIFY_WITH_TIMEOUT(!shownText().isEmpty(), 10000);
        QVERIFY2(
            shownText().startsWith(QStringLiteral("Error creating issue\nThe server may have created it\n"
                                                  "It could not be looked for there: ")),
            qPrintable(shownText()));
        QVERIFY(dialog && dialog->isVisible());
        QCOMPARE(posts(), 1);
        const Quorvel::Testing::ScriptedRequest look = server.Requests().last();
        QCOMPARE(look.Method, QByteArray("GET"));
        // The lookup asks for the dialog's project with the current user as author. The rest of
        // the query is not checked.
        QVERIFY2(look.Target.startsWith("/issues.json?project_id=10&author_id=me&"), look.Target.constData());
        closeMessage();

        // Once the server answers, the issue it holds is named and not made again. (Its
        // Date is missing here, so any equal issue of the user's counts.)
        looksFail = false;
        // The lookup now returns issue 314 with the same subject in project 10. Create closes the
        // dialog and names that issue instead of posting.
        Create(*dialog);
        QTRY_VERIFY_WITH_TIMEOUT(!dialog, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!shownText().isEmpty(), 10000);
        QCOMPARE(
            shownText(), QStringLiteral("The server had created it: issue #314\nIt was not created again."));
        QCOMPARE(posts(), 1);
        closeMessage();
    }

    // The server's reply to a post is compared with what was chosen (here Web, Bug, New, Low,
    // Mia, private): every field a role or a workflow set otherwise is named once the dialog
    // has gone, and an issue made as chosen closes without a word.
    void aCreatedIssueStoredOtherwiseIsNamed_data()
    {
        QTest::addColumn<QByteArray>("stored"); // the members of the reply's issue that vary
        QTest::addColumn<QString>("told");
        // asChosen repeats the choices made in the dialog: tracker 1, status 1, priority 2,
        // assignee 5.
        const QByteArray asChosen = R"("tracker":{"id":1,"name":"Bug"},"status":{"id":1,"name":"New"},)"
                                    R"("priority":{"id":2,"name":"Low"},"assigned_to":{"id":5,"name":"Mia"})";
        QTest::newRow("as chosen") << asChosen + R"(,"is_private":true)"
                                   << "";
        // Only the privacy flag differs, so only it is named.
        QTest::newRow("made public by the role")
            << asChosen + R"(,"is_private":false)"
            << "Redmine created #163 as public: your role may not make issues private";
        // Every varying field differs and assigned_to is absent. Each gets its own line, in the
        // order tracker, status, priority, assignee, privacy, all about #163.
        QTest::newRow("set otherwise by the workflow")
            << QByteArray(R"("tracker":{"id":4,"name":"Feature"},"status":{"id":2,"name":"In Progress"},)"
                          R"("priority":{"id":3,"name":"Normal"},"is_private":false)")
            << "Redmine created #163 with the tracker Feature, not Bug\n"
               "Redmine created #163 with the status In Progress, not New\n"
               "Redmine created #163 with the priority Normal, not Low\n"
               "Redmine created #163 assigned to nobody, not Mia\n"
               "Redmine created #163 as public: your role may not make issues private";
    }

    void aCreatedIssueStoredOtherwiseIsNamed()
    {
        QFETCH(QByteArray, stored);
        QFETCH(QString, told);
        Quorvel::Testing::ScriptedHttpServer server;
        // Wraps the varying members into a full issue with id 163 in project 10.
        const QByteArray reply = R"({"issue":{"id":163,"project":{"id":10,"name":"Web"},)" + stored
            + R"(,"subject":"Printer jams","created_on":"2001-01-01T00:00:00Z"}})";
        server.SetHandler([reply](const Quorvel::Testing::ScriptedRequest& request) {
            if (request.Method == "POST")
                return Quorvel::Testing::ScriptedReply::Json(201, reply);
            return Quorvel::Testing::ScriptedReply::Empty(404);
        });
        Window().ChangeSettings([&](Quorvel::Settings& settings) {
            settings.RedmineUrl = server.Url();
            settings.ApiKey = QStringLiteral("0123456789abcdef");
        });
        Window().OnNewIssueClick();
        QPointer<NewDialog> dialog = m_window->findChild<NewDialog*>();
        QVERIFY(dialog);
        Members(10, { { 5, "Mia" } });
        Control<QLineEdit>(*dialog, "txtSubject")->setText(QStringLiteral("Printer jams"));
        Control<QCheckBox>(*dialog, "ckIsPrivate")->setChecked(true);
        Create(*dialog);
        // On success the dialog is destroyed before any message, so the test waits for the
        // QPointer to become null.
        QTRY_VERIFY_WITH_TIMEOUT(!dialog, 10000);
        const auto shownText = [this] {
            for (MessageDialog* message : m_window->findChildren<MessageDialog*>())
                if (message->isVisible())
                    return message->TextBlock()->text();
            return QString();
        };
        // A reply that matches the choices shows nothing. The 200 ms wait gives a wrong message
        // time to appear.
        if (told.isEmpty()) {
            QTest::qWait(200);
            QCOMPARE(shownText(), QString());
            return;
        }
        QTRY_COMPARE_WITH_TIMEOUT(shownText(), told, 10000);
        MessageDialog* message = m_window->findChild<MessageDialog*>();
        QCOMPARE(message->windowTitle(), QStringLiteral("Save"));
        // Since the dialog is gone, the message is parented to the main window.
        QCOMPARE(message->parentWidget(), static_cast<QWidget*>(m_window.get()));
        message->OkButton()->click();
    }

    void aClosedDialogStillTakesAnswersSafely()
    {
        {
            NewDialog dialog(*m_owner);
            dialog.show();
            // reject closes the dialog, and leaving the block destroys it before the answer is
            // raised.
            dialog.reject();
        }
        // The destroyed dialog's handler left with it: the answer finds no dialog to fill.
        Members(10, { { 5, "Mia" } });
    }
};

QTEST_MAIN(NewDialogTest)
#include "NewDialogTest.moc"
