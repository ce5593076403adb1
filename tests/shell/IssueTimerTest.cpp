#include "PanelTestMain.h"
#include "WindowControls.h"
#include "records/SettingsFile.h"
#include "shell/DurationText.h"
#include "shell/LetterColorInfo.h"
#include "shell/MessageDialog.h"
#include "shell/WallClock.h"

#include <QComboBox>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QUrlQuery>
#include <cerrno>
#include <cstring>
#include <functional>
#include <numeric>
#include <optional>

using namespace PanelTest;

Q_DECLARE_METATYPE(std::optional<QList<int>>)

namespace {

// The notice windows open at the moment, by title.
QList<MessageDialog*> Notices(const QString& title)
{
    QList<MessageDialog*> found;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* dialog = qobject_cast<MessageDialog*>(widget);
        if (dialog && dialog->isVisible() && dialog->windowTitle() == title)
            found.append(dialog);
    }
    return found;
}

void CloseNotices()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* dialog = qobject_cast<MessageDialog*>(widget))
            dialog->close();
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

std::shared_ptr<Quorvel::Timer> PendingEntry()
{
    return Window()->SettingsSnapshot().IssueTime;
}

// Points the window at `url` as the same server at another address (here a port where nothing
// answers for it): the entry counted for the server moves along, as an entry is booked only at
// the address it was counted for.
void MoveServer(const QString& url)
{
    Window()->ChangeSettings([&url](Settings& settings) {
        settings.RedmineUrl = url;
        if (settings.IssueTime && !settings.IssueTime->Submitted)
            settings.IssueTime->Server = url;
    });
}

QJsonObject BookedEntry(const ScriptedRequest& post)
{
    return QJsonDocument::fromJson(post.Body).object().value(QStringLiteral("time_entry")).toObject();
}

// The hours booked for a run of a few minutes: whole hundredths of an hour of its whole minutes,
// the seconds dropped; -1 for a run this table does not cover.
double HoursOfRun(qint64 seconds)
{
    static const QHash<qint64, double> hoursByMinutes { { 2, 0.03 }, { 3, 0.05 }, { 4, 0.06 }, { 5, 0.08 },
        { 6, 0.1 } };
    return hoursByMinutes.value(seconds / 60, -1);
}

} // namespace

// The issue timer end to end: starting and stopping it, booking what it counted, saving time
// that could not be booked as a pending entry, and the tray menu's "Play" and "Stop".
class IssueTimerTest : public QObject
{
    Q_OBJECT
public:
    IssueTimerTest(FakeRedmine& server, const QString& home)
        : m_server(server)
        , m_settingsFile(home + QStringLiteral("/.Quorvel/.Quorvel.json"))
    {
    }

private slots:
    void initTestCase() { Redmine::SetRequestTimeout(std::chrono::milliseconds(2000)); }
    void init()
    {
        m_server.ResetPostReply();
        m_server.SetEntriesCreatedOn(QStringLiteral("2024-05-01T08:30:00Z"));
        m_server.SetTimeEntriesReply(std::nullopt);
        Connect(m_server);
        IssuePanel::SetClockPeriod(std::chrono::milliseconds(1000));
        ClearPanels();
        CloseNotices();
        ViewModel()->Booker().WaitForBookings(std::chrono::seconds(5));
        m_server.Mark();
    }
    void cleanup()
    {
        // A test that hid the window and failed leaves it on screen for the next one.
        if (!Window()->isVisible() || Window()->isMinimized())
            Window()->showNormal();
        ClearPanels();
        ViewModel()->Booker().WaitForBookings(std::chrono::seconds(5));
        CloseNotices();
    }

    void startAndStopChangeTheLooks();
    void startOrStopFollowsTheTimerNotTheButtonText();
    void disabledStartLooksDisabled();
    void stopLeavesTheListWhereItIs();
    void liveTimeStartsAtTheLoggedTotal();
    void shortRunBooksNothingAndReloadsTheTotal();
    void shortRunIsToldInTheStatusBar();
    void stopBooksTheCountedTimeForTheChosenActivity();
    void ticksDoNotDrift();
    void liveTimeSleepsWhileHiddenAndIsRightAtTheFirstPaint_data();
    void liveTimeSleepsWhileHiddenAndIsRightAtTheFirstPaint();
    void checkpointsGoOnWhileHidden();
    void stopResetStandsAgainstLateTicks();
    void failedBookingIsKeptAndBookedOnceLater();
    void refusedBookingIsReportedAndDropped();
    void pendingEntryIsNeverPostedTwiceAtOnce();
    void runningIssueLeavingTheListIsBookedAtOnce();
    void panelBuiltWhileATimerRunsWaits();
    void exitWhileRunningLeavesThePendingEntry();
    void trayPlayAndStop();
    void bookingOutcomes_data();
    void bookingOutcomes();
    void runningTimeIsInTheFileWithinAMinute();
    void startWaitsQuietlyForABookingOnItsWay();
    void exitWhileABookingWaitsKeepsItOnce();
    void entriesWithoutIssueOrUserAreNotPosted();
    void aPostWhoseAnswerWasLostIsCheckedFirst_data();
    void aPostWhoseAnswerWasLostIsCheckedFirst();
    void noPostWhileItsSentMarkCannotBeSaved();
    void failedCheckpointIsToldAndTheTimeGoesOutAtStop();
    void theDayIsListedBeforeThePost_data();
    void theDayIsListedBeforeThePost();

private:
    // A folder in place of the settings file, so that every save fails, until Unblock.
    void BlockSaves() const;
    void UnblockSaves() const;
    // Panels of issues `first` and `first` + 1; the first one is returned.
    IssuePanel* TwoPanels(int first = 42);
    // The settings file as saved, read back.
    std::shared_ptr<Quorvel::Timer> SavedPendingEntry() const;
    // Stops a run through `stop` while the booking's post is held at the server, and returns
    // the entry on its way: the seconds as counted at the moment of the stop.
    std::optional<Quorvel::Timer> StopWithThePostHeld(const std::function<void()>& stop);

    FakeRedmine& m_server;
    QString m_settingsFile;
};

IssuePanel* IssueTimerTest::TwoPanels(int first)
{
    ViewModel()->AddIssues(
        { MakeIssue(first, QStringLiteral("alpha")), MakeIssue(first + 1, QStringLiteral("beta")) });
    return ViewModel()->FindPanel(first);
}

std::shared_ptr<Quorvel::Timer> IssueTimerTest::SavedPendingEntry() const
{
    QFile file(m_settingsFile);
    if (!file.open(QIODevice::ReadOnly))
        return nullptr;
    const auto read = SettingsContract::Default().Settings.Read(file.readAll());
    return read.Ok() && read.Record ? read.Record->IssueTime : nullptr;
}

std::optional<Quorvel::Timer> IssueTimerTest::StopWithThePostHeld(const std::function<void()>& stop)
{
    m_server.HoldPosts();
    stop();
    // The stop writes the counted seconds into the pending entry; it is settled only once the
    // post has been answered.
    const auto pending = PendingEntry();
    m_server.ReleasePosts();
    if (!pending || pending->Submitted)
        return std::nullopt;
    return *pending;
}

