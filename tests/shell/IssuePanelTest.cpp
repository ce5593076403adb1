#include "PanelTestMain.h"
#include "WindowControls.h"
#include "dialogs/EditDialog.h"
#include "redmine/ThreadHandOver.h"
#include "shell/LetterColorInfo.h"
#include "shell/PanelText.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>
#include <algorithm>
#include <thread>

using namespace PanelTest;

namespace {

QColor TextColor(QWidget* widget)
{
    return widget->palette().color(QPalette::WindowText);
}

// The ids of every panel frame alive in the program, in the window or out of it.
QList<int> FrameIds()
{
    static const QRegularExpression name(QStringLiteral("^IssuePanel(\\d+)$"));
    QList<int> ids;
    for (QWidget* widget : QApplication::allWidgets()) {
        const QRegularExpressionMatch match = name.match(widget->objectName());
        if (match.hasMatch())
            ids.append(match.captured(1).toInt());
    }
    std::sort(ids.begin(), ids.end());
    return ids;
}

QStringList ComboItems(QComboBox* combo)
{
    QStringList items;
    for (int i = 0; i < combo->count(); ++i)
        items.append(combo->itemText(i));
    return items;
}

} // namespace

// The panels' controls, their data from the server, and the list that the view model keeps in
// step with the issues; timers and bookings are in IssueTimerTest.
class IssuePanelTest : public QObject
{
    Q_OBJECT
public:
    IssuePanelTest(FakeRedmine& server, const QString&)
        : m_server(server)
    {
    }

private slots:
    void init()
    {
        Connect(m_server);
        ClearPanels();
        m_server.Mark();
    }

    void controlsOfAPanel();
    void lettersColourThePanel_data();
    void lettersColourThePanel();
    void loggedTotal_data();
    void loggedTotal();
    void aFillAsksNothing();
    void answersForOtherIssuesAreIgnored();
    void editAsksForTheProjectsMembershipsOnce();
    void editAsksForFreshStatuses();
    void enablePanelLeavesItsOwnIssueAlone();
    void updateIssue();
    void projectWithoutActivities();
    void projectWithoutTimeTracking_data();
    void projectWithoutTimeTracking();
    void reconciliation_data();
    void reconciliation();
    void aLongListAppearsFromTheTop();
    void issueOfAnUnknownProjectHasItsPanel();
    void aGonePanelLeavesNoFrame_data();
    void aGonePanelLeavesNoFrame();
    void wheelOverAnActivityBoxIsTheLists();
    void textsShowWholeLinesOrAnEllipsis_data();
    void textsShowWholeLinesOrAnEllipsis();
    void searchFromTheWindow();

private:
    FakeRedmine& m_server;
};

void IssuePanelTest::controlsOfAPanel()
{
    ViewModel()->AddIssues(
        { MakeIssue(42, QStringLiteral("alpha task"), QStringLiteral("the description")) });
    IssuePanel* panel = ViewModel()->FindPanel(42);
    QVERIFY(panel);
    QCOMPARE(panel->Name(), QStringLiteral("42"));

    QFrame* frame = panel->Panel();
    QCOMPARE(frame->objectName(), QStringLiteral("IssuePanel42"));
    QVERIFY(Controls(Window()).DynamicContainer->isAncestorOf(frame));
    QCOMPARE(frame->height(), 155 + 3 + 3);

    struct Expected
    {
        QWidget* widget;
        const char* name;
        int width;
        int height; // 0: not fixed
    };
    const Expected controls[] = {
        { panel->NameLabel(), "IssueName42", 0, 20 },
        { panel->DescriptionLabel(), "IssueDescription42", 0, 50 },
        { panel->InfoLabel(), "IssueProject42", 0, 20 },
        { panel->TimeLogLabel(), "IssueTimeLog42", 45, 0 },
        { panel->LiveTimeLabel(), "IssueLiveTime42", 70, 0 },
        { panel->StartButton(), "btnStart42", 80, 0 },
        { panel->EditButton(), "btnEdit42", 80, 0 },
        { panel->ActivityBox(), "LiveTimeActivity42", 120, 0 },
    };
    for (const Expected& control : controls) {
        QCOMPARE(control.widget->objectName(), QString::fromLatin1(control.name));
        QVERIFY2(frame->isAncestorOf(control.widget), control.name);
        if (control.width) {
            QCOMPARE(control.widget->minimumWidth(), control.width);
            QCOMPARE(control.widget->maximumWidth(), control.width);
        }
        if (control.height)
            QCOMPARE(control.widget->maximumHeight(), control.height);
    }

    QCOMPARE(panel->NameLabel()->text(), QStringLiteral("alpha task"));
    QVERIFY(panel->NameLabel()->toolTip().contains(QStringLiteral("alpha task")));
    QVERIFY(panel->NameLabel()->toolTip().contains(QStringLiteral("font-size:14px")));
    QCOMPARE(panel->DescriptionLabel()->text(), QStringLiteral("the description"));
    QVERIFY(panel->DescriptionLabel()->toolTip().contains(QStringLiteral("the description")));
    QCOMPARE(panel->InfoLabel()->text(), QStringLiteral("Normal, 42, Web, New, Support"));
    QCOMPARE(panel->InfoLabel()->font().pixelSize(), 12);
    QCOMPARE(panel->InfoLabel()->font().weight(), QFont::Bold);
    QCOMPARE(panel->TimeLogLabel()->text(), QStringLiteral("00:00"));
    QCOMPARE(panel->LiveTimeLabel()->text(), QStringLiteral("00:00"));
    QCOMPARE(panel->StartButton()->text(), QStringLiteral("Start"));
    QCOMPARE(panel->EditButton()->text(), QStringLiteral("Edit"));
    QCOMPARE(ComboItems(panel->ActivityBox()), (QStringList { "Design", "Development" }));
    QCOMPARE(panel->ActivityBox()->currentIndex(), 0);
    QVERIFY(panel->StartButton()->isEnabled());

    // Title row: subject, live time, logged total; the buttons below: Edit, activity, Start.
    // The subject is 280 wide where there is room and gives way where there is not.
    frame->resize(600, frame->height());
    frame->layout()->setGeometry(frame->contentsRect());
    QCOMPARE(panel->NameLabel()->width(), 280);
    QCOMPARE(panel->DescriptionLabel()->width(), 420);
    QCOMPARE(panel->InfoLabel()->width(), 420);
    QVERIFY(panel->NameLabel()->geometry().right() < panel->LiveTimeLabel()->geometry().left());
    QVERIFY(panel->LiveTimeLabel()->geometry().right() < panel->TimeLogLabel()->geometry().left());
    QVERIFY(panel->EditButton()->geometry().right() < panel->ActivityBox()->geometry().left());
    QVERIFY(panel->ActivityBox()->geometry().right() < panel->StartButton()->geometry().left());
    QVERIFY(panel->InfoLabel()->geometry().top() > panel->NameLabel()->geometry().bottom());
    QVERIFY(panel->DescriptionLabel()->geometry().top() > panel->InfoLabel()->geometry().bottom());
    QVERIFY(panel->StartButton()->geometry().top() > panel->DescriptionLabel()->geometry().bottom());
    frame->resize(438, frame->height());
    frame->layout()->setGeometry(frame->contentsRect());
    QVERIFY(panel->NameLabel()->geometry().right() < panel->LiveTimeLabel()->geometry().left());
    QVERIFY(panel->LiveTimeLabel()->geometry().right() < panel->TimeLogLabel()->geometry().left());
    QCOMPARE(frame->width(), 438);
    QVERIFY(panel->StartButton()->geometry().right() <= frame->contentsRect().right());
    QVERIFY(panel->DescriptionLabel()->geometry().right() <= frame->contentsRect().right());

    // Drawn block: the letter background inside a grey outline, the blue list outside it.
    const QImage image = frame->grab().toImage();
    QCOMPARE(image.pixelColor(frame->width() / 2, 3 + 5).name(), QStringLiteral("#ecf1fd"));
    QCOMPARE(image.pixelColor(frame->width() / 2, 3).name(), QStringLiteral("#808080"));
}

