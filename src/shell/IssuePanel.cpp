#include "shell/IssuePanel.h"

#include "dialogs/EditDialog.h"
#include "records/EditIssueBody.h"
#include "records/IssueReplies.h"
#include "records/MembershipsReply.h"
#include "records/ProjectsReply.h"
#include "records/SettingsFile.h"
#include "redmine/Console.h"
#include "redmine/ProjectMemberships.h"
#include "redmine/Redmine.h"
#include "shell/ActivityComboBox.h"
#include "shell/DurationText.h"
#include "shell/IssueEditFlow.h"
#include "shell/IssuePanelFrame.h"
#include "shell/IssuePanelViewModel.h"
#include "shell/LetterColorInfo.h"
#include "shell/MainWindow.h"
#include "shell/MessageDialog.h"
#include "shell/PanelText.h"
#include "shell/TimeEntryBooker.h"
#include "shell/WallClock.h"

#include <QComboBox>
#include <QDate>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStringList>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <limits>

namespace Quorvel {

// One run of the timer, on the UI thread. Its count is read off a steady clock, so a late or
// missed beat (a busy UI thread, a hidden window) never loses time. Each run has its own, so a
// checkpoint of an ended run can never touch a later one.
struct IssuePanel::ClockRun
{
    using Clock = std::chrono::steady_clock;

    ClockRun(int number, std::chrono::milliseconds period)
        : number(number)
        , start(Clock::now())
        , period(std::max(period, std::chrono::milliseconds(1)))
    {
    }
    // One at the start and one more after each full period.
    qint64 SecondsAt(Clock::time_point now) const { return 1 + (now - start) / period; }
    qint64 Seconds() const { return running ? SecondsAt(Clock::now()) : endSeconds; }

    const int number; // the booker's name for this run
    const Clock::time_point start;
    const std::chrono::milliseconds period;
    bool running = true;
    qint64 endSeconds = 0;
    QMetaObject::Connection beat;
    // Hands the count to the booker, which keeps the file at most a minute behind, also
    // while nothing on screen moves.
    QTimer checkpoint;
};

namespace {

const QColor RunningRed(0xFF, 0x00, 0x00);
const QColor IdleBlack(0x00, 0x00, 0x00);

// A tooltip is where a long text is read, so it keeps far more than the panel shows, but not a
// pasted log of megabytes, which would take the UI thread a while to escape and no screen holds.
constexpr qsizetype ToolTipLength = 2000;

QString ToolTipOf(QStringView text)
{
    if (text.isEmpty())
        return QString();
    return QStringLiteral("<span style=\"font-size:14px; color:#000000; white-space:pre-wrap;\">%1</span>")
        .arg(PanelText::Shortened(text, ToolTipLength).toHtmlEscaped());
}

QLabel* MakeText(const QString& name, const QString& text, int width, int height, bool flexible)
{
    auto* label = new PanelText(text, width, height, flexible);
    label->setObjectName(name);
    return label;
}

QPushButton* MakeButton(const QString& name, const QString& text)
{
    auto* button = new QPushButton(text);
    button->setObjectName(name);
    button->setFixedWidth(80);
    return button;
}

void SetTextColor(QWidget* widget, QPalette::ColorRole role, const QColor& color)
{
    QPalette palette = widget->palette();
    palette.setColor(role, color);
    widget->setPalette(palette);
}

// The colour of an enabled control only: a disabled one keeps the style's greyed text, so that
// it looks as unavailable as it is.
void SetEnabledTextColor(QWidget* widget, QPalette::ColorRole role, const QColor& color)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Active, role, color);
    palette.setColor(QPalette::Inactive, role, color);
    widget->setPalette(palette);
}

void SetWeight(QWidget* widget, QFont::Weight weight)
{
    QFont font = widget->font();
    font.setWeight(weight);
    widget->setFont(font);
}

template <class Record> QString NameOf(const std::shared_ptr<Record>& record)
{
    return record ? record->name : QString();
}

} // namespace