void IssueTimerTest::startAndStopChangeTheLooks()
{
    IssuePanel* panel = TwoPanels();
    IssuePanel* other = ViewModel()->FindPanel(43);

    QTest::mouseClick(panel->StartButton(), Qt::LeftButton);
    QVERIFY(panel->Running());
    QCOMPARE(panel->StartButton()->text(), QStringLiteral("Stop"));
    QCOMPARE(panel->StartButton()->palette().color(QPalette::ButtonText), QColor(0xFF, 0, 0));
    QCOMPARE(panel->StartButton()->font().weight(), QFont::Bold);
    QVERIFY(panel->StartButton()->isEnabled());
    QVERIFY(!panel->ActivityBox()->isEnabled());
    QVERIFY(!other->StartButton()->isEnabled());
    QVERIFY(!other->ActivityBox()->isEnabled());
    QVERIFY(!Controls(Window()).eSearch->isEnabled());
    QVERIFY(!Controls(Window()).btnSearch->isEnabled());
    QVERIFY(!Controls(Window()).mnuSettings->isEnabled());
    QCOMPARE(Window()->RunningIssue(), 42);
    QCOMPARE(Window()->SettingsSnapshot().LastIssue, 42);
    QTRY_COMPARE(panel->LiveTimeLabel()->palette().color(QPalette::WindowText), QColor(0xFF, 0, 0));
    QCOMPARE(panel->LiveTimeLabel()->font().weight(), QFont::Bold);

    QTest::mouseClick(panel->StartButton(), Qt::LeftButton);
    QVERIFY(!panel->Running());
    QCOMPARE(panel->StartButton()->text(), QStringLiteral("Start"));
    QCOMPARE(panel->StartButton()->palette().color(QPalette::ButtonText), QColor(0, 0, 0));
    QCOMPARE(panel->StartButton()->font().weight(), QFont::Normal);
    QCOMPARE(panel->LiveTimeLabel()->text(), QStringLiteral("00:00"));
    QCOMPARE(panel->LiveTimeLabel()->font().weight(), QFont::Normal);
    QCOMPARE(LetterColorInfo::ToHex(panel->LiveTimeLabel()->palette().color(QPalette::WindowText)),
        QStringLiteral("#1A2C4F"));
    QVERIFY(panel->ActivityBox()->isEnabled());
    QVERIFY(other->StartButton()->isEnabled());
    QVERIFY(other->ActivityBox()->isEnabled());
    QVERIFY(Controls(Window()).eSearch->isEnabled());
    QVERIFY(Controls(Window()).btnSearch->isEnabled());
    QVERIFY(Controls(Window()).mnuSettings->isEnabled());
    QCOMPARE(Window()->RunningIssue(), 0);
    QCOMPARE(Window()->SettingsSnapshot().LastIssue, 42);
}

void IssueTimerTest::startOrStopFollowsTheTimerNotTheButtonText()
{
    IssuePanel* panel = TwoPanels();
    // As a platform theme's accelerator manager leaves the texts.
    panel->StartButton()->setText(QStringLiteral("&Start"));
    QTest::mouseClick(panel->StartButton(), Qt::LeftButton);
    QVERIFY(panel->Running());
    QCOMPARE(Window()->RunningIssue(), 42);

    panel->StartButton()->setText(QStringLiteral("&Stop"));
    QTest::mouseClick(panel->StartButton(), Qt::LeftButton);
    QVERIFY(!panel->Running());
    QCOMPARE(Window()->RunningIssue(), 0);
}

void IssueTimerTest::disabledStartLooksDisabled()
{
    IssuePanel* panel = TwoPanels();
    IssuePanel* other = ViewModel()->FindPanel(43);
    // The style's text of a disabled button, as a button of no colour of its own has it.
    const QPushButton plain;
    const QColor greyed = plain.palette().color(QPalette::Disabled, QPalette::ButtonText);
    const QColor black(0, 0, 0);
    QVERIFY(greyed != black);

    // A Start that has run once has its colour set; disabled while another timer runs, its text
    // is greyed all the same, and black again once it is enabled.
    other->OnStartClicked();
    other->OnStartClicked();
    QVERIFY(other->StartButton()->isEnabled());
    // A run counts at the period it started with.
    IssuePanel::SetClockPeriod(std::chrono::milliseconds(2));
    panel->OnStartClicked();
    QVERIFY(!other->StartButton()->isEnabled());
    QCOMPARE(other->StartButton()->palette().color(QPalette::Disabled, QPalette::ButtonText), greyed);
    QCOMPARE(other->StartButton()->palette().color(QPalette::Active, QPalette::ButtonText), black);
    QCOMPARE(other->StartButton()->palette().color(QPalette::Inactive, QPalette::ButtonText), black);
    // The running one's Stop is red.
    QCOMPARE(
        panel->StartButton()->palette().color(QPalette::Active, QPalette::ButtonText), QColor(0xFF, 0, 0));
    QCOMPARE(
        panel->StartButton()->palette().color(QPalette::Inactive, QPalette::ButtonText), QColor(0xFF, 0, 0));

    // While its own booking is on its way, a panel's Start is disabled and looks it.
    QTRY_VERIFY_WITH_TIMEOUT(panel->Seconds() >= 150, 10000);
    m_server.HoldPosts();
    auto release = qScopeGuard([this] { m_server.ReleasePosts(); });
    panel->OnStartClicked();
    QTRY_VERIFY(!panel->StartButton()->isEnabled());
    QCOMPARE(panel->StartButton()->text(), QStringLiteral("Start"));
    QCOMPARE(panel->StartButton()->palette().color(QPalette::Disabled, QPalette::ButtonText), greyed);
    QCOMPARE(panel->StartButton()->palette().color(QPalette::Active, QPalette::ButtonText), black);
    m_server.ReleasePosts();
    QVERIFY(ViewModel()->Booker().WaitForBookings(std::chrono::seconds(5)));
    QTRY_VERIFY(panel->StartButton()->isEnabled());
    QCOMPARE(panel->StartButton()->palette().color(QPalette::ButtonText), black);
}

void IssueTimerTest::stopLeavesTheListWhereItIs()
{
    QList<std::shared_ptr<Issue>> issues;
    for (int id = 42; id <= 51; ++id)
        issues.append(MakeIssue(id, QStringLiteral("issue %1").arg(id)));
    ViewModel()->AddIssues(issues);
    const bool wasVisible = Window()->isVisible();
    auto hide = qScopeGuard([wasVisible] {
        if (!wasVisible)
            Window()->hide();
    });
    Window()->show();
    QVERIFY(QTest::qWaitForWindowExposed(Window()));
    IssuePanel* panel = ViewModel()->FindPanel(47);
    IssuePanel* next = ViewModel()->FindPanel(48);
    QTRY_VERIFY(next->EditButton()->isVisible());
    auto* area = NamedControl<QScrollArea>(Window(), "IssueScrollViewer");
    QScrollBar* list = area->verticalScrollBar();
    QTRY_VERIFY(list->maximum() > 0);

    // Scrolled so that this panel's Start is the lowest control in view and the next panel's
    // Edit, which follows it in the tab chain, lies below the visible part.
    QWidget* content = area->widget();
    const int startBottom
        = panel->StartButton()->mapTo(content, QPoint(0, panel->StartButton()->height())).y();
    list->setValue(startBottom - area->viewport()->height() + 2);
    const int scrolled = list->value();
    QVERIFY(scrolled > 0);
    QVERIFY(next->EditButton()->mapTo(content, QPoint(0, 0)).y() > scrolled + area->viewport()->height());

    // Started and stopped from the keyboard, the focus on Start all along; the stop's booking
    // disables Start at once.
    QApplication::setActiveWindow(Window());
    panel->StartButton()->setFocus();
    QTRY_VERIFY(panel->StartButton()->hasFocus());
    IssuePanel::SetClockPeriod(std::chrono::milliseconds(2));
    QTest::keyClick(panel->StartButton(), Qt::Key_Space);
    QVERIFY(panel->Running());
    QTRY_VERIFY_WITH_TIMEOUT(panel->Seconds() >= 150, 10000);
    m_server.HoldPosts();
    auto release = qScopeGuard([this] { m_server.ReleasePosts(); });
    QTest::keyClick(panel->StartButton(), Qt::Key_Space);
    QVERIFY(!panel->Running());
    QTRY_VERIFY(!panel->StartButton()->isEnabled());
    QCoreApplication::processEvents();
    QCOMPARE(list->value(), scrolled);
    // The focus stays within the panel.
    QVERIFY(QApplication::focusWidget());
    QVERIFY(panel->Panel()->isAncestorOf(QApplication::focusWidget()));

    m_server.ReleasePosts();
    QVERIFY(ViewModel()->Booker().WaitForBookings(std::chrono::seconds(5)));
    QTRY_VERIFY(panel->StartButton()->isEnabled());
    QCOMPARE(list->value(), scrolled);
    Controls(Window()).eSearch->setFocus();
}