namespace {

// One notch of the wheel, down, over the middle of the widget, as the mouse sends it: a wheel
// that the widget leaves goes on to the widgets around it.
void WheelDown(QWidget* widget)
{
    const QPointF middle(widget->width() / 2.0, widget->height() / 2.0);
    QWheelEvent wheel(middle, widget->mapToGlobal(middle), QPoint(), QPoint(0, -120), Qt::NoButton,
        Qt::NoModifier, Qt::NoScrollPhase, false);
    // As QTest sends its mouse events: sendEvent would mark it as the program's own, which Qt
    // never hands on.
    QSpontaneKeyEvent::setSpontaneous(&wheel);
    qApp->notify(widget, &wheel);
}

} // namespace

void IssuePanelTest::wheelOverAnActivityBoxIsTheLists()
{
    // Enough panels for the list to scroll.
    QList<std::shared_ptr<Issue>> issues;
    for (int id = 61; id <= 68; ++id)
        issues.append(MakeIssue(id, QStringLiteral("issue %1").arg(id)));
    ViewModel()->AddIssues(issues);
    IssuePanel* panel = ViewModel()->FindPanel(61);
    QVERIFY(panel);
    QComboBox* box = panel->ActivityBox();
    QCOMPARE(box->count(), 2);
    QCOMPARE(box->currentIndex(), 0);
    Window()->show();
    QVERIFY(QTest::qWaitForWindowExposed(Window()));
    // New panels are shown a slice at a time, after the build returns.
    QTRY_VERIFY(box->isVisible());
    QScrollBar* list = NamedControl<QScrollArea>(Window(), "IssueScrollViewer")->verticalScrollBar();
    QTRY_VERIFY(list->maximum() > 0);
    list->setValue(0);

    // Scrolling the list over a box: the box keeps its activity and leaves the wheel to the
    // list around it, and the wheel does not give it the focus either.
    Controls(Window()).eSearch->setFocus();
    WheelDown(box);
    QCOMPARE(box->currentIndex(), 0);
    QVERIFY(!box->hasFocus());
    QVERIFY((box->focusPolicy() & Qt::WheelFocus) != Qt::WheelFocus);
    QVERIFY(list->value() > 0);

    // The same with the focus on the box, as a click and Escape leave it. Focus goes only to
    // the active window (offscreen, a window shown again after an earlier test hid it is not
    // made active by itself).
    list->setValue(0);
    QApplication::setActiveWindow(Window());
    box->setFocus();
    QTRY_VERIFY(box->hasFocus());
    WheelDown(box);
    QCOMPARE(box->currentIndex(), 0);
    QVERIFY(list->value() > 0);

    // The keys still choose, and so does the opened list.
    QTest::keyClick(box, Qt::Key_Down);
    QCOMPARE(box->currentIndex(), 1);
    box->showPopup();
    QTRY_VERIFY(box->view()->isVisible());
    box->view()->setCurrentIndex(box->model()->index(0, 0));
    QTest::keyClick(box->view(), Qt::Key_Return);
    QTRY_VERIFY(!box->view()->isVisible());
    QCOMPARE(box->currentIndex(), 0);
    Controls(Window()).eSearch->setFocus();
}

