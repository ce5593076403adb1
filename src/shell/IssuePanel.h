#pragma once

#include "records/IssueReplies.h"
#include "records/MembershipsReply.h"
#include "records/ProjectsReply.h"
#include "redmine/IssueEventArgs.h"
#include "redmine/MembershipsEventArgs.h"

#include <QColor>
#include <QFrame>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <stdexcept>

class QComboBox;
class QLabel;
class QPushButton;

namespace Quorvel {
class MainWindow;
} // namespace Quorvel

namespace Quorvel::App_Data {

class Redmine;
class TimeEntryBooker;

// One issue's block in the main window's list: its texts, the time logged on it, and the timer
// that counts work on the issue and books it as a time entry when it stops. The logged total is
// the server's own figure (the issue's spent_hours), taken from each list and from the reload of
// the issue after a booking. The panel loads its project's memberships itself, and the statuses
// the issue may move to when Edit is pressed; it keeps only the answers for its own issue or
// project.
class IssuePanel : public QObject
{
    Q_OBJECT
public:
    // Raised by the constructor when the issue's project is not among the loaded projects.
    class NoProjectError : public std::runtime_error
    {
    public:
        explicit NoProjectError(int issueId);
    };

    // Builds the controls and asks for the project's memberships; UI thread only. While another issue's
    // timer runs the new panel is built with its start button and activity choice disabled.
    IssuePanel(Quorvel::MainWindow* mainWindow, std::shared_ptr<App_Data::Issue> issue);
    ~IssuePanel() override;

    std::shared_ptr<App_Data::Issue> Issue;
    std::shared_ptr<Quorvel::Project> Project;
    QList<std::shared_ptr<Quorvel::PTimeEntryActivity>> Activities;
    Quorvel::MainWindow* MainWindow;

    QLabel* IssueName = nullptr;
    QLabel* IssueDescription = nullptr;
    QLabel* IssueProject = nullptr;
    QLabel* IssueTimeLog = nullptr;
    QLabel* IssueLiveTime = nullptr;
    QPushButton* btnStart = nullptr;
    QPushButton* btnEdit = nullptr;
    QComboBox* LiveTimeActivity = nullptr;

    std::shared_ptr<App_Data::Memberships> Memberships;
    QString Name;
    QColor BackgroundBrush;
    QColor ForegroundBrush;

    // The root frame "IssuePanel" + id; the panel list places it in the window.
    QFrame* Panel() const { return m_panel; }
    void set_Panel(QFrame* panel) { m_panel = panel; }

    // The logged total last known, whole hours and minutes; zero until a figure has come.
    std::chrono::minutes LoggedTotal() const { return m_logged; }
    // Takes the server's figure of the issue's logged hours and redraws the total, except while
    // this issue's timer runs. No figure (the user may not see time entries) changes nothing.
    void set_SpentHours(std::optional<double> hours);

    // Seconds counted by the running timer; 0 while idle.
    qint64 Seconds() const;
    bool Running() const { return m_running; }

    // Client and main-window event handlers; each keeps only what concerns this panel.
    void SetMemberships(const MembershipsEventArgs& args);
    void SetProperties(const IssueEventArgs& args);
    void EnablePanel(const IssueEventArgs& args);

    // Brings the panel up to date with a newer copy of its issue from a list refresh.
    void UpdateIssue(const std::shared_ptr<App_Data::Issue>& newer);

    // The start/stop toggle; the tray and the panel list call it as the button does.
    void BtnStart_Click();
    // Asks for the issue's allowed statuses and opens its edit dialog once they are there (also
    // when the request failed, with what is known); a confirmed edit is sent to the server and
    // shown at once. A press while the answer is awaited does nothing more.
    void BtnEdit_Click();

    // Stops a running timer without booking it, for the way out of the program, and returns its
    // counted seconds, which stay as the pending entry; -1 when no timer runs.
    qint64 EndRunForExit();

    // Enables or disables the start button for what the other panels and the booking allow.
    void UpdateStartAvailability();

    // The clock's period: one second, shortened by tests that need long runs.
    static std::chrono::milliseconds ClockPeriod();
    static void SetClockPeriod(std::chrono::milliseconds period);

    // Rebuilds the info line ("priority, id, project, status, tracker").
    static QString InfoLine(const App_Data::Issue& issue, bool trimTracker);

private:
    struct ClockRun;

    void CreateDynamicBlock();
    void OpenEditDialog();
    void StartRun();
    void StopRun();
    void StartClock(std::shared_ptr<ClockRun> run, TimeEntryBooker& booker);
    void ShowLiveTime(const std::shared_ptr<ClockRun>& run);
    void ShowTimeLog();
    // Ends the clock of the current run and returns its counted seconds.
    qint64 EndRun();
    void SetStartButtonLook(bool running);
    App_Data::Redmine& Client() const;

    // Read at each start, set by tests.
    static std::atomic<qint64> s_clockPeriodMs;

    QPointer<QFrame> m_panel;
    std::chrono::minutes m_logged { 0 };
    bool m_detailsAwaited = false;
    bool m_running = false;
    bool m_enabledByOthers = true;
    std::shared_ptr<ClockRun> m_run;
};

} // namespace Quorvel::App_Data
