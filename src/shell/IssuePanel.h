#pragma once

#include "records/IssueReplies.h"
#include "records/ProjectsReply.h"
#include "redmine/IssueEventArgs.h"
#include "shell/IssuePanelFrame.h"

#include <QColor>
#include <QFrame>
#include <QList>
#include <QString>
#include <atomic>
#include <chrono>
#include <memory>
#include <optional>

class QComboBox;
class QLabel;
class QPushButton;

namespace Quorvel {
class MainWindow;
} // namespace Quorvel

namespace Quorvel {

class Redmine;
class TimeEntryBooker;

// Shows one issue (subject, description, info line, hours) and times work on it; stopping the
// timer hands the counted time to the booker. The hours shown are never summed here: they are
// whatever spent_hours the server last sent, with a list or with the reload after a booking.
// The allowed statuses and the project's memberships are fetched when Edit needs them; every
// panel hears every issue's answer, so each one drops what is about another issue. A panel whose
// project the window has not loaded shows what its issue carries, and offers no activity.
//
// The panel is its own outlined frame, and its labels, buttons and activity box are children of
// it: whoever deletes the panel (the list, or the window that holds the list) deletes all of it
// at once, and nothing of a panel can outlive the rest.
class IssuePanel : public IssuePanelFrame
{
    Q_OBJECT
public:
    // UI thread only. A panel made while some other issue is being timed starts out with Start and the
    // activity box greyed, as the panels already there are.
    IssuePanel(Quorvel::MainWindow* mainWindow, std::shared_ptr<Quorvel::Issue> issue);
    ~IssuePanel() override;

    Quorvel::MainWindow* MainWindow() const { return m_mainWindow; }
    const std::shared_ptr<Quorvel::Issue>& Issue() const { return m_issue; }
    const std::shared_ptr<Quorvel::Project>& Project() const { return m_project; }
    const QList<std::shared_ptr<Quorvel::NamedReference>>& Activities() const { return m_activities; }
    // The issue id as text: the key of the panel in the list and the suffix of its object names.
    const QString& Name() const { return m_name; }
    // The tint picked from the subject's first letter.
    const QColor& BackgroundBrush() const { return m_background; }
    const QColor& ForegroundBrush() const { return m_foreground; }

    QLabel* NameLabel() const { return m_nameLabel; }
    QLabel* DescriptionLabel() const { return m_descriptionLabel; }
    // "priority, id, project, status, tracker"
    QLabel* InfoLabel() const { return m_infoLabel; }
    QLabel* TimeLogLabel() const { return m_timeLogLabel; }
    QLabel* LiveTimeLabel() const { return m_liveTimeLabel; }
    QPushButton* StartButton() const { return m_startButton; }
    QPushButton* EditButton() const { return m_editButton; }
    QComboBox* ActivityBox() const { return m_activityBox; }

    // The frame "IssuePanel" + id that the list lays out: the panel itself.
    QFrame* Panel() { return this; }

    // Takes the server's figure of the issue's logged hours and redraws the total, except while
    // this issue's timer runs. No figure (the user may not see time entries) changes nothing.
    void SetSpentHours(std::optional<double> hours);

    // 0 while idle.
    qint64 Seconds() const;
    bool Running() const { return m_running; }

    // Client and main-window event handlers; each keeps only what concerns this panel.
    void SetProperties(const IssueEventArgs& args);
    void EnablePanel(const IssueEventArgs& args);

    // Brings the panel up to date with a newer copy of its issue from a list refresh.
    void UpdateIssue(const std::shared_ptr<Quorvel::Issue>& newer);

    // The start/stop toggle; the tray and the panel list call it as the button does.
    void OnStartClicked();
    // Fetches the statuses the issue can move to, and the project's memberships unless they are
    // kept, then opens the edit dialog; a failed fetch opens it with what the panel already knows. An
    // accepted dialog updates the issue remotely and this panel's texts right away. Further presses before
    // the fetch returns are ignored.
    void OnEditClicked();

    // Stops a running timer without booking it, for the way out of the program, and returns its
    // counted seconds, which stay as the pending entry; -1 when no timer runs.
    qint64 EndRunForExit();

    // Enables or disables the start button for what the other panels and the booking allow.
    void UpdateStartAvailability();

    // The clock's period: one second, shortened by tests that need long runs.
    static std::chrono::milliseconds ClockPeriod();
    static void SetClockPeriod(std::chrono::milliseconds period);

    static QString InfoLine(const Quorvel::Issue& issue, bool trimTracker);

signals:
    // Raised first thing in the destructor, while the panel is still whole: the list drops it
    // there, whoever deletes it (QObject::destroyed comes too late to look at it as a panel).
    void Leaving();

private:
    struct ClockRun;

    void CreateDynamicBlock();
    // Opens the edit dialog once neither the details nor the memberships are awaited.
    void OpenEditDialogWhenReady();
    void StartRun();
    void StopRun();
    void StartClock(std::shared_ptr<ClockRun> run, TimeEntryBooker& booker);
    void ShowLiveTime(const std::shared_ptr<ClockRun>& run);
    void ShowTimeLog();
    // Ends the clock of the current run and returns its counted seconds.
    qint64 EndRun();
    void SetStartButtonLook(bool running);
    Quorvel::Redmine& Client() const;

    // Read at each start, set by tests.
    static std::atomic<qint64> s_clockPeriodMs;

    Quorvel::MainWindow* m_mainWindow;
    std::shared_ptr<Quorvel::Issue> m_issue;
    std::shared_ptr<Quorvel::Project> m_project;
    QList<std::shared_ptr<Quorvel::NamedReference>> m_activities;
    QString m_name;
    QColor m_background;
    QColor m_foreground;

    // Children of the panel, made by CreateDynamicBlock.
    QLabel* m_nameLabel = nullptr;
    QLabel* m_descriptionLabel = nullptr;
    QLabel* m_infoLabel = nullptr;
    QLabel* m_timeLogLabel = nullptr;
    QLabel* m_liveTimeLabel = nullptr;
    QPushButton* m_startButton = nullptr;
    QPushButton* m_editButton = nullptr;
    QComboBox* m_activityBox = nullptr;

    std::chrono::minutes m_logged { 0 };
    bool m_detailsAwaited = false;
    bool m_membershipsAwaited = false;
    bool m_running = false;
    bool m_enabledByOthers = true;
    // False when the project's modules are known and time tracking is not among them.
    bool m_timeTracking = true;
    std::shared_ptr<ClockRun> m_run;
};

} // namespace Quorvel