IssuePanel::IssuePanel(Quorvel::MainWindow* mainWindow, std::shared_ptr<Quorvel::Issue> issue)
    : m_mainWindow(mainWindow)
    , m_issue(std::move(issue))
    , m_name(QString::number(m_issue->id))
{

    // A project beyond what the window has loaded (one closed since, say) leaves the panel with
    // the issue's own project name and no activity to book on.
    if (m_issue->project)
        m_project = m_mainWindow->FindProject(m_issue->project->id);
    // Redmine refuses every time entry of a project without its time tracking, whatever the
    // activities say; a reply that does not list the modules leaves the start to the server.
    if (m_project && m_project->enabled_modules)
        m_timeTracking = std::any_of(m_project->enabled_modules->cbegin(), m_project->enabled_modules->cend(),
            [](const std::shared_ptr<NamedReference>& module) {
                return module && module->name == QLatin1String("time_tracking");
            });
    if (m_project && m_project->time_entry_activities) {
        for (const auto& activity : *m_project->time_entry_activities) {
            if (activity)
                m_activities.append(activity);
        }
    }

    // A panel that arrives while another issue's timer runs joins the others in waiting.
    const int running = m_mainWindow->RunningIssue();
    m_enabledByOthers = running == 0 || running == m_issue->id;

    CreateDynamicBlock();
    // The list's figure; the issue's details wait until Edit needs them.
    SetSpentHours(m_issue->spent_hours);

    // Both handlers end with this panel and run on the UI thread (see Event::Add).
    const int issueId = m_issue->id;
    Client().GetIssueLoaded.Add(this, [this, issueId](Redmine*, const IssueEventArgs& args) {
        // The reload after a booking is heard by every panel; only that issue's takes it.
        if (args.Issue && args.Issue->id == issueId)
            SetProperties(args);
    });
    m_mainWindow->EnablePanel.Add(
        this, [this](Quorvel::MainWindow*, const IssueEventArgs& args) { EnablePanel(args); });
}

IssuePanel::~IssuePanel()
{
    emit Leaving();
    if (m_run)
        EndRun();
}

std::atomic<qint64> IssuePanel::s_clockPeriodMs { 1000 };

std::chrono::milliseconds IssuePanel::ClockPeriod()
{
    return std::chrono::milliseconds(s_clockPeriodMs.load());
}

void IssuePanel::SetClockPeriod(std::chrono::milliseconds period)
{
    s_clockPeriodMs = period.count();
}

Redmine& IssuePanel::Client() const
{
    return m_mainWindow->Redmine();
}

QString IssuePanel::InfoLine(const Quorvel::Issue& issue, bool trimTracker)
{
    const QString tracker = NameOf(issue.tracker);
    return QStringList { NameOf(issue.priority).trimmed(), QString::number(issue.id),
        NameOf(issue.project).trimmed(), NameOf(issue.status).trimmed(),
        trimTracker ? tracker.trimmed() : tracker }
        .join(QStringLiteral(", "));
}

void IssuePanel::CreateDynamicBlock()
{
    const QString& id = m_name;
    const QString subject = m_issue->subject.trimmed();
    // A view: a description can be a pasted log of megabytes, of which the panel shows little.
    const QStringView description = QStringView(m_issue->description).trimmed();

    // The subject's first letter picks the colours; no subject means black on white. The
    // lookup upper-cases that one character by the current locale: a character whose capital
    // is no single character (the sharp s) finds no row, as upper-casing the whole subject
    // ("SS") would not tell.
    if (subject.isEmpty()) {
        m_background = QColor(Qt::white);
        m_foreground = QColor(Qt::black);
    } else {
        m_background = LetterColorInfo::HexToColor(LetterColorInfo::BackgroundColorToHex(subject.at(0)));
        m_foreground = LetterColorInfo::HexToColor(LetterColorInfo::ForegroundColorToHex(subject.at(0)));
    }

    // The block is narrower than these widths in a window of the smallest size: the texts give
    // way (and wrap) rather than overlap the times beside them or push the block wider.
    m_nameLabel = MakeText(QStringLiteral("IssueName") + id, PanelText::Shortened(subject), 280, 20, true);
    m_nameLabel->setToolTip(ToolTipOf(subject));
    m_descriptionLabel
        = MakeText(QStringLiteral("IssueDescription") + id, PanelText::Shortened(description), 420, 50, true);
    m_descriptionLabel->setToolTip(ToolTipOf(description));
    m_infoLabel = MakeText(QStringLiteral("IssueProject") + id, InfoLine(*m_issue, true), 420, 20, true);
    QFont infoFont = m_infoLabel->font();
    infoFont.setPixelSize(12);
    infoFont.setWeight(QFont::Bold);
    m_infoLabel->setFont(infoFont);
    // One line each; of fixed size, so the texts that change every second lay out nothing else.
    m_timeLogLabel = MakeText(QStringLiteral("IssueTimeLog") + id, QStringLiteral("00:00"), 45, 20, false);
    m_liveTimeLabel = MakeText(QStringLiteral("IssueLiveTime") + id, QStringLiteral("00:00"), 70, 20, false);

    m_startButton = MakeButton(QStringLiteral("btnStart") + id, QStringLiteral("Start"));
    connect(m_startButton, &QPushButton::clicked, this, &IssuePanel::OnStartClicked);
    m_editButton = MakeButton(QStringLiteral("btnEdit") + id, QStringLiteral("Edit"));
    connect(m_editButton, &QPushButton::clicked, this, &IssuePanel::OnEditClicked);

    m_activityBox = new ActivityComboBox;
    m_activityBox->setObjectName(QStringLiteral("LiveTimeActivity") + id);
    m_activityBox->setFixedWidth(120);
    QStringList activityNames;
    for (const auto& activity : m_activities)
        activityNames.append(activity->name);
    m_activityBox->addItems(activityNames);
    m_activityBox->setCurrentIndex(activityNames.isEmpty() ? -1 : 0);

    auto* buttonRow = new QHBoxLayout;
    buttonRow->setSpacing(10);
    buttonRow->addStretch(1);
    buttonRow->addWidget(m_editButton);
    buttonRow->addWidget(m_activityBox);
    buttonRow->addWidget(m_startButton);

    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(10);
    titleRow->addWidget(m_nameLabel, 1);
    titleRow->addWidget(m_liveTimeLabel);
    titleRow->addWidget(m_timeLogLabel);
    titleRow->addStretch(0);

    setObjectName(QStringLiteral("IssuePanel") + id);
    SetBackground(m_background);
    // Every text of the block takes the letter colour from here.
    SetTextColor(this, QPalette::WindowText, m_foreground);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(5);
    column->addLayout(titleRow);
    column->addWidget(m_infoLabel);
    column->addWidget(m_descriptionLabel);
    column->addLayout(buttonRow);

    UpdateStartAvailability();
}