void IssuePanelTest::textsShowWholeLinesOrAnEllipsis_data()
{
    QTest::addColumn<QString>("subject");
    QTest::addColumn<QString>("description");
    QTest::addColumn<bool>("subjectCut");
    QTest::addColumn<bool>("descriptionCut");
    const QString words = QStringLiteral("the export stops at the first invoice without a customer number ");
    QTest::newRow("short") << "alpha task"
                           << "the description" << false << false;
    QTest::newRow("long subject") << words.repeated(2).trimmed() << "d" << true << false;
    QTest::newRow("long description") << "alpha" << words.repeated(6).trimmed() << false << true;
    QTest::newRow("more paragraphs than lines")
        << "alpha" << QStringLiteral("first\r\nsecond\nthird\nfourth\nfifth\nsixth") << false << true;
    QTest::newRow("10 MB") << "alpha" << QStringLiteral("a pasted log line\n").repeated(600000) << false
                           << true;
}

void IssuePanelTest::textsShowWholeLinesOrAnEllipsis()
{
    QFETCH(QString, subject);
    QFETCH(QString, description);
    QFETCH(bool, subjectCut);
    QFETCH(bool, descriptionCut);
    ViewModel()->AddIssues({ MakeIssue(70, subject, description) });
    IssuePanel* panel = ViewModel()->FindPanel(70);
    QVERIFY(panel);
    QFrame* frame = panel->Panel();
    frame->resize(438, frame->height());
    frame->layout()->setGeometry(frame->contentsRect());

    // A panel is given no more of a text than its lines could ever hold, its tooltip no
    // more than a screen could.
    for (QLabel* label : { panel->NameLabel(), panel->DescriptionLabel() }) {
        QVERIFY(label->text().size() <= PanelText::ShownLength + 1);
        QVERIFY(label->toolTip().size() < 20000);
    }

    struct Case
    {
        QLabel* label;
        QString text;
        bool cut;
    };
    for (const Case& shown : { Case { panel->NameLabel(), subject.trimmed(), subjectCut },
             Case { panel->DescriptionLabel(), description.trimmed(), descriptionCut } }) {
        auto* text = qobject_cast<PanelText*>(shown.label);
        QVERIFY(text);
        const QStringList lines = text->ShownLines();
        QVERIFY(!lines.isEmpty());
        // Whole lines only: every line drawn fits in the height and the width.
        const QFontMetricsF metrics(text->font());
        QVERIFY2((lines.size() - 1) * metrics.lineSpacing() + metrics.height() <= text->height(),
            qPrintable(lines.join(QLatin1Char('|'))));
        for (const QString& line : lines)
            QVERIFY2(metrics.horizontalAdvance(line) <= text->width() + 0.5, qPrintable(line));
        if (shown.cut) {
            QVERIFY2(lines.last().endsWith(QChar(0x2026)), qPrintable(lines.last()));
        } else {
            QCOMPARE(lines.join(QLatin1Char(' ')), shown.text);
        }
    }
    // The panel draws without trouble.
    QVERIFY(!frame->grab().isNull());

    // A newer copy of such a text is cut the same way.
    auto newer = MakeIssue(70, subject + QStringLiteral(" again"), description + QStringLiteral(" again"));
    panel->UpdateIssue(newer);
    QVERIFY(panel->NameLabel()->text().size() <= PanelText::ShownLength + 1);
    QVERIFY(panel->DescriptionLabel()->text().size() <= PanelText::ShownLength + 1);
    QCOMPARE(panel->Issue()->description, newer->description.trimmed());
}

void IssuePanelTest::lettersColourThePanel_data()
{
    QTest::addColumn<QString>("subject");
    QTest::addColumn<QString>("description");
    QTest::addColumn<QString>("shownSubject");
    QTest::addColumn<QString>("shownDescription");
    QTest::addColumn<QString>("background");
    QTest::addColumn<QString>("foreground");
    QTest::newRow("lower-case a") << "alpha"
                                  << "d"
                                  << "alpha"
                                  << "d"
                                  << "#ECF1FD"
                                  << "#1A2C4F";
    QTest::newRow("leading blanks") << "   beta "
                                    << "  text  "
                                    << "beta"
                                    << "text"
                                    << "#FFFBEC"
                                    << "#4A3C00";
    QTest::newRow("digit") << "7 dwarfs"
                           << "d"
                           << "7 dwarfs"
                           << "d"
                           << "#FFFFFF"
                           << "#000000";
    QTest::newRow("empty subject") << ""
                                   << "d"
                                   << ""
                                   << "d"
                                   << "#FFFFFF"
                                   << "#000000";
    QTest::newRow("blank subject") << "   "
                                   << "d"
                                   << ""
                                   << "d"
                                   << "#FFFFFF"
                                   << "#000000";
    // The first character is looked up upper-cased on its own: the sharp s has no capital of
    // one character and finds no row, where the whole subject upper-cased begins with "SS".
    QTest::newRow("sharp s") << QString::fromUtf8("\u00DFtra\u00DFe") << "d"
                             << QString::fromUtf8("\u00DFtra\u00DFe") << "d"
                             << "#FFFFFF"
                             << "#000000";
    QTest::newRow("letter s") << QString::fromUtf8("stra\u00DFe") << "d" << QString::fromUtf8("stra\u00DFe")
                              << "d"
                              << "#D4E3FB"
                              << "#0D2B55";
    QTest::newRow("no subject, no description") << QString() << QString() << ""
                                                << ""
                                                << "#FFFFFF"
                                                << "#000000";
}