void IssueTimerTest::liveTimeStartsAtTheLoggedTotal()
{
    // Issues of their own: no answer to an earlier test's panel of the same issue can arrive late.
    auto issue = MakeIssue(142, QStringLiteral("alpha"));
    issue->spent_hours = 1.5;
    ViewModel()->AddIssues({ issue, MakeIssue(143, QStringLiteral("beta")) });
    IssuePanel* panel = ViewModel()->FindPanel(142);
    QCOMPARE(panel->TimeLogLabel()->text(), QStringLiteral("01:30"));

    QElapsedTimer elapsed;
    elapsed.start();
    panel->OnStartClicked();
    QTRY_COMPARE(panel->LiveTimeLabel()->text(), QStringLiteral("01:30:01"));
    QTRY_COMPARE_WITH_TIMEOUT(panel->LiveTimeLabel()->text(), QStringLiteral("01:30:02"), 2000);
    QVERIFY(elapsed.elapsed() >= 900);
    // Only the live time ticks while the timer runs; the logged total stays put.
    QCOMPARE(panel->TimeLogLabel()->text(), QStringLiteral("01:30"));
    panel->OnStartClicked();
}

void IssueTimerTest::shortRunBooksNothingAndReloadsTheTotal()
{
    IssuePanel* panel = TwoPanels(242);
    QCOMPARE(panel->TimeLogLabel()->text(), QStringLiteral("00:00"));

    // A run that counts its first second and no other.
    IssuePanel::SetClockPeriod(std::chrono::hours(1));
    panel->OnStartClicked();
    QTRY_COMPARE(panel->Seconds(), 1);
    m_server.SetLoggedHours(242, { 0.5 });
    panel->OnStartClicked();
    QCOMPARE(panel->Seconds(), 0);

    // The issue is read once, alone: its spent_hours are the new total. No time entries are.
    QTRY_COMPARE(m_server.IssueReads(242, false), 1);
    QTRY_COMPARE_WITH_TIMEOUT(panel->TimeLogLabel()->text(), QStringLiteral("00:30"), 15000);
    QCOMPARE(m_server.IssueReads(242, true), 0);
    QCOMPARE(m_server.TimeEntryReads(242), 0);
    QVERIFY(ViewModel()->Booker().WaitForBookings(std::chrono::seconds(5)));
    QCOMPARE(m_server.Posts().size(), 0);
    QVERIFY(PendingEntry()->Submitted);
    QVERIFY(Notices(QStringLiteral("Save")).isEmpty());
}

void IssueTimerTest::shortRunIsToldInTheStatusBar()
{
    IssuePanel* panel = TwoPanels(342);
    QLabel* status = Controls(Window()).StatusPanel;
    const QString notice = QStringLiteral("Not booked: under 2 minutes");
    // An earlier test's short run may have left its notice.
    Window()->ShowStatus(Window()->ReadyStatus());
    QVERIFY(status->text() != notice);

    // A run that counts its first second and no other.
    IssuePanel::SetClockPeriod(std::chrono::hours(1));
    panel->OnStartClicked();
    QTRY_COMPARE(panel->Seconds(), 1);
    panel->OnStartClicked();
    QCOMPARE(status->text(), notice);
    QVERIFY(ViewModel()->Booker().WaitForBookings(std::chrono::seconds(5)));
    QCOMPARE(m_server.Posts().size(), 0);

    // The next run is another one: the notice goes, and a run long enough to be booked brings
    // no notice of its own.
    IssuePanel::SetClockPeriod(std::chrono::milliseconds(2));
    panel->OnStartClicked();
    QVERIFY(panel->Running());
    QCOMPARE(status->text(), Window()->ReadyStatus());
    QTRY_VERIFY_WITH_TIMEOUT(panel->Seconds() >= 150, 10000);
    panel->OnStartClicked();
    QVERIFY(ViewModel()->Booker().WaitForBookings(std::chrono::seconds(5)));
    QCOMPARE(m_server.Posts().size(), 1);
    QCoreApplication::sendPostedEvents();
    QVERIFY2(status->text() != notice, qPrintable(status->text()));
}

void IssueTimerTest::stopBooksTheCountedTimeForTheChosenActivity()
{
    IssueTimerTest::TwoPanels();
    IssuePanel* panel = ViewModel()->FindPanel(43);
    panel->ActivityBox()->setCurrentIndex(1);
    IssuePanel::SetClockPeriod(std::chrono::milliseconds(2));
    panel->OnStartClicked();
    QTRY_VERIFY_WITH_TIMEOUT(panel->Seconds() >= 150, 10000);
    const auto stopped = StopWithThePostHeld([panel] { panel->OnStartClicked(); });
    QVERIFY(stopped);
    QVERIFY(stopped->Seconds >= 150);
    QVERIFY(ViewModel()->Booker().WaitForBookings(std::chrono::seconds(5)));

    const auto posts = m_server.Posts();
    QCOMPARE(posts.size(), 1);
    const QJsonObject entry = BookedEntry(posts.first());
    QCOMPARE(entry.value(QStringLiteral("issue_id")).toInt(), 43);
    QCOMPARE(entry.value(QStringLiteral("user_id")).toInt(), UserId);
    QCOMPARE(entry.value(QStringLiteral("activity_id")).toInt(), DevelopmentActivity);
    QCOMPARE(entry.value(QStringLiteral("comments")).toString(), QStringLiteral(""));
    // The seconds counted up to the stop, in hundredths of an hour of their whole minutes.
    QVERIFY2(HoursOfRun(stopped->Seconds) > 0, qPrintable(QString::number(stopped->Seconds)));
    QCOMPARE(entry.value(QStringLiteral("hours")).toDouble(), HoursOfRun(stopped->Seconds));
    QVERIFY(PendingEntry()->Submitted);
    // The booking reloads the total from the issue itself; the next run counts from zero.
    QTRY_COMPARE(m_server.IssueReads(43, false), 1);
    QCOMPARE(m_server.TimeEntryReads(43), 0);
    QCOMPARE(panel->Seconds(), 0);
}

void IssueTimerTest::ticksDoNotDrift()
{
    IssuePanel* panel = TwoPanels();
    // Two milliseconds: room for a tick's own work under a sanitizer on a loaded machine, and still
    // a thousand ticks in two seconds.
    constexpr qint64 PeriodMs = 2;
    IssuePanel::SetClockPeriod(std::chrono::milliseconds(PeriodMs));
    // Started before the run, so that the n-th count (due n - 1 periods after the run's start)
    // never comes before (n - 1) periods of this timer.
    QElapsedTimer elapsed;
    elapsed.start();
    panel->OnStartClicked();
    QTRY_VERIFY_WITH_TIMEOUT(panel->Seconds() >= 1000, 20000);
    // A clock that slept a period after each tick's work would fall behind by the work and the
    // wake-up of every tick, a tenth of a millisecond or more, and never catch up: after a
    // thousand ticks it lags by 100 ms and more. One that keeps to its schedule catches up as
    // soon as it gets the processor, however late a tick was; it is asked until it has.
    qint64 counted = 0;
    qint64 due = 0;
    const auto onSchedule = [&] {
        counted = panel->Seconds();
        due = elapsed.elapsed() / PeriodMs + 1;
        return (due - counted) * PeriodMs <= 30;
    };
    QTRY_VERIFY2(onSchedule(), qPrintable(QStringLiteral("counted %1, due %2").arg(counted).arg(due)));
    QVERIFY2(counted <= due, qPrintable(QStringLiteral("counted %1, due %2").arg(counted).arg(due)));
    panel->OnStartClicked();
}

void IssueTimerTest::liveTimeSleepsWhileHiddenAndIsRightAtTheFirstPaint_data()
{
    QTest::addColumn<bool>("minimise");
    QTest::newRow("hidden in the tray") << false;
    QTest::newRow("minimised") << true;
}

