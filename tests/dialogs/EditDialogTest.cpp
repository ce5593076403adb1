/*
 * Qt Test cases for the issue edit dialog. Each test builds a dialog over a fixed set of projects,
 * trackers, statuses, priorities and memberships, then drives its widgets by object name and
 * presses Update or Cancel. It checks the request body that the dialog's Result would write and
 * how the shared issue record was changed in place. The panel tests add a main window, an issue
 * panel and a scripted HTTP server whose handler answers PUTs and history reads, so the path from
 * Edit through the PUT, its failures, a retry and the read-back shows in the server's request log
 * and in message dialogs. init builds fresh lists, issue and memberships before every test, and
 * cleanup destroys panel, window and owner in that order.
 */
#include "dialogs/EditDialog.h"

#include "DialogControls.h"
#include "RecordBuilders.h"
#include "TestIssuePanel.h"
#include "TestMainWindow.h"
#include "TestRedmineView.h"
#include "records/AccountReply.h"
#include "records/EditIssueBody.h"
#include "records/IssueReplies.h"
#include "redmine/Redmine.h"
#include "shell/IssuePanel.h"
#include "shell/MessageDialog.h"
#include "support/ScriptedHttpServer.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <algorithm>
#include <atomic>

using namespace Quorvel;
using namespace DialogTest;

// Registers ScriptedReply as a metatype, so QTest::addColumn and QFETCH can carry whole server
// replies as rows of the data-driven tests.
Q_DECLARE_METATYPE(Quorvel::Testing::ScriptedReply)

// The dialog's owner (a stand-in for the main window, or the window itself where a test is
// about the panel's edit flow) holds projects 10 Web (Bug, Feature) and 12 Mobile
// (Support), trackers Bug/Feature/Support, statuses 1 New, 2 In Progress,
// 3 Closed and priorities 2 Low, 3 Normal. The issue is 42 of Web, Bug, New,
// Normal, assigned to Mia (5), 30 % done.
class EditDialogTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestRedmineView> m_owner;
    // Set only by MakePanel. Tests that use m_owner alone leave it null, so UseServer, SignIn,
    // ShownText and CloseMessage may only be called after MakePanel.
    std::unique_ptr<MainWindow> m_window;
    // The one issue object shared by the dialog, the panel and the test. The dialog writes
    // accepted choices into it and its nested records, which is what the tests inspect after
    // Update.
    std::shared_ptr<Quorvel::Issue> m_issue;
    // Built in init with three entries (0 Developers, 5 Mia, 1 Admin). The assignee box lists only
    // Mia and Admin, so index 1 there means Admin with id 1.
    std::shared_ptr<Quorvel::Memberships> m_memberships;
    // Reset first in cleanup, before the window it lives in; one test also resets it early to drop
    // the panel while its dialog is still open.
    std::unique_ptr<Quorvel::IssuePanel> m_panel;

    // A template, so the same helper builds both NamedReference and Status records from an id and
    // a name.
    template <class Reference> static std::shared_ptr<Reference> Ref(int id, const QString& name)
    {
        auto reference = std::make_shared<Reference>();
        reference->id = id;
        reference->name = name;
        return reference;
    }

    // Returns a new record on each call, so a test can compare the edited m_issue against an
    // untouched copy of the starting values.
    static std::shared_ptr<Quorvel::Issue> MakeIssue()
    {
        auto issue = std::make_shared<Quorvel::Issue>();
        issue->id = 42;
        issue->project = Ref<Quorvel::NamedReference>(10, "Web");
        issue->tracker = Ref<Quorvel::NamedReference>(1, "Bug");
        issue->status = Ref<Quorvel::Status>(1, "New");
        issue->priority = Ref<Quorvel::NamedReference>(3, "Normal");
        issue->assigned_to = Ref<Quorvel::NamedReference>(5, "Mia");
        issue->subject = QStringLiteral("Login fails");
        issue->description = QStringLiteral("Steps to reproduce");
        issue->done_ratio = 30;
        issue->is_private = false;
        return issue;
    }

    // A template because it fills both the TestRedmineView owner and a MainWindow, which offer the
    // same Store calls. Either owner then sees identical lists.
    template <class Owner> static void StoreLists(Owner& owner)
    {
        // Project 11 Empty has no trackers; the dialog's project box shows only Web and Mobile, so
        // index 1 there is Mobile (12).
        owner.StoreProjects(MakeProjects({ MakeProject(10, "Web", { { 1, "Bug" }, { 4, "Feature" } }),
            MakeProject(11, "Empty", {}), MakeProject(12, "Mobile", { { 5, "Support" } }) }));
        owner.StoreTrackers(MakeTrackers({ MakeTracker(1, "Bug", 1, "New"),
            MakeTracker(4, "Feature", 1, "New"), MakeTracker(5, "Support", 1, "New") }));
        owner.StoreIssueStatuses(MakeStatuses({ { 1, "New" }, { 2, "In Progress" }, { 3, "Closed" } }));
        owner.StoreIssuePriorities(MakePriorities({ { 2, "Low" }, { 3, "Normal" } }));
    }

    // The issue's panel in a main window with the same lists, for the tests of the edit flow.
    void MakePanel()
    {
        // The window gets the same lists as m_owner, so dialogs opened from the panel show the
        // same indexes the direct tests rely on.
        m_window = MakeTestMainWindow();
        StoreLists(*m_window);
        // The panel is built over m_issue itself, so edits made through its dialog are visible to
        // the test through m_issue.
        m_panel = MakeTestPanel(*m_window, m_issue);
        // As the answer of the project's memberships, which the window keeps for its dialogs.
        m_window->Redmine().GetMembershipsLoaded.Raise(nullptr, { m_memberships, m_issue->project->id });
    }

    // Returns a marker text instead of dereferencing a null Result, so a missing result shows up
    // as a readable QCOMPARE mismatch rather than a crash.
    static QByteArray Body(const EditDialog& dialog)
    {
        if (!dialog.Result())
            return "<no result>";
        // Serialises with the default contract, so the expected bodies in the tests show the exact
        // field order and spelling that goes on the wire.
        return Quorvel::EditIssueContract::Default().EditIssue.Write(*dialog.Result());
    }

    // Points the window at the scripted server. Each test calls it before OnEditClicked, so the
    // details request that Edit sends first already reaches this server.
    void UseServer(const Quorvel::Testing::ScriptedHttpServer& server)
    {
        m_window->ChangeSettings([&](Quorvel::Settings& settings) {
            settings.RedmineUrl = server.Url();
            settings.ApiKey = QStringLiteral("0123456789abcdef");
        });
    }

    // A real mouse click, so the dialog's own Update path runs, including its validation and its
    // hiding, as a user would trigger it.
    static void Update(EditDialog& dialog)
    {
        QTest::mouseClick(Control<QPushButton>(dialog, "btnOk"), Qt::LeftButton);
    }

    // Keeps only the PUT requests in arrival order. The tests count these to prove an update went
    // once, twice, or not again.
    static QList<Quorvel::Testing::ScriptedRequest> Puts(const Quorvel::Testing::ScriptedHttpServer& server)
    {
        QList<Quorvel::Testing::ScriptedRequest> puts;
        for (const auto& request : server.Requests())
            if (request.Method == "PUT")
                puts.append(request);
        return puts;
    }

    // The text of the one message on show, or "" while none is.
    QString ShownText() const
    {
        // findChildren searches recursively by default, so messages parented to an EditDialog
        // inside the window are found too. Hidden messages left from earlier steps are skipped.
        for (MessageDialog* message : m_window->findChildren<MessageDialog*>())
            if (message->isVisible())
                return message->TextBlock()->text();
        return QString();
    }

    void CloseMessage() const
    {
        // Clicks OK on each visible message, so the next Update starts without a message on show.
        for (MessageDialog* message : m_window->findChildren<MessageDialog*>())
            if (message->isVisible())
                message->OkButton()->click();
    }

    // Issue 42 as the server holds it: the values of MakeIssue unless changed, and one entry
    // of the history by user `userId` with `note`, written now by the server's clock (the
    // reply's Date).
    static Quorvel::Testing::ScriptedReply History(int userId, const QString& note,
        const QString& status = QStringLiteral("New"), bool isPrivate = false)
    {
        // One instant feeds both created_on and the Date header, so the entry's time and the
        // server's clock agree to the second.
        const QDateTime now = QDateTime::currentDateTimeUtc();
        // The status id is 1 for "New" and 2 for any other name, matching the owner's list where 2
        // is In Progress. is_private is written as a bare JSON literal. For example, History(7,
        // "Seen on Sundays") gives status {"id":1,"name":"New"} and one journal entry by user 7
        // with that note.
        const QString text = QStringLiteral(
            R"({"issue":{"id":42,"project":{"id":10,"name":"Web"},"tracker":{"id":1,"name":"Bug"},)"
            R"("status":{"id":%1,"name":"%2","is_closed":false},"priority":{"id":3,"name":"Normal"},)"
            R"("assigned_to":{"id":5,"name":"Mia"},"subject":"Login fails","is_private":%3,)"
            R"("journals":[{"id":900,"user":{"id":%4,"name":"Someone"},"notes":"%5",)"
            R"("created_on":"%6","private_notes":false,"details":[]}]}})")
                                 .arg(status == QStringLiteral("New") ? 1 : 2)
                                 .arg(status)
                                 .arg(isPrivate ? QStringLiteral("true") : QStringLiteral("false"))
                                 .arg(userId)
                                 .arg(note)
                                 .arg(now.toString(Qt::ISODate));
        Quorvel::Testing::ScriptedReply reply = Quorvel::Testing::ScriptedReply::Json(200, text.toUtf8());
        // The Date header uses the C locale, so day and month names stay English whatever the
        // system locale is.
        reply.Headers.append({ "Date",
            QLocale::c().toString(now, QStringLiteral("ddd, dd MMM yyyy HH:mm:ss 'GMT'")).toLatin1() });
        return reply;
    }

    // Stores an account whose user id is userId. The lost-update test signs in as 7, so history
    // entries by user 7 count as the user's own.
    void SignIn(int userId)
    {
        auto account = std::make_shared<Quorvel::Account>();
        account->user = std::make_shared<Quorvel::User>();
        account->user->id = userId;
        m_window->StoreAccount(account);
    }