void IssuePanelTest::lettersColourThePanel()
{
    QFETCH(QString, subject);
    QFETCH(QString, description);
    QFETCH(QString, shownSubject);
    QFETCH(QString, shownDescription);
    QFETCH(QString, background);
    QFETCH(QString, foreground);

    ViewModel()->AddIssues({ MakeIssue(50, subject, description) });
    IssuePanel* panel = ViewModel()->FindPanel(50);
    QVERIFY(panel);
    QCOMPARE(panel->NameLabel()->text(), shownSubject);
    QCOMPARE(panel->DescriptionLabel()->text(), shownDescription);
    QCOMPARE(LetterColorInfo::ToHex(panel->BackgroundBrush()), background);
    QCOMPARE(LetterColorInfo::ToHex(panel->ForegroundBrush()), foreground);
    for (QWidget* text : { static_cast<QWidget*>(panel->NameLabel()),
             static_cast<QWidget*>(panel->DescriptionLabel()), static_cast<QWidget*>(panel->InfoLabel()),
             static_cast<QWidget*>(panel->TimeLogLabel()), static_cast<QWidget*>(panel->LiveTimeLabel()) })
        QCOMPARE(LetterColorInfo::ToHex(TextColor(text)), foreground);
    const QImage image = panel->Panel()->grab().toImage();
    QCOMPARE(LetterColorInfo::ToHex(image.pixelColor(panel->Panel()->width() / 2, 3 + 5)), background);
}

void IssuePanelTest::loggedTotal_data()
{
    QTest::addColumn<std::optional<double>>("spent");
    QTest::addColumn<QString>("shown");
    QTest::newRow("0.75 h") << std::optional<double>(0.75) << QStringLiteral("00:45");
    // A day and more shows all its hours.
    QTest::newRow("25.5 h") << std::optional<double>(25.5) << QStringLiteral("25:30");
    // The nearest whole minute of the server's floating sum, never one short of it.
    QTest::newRow("4.35 h") << std::optional<double>(4.35) << QStringLiteral("04:21");
    QTest::newRow("84.99999999999993 h")
        << std::optional<double>(84.99999999999993) << QStringLiteral("85:00");
    QTest::newRow("2.33 h") << std::optional<double>(2.33) << QStringLiteral("02:20");
    QTest::newRow("0.53 h") << std::optional<double>(0.53) << QStringLiteral("00:32");
    // Past a hundred entries of a quarter hour each: the server's sum, not the first page's.
    QTest::newRow("120 entries") << std::optional<double>(30.0) << QStringLiteral("30:00");
    // The user may not see time entries: no figure, as when the total could not be loaded.
    QTest::newRow("no figure") << std::optional<double>() << QStringLiteral("00:00");
}

void IssuePanelTest::loggedTotal()
{
    QFETCH(std::optional<double>, spent);
    QFETCH(QString, shown);
    auto issue = MakeIssue(61, "a");
    issue->spent_hours = spent;
    ViewModel()->AddIssues({ issue });
    IssuePanel* panel = ViewModel()->FindPanel(61);
    // At once, from the list itself.
    QCOMPARE(panel->TimeLogLabel()->text(), shown);

    // Each refresh brings the list's figure; a reply without one leaves the total as it is.
    auto newer = MakeIssue(61, "a");
    newer->spent_hours = 1.5;
    ViewModel()->AddIssues({ newer });
    QCOMPARE(panel->TimeLogLabel()->text(), QStringLiteral("01:30"));
    ViewModel()->AddIssues({ MakeIssue(61, "a") });
    QCOMPARE(panel->TimeLogLabel()->text(), QStringLiteral("01:30"));
}

void IssuePanelTest::aFillAsksNothing()
{
    QList<std::shared_ptr<Issue>> issues;
    for (int id = 151; id <= 160; ++id) {
        issues.append(MakeIssue(id, QStringLiteral("Issue %1").arg(id)));
        issues.last()->spent_hours = 0.25;
    }
    ViewModel()->AddIssues(issues);
    // Let any request of the fill reach the server before it is counted.
    QTest::qWait(300);
    QCOMPARE(ViewModel()->FindPanel(151)->TimeLogLabel()->text(), QStringLiteral("00:15"));
    QCOMPARE(m_server.Requests("GET", "/time_entries.json").size(), 0);
    for (int id = 151; id <= 160; ++id) {
        QCOMPARE(m_server.IssueReads(id, false), 0);
        QCOMPARE(m_server.IssueReads(id, true), 0);
    }
    // The memberships wait for a dialog that needs them.
    QCOMPARE(m_server.Requests("GET", "/projects/1/memberships.json").size(), 0);

    // A refresh of the same list asks for nothing at all.
    m_server.Mark();
    ViewModel()->AddIssues(issues);
    QTest::qWait(300);
    QCOMPARE(m_server.Requests("GET", "/time_entries.json").size(), 0);
    QCOMPARE(m_server.Requests("GET", "/projects/1/memberships.json").size(), 0);
}