void IssuePanel::UpdateStartAvailability()
{
    if (m_running)
        return;
    // While the last entry is on its way to the server there is no place for a new run's time:
    // the start waits for its answer, without a notice, since nothing is pending yet.
    const bool booking = m_mainWindow->IssuePanelViewModel()
        && m_mainWindow->IssuePanelViewModel()->Booker().BookingUnderWay();
    const bool available = m_enabledByOthers && m_timeTracking && !m_activities.isEmpty() && !booking;
    // Qt hands the focus of a control being disabled to the next one in the tab chain, and the
    // list scrolls to wherever that is, often the next panel's "Edit" below the visible part.
    // The panel's own "Edit" takes it instead, and the list stays where it is.
    if (!available && m_startButton->window()->focusWidget() == m_startButton)
        m_editButton->setFocus(Qt::OtherFocusReason);
    m_startButton->setEnabled(available);
    m_startButton->setToolTip(!m_timeTracking
            ? QStringLiteral("Time tracking is off in %1").arg(m_project->name)
            : m_activities.isEmpty() ? QStringLiteral("This project has no activity to book time on")
            : booking                ? QStringLiteral("The last time entry is being booked")
                                     : QString());
    m_activityBox->setEnabled(m_enabledByOthers);
}

void IssuePanel::SetSpentHours(std::optional<double> hours)
{
    if (!hours)
        return;
    m_issue->spent_hours = hours;
    m_logged = DurationText::NearestMinutes(*hours);
    if (m_mainWindow->RunningIssue() == m_issue->id)
        return;
    ShowTimeLog();
}

void IssuePanel::ShowTimeLog()
{
    if (!m_timeLogLabel)
        return;
    m_timeLogLabel->setText(DurationText::HoursMinutes(std::chrono::seconds(m_logged).count()));
}

qint64 IssuePanel::Seconds() const
{
    return m_run ? m_run->Seconds() : 0;
}

void IssuePanel::SetProperties(const IssueEventArgs& args)
{
    if (!args.Issue || args.Issue->id != m_issue->id)
        return;
    // The issue alone (the reload after a booking) carries no lists: the ones known stay.
    if (args.Issue->allowed_statuses)
        m_issue->allowed_statuses = args.Issue->allowed_statuses;
    if (args.Issue->watchers)
        m_issue->watchers = args.Issue->watchers;
    SetSpentHours(args.Issue->spent_hours);
}

void IssuePanel::EnablePanel(const IssueEventArgs& args)
{
    if (args.IssueId == m_issue->id)
        return;
    m_enabledByOthers = args.Enable;
    UpdateStartAvailability();
}