private slots:
    // Qt Test runs this before every test function, so edits one test makes to the issue or the
    // lists never reach the next.
    void init()
    {
        m_owner = std::make_unique<TestRedmineView>();
        StoreLists(*m_owner);
        m_issue = MakeIssue();
        m_memberships = MakeMemberships({ { 0, "Developers" }, { 5, "Mia" }, { 1, "Admin" } });
    }
    // The panel goes first, then the window it was built in, then the separate owner.
    void cleanup()
    {
        m_panel.reset();
        m_window.reset();
        m_owner.reset();
    }

    // The size is compared after show, once the dialog has laid itself out at its fixed size.
    void showsItsControlsAndTheIssueIdInTheTitle()
    {
        EditDialog dialog(*m_owner, m_issue, m_memberships);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Edit Issue - 42"));
        dialog.show();
        QCOMPARE(dialog.size(), QSize(450, 650));
        const QList<std::pair<const char*, const char*>> labels { { "lblProject", "Project:" },
            { "lblTracker", "Tracker:" }, { "lblSubject", "Subject:" }, { "lblDescription", "Description:" },
            { "lblDone", "% Done:" }, { "lblStatus", "Status:" }, { "lblPriority", "Priority:" },
            { "lblAssignee", "Assignee:" }, { "lblNotes", "Notes:" } };
        for (const auto& [name, text] : labels)
            QCOMPARE(Control<QLabel>(dialog, name)->text(), QString::fromLatin1(text));
        QCOMPARE(Control<QPlainTextEdit>(dialog, "txtNotes")->placeholderText(),
            QStringLiteral("Enter your notes here..."));
        QCOMPARE(Control<QCheckBox>(dialog, "ckPrivateNotes")->text(), QStringLiteral("Private Notes"));
        QCOMPARE(Control<QCheckBox>(dialog, "ckIsPrivate")->text(), QStringLiteral("Is Private"));
        QCOMPARE(Control<QPushButton>(dialog, "btnOk")->text(), QStringLiteral("Update"));
        // The default button is the one Enter presses in a QDialog, so Enter in a single-line box
        // leads to Update.
        QVERIFY(Control<QPushButton>(dialog, "btnOk")->isDefault());
    }

    // Opens on the unchanged issue and presses Update at once, so the expected body shows what an
    // edit with no changes sends.
    void preselectsTheIssuesValues()
    {
        EditDialog dialog(*m_owner, m_issue, m_memberships);
        dialog.show();
        QCOMPARE(Texts(Control<QComboBox>(dialog, "cbProject")), (QStringList { "Web", "Mobile" }));
        QCOMPARE(Control<QComboBox>(dialog, "cbProject")->currentText(), QStringLiteral("Web"));
        // The issue's project lists its own trackers.
        QCOMPARE(Texts(Control<QComboBox>(dialog, "cbTracker")), (QStringList { "Bug", "Feature" }));
        QCOMPARE(Control<QComboBox>(dialog, "cbTracker")->currentText(), QStringLiteral("Bug"));
        // The box holds 11 values: 30 is among them and index 10 is 100, while 25 is not one of
        // them.
        QCOMPARE(Control<QComboBox>(dialog, "cbDone")->count(), 11);
        QCOMPARE(Control<QComboBox>(dialog, "cbDone")->currentText(), QStringLiteral("30"));
        QCOMPARE(Control<QComboBox>(dialog, "cbStatus")->currentText(), QStringLiteral("New"));
        QCOMPARE(Control<QComboBox>(dialog, "cbPriority")->currentText(), QStringLiteral("Normal"));
        QCOMPARE(Texts(Control<QComboBox>(dialog, "cbAssignee")), (QStringList { "Mia", "Admin" }));
        QCOMPARE(Control<QComboBox>(dialog, "cbAssignee")->currentText(), QStringLiteral("Mia"));
        QCOMPARE(Control<QLineEdit>(dialog, "txtSubject")->text(), QStringLiteral("Login fails"));
        QCOMPARE(Control<QPlainTextEdit>(dialog, "txtDescription")->toPlainText(),
            QStringLiteral("Steps to reproduce"));
        QCOMPARE(Control<QPlainTextEdit>(dialog, "txtNotes")->toPlainText(), QString(""));
        QCOMPARE(Control<QCheckBox>(dialog, "ckIsPrivate")->checkState(), Qt::Unchecked);

        // In the untouched body, notes is an empty string rather than absent, and private_notes is
        // the integer 0, not a JSON boolean.
        Update(dialog);
        QCOMPARE(Body(dialog),
            QByteArray("{\"issue\":{\"project_id\":10,\"tracker_id\":1,\"status_id\":1,\"priority_id\":3,"
                       "\"subject\":\"Login fails\",\"description\":\"Steps to reproduce\",\"done_ratio\":30,"
                       "\"assigned_to_id\":5,\"is_private\":false,\"notes\":\"\",\"private_notes\":0}}"));
    }

    // Three values the boxes cannot show: a ratio of 25, an empty allowed-status list, and an
    // assignee who is not a member. Each box shows nothing selected, yet Update sends the issue's
    // own values.
    void valuesTheBoxesCannotShowGoBackUnchanged()
    {
        m_issue->done_ratio = 25;
        // An empty list, as distinct from none, leaves the status box with no entries at all.
        m_issue->allowed_statuses = QList<std::shared_ptr<Quorvel::AllowedStatus>>();
        m_issue->assigned_to = Ref<Quorvel::NamedReference>(9, "Former member");
        EditDialog dialog(*m_owner, m_issue, m_memberships);
        dialog.show();
        QCOMPARE(Control<QComboBox>(dialog, "cbDone")->currentIndex(), -1);
        QCOMPARE(Control<QComboBox>(dialog, "cbStatus")->count(), 0);
        QCOMPARE(Control<QComboBox>(dialog, "cbAssignee")->currentIndex(), -1);
        Update(dialog);
        QVERIFY(dialog.Result());
        QCOMPARE(dialog.Result()->issue->done_ratio, 25);
        QCOMPARE(dialog.Result()->issue->status_id, 1);
        QCOMPARE(dialog.Result()->issue->assigned_to_id, std::optional<int>(9));
    }

    // When the issue carries allowed statuses, the box offers only those. Here that is New and
    // Closed, so index 1 sends status 3, not the full list's In Progress.
    void allowedStatusesReplaceTheFullList()
    {
        auto allowed = QList<std::shared_ptr<Quorvel::AllowedStatus>>();
        for (const auto& [id, name] : QList<std::pair<int, QString>> { { 1, "New" }, { 3, "Closed" } }) {
            auto status = std::make_shared<Quorvel::AllowedStatus>();
            status->id = id;
            status->name = name;
            allowed.append(status);
        }
        m_issue->allowed_statuses = allowed;
        EditDialog dialog(*m_owner, m_issue, m_memberships);
        dialog.show();
        QCOMPARE(Texts(Control<QComboBox>(dialog, "cbStatus")), (QStringList { "New", "Closed" }));
        Control<QComboBox>(dialog, "cbStatus")->setCurrentIndex(1);
        Update(dialog);
        QCOMPARE(dialog.Result()->issue->status_id, 3);
    }

    // With memberships that hold no list, the box is empty. Both the sent assignee and the issue's
    // own record keep id 5.
    void withoutMembershipsTheAssigneeIsKept()
    {
        m_memberships = std::make_shared<Quorvel::Memberships>(); // no list yet
        EditDialog dialog(*m_owner, m_issue, m_memberships);
        dialog.show();
        QCOMPARE(Control<QComboBox>(dialog, "cbAssignee")->count(), 0);
        Update(dialog);
        QCOMPARE(dialog.Result()->issue->assigned_to_id, std::optional<int>(5));
        QCOMPARE(m_issue->assigned_to->id, 5);
    }

    // An issue with no assignee sends assigned_to_id as an explicit JSON null rather than leaving
    // the field out, and no assignee record is created on the issue.
    void anUnassignedIssueStaysUnassigned()
    {
        m_issue->assigned_to = nullptr;
        EditDialog dialog(*m_owner, m_issue, m_memberships);
        dialog.show();
        QCOMPARE(Control<QComboBox>(dialog, "cbAssignee")->currentIndex(), -1);
        Update(dialog);
        QVERIFY(dialog.Result());
        QVERIFY(!dialog.Result()->issue->assigned_to_id.has_value());
        QVERIFY(Body(dialog).contains("\"assigned_to_id\":null,"));
        QVERIFY(!m_issue->assigned_to);
    }

    // Picking index 1 (Admin) on an unassigned issue makes the dialog create the issue's
    // assigned_to record, with the id and the name taken from the membership.
    void pickingAnAssigneeForAnUnassignedIssueRecordsIt()
    {
        m_issue->assigned_to = nullptr;
        EditDialog dialog(*m_owner, m_issue, m_memberships);
        dialog.show();
        Control<QComboBox>(dialog, "cbAssignee")->setCurrentIndex(1);
        Update(dialog);
        QCOMPARE(dialog.Result()->issue->assigned_to_id, std::optional<int>(1));
        QVERIFY(m_issue->assigned_to);
        QCOMPARE(m_issue->assigned_to->id, 1);
        QCOMPARE(m_issue->assigned_to->name, QStringLiteral("Admin"));
    }

    // The second row shows trimming on both sides, newline included ("  Fixed in 1.2 \n" becomes
    // "Fixed in 1.2"), and the private flag sent as 1 rather than true.
    void notesAndTheirPrivacy_data()
    {
        QTest::addColumn<QString>("notes");
        QTest::addColumn<bool>("privateNotes");
        QTest::addColumn<QString>("sentNotes");
        QTest::addColumn<int>("sentPrivate");
        QTest::newRow("nothing written") << "" << false << "" << 0;
        QTest::newRow("private note, trimmed") << "  Fixed in 1.2 \n" << true << "Fixed in 1.2" << 1;
    }

    void notesAndTheirPrivacy()
    {
        QFETCH(QString, notes);
        QFETCH(bool, privateNotes);
        QFETCH(QString, sentNotes);
        QFETCH(int, sentPrivate);
        EditDialog dialog(*m_owner, m_issue, m_memberships);
        dialog.show();
        Control<QPlainTextEdit>(dialog, "txtNotes")->setPlainText(notes);
        Control<QCheckBox>(dialog, "ckPrivateNotes")->setChecked(privateNotes);
        Update(dialog);
        QCOMPARE(dialog.Result()->issue->notes, sentNotes);
        // Empty notes are an empty string, never a null one, so the body carries "notes":"" as the
        // expected body shows.
        QVERIFY(!dialog.Result()->issue->notes.isNull());
        QCOMPARE(dialog.Result()->issue->private_notes, sentPrivate);
    }

    // A null description becomes an empty box and is sent as an empty, non-null string.
    void anIssueWithoutDescriptionSendsAnEmptyOne()
    {
        m_issue->description = QString();
        EditDialog dialog(*m_owner, m_issue, m_memberships);
        dialog.show();
        QCOMPARE(Control<QPlainTextEdit>(dialog, "txtDescription")->toPlainText(), QString(""));
        Update(dialog);
        QVERIFY(!dialog.Result()->issue->description.isNull());
        QCOMPARE(dialog.Result()->issue->description, QString(""));
    }

    // Changes every field through the widgets. The checks then show both the sent values and that
    // the issue's nested records were updated in place rather than replaced.
    void updateWritesTheChoicesIntoThePanelsIssue()
    {
        const auto project = m_issue->project;
        const auto status = m_issue->status;
        EditDialog dialog(*m_owner, m_issue, m_memberships);
        dialog.show();
        Control<QComboBox>(dialog, "cbProject")->setCurrentIndex(1); // Mobile
        Control<QComboBox>(dialog, "cbTracker")->setCurrentIndex(1); // Feature
        Control<QComboBox>(dialog, "cbStatus")->setCurrentIndex(1); // In Progress
        Control<QComboBox>(dialog, "cbPriority")->setCurrentIndex(0); // Low
        Control<QComboBox>(dialog, "cbAssignee")->setCurrentIndex(1); // Admin
        Control<QComboBox>(dialog, "cbDone")->setCurrentIndex(10); // 100
        // Leading and trailing spaces are trimmed, so the subject goes out as "New subject". The
        // description " more \n" goes out as "more".
        Control<QLineEdit>(dialog, "txtSubject")->setText(QStringLiteral("  New subject "));
        Control<QPlainTextEdit>(dialog, "txtDescription")->setPlainText(QStringLiteral(" more \n"));
        Control<QCheckBox>(dialog, "ckIsPrivate")->setChecked(true);
        Update(dialog);

        // A successful Update hides the dialog; the result stays readable afterwards.
        QVERIFY(!dialog.isVisible());
        const auto& sent = *dialog.Result()->issue;
        QCOMPARE(sent.project_id, 12);
        QCOMPARE(sent.tracker_id, 4);
        QCOMPARE(sent.status_id, 2);
        QCOMPARE(sent.priority_id, 2);
        QCOMPARE(sent.assigned_to_id, std::optional<int>(1));
        QCOMPARE(sent.done_ratio, 100);
        QCOMPARE(sent.subject, QStringLiteral("New subject"));
        QCOMPARE(sent.description, QStringLiteral("more"));
        QCOMPARE(sent.is_private, true);

        // The nested records are changed in place, so whoever holds them sees
        // the new values.
        QCOMPARE(m_issue->project, project);
        // The same project object now carries id 12 and the name Mobile, so any other holder of
        // that pointer sees the move.
        QCOMPARE(project->id, 12);
        QCOMPARE(project->name, QStringLiteral("Mobile"));
        QCOMPARE(m_issue->status, status);
        QCOMPARE(status->name, QStringLiteral("In Progress"));
        QCOMPARE(m_issue->tracker->name, QStringLiteral("Feature"));
        QCOMPARE(m_issue->priority->name, QStringLiteral("Low"));
        QCOMPARE(m_issue->assigned_to->name, QStringLiteral("Admin"));
        QCOMPARE(m_issue->done_ratio, 100);
        QCOMPARE(m_issue->subject, QStringLiteral("New subject"));
        QCOMPARE(m_issue->description, QStringLiteral("more"));
        QCOMPARE(m_issue->is_private, std::optional<bool>(true));
    }

    // Runs once with the Cancel button and once with Escape. Either way the dialog hides, Result
    // stays null, and none of the changes to status, assignee or subject reach the issue.
    void cancelLeavesTheIssueAsItWas()
    {
        for (bool escape : { false, true }) {
            EditDialog dialog(*m_owner, m_issue, m_memberships);
            dialog.show();
            QVERIFY(QTest::qWaitForWindowExposed(&dialog));
            // Index 2 is Closed in the full status list.
            Control<QComboBox>(dialog, "cbStatus")->setCurrentIndex(2);
            Control<QComboBox>(dialog, "cbAssignee")->setCurrentIndex(1);
            Control<QLineEdit>(dialog, "txtSubject")->setText(QStringLiteral("changed"));
            if (escape)
                QTest::keyClick(Control<QLineEdit>(dialog, "txtSubject"), Qt::Key_Escape);
            else
                QTest::mouseClick(Control<QPushButton>(dialog, "btnCancel"), Qt::LeftButton);
            QVERIFY(!dialog.isVisible());
            QVERIFY(!dialog.Result());
        }
        // A fresh MakeIssue gives the starting values to compare against.
        const auto original = MakeIssue();
        QCOMPARE(m_issue->subject, original->subject);
        QCOMPARE(m_issue->status->id, original->status->id);
        QCOMPARE(m_issue->status->name, original->status->name);
        QCOMPARE(m_issue->assigned_to->id, original->assigned_to->id);
        QCOMPARE(m_issue->done_ratio, original->done_ratio);
    }

    // When the stored project list lacks the issue's project, the project box selects nothing. The
    // tracker box then falls back to all trackers, and the issue's project id 10 and its name go
    // back unchanged.
    void anIssueWhoseProjectIsNotLoadedOpensWithWhatIsKnown()
    {
        // The list that arrived since the panel was built lacks Web.
        m_owner->StoreProjects(MakeProjects({ MakeProject(12, "Mobile", { { 5, "Support" } }) }));
        EditDialog dialog(*m_owner, m_issue, m_memberships);
        dialog.show();
        QCOMPARE(Control<QComboBox>(dialog, "cbProject")->currentIndex(), -1);
        // Without the project, every tracker is offered.
        QCOMPARE(
            Texts(Control<QComboBox>(dialog, "cbTracker")), (QStringList { "Bug", "Feature", "Support" }));
        QCOMPARE(Control<QComboBox>(dialog, "cbTracker")->currentText(), QStringLiteral("Bug"));
        Update(dialog);
        QCOMPARE(dialog.Result()->issue->project_id, 10);
        QCOMPARE(m_issue->project->name, QStringLiteral("Web"));

        // With no project list at all, the project box is empty and Update still sends project 10.
        m_owner->StoreProjects(nullptr);
        EditDialog before(*m_owner, m_issue, m_memberships);
        before.show();
        QCOMPARE(Control<QComboBox>(before, "cbProject")->count(), 0);
        Update(before);
        QCOMPARE(before.Result()->issue->project_id, 10);
    }

    // Without a server, the details request fails and the dialog opens anyway. QTRY_VERIFY polls
    // because the dialog appears only after that request ends.
    void panelEditCancelledChangesNothingAndSendsNothing()
    {
        MakePanel();
        const QString name = m_panel->NameLabel()->text();
        const QString info = m_panel->InfoLabel()->text();
        // The dialog opens once the issue's details have been asked for (here they fail).
        m_panel->OnEditClicked();
        QTRY_VERIFY(m_window->findChild<EditDialog*>());
        auto* dialog = m_window->findChild<EditDialog*>();
        QVERIFY(dialog->isVisible());
        // Modal, so the window behind it takes no input while the edit is open.
        QVERIFY(dialog->isModal());
        Control<QLineEdit>(*dialog, "txtSubject")->setText(QStringLiteral("changed"));
        QTest::mouseClick(Control<QPushButton>(*dialog, "btnCancel"), Qt::LeftButton);
        // Without a server an update would fail and be told; nothing is.
        QTest::qWait(300);
        QVERIFY(m_window->findChildren<MessageDialog*>().isEmpty());
        QCOMPARE(m_panel->NameLabel()->text(), name);
        QCOMPARE(m_panel->InfoLabel()->text(), info);
        QCOMPARE(m_issue->subject, QStringLiteral("Login fails"));
    }

    // The panel is redrawn from the edited issue as soon as Update is pressed, before the server
    // answers.
    void panelEditRedrawsThePanelAndTellsARefusedUpdate()
    {
        MakePanel();
        // The dialog opens once the issue's details have been asked for (here they fail).
        m_panel->OnEditClicked();
        QTRY_VERIFY(m_window->findChild<EditDialog*>());
        auto* dialog = m_window->findChild<EditDialog*>();
        Control<QLineEdit>(*dialog, "txtSubject")->setText(QStringLiteral("  Login fails on Sundays  "));
        Control<QPlainTextEdit>(*dialog, "txtDescription")->setPlainText(QStringLiteral(" Only then\n"));
        Control<QComboBox>(*dialog, "cbStatus")->setCurrentIndex(1); // In Progress
        QTest::mouseClick(Control<QPushButton>(*dialog, "btnOk"), Qt::LeftButton);

        // The subject is shown trimmed, without its surrounding spaces.
        QCOMPARE(m_panel->NameLabel()->text(), QStringLiteral("Login fails on Sundays"));
        QCOMPARE(m_panel->DescriptionLabel()->text(), QStringLiteral("Only then"));
        // The info label lists priority, id, project, status and tracker, so the status change
        // shows up as its fourth item.
        QCOMPARE(m_panel->InfoLabel()->text(), QStringLiteral("Normal, 42, Web, In Progress, Bug"));
        // This window has no server: the update fails, and the user is told.
        QTRY_COMPARE_WITH_TIMEOUT(m_window->findChildren<MessageDialog*>().size(), 1, 10000);
        // The error message's title is Save; without a server there are no reasons to append.
        MessageDialog* message = m_window->findChild<MessageDialog*>();
        QCOMPARE(message->windowTitle(), QStringLiteral("Save"));
        QCOMPARE(message->TextBlock()->text(), QStringLiteral("Error updating issue"));
        message->OkButton()->click();
        // The failed save does not roll the panel's issue back; only a refresh would.
        QCOMPARE(m_issue->subject, QStringLiteral("Login fails on Sundays"));
    }

    // The handler answers 204 to PUT and 404 to everything else, so only the update succeeds. The
    // details request and the read-back fail without any message being shown.
    void anEditIsSentAlsoWhenItsPanelLeftTheList()
    {
        MakePanel();
        Quorvel::Testing::ScriptedHttpServer server;
        server.SetHandler([](const Quorvel::Testing::ScriptedRequest& request) {
            return Quorvel::Testing::ScriptedReply::Empty(request.Method == "PUT" ? 204 : 404);
        });
        UseServer(server);
        m_panel->OnEditClicked();
        QTRY_VERIFY(m_window->findChild<EditDialog*>());
        // A QPointer turns null once the dialog is deleted, which is how the test sees it close
        // after the update.
        QPointer<EditDialog> dialog = m_window->findChild<EditDialog*>();
        Control<QPlainTextEdit>(*dialog, "txtNotes")->setPlainText(QStringLiteral("Looked into it"));
        // A refresh drops the issue from the list (closed by a colleague) while the dialog is open.
        m_panel.reset();
        // The panel is gone by now, yet pressing Update must still send the edit.
        QTest::mouseClick(Control<QPushButton>(*dialog, "btnOk"), Qt::LeftButton);

        // The details that Edit asked for first, then the update (and the issue read back).
        QTRY_COMPARE_WITH_TIMEOUT(Puts(server).size(), 1, 10000);
        // The details GET sent on Edit comes first, then the PUT.
        QCOMPARE(server.Requests().first().Method, QByteArray("GET"));
        QCOMPARE(server.Requests().at(1).Method, QByteArray("PUT"));
        const Quorvel::Testing::ScriptedRequest sent = Puts(server).first();
        // The PUT targets the issue's own JSON resource.
        QCOMPARE(sent.Path(), QByteArray("/issues/42.json"));
        QVERIFY2(sent.Body.contains("\"notes\":\"Looked into it\""), sent.Body.constData());
        QTRY_VERIFY(!dialog);
        QVERIFY(m_window->findChildren<MessageDialog*>().isEmpty());
    }

    // SetReply answers every request, the details GET included, with 422 and an errors array.
    void aRefusedUpdateTellsTheServersReasons()
    {
        MakePanel();
        Quorvel::Testing::ScriptedHttpServer server;
        server.SetReply(Quorvel::Testing::ScriptedReply::Json(
            422, R"({"errors":["Subject cannot be blank","Status is invalid"]})"));
        UseServer(server);
        // The dialog opens once the issue's details have been asked for (here they fail).
        m_panel->OnEditClicked();
        QTRY_VERIFY(m_window->findChild<EditDialog*>());
        auto* dialog = m_window->findChild<EditDialog*>();
        // A cleared subject is still sent; rejecting it is left to the server.
        Control<QLineEdit>(*dialog, "txtSubject")->clear();
        QTest::mouseClick(Control<QPushButton>(*dialog, "btnOk"), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(m_window->findChildren<MessageDialog*>().size(), 1, 10000);
        MessageDialog* message = m_window->findChild<MessageDialog*>();
        QCOMPARE(message->windowTitle(), QStringLiteral("Save"));
        // The message is the fixed first line followed by each of the server's errors on its own
        // line, in the order the server listed them.
        QCOMPARE(message->TextBlock()->text(),
            QStringLiteral("Error updating issue\nSubject cannot be blank\nStatus is invalid"));
        message->OkButton()->click();
    }

    // An update that does not go through gives the dialog back as it was left, the message over
    // it; Update then sends what the user sees, and a success closes it.
    void anUpdateThatFailsReopensTheDialogAsLeft_data()
    {
        // Two ways an update can be refused: a 422 with reasons, and a bare 403 with none, which
        // shows only the first line.
        QTest::addColumn<Quorvel::Testing::ScriptedReply>("failure");
        QTest::addColumn<QString>("message");
        QTest::newRow("refused") << Quorvel::Testing::ScriptedReply::Json(
            422, R"({"errors":["Subject cannot be blank"]})")
                                 << "Error updating issue\nSubject cannot be blank";
        QTest::newRow("forbidden") << Quorvel::Testing::ScriptedReply::Empty(403) << "Error updating issue";
    }

    // The handler fails the first PUT with the row's reply and answers 204 to later ones. All
    // other requests get 404.
    void anUpdateThatFailsReopensTheDialogAsLeft()
    {
        QFETCH(Quorvel::Testing::ScriptedReply, failure);
        QFETCH(QString, message);
        MakePanel();
        Quorvel::Testing::ScriptedHttpServer server;
        // The PUT count is shared by the handler and the test body, which waits on it.
        std::atomic<int> puts { 0 };
        server.SetHandler([&puts, failure](const Quorvel::Testing::ScriptedRequest& request) {
            if (request.Method != "PUT")
                return Quorvel::Testing::ScriptedReply::Empty(404);
            // With pre-increment, the first PUT sees 1 and gets the failure; the second sees 2 and
            // succeeds.
            return ++puts == 1 ? failure : Quorvel::Testing::ScriptedReply::Empty(204);
        });
        UseServer(server);
        m_panel->OnEditClicked();
        QTRY_VERIFY(m_window->findChild<EditDialog*>());
        QPointer<EditDialog> dialog = m_window->findChild<EditDialog*>();
        Control<QLineEdit>(*dialog, "txtSubject")->clear();
        Control<QPlainTextEdit>(*dialog, "txtNotes")->setPlainText(QStringLiteral("Seen on Sundays"));
        Control<QComboBox>(*dialog, "cbStatus")->setCurrentIndex(1); // In Progress
        Control<QComboBox>(*dialog, "cbAssignee")->setCurrentIndex(1); // Admin
        Control<QCheckBox>(*dialog, "ckPrivateNotes")->setChecked(true);
        Update(*dialog);
        // The dialog hides as soon as Update is pressed, before the server's answer is known.
        QVERIFY(!dialog->isVisible());

        QTRY_COMPARE_WITH_TIMEOUT(m_window->findChildren<MessageDialog*>().size(), 1, 10000);
        MessageDialog* shown = m_window->findChild<MessageDialog*>();
        // The message is parented to the dialog itself, so it sits over the dialog that was given
        // back.
        QCOMPARE(shown->parentWidget(), dialog.data());
        QCOMPARE(shown->TextBlock()->text(), message);
        // Every change the user made survives the failure, including the cleared subject and the
        // private-notes box.
        QVERIFY(dialog && dialog->isVisible());
        QCOMPARE(Control<QLineEdit>(*dialog, "txtSubject")->text(), QString());
        QCOMPARE(
            Control<QPlainTextEdit>(*dialog, "txtNotes")->toPlainText(), QStringLiteral("Seen on Sundays"));
        QCOMPARE(Control<QComboBox>(*dialog, "cbStatus")->currentText(), QStringLiteral("In Progress"));
        QCOMPARE(Control<QComboBox>(*dialog, "cbAssignee")->currentText(), QStringLiteral("Admin"));
        QVERIFY(Control<QCheckBox>(*dialog, "ckPrivateNotes")->isChecked());
        shown->OkButton()->click();

        // Only the subject is fixed; every other choice from the first attempt stays as it was.
        Control<QLineEdit>(*dialog, "txtSubject")->setText(QStringLiteral("Login fails on Sundays"));
        Update(*dialog);
        // The test waits for the second PUT, then for the dialog to be deleted after its success.
        QTRY_COMPARE_WITH_TIMEOUT(puts.load(), 2, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!dialog, 10000);
        const QByteArray second = Puts(server).last().Body;
        QVERIFY2(second.contains("\"subject\":\"Login fails on Sundays\""), second.constData());
        QVERIFY2(second.contains("\"notes\":\"Seen on Sundays\""), second.constData());
        QVERIFY2(second.contains("\"status_id\":2,"), second.constData());
        QVERIFY2(second.contains("\"assigned_to_id\":1,"), second.constData());
        QVERIFY2(second.contains("\"private_notes\":1"), second.constData());
        // The panel shows the subject that was finally saved, and no message is left.
        QCOMPARE(m_panel->NameLabel()->text(), QStringLiteral("Login fails on Sundays"));
        QCOMPARE(m_window->findChildren<MessageDialog*>().size(), 0);
    }

    // Cancel on the dialog given back sends nothing more and closes it.
    void cancelAfterAFailedUpdateSendsNothingMore()
    {
        MakePanel();
        Quorvel::Testing::ScriptedHttpServer server;
        // Every request gets the 422, so a second PUT would show up in the count.
        server.SetReply(
            Quorvel::Testing::ScriptedReply::Json(422, R"({"errors":["Subject cannot be blank"]})"));
        UseServer(server);
        m_panel->OnEditClicked();
        QTRY_VERIFY(m_window->findChild<EditDialog*>());
        QPointer<EditDialog> dialog = m_window->findChild<EditDialog*>();
        Control<QLineEdit>(*dialog, "txtSubject")->clear();
        Update(*dialog);
        QTRY_COMPARE_WITH_TIMEOUT(m_window->findChildren<MessageDialog*>().size(), 1, 10000);
        m_window->findChild<MessageDialog*>()->OkButton()->click();
        QVERIFY(dialog && dialog->isVisible());
        QTest::mouseClick(Control<QPushButton>(*dialog, "btnCancel"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!dialog, 10000);
        QTest::qWait(300);
        // Counts PUTs in the whole log. Exactly one means Cancel after the failure sent nothing.
        int updates = 0;
        for (const auto& request : server.Requests())
            updates += request.Method == "PUT" ? 1 : 0;
        QCOMPARE(updates, 1);
    }

    // An update whose answer was lost gives the dialog back saying the server may have it. The
    // next Update reads the issue's history first: when the user's newest entry there holds the
    // note, the edit goes once more without it (its fields are the same sent once or twice) and
    // the message says so; otherwise it goes as it is.
    void aLostUpdateDoesNotWriteItsNoteTwice_data()
    {
        QTest::addColumn<Quorvel::Testing::ScriptedReply>("fault");
        QTest::addColumn<QString>("cause");
        // Row values: 7 is the signed-in user, 8 someone else, and 0 means the first PUT never
        // saved the note.
        QTest::addColumn<int>("noteBy"); // whose newest entry holds the note; 0: nobody's
        QTest::addColumn<QString>("sentAgain"); // the note of the second update
        QTest::addColumn<QString>("told"); // after the second update
        // The message shown after a second update that left the note out. It is empty for rows
        // where the note went again.
        const QString kept = QStringLiteral("The server had saved the note already: it was not sent again.");
        QTest::newRow("closed, the note saved")
            << Quorvel::Testing::ScriptedReply::Closed()
            << "The connection broke before the server's answer arrived" << 7 << "" << kept;
        // The 502 comes with an HTML body, and the cause line names the status code.
        QTest::newRow("502, the note saved")
            << Quorvel::Testing::ScriptedReply::Html(502, "<html>Bad Gateway</html>")
            << "The server answered 502 BadGateway" << 7 << "" << kept;
        // Silent never answers, so this row relies on the short request timeout set in the test.
        QTest::newRow("no answer in time, the note saved")
            << Quorvel::Testing::ScriptedReply::Silent() << "The server did not answer in time" << 7 << ""
            << kept;
        QTest::newRow("closed, the note not saved")
            << Quorvel::Testing::ScriptedReply::Closed()
            << "The connection broke before the server's answer arrived" << 0 << "Seen on Sundays"
            << "";
        // The note is saved, but by user 8. It does not count as the signed-in user's, so it is
        // sent again.
        QTest::newRow("the same note by someone else")
            << Quorvel::Testing::ScriptedReply::Closed()
            << "The connection broke before the server's answer arrived" << 8 << "Seen on Sundays"
            << "";
    }

    void aLostUpdateDoesNotWriteItsNoteTwice()
    {
        QFETCH(Quorvel::Testing::ScriptedReply, fault);
        QFETCH(QString, cause);
        QFETCH(int, noteBy);
        QFETCH(QString, sentAgain);
        QFETCH(QString, told);
        MakePanel();
        // Signs in as 7, the user whose entries count as one's own.
        SignIn(7);
        Quorvel::Testing::ScriptedHttpServer server;
        std::atomic<int> puts { 0 };
        std::atomic<bool> saved { false };
        // The first PUT records whether its note reached the server (noteBy not 0) and fails with
        // the row's fault. The history then shows the note by noteBy if it was saved. If not, the
        // newest entry is by user 7 with "Older", so the user's newest entry lacks the note. For
        // example, noteBy 8 gives an entry by 8 holding the note, so it goes again.
        server.SetHandler([&, fault, noteBy](const Quorvel::Testing::ScriptedRequest& request) {
            if (request.Method == "PUT") {
                if (++puts == 1) {
                    saved = noteBy != 0;
                    return fault;
                }
                return Quorvel::Testing::ScriptedReply::Empty(204);
            }
            // The history read is matched on its full target, query included; any other GET gets
            // 404.
            if (request.Target == "/issues/42.json?include=journals")
                return History(
                    saved ? noteBy : 7, saved ? QStringLiteral("Seen on Sundays") : QStringLiteral("Older"));
            return Quorvel::Testing::ScriptedReply::Empty(404);
        });
        UseServer(server);
        // A class-wide timeout, shortened so the Silent row fails within 1.5 s. It is set to 100 s
        // once the first message is shown, so the later requests in this test are not cut short by
        // it.
        Quorvel::Redmine::SetRequestTimeout(std::chrono::milliseconds(1500));
        m_panel->OnEditClicked();
        QTRY_VERIFY(m_window->findChild<EditDialog*>());
        QPointer<EditDialog> dialog = m_window->findChild<EditDialog*>();
        Control<QPlainTextEdit>(*dialog, "txtNotes")->setPlainText(QStringLiteral("Seen on Sundays"));
        Update(*dialog);
        QTRY_VERIFY_WITH_TIMEOUT(!ShownText().isEmpty(), 10000);
        Quorvel::Redmine::SetRequestTimeout(std::chrono::seconds(100));
        // The message names the cause and tells the user that Update will look for the note before
        // sending it again.
        QCOMPARE(ShownText(),
            QStringLiteral("Error updating issue\nThe server may have saved it\n") + cause
                + QStringLiteral("\nUpdate looks for its note there before sending it again."));
        QVERIFY(dialog && dialog->isVisible());
        CloseMessage();

        // The second Update triggers the history read and then exactly one more PUT.
        Update(*dialog);
        QTRY_VERIFY_WITH_TIMEOUT(!dialog, 10000);
        QCOMPARE(puts.load(), 2);
        const QList<Quorvel::Testing::ScriptedRequest> sent = Puts(server);
        QByteArray first = sent.first().Body;
        QVERIFY2(first.contains("\"notes\":\"Seen on Sundays\""), first.constData());
        // Everything else goes again as it was.
        QCOMPARE(sent.last().Body,
            first.replace("\"notes\":\"Seen on Sundays\"", "\"notes\":\"" + sentAgain.toUtf8() + "\""));
        // The history was read just before the second update went out.
        const QList<Quorvel::Testing::ScriptedRequest> all = server.Requests();
        // Walks back from the end to the last PUT. The request just before it must be the history
        // read.
        qsizetype second = all.size() - 1;
        while (second > 0 && all.at(second).Method != "PUT")
            --second;
        QVERIFY(second > 0);
        QCOMPARE(all.at(second - 1).Target, QByteArray("/issues/42.json?include=journals"));
        // An empty text means no message is shown, as in the rows where the note went again.
        QTRY_COMPARE_WITH_TIMEOUT(ShownText(), told, 10000);
        CloseMessage();
    }

    // While the history cannot be read, nothing is sent: the note may be there already.
    void aLostUpdateIsNotSentWhileTheHistoryCannotBeRead()
    {
        MakePanel();
        Quorvel::Testing::ScriptedHttpServer server;
        // PUTs get a closed connection and everything else a 500, the history read included.
        server.SetHandler([](const Quorvel::Testing::ScriptedRequest& request) {
            if (request.Method == "PUT")
                return Quorvel::Testing::ScriptedReply::Closed();
            return Quorvel::Testing::ScriptedReply::Html(500, "<html>oops</html>");
        });
        UseServer(server);
        m_panel->OnEditClicked();
        QTRY_VERIFY(m_window->findChild<EditDialog*>());
        QPointer<EditDialog> dialog = m_window->findChild<EditDialog*>();
        Control<QPlainTextEdit>(*dialog, "txtNotes")->setPlainText(QStringLiteral("Seen on Sundays"));
        Update(*dialog);
        QTRY_VERIFY_WITH_TIMEOUT(!ShownText().isEmpty(), 10000);
        CloseMessage();
        // The second Update stops at the failed history read. It shows why and keeps the dialog,
        // rather than risk a second copy of the note.
        Update(*dialog);
        QTRY_VERIFY_WITH_TIMEOUT(!ShownText().isEmpty(), 10000);
        QVERIFY2(
            ShownText().startsWith(QStringLiteral(
                "Error updating issue\nThe server may have saved it\nIt could not be looked for there: ")),
            qPrintable(ShownText()));
        QVERIFY(dialog && dialog->isVisible());
        // Still only the first PUT, and the last request is the failed history read.
        QCOMPARE(Puts(server).size(), 1);
        QCOMPARE(server.Requests().last().Target, QByteArray("/issues/42.json?include=journals"));
        CloseMessage();
    }

    // Once saved, the issue is read back; every field a role or a workflow kept otherwise than
    // chosen is named.
    void fieldsTheServerKeptOtherwiseAreNamed()
    {
        MakePanel();
        Quorvel::Testing::ScriptedHttpServer server;
        // The update succeeds, but the read-back reports the status New and a public issue, unlike
        // the edit's In Progress and private.
        server.SetHandler([](const Quorvel::Testing::ScriptedRequest& request) {
            if (request.Method == "PUT")
                return Quorvel::Testing::ScriptedReply::Empty(204);
            if (request.Target == "/issues/42.json?include=journals")
                return History(1, QString(), QStringLiteral("New"), false);
            return Quorvel::Testing::ScriptedReply::Empty(404);
        });
        UseServer(server);
        m_panel->OnEditClicked();
        QTRY_VERIFY(m_window->findChild<EditDialog*>());
        QPointer<EditDialog> dialog = m_window->findChild<EditDialog*>();
        Control<QComboBox>(*dialog, "cbStatus")->setCurrentIndex(1); // In Progress
        Control<QCheckBox>(*dialog, "ckIsPrivate")->setChecked(true);
        Update(*dialog);
        QTRY_VERIFY_WITH_TIMEOUT(!dialog, 10000);
        // Each field kept otherwise gets its own line, naming the issue, the saved value and the
        // chosen one.
        QTRY_COMPARE_WITH_TIMEOUT(ShownText(),
            QStringLiteral("Redmine saved #42 with the status New, not In Progress\n"
                           "Redmine saved #42 as public: your role may not make issues private"),
            10000);
        // Naming the kept fields sends no further update.
        QCOMPARE(Puts(server).size(), 1);
        CloseMessage();
    }

    // An edit saved as chosen closes without a word.
    void anEditSavedAsChosenIsNotTold()
    {
        MakePanel();
        Quorvel::Testing::ScriptedHttpServer server;
        // The read-back returns exactly the chosen status and privacy.
        server.SetHandler([](const Quorvel::Testing::ScriptedRequest& request) {
            if (request.Method == "PUT")
                return Quorvel::Testing::ScriptedReply::Empty(204);
            if (request.Target == "/issues/42.json?include=journals")
                return History(1, QString(), QStringLiteral("In Progress"), true);
            return Quorvel::Testing::ScriptedReply::Empty(404);
        });
        UseServer(server);
        m_panel->OnEditClicked();
        QTRY_VERIFY(m_window->findChild<EditDialog*>());
        QPointer<EditDialog> dialog = m_window->findChild<EditDialog*>();
        Control<QComboBox>(*dialog, "cbStatus")->setCurrentIndex(1); // In Progress
        Control<QCheckBox>(*dialog, "ckIsPrivate")->setChecked(true);
        Update(*dialog);
        QTRY_VERIFY_WITH_TIMEOUT(!dialog, 10000);
        // The read-back came, and it is what the edit asked for.
        QTRY_VERIFY_WITH_TIMEOUT(
            server.Requests().last().Target == "/issues/42.json?include=journals", 10000);
        QTest::qWait(200);
        QCOMPARE(ShownText(), QString());
    }

    // Each row pairs a multi-line box with the widget Tab must move focus to.
    void tabInAMultiLineBoxMovesOn_data()
    {
        QTest::addColumn<QByteArray>("box");
        QTest::addColumn<QByteArray>("next");
        QTest::newRow("description") << QByteArray("txtDescription") << QByteArray("cbDone");
        QTest::newRow("notes") << QByteArray("txtNotes") << QByteArray("ckPrivateNotes");
    }

    // The window must be active, since Qt gives focus only to widgets in the active window. Tab
    // must leave the text unchanged rather than insert a tab, and move focus to the next widget.
    void tabInAMultiLineBoxMovesOn()
    {
        QFETCH(QByteArray, box);
        QFETCH(QByteArray, next);
        EditDialog dialog(*m_owner, m_issue, m_memberships);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        auto* text = Control<QPlainTextEdit>(dialog, box.constData());
        text->setFocus();
        QTRY_VERIFY(text->hasFocus());
        const QString before = text->toPlainText();
        QTest::keyClick(text, Qt::Key_Tab);
        QCOMPARE(text->toPlainText(), before);
        QTRY_VERIFY(Control<QWidget>(dialog, next.constData())->hasFocus());
    }

    // An issue whose privacy is unknown opens with the box partly checked. Update sends false but
    // leaves the issue's value unknown.
    void anUndeterminedPrivacyStaysUndetermined()
    {
        m_issue->is_private = std::nullopt;
        {
            EditDialog dialog(*m_owner, m_issue, m_memberships);
            dialog.show();
            auto* box = Control<QCheckBox>(dialog, "ckIsPrivate");
            QCOMPARE(box->checkState(), Qt::PartiallyChecked);
            Update(dialog);
            QCOMPARE(dialog.Result()->issue->is_private, false);
            QVERIFY(!m_issue->is_private.has_value());
        }
        EditDialog dialog(*m_owner, m_issue, m_memberships);
        dialog.show();
        auto* box = Control<QCheckBox>(dialog, "ckIsPrivate");
        // A click decides it; the user cannot go back to undetermined.
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
        QCOMPARE(box->checkState(), Qt::Checked);
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
        QCOMPARE(box->checkState(), Qt::Unchecked);
        Update(dialog);
        // Once decided by the user, the privacy is written into the issue.
        QCOMPARE(m_issue->is_private, std::optional<bool>(false));
    }
};

// Creates the application object and runs each private slot as a test. The moc include is needed
// because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(EditDialogTest)
#include "EditDialogTest.moc"