void IssuePanelTest::answersForOtherIssuesAreIgnored()
{
    auto issue = MakeIssue(64, "a");
    issue->spent_hours = 0.25;
    ViewModel()->AddIssues({ issue });
    IssuePanel* panel = ViewModel()->FindPanel(64);
    QCOMPARE(panel->TimeLogLabel()->text(), QStringLiteral("00:15"));

    // The issue reloaded after a booking of another issue, raised as the client does from a
    // worker thread.
    IssueEventArgs other;
    other.Issue = MakeIssue(65, "x");
    other.Issue->spent_hours = 3;
    other.Issue->allowed_statuses = QList<std::shared_ptr<AllowedStatus>> {};
    std::thread([&other] { Window()->Redmine().GetIssueLoaded.Raise(nullptr, other); }).join();
    // A marker handed over to the UI thread after the raise runs after anything the raise
    // handed over.
    bool handedOver = false;
    std::thread([&handedOver] {
        ThreadHandOver::PostToUiThread([&handedOver] { handedOver = true; });
    }).join();
    QTRY_VERIFY(handedOver);
    QCOMPARE(panel->TimeLogLabel()->text(), QStringLiteral("00:15"));
    QVERIFY(!panel->Issue()->allowed_statuses.has_value());

    // The same answer for this issue, from a worker thread, reaches the panel on the UI thread;
    // only its figures and lists are taken.
    other.Issue->id = 64;
    std::thread([&other] { Window()->Redmine().GetIssueLoaded.Raise(nullptr, other); }).join();
    QTRY_COMPARE(panel->TimeLogLabel()->text(), QStringLiteral("03:00"));
    QCOMPARE(panel->Issue()->subject, QStringLiteral("a"));
    QVERIFY(panel->Issue()->allowed_statuses.has_value());
}

// The assignees of the edit dialog are asked for by the first Edit of the project and kept for the
// dialogs that follow, of the same panel or another of the project; another project's answer
// leaves them alone.
void IssuePanelTest::editAsksForTheProjectsMembershipsOnce()
{
    ViewModel()->AddIssues({ MakeIssue(66, "a"), MakeIssue(67, "b") });
    // No details and no memberships at build: nothing reads them before Edit.
    QVERIFY(!ViewModel()->FindPanel(66)->Issue()->allowed_statuses.has_value());
    const auto assigneesOfTheOpenDialog = [] {
        EditDialog* dialog = Window()->findChild<EditDialog*>();
        QComboBox* box = dialog ? dialog->findChild<QComboBox*>(QStringLiteral("cbAssignee")) : nullptr;
        return box && dialog->isVisible() ? ComboItems(box) : QStringList();
    };
    MembershipsEventArgs elsewhere;
    elsewhere.ProjectId = EmptyProject;
    elsewhere.Memberships = std::make_shared<Memberships>();
    elsewhere.Memberships->memberships = QList<std::shared_ptr<Membership>> {};

    for (int id : { 66, 67, 66 }) {
        ViewModel()->FindPanel(id)->EditButton()->click();
        QTRY_COMPARE(assigneesOfTheOpenDialog(), QStringList { QStringLiteral("Ada Lovelace") });
        QCOMPARE(m_server.Requests("GET", "/projects/1/memberships.json").size(), 1);
        Window()->findChild<EditDialog*>()->reject();
        QTRY_VERIFY(!Window()->findChild<EditDialog*>());
        Window()->Redmine().GetMembershipsLoaded.Raise(nullptr, elsewhere);
    }
}

void IssuePanelTest::editAsksForFreshStatuses()
{
    ViewModel()->AddIssues({ MakeIssue(68, "a") });
    IssuePanel* panel = ViewModel()->FindPanel(68);
    const auto statusesOfTheOpenDialog = [] {
        EditDialog* dialog = Window()->findChild<EditDialog*>();
        QComboBox* box = dialog ? dialog->findChild<QComboBox*>(QStringLiteral("cbStatus")) : nullptr;
        return box && dialog->isVisible() ? ComboItems(box) : QStringList();
    };
    const auto closeDialog = [] {
        if (EditDialog* dialog = Window()->findChild<EditDialog*>())
            dialog->reject();
        QTRY_VERIFY(!Window()->findChild<EditDialog*>());
    };

    for (const QStringList& statuses :
        { QStringList { "New", "In Progress" }, QStringList { "In Progress", "Resolved", "Closed" } }) {
        m_server.SetAllowedStatuses(statuses);
        const int before = m_server.IssueReads(68, true);
        // A second press while the answer is awaited asks nothing more.
        panel->EditButton()->click();
        panel->EditButton()->click();
        QTRY_COMPARE(statusesOfTheOpenDialog(), statuses);
        QCOMPARE(m_server.IssueReads(68, true), before + 1);
        closeDialog();
    }
    m_server.SetAllowedStatuses({ "New", "Closed" });
}

void IssuePanelTest::enablePanelLeavesItsOwnIssueAlone()
{
    ViewModel()->AddIssues({ MakeIssue(71, "a"), MakeIssue(72, "b") });
    IssuePanel* own = ViewModel()->FindPanel(71);
    IssuePanel* other = ViewModel()->FindPanel(72);

    Window()->OnEnablePanel(false, 71);
    QVERIFY(own->StartButton()->isEnabled());
    QVERIFY(own->ActivityBox()->isEnabled());
    QVERIFY(!other->StartButton()->isEnabled());
    QVERIFY(!other->ActivityBox()->isEnabled());
    QVERIFY(!Controls(Window()).eSearch->isEnabled());

    Window()->OnEnablePanel(true, 71);
    QVERIFY(other->StartButton()->isEnabled());
    QVERIFY(other->ActivityBox()->isEnabled());
    QVERIFY(Controls(Window()).eSearch->isEnabled());
}