void IssuePanel::UpdateIssue(const std::shared_ptr<Quorvel::Issue>& newer)
{
    if (!newer)
        return;
    const QString subject = newer->subject.trimmed();
    if (m_issue->subject.trimmed() != subject) {
        m_issue->subject = subject;
        m_nameLabel->setText(PanelText::Shortened(subject));
    }
    // Compared as views, so that an unchanged long description is not copied at every refresh.
    const QStringView description = QStringView(newer->description).trimmed();
    if (QStringView(m_issue->description).trimmed() != description) {
        m_issue->description = description.toString();
        m_descriptionLabel->setText(PanelText::Shortened(description));
    }

    const bool sameInfo = NameOf(m_issue->priority).trimmed() == NameOf(newer->priority).trimmed()
        && NameOf(m_issue->project).trimmed() == NameOf(newer->project).trimmed()
        && NameOf(m_issue->status).trimmed() == NameOf(newer->status).trimmed();
    if (!sameInfo) {
        if (!m_issue->priority)
            m_issue->priority = std::make_shared<NamedReference>();
        m_issue->priority->name = NameOf(newer->priority).trimmed();
        if (!m_issue->project)
            m_issue->project = std::make_shared<NamedReference>();
        m_issue->project->name = NameOf(newer->project).trimmed();
        if (!m_issue->status)
            m_issue->status = std::make_shared<Status>();
        m_issue->status->name = NameOf(newer->status).trimmed();
        if (!m_issue->tracker)
            m_issue->tracker = std::make_shared<NamedReference>();
        m_issue->tracker->id = newer->tracker ? newer->tracker->id : 0;
        m_issue->tracker->name = NameOf(newer->tracker);
        m_infoLabel->setText(InfoLine(*m_issue, false));
    }
    SetSpentHours(newer->spent_hours);
}

void IssuePanel::OnEditClicked()
{
    if (m_detailsAwaited || m_membershipsAwaited)
        return;
    m_detailsAwaited = true;
    m_membershipsAwaited = m_issue->project != nullptr;
    // The statuses the issue may move to now, not when the panel was built. The answer is taken
    // (SetProperties) before the future finishes; a failed request opens the dialog all the same.
    Client().GetIssueDetails(m_issue->id).then(this, [this] {
        m_detailsAwaited = false;
        OpenEditDialogWhenReady();
    });
    // The assignees: kept from an earlier dialog of the project, or asked for beside the details.
    if (m_issue->project)
        m_mainWindow->ProjectMemberships().Load(
            m_issue->project->id, this, [this](const std::shared_ptr<Quorvel::Memberships>&) {
                m_membershipsAwaited = false;
                OpenEditDialogWhenReady();
            });
}

void IssuePanel::OpenEditDialogWhenReady()
{
    if (m_detailsAwaited || m_membershipsAwaited)
        return;
    const std::shared_ptr<Quorvel::Memberships> memberships
        = m_issue->project ? m_mainWindow->ProjectMemberships().Kept(m_issue->project->id) : nullptr;
    IssueEditFlow::Run(
        this, m_mainWindow, m_issue, new EditDialog(*m_mainWindow, m_issue, memberships, m_mainWindow));
}

void IssuePanel::OnStartClicked()
{
    // The state decides, not the button's text, which a platform theme may change (an
    // accelerator manager adds its "&").
    if (!m_running)
        StartRun();
    else
        StopRun();
}

void IssuePanel::SetStartButtonLook(bool running)
{
    m_startButton->setText(running ? QStringLiteral("Stop") : QStringLiteral("Start"));
    SetEnabledTextColor(m_startButton, QPalette::ButtonText, running ? RunningRed : IdleBlack);
    SetWeight(m_startButton, running ? QFont::Bold : QFont::Normal);
}

void IssuePanel::StartRun()
{
    // Time that cannot be booked is not counted (the tray's "Play" comes here directly).
    if (m_activities.isEmpty() || !m_timeTracking)
        return;

    TimeEntryBooker& booker = m_mainWindow->IssuePanelViewModel()->Booker();
    TimeEntryBooker::Entry entry;
    entry.Issue = m_issue->id;
    const auto account = m_mainWindow->Account();
    entry.UserID = account && account->user ? account->user->id : 0;
    const int index = m_activityBox->currentIndex();
    entry.Activity = index >= 0 && index < m_activities.size() ? m_activities.at(index)->id : 0;
    entry.SpentOn = QDate::currentDate();
    const TimeEntryBooker::StartResult start = booker.Start(entry);
    if (start.Verdict == TimeEntryBooker::StartVerdict::BookingUnderWay) {
        UpdateStartAvailability();
        return;
    }
    if (start.Verdict == TimeEntryBooker::StartVerdict::EntryPending) {
        MessageDialog::ShowOver(
            m_mainWindow, QStringLiteral("Notice"), QStringLiteral("There is pending time entry to submit"));
        booker.SubmitKept(TimeEntryBooker::Trigger::UserAsked);
        return;
    }

    // A notice about the last run's time is no longer news.
    m_mainWindow->ShowStatus(m_mainWindow->ReadyStatus());
    SetStartButtonLook(true);
    m_running = true;
    m_startButton->setToolTip(QString());
    m_mainWindow->OnEnablePanel(false, m_issue->id);
    m_mainWindow->SetRunningIssue(m_issue->id);
    m_activityBox->setEnabled(false);

    m_run = std::make_shared<ClockRun>(start.Run, ClockPeriod());
    StartClock(m_run, booker);
}