void IssueTimerTest::liveTimeSleepsWhileHiddenAndIsRightAtTheFirstPaint()
{
    QFETCH(bool, minimise);
    // The server's copy says the same, for the reload after an earlier row's booking.
    m_server.SetLoggedHours(342, { 1.5 });
    auto issue = MakeIssue(342, QStringLiteral("alpha"));
    issue->spent_hours = 1.5;
    ViewModel()->AddIssues({ issue, MakeIssue(343, QStringLiteral("beta")) });
    IssuePanel* panel = ViewModel()->FindPanel(342);
    QCOMPARE(panel->TimeLogLabel()->text(), QStringLiteral("01:30"));
    // Seconds of 50 ms: a hide of a second and a half misses thirty of them.
    IssuePanel::SetClockPeriod(std::chrono::milliseconds(50));
    panel->OnStartClicked();
    WallClock* clock = Window()->Clock();
    QVERIFY(clock);
    QTRY_VERIFY(panel->Seconds() >= 3);

    if (minimise)
        Window()->showMinimized();
    else
        Window()->hide();
    QCoreApplication::processEvents();
    QVERIFY(!clock->Beating());
    const quint64 beats = clock->Beats();
    const QString shownWhenHidden = panel->LiveTimeLabel()->text();
    const qint64 secondsWhenHidden = panel->Seconds();
    QTest::qWait(1500);
    QCOMPARE(clock->Beats(), beats);
    QCOMPARE(panel->LiveTimeLabel()->text(), shownWhenHidden);
    QVERIFY2(panel->Seconds() >= secondsWhenHidden + 25, qPrintable(QString::number(panel->Seconds())));

    // What the first paint after the show draws, beside the count at that moment.
    QString painted;
    qint64 countAtPaint = -1;
    struct PaintProbe : QObject
    {
        std::function<void()> onPaint;
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() == QEvent::Paint && onPaint)
                onPaint();
            return false;
        }
    } probe;
    probe.onPaint = [&] {
        if (countAtPaint < 0) {
            painted = panel->LiveTimeLabel()->text();
            countAtPaint = panel->Seconds();
        }
    };
    panel->LiveTimeLabel()->installEventFilter(&probe);
    Window()->showNormal();
    QVERIFY(QTest::qWaitForWindowExposed(Window()));
    QTRY_VERIFY(countAtPaint >= 0);
    panel->LiveTimeLabel()->removeEventFilter(&probe);
    const qint64 logged = 90 * 60;
    // The count may have gone one on between the beat and the paint.
    QVERIFY2(painted == DurationText::HoursMinutesSeconds(logged + countAtPaint)
            || painted == DurationText::HoursMinutesSeconds(logged + countAtPaint - 1),
        qPrintable(QStringLiteral("painted %1 at count %2").arg(painted).arg(countAtPaint)));
    QVERIFY(clock->Beating());
    QTRY_VERIFY(clock->Beats() > beats + 1);
    panel->OnStartClicked();
}

void IssueTimerTest::checkpointsGoOnWhileHidden()
{
    IssuePanel* panel = TwoPanels();
    Window()->hide();
    QCoreApplication::processEvents();
    // Seconds of 2 ms: the minute's checkpoint comes every 120 ms.
    IssuePanel::SetClockPeriod(std::chrono::milliseconds(2));
    panel->OnStartClicked();
    const quint64 beats = Window()->Clock()->Beats();
    QTRY_VERIFY_WITH_TIMEOUT(panel->Seconds() >= 600, 10000);
    // The file keeps up with the count, never more than a minute behind, with nothing on screen.
    qint64 counted = 0;
    qint64 saved = -1;
    QTRY_VERIFY2_WITH_TIMEOUT(
        [&] {
            const auto entry = SavedPendingEntry();
            counted = panel->Seconds();
            saved = entry && !entry->Submitted && entry->Issue == 42 ? entry->Seconds : -1;
            return saved >= 300 && counted - saved <= 60 + 30;
        }(),
        qPrintable(QStringLiteral("counted %1, in the file %2").arg(counted).arg(saved)), 10000);
    QCOMPARE(Window()->Clock()->Beats(), beats);
    Window()->show();
    QVERIFY(QTest::qWaitForWindowExposed(Window()));
    panel->OnStartClicked();
}

void IssueTimerTest::stopResetStandsAgainstLateTicks()
{
    IssuePanel* panel = TwoPanels();
    IssuePanel::SetClockPeriod(std::chrono::milliseconds(1));
    panel->OnStartClicked();
    QTRY_VERIFY(panel->LiveTimeLabel()->text() != QStringLiteral("00:00"));
    // Let ticks pile up in the event queue, then stop before they are handled.
    QThread::msleep(30);
    panel->OnStartClicked();
    QCoreApplication::processEvents();
    QTest::qWait(50);
    QCOMPARE(panel->LiveTimeLabel()->text(), QStringLiteral("00:00"));
    QCOMPARE(panel->LiveTimeLabel()->font().weight(), QFont::Normal);
}