void IssuePanelTest::updateIssue()
{
    ViewModel()->AddIssues({ MakeIssue(81, "first", "old text") });
    IssuePanel* panel = ViewModel()->FindPanel(81);
    const QString tip = panel->NameLabel()->toolTip();

    // Only the tracker changed: the line stays as it was; the logged total is the list's.
    auto newer = MakeIssue(81, "first", "old text");
    newer->tracker->name = QStringLiteral("Bug");
    newer->spent_hours = 2.5;
    ViewModel()->AddIssues({ newer });
    QCOMPARE(ViewModel()->FindPanel(81), panel);
    QCOMPARE(panel->InfoLabel()->text(), QStringLiteral("Normal, 81, Web, New, Support"));
    QCOMPARE(panel->TimeLogLabel()->text(), QStringLiteral("02:30"));

    // A new status rewrites the whole line, the tracker included; texts are taken trimmed.
    newer = MakeIssue(81, "  second ", "new text  ", WebProject, QStringLiteral(" In Progress "));
    newer->tracker->name = QStringLiteral("Bug ");
    ViewModel()->AddIssues({ newer });
    QCOMPARE(panel->InfoLabel()->text(), QStringLiteral("Normal, 81, Web, In Progress, Bug "));
    QCOMPARE(panel->NameLabel()->text(), QStringLiteral("second"));
    QCOMPARE(panel->Issue()->subject, QStringLiteral("second"));
    QCOMPARE(panel->DescriptionLabel()->text(), QStringLiteral("new text"));
    // Tooltip and background are set once, at construction; updates leave them alone.
    QCOMPARE(panel->NameLabel()->toolTip(), tip);
    QCOMPARE(LetterColorInfo::ToHex(panel->BackgroundBrush()), QStringLiteral("#FAD9EB"));
}

void IssuePanelTest::projectWithoutActivities()
{
    ViewModel()->AddIssues({ MakeIssue(91, "a", "", EmptyProject), MakeIssue(92, "b") });
    IssuePanel* panel = ViewModel()->FindPanel(91);
    QCOMPARE(panel->ActivityBox()->count(), 0);
    QVERIFY(!panel->StartButton()->isEnabled());
    QVERIFY(!panel->StartButton()->toolTip().isEmpty());

    // The tray reaches the toggle directly: still no timer.
    panel->OnStartClicked();
    QVERIFY(!panel->Running());
    QCOMPARE(Window()->RunningIssue(), 0);

    // Another timer starting and stopping does not turn it on.
    Window()->OnEnablePanel(false, 92);
    Window()->OnEnablePanel(true, 92);
    QVERIFY(!panel->StartButton()->isEnabled());
    QVERIFY(panel->ActivityBox()->isEnabled());
}

void IssuePanelTest::projectWithoutTimeTracking_data()
{
    QTest::addColumn<std::optional<QStringList>>("modules"); // none: the reply did not list them
    QTest::addColumn<bool>("startable");
    QTest::newRow("modules not listed") << std::optional<QStringList>() << true;
    QTest::newRow("time tracking on")
        << std::optional<QStringList>({ "issue_tracking", "time_tracking" }) << true;
    QTest::newRow("time tracking off") << std::optional<QStringList>({ "issue_tracking", "wiki" }) << false;
    QTest::newRow("no module at all") << std::optional<QStringList>(QStringList()) << false;
}

void IssuePanelTest::projectWithoutTimeTracking()
{
    QFETCH(std::optional<QStringList>, modules);
    QFETCH(bool, startable);
    // The project has its activities all the same: only the module decides.
    auto projects = MakeProjects();
    const std::shared_ptr<Quorvel::Project> web = projects->projects->first();
    web->name = QStringLiteral("Web Shop");
    if (modules) {
        web->enabled_modules.emplace();
        for (const QString& name : *modules) {
            auto module = std::make_shared<NamedReference>();
            module->name = name;
            web->enabled_modules->append(module);
        }
    }
    Window()->StoreProjects(projects);
    ViewModel()->AddIssues({ MakeIssue(95, "a"), MakeIssue(96, "b") });
    IssuePanel* panel = ViewModel()->FindPanel(95);
    QVERIFY(panel);
    QCOMPARE(panel->ActivityBox()->count(), 2);
    QCOMPARE(panel->StartButton()->isEnabled(), startable);
    QCOMPARE(panel->StartButton()->toolTip(),
        startable ? QString() : QStringLiteral("Time tracking is off in Web Shop"));

    // The tray reaches the toggle directly; nor does another timer's end turn the start on.
    Window()->OnEnablePanel(false, 96);
    Window()->OnEnablePanel(true, 96);
    QCOMPARE(panel->StartButton()->isEnabled(), startable);
    panel->OnStartClicked();
    QCOMPARE(panel->Running(), startable);
    QCOMPARE(Window()->RunningIssue(), startable ? 95 : 0);
    if (panel->Running())
        panel->OnStartClicked();
    QVERIFY(ViewModel()->Booker().WaitForBookings(std::chrono::seconds(5)));
}