void IssuePanel::StartClock(std::shared_ptr<ClockRun> run, TimeEntryBooker& booker)
{
    // The first count is there at once, in the file too.
    booker.Count(run->number, run->Seconds());
    ShowLiveTime(run);

    // The next checkpoint comes when the count has gone a minute past the last one.
    run->checkpoint.setSingleShot(true);
    run->checkpoint.setTimerType(Qt::PreciseTimer);
    const auto armCheckpoint = [weakRun = std::weak_ptr<ClockRun>(run)](qint64 counted) {
        const auto run = weakRun.lock();
        if (!run)
            return;
        const auto due = run->start + run->period * (counted + 59);
        const auto wait = std::chrono::ceil<std::chrono::milliseconds>(due - ClockRun::Clock::now());
        run->checkpoint.start(std::clamp(
            wait, std::chrono::milliseconds(0), std::chrono::milliseconds(std::numeric_limits<int>::max())));
    };
    connect(&run->checkpoint, &QTimer::timeout, this,
        [weakRun = std::weak_ptr<ClockRun>(run), &booker, armCheckpoint] {
            const auto run = weakRun.lock();
            if (!run || !run->running)
                return;
            const qint64 seconds = run->Seconds();
            try {
                booker.Count(run->number, seconds);
            } catch (const std::exception& error) {
                Console::Line(QString::fromLocal8Bit(error.what()));
            }
            armCheckpoint(seconds);
        });
    armCheckpoint(run->Seconds());

    // The live time moves with the window's one beat, which falls on this run's seconds while
    // it runs and stops while the window is off screen.
    if (WallClock* clock = m_mainWindow->Clock()) {
        clock->Follow(this, run->start, run->period);
        run->beat = connect(clock, &WallClock::Ticked, this, [this, weakRun = std::weak_ptr<ClockRun>(run)] {
            if (const auto run = weakRun.lock())
                ShowLiveTime(run);
        });
    }
}

void IssuePanel::ShowLiveTime(const std::shared_ptr<ClockRun>& run)
{
    // A beat after the stop leaves the reset to "00:00" alone.
    if (run != m_run || !m_running || !run->running || !m_liveTimeLabel)
        return;
    const qint64 seconds = run->Seconds();
    const auto logged = m_logged;
    SetWeight(m_liveTimeLabel, QFont::Bold);
    SetTextColor(m_liveTimeLabel, QPalette::WindowText, RunningRed);
    m_liveTimeLabel->setText(
        DurationText::HoursMinutesSeconds(std::chrono::seconds(logged).count() + seconds));
}

qint64 IssuePanel::EndRun()
{
    const qint64 seconds = m_run->Seconds();
    m_run->endSeconds = seconds;
    m_run->running = false;
    m_run->checkpoint.stop();
    disconnect(m_run->beat);
    if (WallClock* clock = m_mainWindow->Clock())
        clock->Unfollow(this);
    m_run.reset();
    return seconds;
}

void IssuePanel::StopRun()
{
    SetStartButtonLook(false);
    m_running = false;
    const qint64 seconds = m_run ? EndRun() : 0;
    if (m_liveTimeLabel) {
        SetWeight(m_liveTimeLabel, QFont::Normal);
        SetTextColor(m_liveTimeLabel, QPalette::WindowText, m_foreground);
        m_liveTimeLabel->setText(QStringLiteral("00:00"));
    }
    m_activityBox->setEnabled(true);
    m_mainWindow->OnEnablePanel(true, m_issue->id);
    m_mainWindow->SetRunningIssue(0);
    UpdateStartAvailability();

    // What the booking needs was taken at the start; the count is the one of this moment.
    m_mainWindow->IssuePanelViewModel()->Booker().Stop(seconds);
}

qint64 IssuePanel::EndRunForExit()
{
    if (!m_running || !m_run)
        return -1;
    m_running = false;
    return EndRun();
}

} // namespace Quorvel