void IssueTimerTest::failedBookingIsKeptAndBookedOnceLater()
{
    IssuePanel* panel = TwoPanels();
    IssuePanel::SetClockPeriod(std::chrono::milliseconds(2));
    panel->OnStartClicked();
    QTRY_VERIFY_WITH_TIMEOUT(panel->Seconds() >= 150, 10000);
    // The server goes away while the timer runs: nothing answers at its address.
    const QString url = Window()->SettingsSnapshot().RedmineUrl;
    MoveServer(QStringLiteral("http://127.0.0.1:1"));
    panel->OnStartClicked();
    QVERIFY(ViewModel()->Booker().WaitForBookings(std::chrono::seconds(5)));
    MoveServer(url);
    QCOMPARE(m_server.Posts().size(), 0);

    // The counted time is the pending entry, in the record and in the file.
    const auto pending = PendingEntry();
    QVERIFY(!pending->Submitted);
    QCOMPARE(pending->Issue, 42);
    QCOMPARE(pending->UserID, UserId);
    QCOMPARE(pending->Activity, DesignActivity);
    QVERIFY(pending->Seconds >= 150);
    const auto saved = SavedPendingEntry();
    QVERIFY(saved);
    QVERIFY(!saved->Submitted);
    QCOMPARE(saved->Seconds, pending->Seconds);
    QTRY_COMPARE(Notices(QStringLiteral("Save")).size(), 1);
    const QString told = Notices(QStringLiteral("Save")).first()->TextBlock()->text();
    QVERIFY2(told.startsWith(QStringLiteral("Error submitting time entry\n")), qPrintable(told));
    QVERIFY2(told.contains(QStringLiteral("Kept to be booked later: issue #42")), qPrintable(told));
    QVERIFY2(told.contains(QStringLiteral("could not be reached")), qPrintable(told));
    // It never left, so the next attempt posts without asking the server first.
    QVERIFY(PendingEntry()->SentAt.isEmpty());
    QCOMPARE(PendingEntry()->SpentOn, QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")));
    CloseNotices();

    // Back, but failing: a start is refused and the retry keeps the entry.
    m_server.SetPostReply(ScriptedReply::Json(503, "{}"));
    panel->OnStartClicked();
    QVERIFY(!panel->Running());
    QCOMPARE(panel->StartButton()->text(), QStringLiteral("Start"));
    QCOMPARE(Notices(QStringLiteral("Notice")).size(), 1);
    QCOMPARE(Notices(QStringLiteral("Notice")).first()->TextBlock()->text(),
        QStringLiteral("There is pending time entry to submit"));
    QTRY_COMPARE(m_server.Posts().size(), 1);
    QTRY_COMPARE(Notices(QStringLiteral("Save")).size(), 1);
    QVERIFY(!PendingEntry()->Submitted);
    CloseNotices();

    // Back up: the refused start books it, once, and settles it in the file.
    m_server.ResetPostReply();
    panel->OnStartClicked();
    QVERIFY(!panel->Running());
    QTRY_VERIFY(PendingEntry()->Submitted);
    QCOMPARE(m_server.Posts().size(), 2);
    const QJsonObject booked = BookedEntry(m_server.Posts().last());
    QCOMPARE(booked.value(QStringLiteral("issue_id")).toInt(), 42);
    QCOMPARE(booked.value(QStringLiteral("activity_id")).toInt(), DesignActivity);
    QTRY_VERIFY(SavedPendingEntry() && SavedPendingEntry()->Submitted);
    // Once no booking is under way and no entry is pending, no post can follow.
    QTRY_VERIFY(!ViewModel()->Booker().BookingUnderWay() && !ViewModel()->Booker().EntryPending());
    QVERIFY(ViewModel()->Booker().WaitForBookings(std::chrono::seconds(5)));
    QCOMPARE(m_server.Posts().size(), 2);
    CloseNotices();

    // And the next start runs.
    panel->OnStartClicked();
    QVERIFY(panel->Running());
    panel->OnStartClicked();
}

void IssueTimerTest::refusedBookingIsReportedAndDropped()
{
    IssuePanel* panel = TwoPanels();
    m_server.SetPostReply(ScriptedReply::Json(422, R"({"errors":["Activity cannot be blank"]})"));
    IssuePanel::SetClockPeriod(std::chrono::milliseconds(2));
    panel->OnStartClicked();
    QTRY_VERIFY_WITH_TIMEOUT(panel->Seconds() >= 150, 10000);
    // The count at the stop decides the hours told (a loaded machine may stop it a minute later).
    const auto stopped = StopWithThePostHeld([panel] { panel->OnStartClicked(); });
    QVERIFY(stopped);
    QVERIFY2(HoursOfRun(stopped->Seconds) > 0, qPrintable(QString::number(stopped->Seconds)));
    QVERIFY(ViewModel()->Booker().WaitForBookings(std::chrono::seconds(5)));
    QTRY_COMPARE(Notices(QStringLiteral("Save")).size(), 1);
    // What was not booked, and the server's own reason, so it can be booked by hand.
    const QString told = Notices(QStringLiteral("Save")).first()->TextBlock()->text();
    QVERIFY2(told.contains(QStringLiteral("Not booked: issue #42, %1 h on ").arg(HoursOfRun(stopped->Seconds))
                 + QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"))),
        qPrintable(told));
    QVERIFY2(told.contains(QStringLiteral("Activity cannot be blank")), qPrintable(told));
    QVERIFY(PendingEntry()->Submitted);
    CloseNotices();

    // Nothing pending: the next run starts, from zero (a clock that counts its first second only).
    IssuePanel::SetClockPeriod(std::chrono::hours(1));
    panel->OnStartClicked();
    QVERIFY(panel->Running());
    QVERIFY(panel->Seconds() <= 1);
    panel->OnStartClicked();
}

void IssueTimerTest::pendingEntryIsNeverPostedTwiceAtOnce()
{
    IssuePanel* panel = TwoPanels();
    Window()->ChangeSettings([](Settings& settings) {
        settings.IssueTime->Issue = 43;
        settings.IssueTime->UserID = UserId;
        settings.IssueTime->Activity = DesignActivity;
        settings.IssueTime->Seconds = 3600;
        settings.IssueTime->Submitted = false;
    });
    m_server.SetPostReply(ScriptedReply(FakeRedmine::DefaultPostReply()).Delayed(400));

    // Repeated starts, and a refresh's submission of the same entry, while the first post waits.
    panel->OnStartClicked();
    panel->OnStartClicked();
    QTRY_COMPARE(m_server.Posts().size(), 1);
    QVERIFY(!ViewModel()->Booker().SubmitKept(TimeEntryBooker::Trigger::Refresh));
    panel->OnStartClicked();
    QTRY_VERIFY(PendingEntry()->Submitted);
    // Once no booking is under way and no entry is pending, no post can follow.
    QTRY_VERIFY(!ViewModel()->Booker().BookingUnderWay() && !ViewModel()->Booker().EntryPending());
    QCOMPARE(m_server.Posts().size(), 1);
    QCOMPARE(BookedEntry(m_server.Posts().first()).value(QStringLiteral("hours")).toDouble(), 1.0);
    QVERIFY(!panel->Running());
}

void IssueTimerTest::runningIssueLeavingTheListIsBookedAtOnce()
{
    IssuePanel* panel = TwoPanels();
    IssuePanel::SetClockPeriod(std::chrono::milliseconds(2));
    panel->OnStartClicked();
    QTRY_VERIFY_WITH_TIMEOUT(panel->Seconds() >= 150, 10000);

    // The post gets no answer while the list is rebuilt: a list that waited for the booking
    // would find it finished (failed, in the end) when it returns.
    bool bookingUnderWay = false;
    const auto stopped = StopWithThePostHeld([&bookingUnderWay] {
        ViewModel()->AddIssues({ MakeIssue(43, QStringLiteral("beta")) });
        bookingUnderWay = ViewModel()->Booker().BookingUnderWay();
    });
    QVERIFY2(bookingUnderWay, "the list waits for the booking");
    QVERIFY(stopped);
    QCOMPARE(stopped->Issue, 42);
    QVERIFY(stopped->Seconds >= 150);
    QCOMPARE(PanelIds(), QList<int> { 43 });
    QCOMPARE(Window()->RunningIssue(), 0);
    QVERIFY(Controls(Window()).eSearch->isEnabled());
    QVERIFY(Controls(Window()).mnuSettings->isEnabled());
    QVERIFY(ViewModel()->FindPanel(43)->StartButton()->isEnabled());

    QVERIFY(ViewModel()->Booker().WaitForBookings(std::chrono::seconds(5)));
    QCOMPARE(m_server.Posts().size(), 1);
    QCOMPARE(BookedEntry(m_server.Posts().first()).value(QStringLiteral("issue_id")).toInt(), 42);
    QVERIFY2(HoursOfRun(stopped->Seconds) > 0, qPrintable(QString::number(stopped->Seconds)));
    QCOMPARE(BookedEntry(m_server.Posts().first()).value(QStringLiteral("hours")).toDouble(),
        HoursOfRun(stopped->Seconds));
}

void IssueTimerTest::panelBuiltWhileATimerRunsWaits()
{
    IssuePanel* panel = TwoPanels();
    panel->OnStartClicked();
    ViewModel()->AddIssues({ MakeIssue(42, "alpha"), MakeIssue(43, "beta"), MakeIssue(44, "gamma") });
    IssuePanel* late = ViewModel()->FindPanel(44);
    QVERIFY(!late->StartButton()->isEnabled());
    QVERIFY(!late->ActivityBox()->isEnabled());
    panel->OnStartClicked();
    QVERIFY(late->StartButton()->isEnabled());
    QVERIFY(late->ActivityBox()->isEnabled());
}

void IssueTimerTest::exitWhileRunningLeavesThePendingEntry()
{
    IssueTimerTest::TwoPanels();
    IssuePanel* panel = ViewModel()->FindPanel(43);
    panel->ActivityBox()->setCurrentIndex(1);
    IssuePanel::SetClockPeriod(std::chrono::milliseconds(2));
    panel->OnStartClicked();
    QTRY_VERIFY_WITH_TIMEOUT(panel->Seconds() >= 200, 10000);

    ViewModel()->PrepareForExit();
    QVERIFY(!panel->Running());
    const auto saved = SavedPendingEntry();
    QVERIFY(saved);
    QVERIFY(!saved->Submitted);
    QCOMPARE(saved->Issue, 43);
    QCOMPARE(saved->UserID, UserId);
    QCOMPARE(saved->Activity, DevelopmentActivity);
    QVERIFY(saved->Seconds >= 200);
    QCOMPARE(m_server.Posts().size(), 0);

    // The program would end here; this test puts the panel back to rest.
    panel->OnStartClicked();
    QVERIFY(ViewModel()->Booker().WaitForBookings(std::chrono::seconds(5)));
}

void IssueTimerTest::trayPlayAndStop()
{
    IssuePanel* panel = TwoPanels();
    Window()->ChangeSettings([](Settings& settings) { settings.LastIssue = 0; });
    Application()->OnPlay();
    QVERIFY(!panel->Running());

    panel->OnStartClicked();
    panel->OnStartClicked();
    QCOMPARE(Window()->SettingsSnapshot().LastIssue, 42);

    Application()->OnPlay();
    QVERIFY(panel->Running());
    QCOMPARE(Window()->RunningIssue(), 42);
    // "Play" while a timer runs changes nothing.
    ViewModel()->FindPanel(43)->StartButton()->setEnabled(true);
    Window()->ChangeSettings([](Settings& settings) { settings.LastIssue = 43; });
    Application()->OnPlay();
    QVERIFY(!ViewModel()->FindPanel(43)->Running());
    QCOMPARE(Window()->RunningIssue(), 42);

    Application()->OnStop();
    QVERIFY(!panel->Running());
    QCOMPARE(Window()->RunningIssue(), 0);
    Application()->OnStop();
    QVERIFY(!panel->Running());
}

namespace {

QString Day(const QDate& date)
{
    return date.toString(QStringLiteral("yyyy-MM-dd"));
}

ScriptedReply Redirect(int status, const QByteArray& location)
{
    ScriptedReply reply = ScriptedReply::Html(status, "<html>moved</html>");
    reply.Headers.append(qMakePair(QByteArray("Location"), location));
    return reply;
}

// Puts an entry of issue 42 in the settings as the pending one.
void SetPending(qint64 seconds, const QString& spentOn, const QString& sentAt = QString(),
    int userId = UserId, int issue = 42, const std::optional<QList<int>>& entriesBeforeSent = std::nullopt)
{
    Window()->ChangeSettings([&](Settings& settings) {
        settings.IssueTime = std::make_shared<Quorvel::Timer>();
        settings.IssueTime->Issue = issue;
        settings.IssueTime->UserID = userId;
        settings.IssueTime->Activity = DesignActivity;
        settings.IssueTime->Seconds = seconds;
        settings.IssueTime->Submitted = false;
        settings.IssueTime->SpentOn = spentOn;
        settings.IssueTime->SentAt = sentAt;
        settings.IssueTime->EntriesBeforeSent = entriesBeforeSent;
    });
}

} // namespace

void IssueTimerTest::bookingOutcomes_data()
{
    QTest::addColumn<ScriptedReply>("script");
    QTest::addColumn<bool>("atStartUp"); // else at a stop
    QTest::addColumn<QString>("outcome"); // booked, kept or dropped
    QTest::addColumn<QString>("reason"); // part of what the "Save" window says, when it shows
    const struct
    {
        const char* name;
        ScriptedReply script;
        const char* outcome;
        const char* reason;
    } answers[] = {
        { "201", FakeRedmine::DefaultPostReply(), "booked", "" },
        { "200 HTML", ScriptedReply::Html(200, "<html>Sign in</html>"), "kept",
            "without the booked time entry" },
        { "302", Redirect(302, "https://redmine.example/time_entries.json"), "kept",
            "points to https://redmine.example/time_entries.json" },
        { "401", ScriptedReply::Empty(401), "kept", "did not accept the API key" },
        { "403", ScriptedReply::Empty(403), "dropped", "403 Forbidden" },
        // What a 403 means for a booking, with the project of the issue as the window knows it.
        { "403, the role", ScriptedReply::Empty(403), "dropped", "\nYour role may not log time on Web\n" },
        { "422", ScriptedReply::Json(422, R"({"errors":["Activity is not included in the list"]})"),
            "dropped", "Activity is not included in the list" },
        { "429", ScriptedReply::Empty(429), "kept", "429" },
        { "503", ScriptedReply::Empty(503), "kept", "503" },
        { "closed after the request", ScriptedReply::Closed(), "kept", "before the server's answer arrived" },
    };
    for (const auto& answer : answers) {
        for (const bool atStartUp : { false, true })
            QTest::addRow("%s, %s", answer.name, atStartUp ? "start-up" : "stop")
                << answer.script << atStartUp << QString::fromLatin1(answer.outcome)
                << QString::fromLatin1(answer.reason);
    }
}

// Every answer to a booking ends the same way at a stop and at the start-up submission: booked
// (settled), refused for good (dropped, and the user told what was not booked and why) or kept
// for later (still pending, in the file, marked as sent); only a stop tells of a kept entry.
void IssueTimerTest::bookingOutcomes()
{
    QFETCH(ScriptedReply, script);
    QFETCH(bool, atStartUp);
    QFETCH(QString, outcome);
    QFETCH(QString, reason);
    IssuePanel* panel = TwoPanels();
    m_server.SetPostReply(script);
    const QDate yesterday = QDate::currentDate().addDays(-1);

    qint64 seconds = 0;
    if (atStartUp) {
        seconds = 1800;
        SetPending(seconds, Day(yesterday));
        QVERIFY(ViewModel()->Booker().SubmitKept(TimeEntryBooker::Trigger::StartUp));
    } else {
        IssuePanel::SetClockPeriod(std::chrono::milliseconds(2));
        panel->OnStartClicked();
        QTRY_VERIFY_WITH_TIMEOUT(panel->Seconds() >= 150, 10000);
        panel->OnStartClicked();
        seconds = PendingEntry()->Seconds;
    }
    QVERIFY(ViewModel()->Booker().WaitForBookings(std::chrono::seconds(5)));

    const auto posts = m_server.Posts();
    QCOMPARE(posts.size(), 1);
    const QJsonObject body = BookedEntry(posts.first());
    QCOMPARE(
        body.value(QStringLiteral("spent_on")).toString(), Day(atStartUp ? yesterday : QDate::currentDate()));

    const auto pending = PendingEntry();
    const auto saved = SavedPendingEntry();
    QVERIFY(saved);
    QCOMPARE(saved->Submitted, pending->Submitted);
    if (outcome == QLatin1String("kept")) {
        QVERIFY(!pending->Submitted);
        QCOMPARE(pending->Issue, 42);
        QCOMPARE(pending->Seconds, seconds);
        QVERIFY(!pending->SentAt.isEmpty());
        QCOMPARE(saved->SentAt, pending->SentAt);
        QCOMPARE(saved->SpentOn, pending->SpentOn);
    } else {
        QVERIFY(pending->Submitted);
        QCOMPARE(pending->Issue, 0);
    }

    const bool told = outcome == QLatin1String("dropped") || (outcome == QLatin1String("kept") && !atStartUp);
    if (told) {
        QTRY_COMPARE(Notices(QStringLiteral("Save")).size(), 1);
        const QString text = Notices(QStringLiteral("Save")).first()->TextBlock()->text();
        QVERIFY2(text.startsWith(QStringLiteral("Error submitting time entry")), qPrintable(text));
        QVERIFY2(text.contains(reason), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("issue #42")), qPrintable(text));
        QVERIFY2(text.contains(Day(atStartUp ? yesterday : QDate::currentDate())), qPrintable(text));
    } else {
        // The window is made on the UI thread once the booking is over: give it its turn.
        QCoreApplication::sendPostedEvents();
        QVERIFY(Notices(QStringLiteral("Save")).isEmpty());
    }
}

// What a killed program leaves: while a timer runs, the file holds its count, never more than
// a minute behind.
void IssueTimerTest::runningTimeIsInTheFileWithinAMinute()
{
    TwoPanels();
    TimeEntryBooker& booker = ViewModel()->Booker();
    TimeEntryBooker::Entry entry;
    entry.Issue = 42;
    entry.UserID = UserId;
    entry.Activity = DevelopmentActivity;
    entry.SpentOn = QDate::currentDate().addDays(-1);
    const TimeEntryBooker::StartResult start = booker.Start(entry);
    QCOMPARE(start.Verdict, TimeEntryBooker::StartVerdict::Started);
    for (qint64 count = 1; count <= 200; ++count) {
        booker.Count(start.Run, count);
        // The write runs beside the clock; it is there a moment later.
        QTRY_VERIFY2(
            [&] {
                const auto saved = SavedPendingEntry();
                return saved && !saved->Submitted && saved->Issue == 42
                    && saved->Activity == DevelopmentActivity && count - saved->Seconds < 60;
            }(),
            qPrintable(QStringLiteral("%1 counted").arg(count)));
        const auto saved = SavedPendingEntry();
        QCOMPARE(saved->Issue, 42);
        QCOMPARE(saved->Activity, DevelopmentActivity);
        QCOMPARE(saved->SpentOn, Day(entry.SpentOn));
    }
    // A count of an earlier run changes nothing.
    booker.Count(start.Run - 1, 5000);
    QCOMPARE(PendingEntry()->Seconds, 200);
    booker.Stop(30);
    QVERIFY(booker.WaitForBookings(std::chrono::seconds(5)));
    QTRY_VERIFY(SavedPendingEntry()->Submitted);
    QCOMPARE(m_server.Posts().size(), 0);
}

void IssueTimerTest::startWaitsQuietlyForABookingOnItsWay()
{
    IssuePanel* panel = TwoPanels();
    IssuePanel* other = ViewModel()->FindPanel(43);
    m_server.SetPostReply(ScriptedReply(FakeRedmine::DefaultPostReply()).Delayed(500));
    IssuePanel::SetClockPeriod(std::chrono::milliseconds(2));
    panel->OnStartClicked();
    QTRY_VERIFY_WITH_TIMEOUT(panel->Seconds() >= 150, 10000);
    panel->OnStartClicked();

    // The window does not wait, says nothing, and starts nothing until the answer is there.
    QElapsedTimer elapsed;
    elapsed.start();
    other->OnStartClicked();
    QVERIFY(elapsed.elapsed() < 50);
    QVERIFY(!other->Running());
    QVERIFY(!other->StartButton()->isEnabled());
    QCOMPARE(other->StartButton()->toolTip(), QStringLiteral("The last time entry is being booked"));
    QVERIFY(Notices(QStringLiteral("Notice")).isEmpty());
    QVERIFY(ViewModel()->Booker().WaitForBookings(std::chrono::seconds(5)));
    QTRY_VERIFY(other->StartButton()->isEnabled());
    other->OnStartClicked();
    QVERIFY(other->Running());
    other->OnStartClicked();
    QVERIFY(Notices(QStringLiteral("Notice")).isEmpty());
}

void IssueTimerTest::exitWhileABookingWaitsKeepsItOnce()
{
    IssuePanel* panel = TwoPanels();
    m_server.SetPostReply(ScriptedReply::Empty(503).Delayed(500));
    IssuePanel::SetClockPeriod(std::chrono::milliseconds(2));
    panel->OnStartClicked();
    QTRY_VERIFY_WITH_TIMEOUT(panel->Seconds() >= 150, 10000);
    panel->OnStartClicked();
    QTRY_COMPARE(m_server.Posts().size(), 1);
    const qint64 seconds = PendingEntry()->Seconds;

    // Exit while the post waits: the entry is in the file once, marked as sent.
    ViewModel()->PrepareForExit();
    auto saved = SavedPendingEntry();
    QVERIFY(!saved->Submitted);
    QCOMPARE(saved->Seconds, seconds);
    QVERIFY(!saved->SentAt.isEmpty());
    // Its late failure does not add it a second time.
    QVERIFY(ViewModel()->Booker().WaitForBookings(std::chrono::seconds(5)));
    saved = SavedPendingEntry();
    QVERIFY(!saved->Submitted);
    QCOMPARE(saved->Seconds, seconds);
}

void IssueTimerTest::entriesWithoutIssueOrUserAreNotPosted()
{
    TwoPanels();
    // Issue 0 means nothing is pending: settled, never posted.
    SetPending(3600, Day(QDate::currentDate()), QString(), UserId, 0);
    QVERIFY(ViewModel()->Booker().SubmitKept(TimeEntryBooker::Trigger::StartUp));
    QVERIFY(ViewModel()->Booker().WaitForBookings(std::chrono::seconds(5)));
    QVERIFY(PendingEntry()->Submitted);

    // Without a user and without an account it waits; with the account it goes out as that user.
    SetPending(3600, Day(QDate::currentDate()), QString(), 0);
    const auto account = Window()->Account();
    Window()->StoreAccount(nullptr);
    QVERIFY(!ViewModel()->Booker().SubmitKept(TimeEntryBooker::Trigger::Refresh));
    QVERIFY(!PendingEntry()->Submitted);
    Window()->StoreAccount(account);
    QVERIFY(ViewModel()->Booker().SubmitKept(TimeEntryBooker::Trigger::Refresh));
    QVERIFY(ViewModel()->Booker().WaitForBookings(std::chrono::seconds(5)));
    const auto posts = m_server.Posts();
    QCOMPARE(posts.size(), 1);
    QCOMPARE(BookedEntry(posts.first()).value(QStringLiteral("user_id")).toInt(), UserId);
    QVERIFY(PendingEntry()->Submitted);
}

void IssueTimerTest::aPostWhoseAnswerWasLostIsCheckedFirst_data()
{
    QTest::addColumn<QString>("createdOn"); // of the server's entry with the same hours (id 1)
    QTest::addColumn<bool>("listedBefore"); // the file holds the server's list from before the post
    QTest::addColumn<QList<int>>("before"); // that list
    QTest::addColumn<bool>("checkFails");
    QTest::addColumn<int>("posts");
    QTest::addColumn<bool>("settled");
    const QDateTime sent = QDateTime::currentDateTimeUtc().addSecs(-120);
    QTest::newRow("the lost answer had booked it")
        << sent.addSecs(2).toString(Qt::ISODate) << false << QList<int>() << false << 0 << true;
    // Made before the first post, so another entry: this one is posted.
    QTest::newRow("only an older entry of the same hours")
        << sent.addSecs(-3600).toString(Qt::ISODate) << false << QList<int>() << false << 1 << true;
    QTest::newRow("the server cannot tell")
        << sent.toString(Qt::ISODate) << false << QList<int>() << true << 0 << false;
    // With the server's list from before the post, the stamps are not looked at: a client
    // clock that is wrong either way neither books twice nor drops time.
    QTest::newRow("new since the list, stamped before our clock's post")
        << sent.addSecs(-1200).toString(Qt::ISODate) << true << QList<int> { 7, 8 } << false << 0 << true;
    QTest::newRow("listed before the post, stamped after it")
        << sent.addSecs(5).toString(Qt::ISODate) << true << QList<int> { 1 } << false << 1 << true;
    QTest::newRow("listed before the post, stamped minutes before it")
        << sent.addSecs(-300).toString(Qt::ISODate) << true << QList<int> { 1 } << false << 1 << true;
}

void IssueTimerTest::aPostWhoseAnswerWasLostIsCheckedFirst()
{
    QFETCH(QString, createdOn);
    QFETCH(bool, listedBefore);
    QFETCH(QList<int>, before);
    QFETCH(bool, checkFails);
    QFETCH(int, posts);
    QFETCH(bool, settled);
    TwoPanels();
    const QString sentAt = QDateTime::currentDateTimeUtc().addSecs(-120).toString(Qt::ISODate);
    SetPending(1800, Day(QDate::currentDate()), sentAt, UserId, 42,
        listedBefore ? std::optional<QList<int>>(before) : std::nullopt);
    m_server.SetLoggedHours(42, { 0.5 });
    m_server.SetEntriesCreatedOn(createdOn);
    if (checkFails)
        m_server.SetTimeEntriesReply(ScriptedReply::Empty(500));
    m_server.Mark();

    QVERIFY(ViewModel()->Booker().SubmitKept(TimeEntryBooker::Trigger::Refresh));
    QVERIFY(ViewModel()->Booker().WaitForBookings(std::chrono::seconds(5)));

    // The check asks for that user's entries of that issue on that day.
    QList<QUrlQuery> checks;
    for (const auto& request : m_server.Requests("GET", "/time_entries.json")) {
        const QUrlQuery query(QString::fromUtf8(request.Query()));
        if (query.hasQueryItem(QStringLiteral("user_id")))
            checks.append(query);
    }
    QCOMPARE(checks.size(), 1);
    const QUrlQuery& query = checks.first();
    QCOMPARE(query.queryItemValue(QStringLiteral("issue_id")), QStringLiteral("42"));
    QCOMPARE(query.queryItemValue(QStringLiteral("user_id")), QString::number(UserId));
    QCOMPARE(query.queryItemValue(QStringLiteral("spent_on")), Day(QDate::currentDate()));
    QCOMPARE(m_server.Posts().size(), posts);
    QCOMPARE(PendingEntry()->Submitted, settled);
    if (!settled)
        QCOMPARE(PendingEntry()->SentAt, sentAt);
    m_server.SetLoggedHours(42, {});
}

void IssueTimerTest::BlockSaves() const
{
    QFile::remove(m_settingsFile);
    QVERIFY(QDir().mkdir(m_settingsFile));
}

void IssueTimerTest::UnblockSaves() const
{
    QVERIFY(QDir().rmdir(m_settingsFile));
}

// A post whose "sent" mark is not on disk could be posted a second time by the next start, after
// a kill: it waits until the mark can be saved.
void IssueTimerTest::noPostWhileItsSentMarkCannotBeSaved()
{
    TwoPanels();
    const QString cause = QString::fromLocal8Bit(std::strerror(EISDIR));
    BlockSaves();
    auto unblock = qScopeGuard([this] { QDir().rmdir(m_settingsFile); });
    const QDate yesterday = QDate::currentDate().addDays(-1);
    SetPending(1800, Day(yesterday));
    QVERIFY(ViewModel()->Booker().SubmitKept(TimeEntryBooker::Trigger::UserAsked));
    QVERIFY(ViewModel()->Booker().WaitForBookings(std::chrono::seconds(5)));

    QCOMPARE(m_server.Posts().size(), 0);
    const auto pending = PendingEntry();
    QVERIFY(!pending->Submitted);
    QCOMPARE(pending->Seconds, 1800);
    // Never sent, so the next attempt need not ask the server first.
    QVERIFY(pending->SentAt.isEmpty());
    // An earlier case's notice may still arrive; this one is told by its cause.
    const auto toldOfTheSave = [] {
        QStringList texts;
        for (MessageDialog* notice : Notices(QStringLiteral("Save")))
            if (notice->TextBlock()->text().contains(QStringLiteral("Settings could not be saved")))
                texts << notice->TextBlock()->text();
        return texts;
    };
    QTRY_COMPARE(toldOfTheSave().size(), 1);
    const QString told = toldOfTheSave().first();
    QVERIFY2(told.contains(QStringLiteral("Kept to be booked later: issue #42")), qPrintable(told));
    QVERIFY2(told.contains(QStringLiteral("Settings could not be saved: ") + cause), qPrintable(told));
    QTRY_COMPARE(
        Controls(Window()).StatusPanel->text(), QStringLiteral("Settings could not be saved: ") + cause);
    CloseNotices();

    UnblockSaves();
    unblock.dismiss();
    QVERIFY(ViewModel()->Booker().SubmitKept(TimeEntryBooker::Trigger::UserAsked));
    QVERIFY(ViewModel()->Booker().WaitForBookings(std::chrono::seconds(5)));
    QCOMPARE(m_server.Posts().size(), 1);
    QCOMPARE(
        BookedEntry(m_server.Posts().first()).value(QStringLiteral("spent_on")).toString(), Day(yesterday));
    QVERIFY(PendingEntry()->Submitted);
    QTRY_VERIFY(SavedPendingEntry() && SavedPendingEntry()->Submitted);
    QTRY_COMPARE(Controls(Window()).StatusPanel->text(), Window()->ReadyStatus());
    QVERIFY(!Window()->ReadyStatus().startsWith(QStringLiteral("Settings could not be saved")));
}

// The count of a running timer that cannot be written stays in memory: the status bar says so,
// and the stop books all of it once the disk takes the mark again.
void IssueTimerTest::failedCheckpointIsToldAndTheTimeGoesOutAtStop()
{
    IssuePanel* panel = TwoPanels();
    BlockSaves();
    auto unblock = qScopeGuard([this] { QDir().rmdir(m_settingsFile); });
    IssuePanel::SetClockPeriod(std::chrono::milliseconds(2));
    panel->OnStartClicked();
    QTRY_COMPARE(Controls(Window()).StatusPanel->text(),
        QStringLiteral("Settings could not be saved: ") + QString::fromLocal8Bit(std::strerror(EISDIR)));
    QTRY_VERIFY_WITH_TIMEOUT(panel->Seconds() >= 150, 10000);
    QVERIFY(QFileInfo(m_settingsFile).isDir());

    UnblockSaves();
    unblock.dismiss();
    panel->OnStartClicked();
    const qint64 seconds = PendingEntry()->Seconds;
    QVERIFY(seconds >= 150);
    QVERIFY(ViewModel()->Booker().WaitForBookings(std::chrono::seconds(5)));
    QCOMPARE(m_server.Posts().size(), 1);
    QCOMPARE(BookedEntry(m_server.Posts().first()).value(QStringLiteral("hours")).toDouble(),
        Redmine::HoursOf(seconds));
    QTRY_VERIFY(
        !Controls(Window()).StatusPanel->text().startsWith(QStringLiteral("Settings could not be saved")));
}

void IssueTimerTest::theDayIsListedBeforeThePost_data()
{
    QTest::addColumn<QList<double>>("hours"); // of the server's entries on that day, ids from 1
    QTest::addColumn<std::optional<QList<int>>>("kept"); // the ids the mark keeps
    QTest::newRow("one of the same hours") << QList<double> { 0.25, 0.5 } << std::optional(QList<int> { 2 });
    QTest::newRow("two of the same hours among others")
        << QList<double> { 0.5, 0.25, 0.5, 1.0 } << std::optional(QList<int> { 1, 3 });
    QTest::newRow("none of the same hours") << QList<double> { 0.25, 1.0 } << std::optional(QList<int>());
    const qsizetype most = TimeEntryBooker::MaxEntriesBeforeSent;
    QList<int> all(most);
    std::iota(all.begin(), all.end(), 2);
    QList<double> many(most, 0.5);
    many.prepend(0.25);
    QTest::newRow("as many of the same hours as a mark keeps") << many << std::optional(all);
    // Too many to keep: the entry is sent as when the day cannot be listed.
    many.append(0.5);
    QTest::newRow("more of the same hours than a mark keeps") << many << std::optional<QList<int>>();
}

// Before a post goes out, the server lists the entries of its issue, user and day; the entry
// is marked as sent with the ids of those that could be taken for it, which is what a later
// check goes by. Those of other hours cannot, and are not kept.
void IssueTimerTest::theDayIsListedBeforeThePost()
{
    QFETCH(QList<double>, hours);
    QFETCH(std::optional<QList<int>>, kept);
    TwoPanels();
    m_server.SetLoggedHours(42, hours);
    m_server.SetPostReply(ScriptedReply::Closed());
    SetPending(1800, Day(QDate::currentDate()));
    m_server.Mark();

    QVERIFY(ViewModel()->Booker().SubmitKept(TimeEntryBooker::Trigger::Refresh));
    QVERIFY(ViewModel()->Booker().WaitForBookings(std::chrono::seconds(5)));

    QCOMPARE(m_server.Posts().size(), 1);
    const QList<ScriptedRequest> requests = m_server.Requests("GET", "/time_entries.json");
    QList<QUrlQuery> listings;
    for (const auto& request : requests)
        if (QUrlQuery(QString::fromUtf8(request.Query())).hasQueryItem(QStringLiteral("user_id")))
            listings.append(QUrlQuery(QString::fromUtf8(request.Query())));
    QCOMPARE(listings.size(), 1);
    QCOMPARE(listings.first().queryItemValue(QStringLiteral("spent_on")), Day(QDate::currentDate()));
    const auto pending = PendingEntry();
    QVERIFY(!pending->Submitted);
    QVERIFY(!pending->SentAt.isEmpty());
    QCOMPARE(pending->EntriesBeforeSent, kept);
    QCOMPARE(SavedPendingEntry()->EntriesBeforeSent, pending->EntriesBeforeSent);
    m_server.SetLoggedHours(42, {});
}

int main(int argc, char** argv)
{
    return RunWithMainWindow<IssueTimerTest>(argc, argv);
}

#include "IssueTimerTest.moc"