void IssuePanelTest::reconciliation_data()
{
    QTest::addColumn<QList<int>>("before");
    QTest::addColumn<QList<int>>("list");
    QTest::addColumn<QList<int>>("after");
    QTest::newRow("from nothing") << QList<int> {} << QList<int> { 7, 3, 9 } << QList<int> { 7, 3, 9 };
    QTest::newRow("one leaves, order changes")
        << QList<int> { 7, 3, 9 } << QList<int> { 9, 7 } << QList<int> { 9, 7 };
    QTest::newRow("one joins at the end")
        << QList<int> { 7, 3 } << QList<int> { 3, 7, 5 } << QList<int> { 3, 7, 5 };
    QTest::newRow("the same id twice") << QList<int> {} << QList<int> { 7, 7 } << QList<int> { 7 };
    QTest::newRow("twice among others")
        << QList<int> { 3 } << QList<int> { 7, 3, 7, 9 } << QList<int> { 7, 3, 9 };
    QTest::newRow("reversed") << QList<int> { 1, 2, 3, 4 } << QList<int> { 4, 3, 2, 1 }
                              << QList<int> { 4, 3, 2, 1 };
    QTest::newRow("everything leaves") << QList<int> { 1, 2 } << QList<int> {} << QList<int> {};
    QTest::newRow("unchanged") << QList<int> { 1, 2 } << QList<int> { 1, 2 } << QList<int> { 1, 2 };
}

void IssuePanelTest::reconciliation()
{
    QFETCH(QList<int>, before);
    QFETCH(QList<int>, list);
    QFETCH(QList<int>, after);

    ViewModel()->AddIssues(IssuesOf(before));
    QCOMPARE(PanelIds(), before);
    QHash<int, IssuePanel*> kept;
    for (int id : before)
        kept.insert(id, ViewModel()->FindPanel(id));

    ViewModel()->AddIssues(IssuesOf(list));
    QCOMPARE(PanelIds(), after);
    QCOMPARE(ShownIds(), after);
    // Panels of issues that stay are the same objects, with their controls.
    for (int id : after) {
        if (kept.contains(id))
            QCOMPARE(ViewModel()->FindPanel(id), kept.value(id));
    }
}

// The blocks of a long list are shown over several passes of the event loop: always the top ones
// first, each laid out below the one before when it appears, and a list changed meanwhile still
// ends with every block shown, in its own order.
void IssuePanelTest::aLongListAppearsFromTheTop()
{
    // The list is laid out only while it is on screen.
    Window()->show();
    const auto hide = qScopeGuard([] { Window()->hide(); });
    QVERIFY(QTest::qWaitForWindowExposed(Window()));

    QList<int> ids;
    for (int id = 1000; id < 1070; ++id)
        ids.append(id);
    ViewModel()->AddIssues(IssuesOf(ids));

    QLayout* layout = Controls(Window()).DynamicContainer->layout();
    auto blocks = [layout] {
        QList<QWidget*> list;
        for (int i = 0; i < layout->count(); ++i)
            list.append(layout->itemAt(i)->widget());
        return list;
    };
    auto shownCount = [&blocks] {
        int shown = 0;
        for (QWidget* block : blocks())
            shown += block->isHidden() ? 0 : 1;
        return shown;
    };
    // Shown blocks stand one below the other, without gaps, in the list's order.
    auto laidOutInOrder = [&blocks] {
        QWidget* above = nullptr;
        for (QWidget* block : blocks()) {
            if (block->isHidden())
                continue;
            if (above && block->geometry().top() != above->geometry().bottom() + 1)
                return false;
            above = block;
        }
        return true;
    };

    QVERIFY(blocks().size() == ids.size());
    int passes = 0;
    int shownBefore = 0;
    bool sawPartialList = false;
    while (shownCount() < ids.size() && passes < 1000) {
        QCoreApplication::processEvents();
        ++passes;
        const QList<QWidget*> list = blocks();
        const int shown = shownCount();
        QVERIFY(shown >= shownBefore);
        // A prefix: no hidden block above a shown one.
        for (int i = 0; i < shown; ++i)
            QVERIFY2(!list.at(i)->isHidden(), qPrintable(list.at(i)->objectName()));
        QVERIFY(laidOutInOrder());
        sawPartialList = sawPartialList || (shown > 0 && shown < ids.size());
        shownBefore = shown;
    }
    QCOMPARE(shownCount(), int(ids.size()));
    QVERIFY(sawPartialList);

    // Half of it again, reversed, plus new ones, while their blocks wait to be shown.
    QList<int> changed;
    for (int i = ids.size() - 1; i >= 0; i -= 2)
        changed.append(ids.at(i));
    for (int id = 2000; id < 2040; ++id)
        changed.append(id);
    ViewModel()->AddIssues(IssuesOf(changed));
    ViewModel()->AddIssues(IssuesOf(changed));
    QCOMPARE(ShownIds(), changed);
    QTRY_COMPARE(shownCount(), int(changed.size()));
    QVERIFY(laidOutInOrder());
    QCOMPARE(ShownIds(), changed);
}

// A project the window has not loaded (closed since, or beyond what the server listed) drops no
// panel: it shows what its issue carries, with nothing to book on.
void IssuePanelTest::issueOfAnUnknownProjectHasItsPanel()
{
    QList<std::shared_ptr<Issue>> issues { MakeIssue(7, "a"), MakeIssue(66, "b", "", 99), MakeIssue(3, "c") };
    auto withoutProject = MakeIssue(67, "d");
    withoutProject->project.reset();
    issues.append(withoutProject);
    ViewModel()->AddIssues(issues);
    QCOMPARE(PanelIds(), (QList<int> { 7, 66, 3, 67 }));
    QTRY_COMPARE(ShownIds(), (QList<int> { 7, 66, 3, 67 }));
    for (int id : { 66, 67 }) {
        IssuePanel* panel = ViewModel()->FindPanel(id);
        QVERIFY(!panel->Project());
        QCOMPARE(panel->ActivityBox()->count(), 0);
        QVERIFY(!panel->StartButton()->isEnabled());
        QVERIFY(panel->EditButton()->isEnabled());
    }
    QCOMPARE(
        ViewModel()->FindPanel(66)->InfoLabel()->text(), QStringLiteral("Normal, 66, Other, New, Support"));
    QCOMPARE(ViewModel()->FindPanel(67)->InfoLabel()->text(), QStringLiteral("Normal, 67, , New, Support"));
}

void IssuePanelTest::aGonePanelLeavesNoFrame_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<QList<int>>("left");
    QTest::newRow("its issue leaves the list") << QStringLiteral("list") << QList<int> { 12 };
    QTest::newRow("the list is emptied") << QStringLiteral("clear") << QList<int> {};
    // The window's list area owns the shown frames: deleting one there must end the panel too,
    // not leave the list with a panel whose controls are gone.
    QTest::newRow("the window deletes the frame") << QStringLiteral("window") << QList<int> { 12 };
}

void IssuePanelTest::aGonePanelLeavesNoFrame()
{
    QFETCH(QString, how);
    QFETCH(QList<int>, left);

    ViewModel()->AddIssues(IssuesOf({ 11, 12 }));
    QCOMPARE(FrameIds(), (QList<int> { 11, 12 }));
    IssuePanel* panel = ViewModel()->FindPanel(11);
    QVERIFY(panel);
    const QPointer<QFrame> frame = panel->Panel();
    const QPointer<QLabel> name = panel->NameLabel();
    const QPointer<QPushButton> start = panel->StartButton();
    QCOMPARE(frame->parentWidget(), Controls(Window()).DynamicContainer);

    if (how == QLatin1String("list"))
        ViewModel()->AddIssues(IssuesOf({ 12 }));
    else if (how == QLatin1String("clear"))
        ClearPanels();
    else
        delete frame.data();

    QVERIFY(frame.isNull());
    QVERIFY(name.isNull());
    QVERIFY(start.isNull());
    QCOMPARE(ViewModel()->FindPanel(11), nullptr);
    QCOMPARE(PanelIds(), left);
    QCOMPARE(ShownIds(), left);
    QCOMPARE(FrameIds(), left);

    // The same list again: the other panel is updated in place and the gone one is built anew,
    // once, with nothing of the old one touched.
    ViewModel()->AddIssues(IssuesOf({ 11, 12 }));
    QCOMPARE(PanelIds(), (QList<int> { 11, 12 }));
    QCOMPARE(FrameIds(), (QList<int> { 11, 12 }));
    QCOMPARE(ViewModel()->FindPanel(11)->NameLabel()->text(), QStringLiteral("Issue 11"));
    ClearPanels();
    QCOMPARE(FrameIds(), QList<int> {});
}

void IssuePanelTest::searchFromTheWindow()
{
    Window()->show();
    QVERIFY(QTest::qWaitForWindowExposed(Window()));
    Window()->ChangeSettings([](Settings& settings) {
        settings.ShowAllIssues = true;
        settings.ShowWatcher = false;
    });
    auto issues = std::make_shared<Issues>();
    issues->issues = QList<std::shared_ptr<Issue>> {
        MakeIssue(123, "Quarterly Report"),
        MakeIssue(7, "Fix login", "fails after 12 tries"),
        MakeIssue(40, "coffee"),
    };
    Window()->StoreIssues(issues);

    // Before anything was typed, Enter shows the whole source and ends at the window's idle
    // status, not at "Building All Issues". (That is "Ready" against a whole server; this one
    // serves no account, which the status bar tells.)
    QLineEdit* box = Controls(Window()).eSearch;
    box->setFocus();
    QTest::keyClick(box, Qt::Key_Return);
    QCOMPARE(PanelIds(), (QList<int> { 123, 7, 40 }));
    QCOMPARE(Controls(Window()).StatusPanel->text(), Window()->ReadyStatus());

    QTest::keyClicks(box, QStringLiteral(" 12 "));
    QCOMPARE(PanelIds(), (QList<int> { 123, 7, 40 })); // typing alone builds nothing
    QTest::keyClick(box, Qt::Key_Enter);
    QCOMPARE(PanelIds(), (QList<int> { 123, 7 }));
    QCOMPARE(box->text(), QStringLiteral(" 12 ")); // Enter does not reach the box

    box->setText(QStringLiteral("REPORT"));
    QTest::mouseClick(Controls(Window()).btnSearch, Qt::LeftButton);
    QCOMPARE(PanelIds(), (QList<int> { 123 }));

    QTest::keyClick(box, Qt::Key_Escape);
    QCOMPARE(box->text(), QString());
    QCOMPARE(PanelIds(), (QList<int> { 123, 7, 40 }));
    QCOMPARE(Controls(Window()).StatusPanel->text(), Window()->ReadyStatus());

    box->setText(QStringLiteral("zebra"));
    QTest::keyClick(box, Qt::Key_Return);
    QCOMPARE(PanelIds(), QList<int> {});

    // The refresh of the all-issues list keeps the search: the list shows its result.
    box->setText(QStringLiteral("coffee"));
    IssuesEventArgs refreshed;
    refreshed.Issues = issues;
    Window()->Redmine().GetIssuesLoaded.Raise(nullptr, refreshed);
    QTRY_COMPARE(PanelIds(), (QList<int> { 40 }));

    box->clear();
    Window()->hide();
}

int main(int argc, char** argv)
{
    return RunWithMainWindow<IssuePanelTest>(argc, argv);
}

#include "IssuePanelTest.moc"
