#include "shell/IssuePanel.h"

#include "dialogs/EditDialog.h"
#include "records/EditIssueSerializerContext.h"
#include "records/Issue.h"
#include "records/Memberships.h"
#include "records/Projects.h"
#include "records/Settings.h"
#include "records/TimeEntries.h"
#include "redmine/Console.h"
#include "redmine/Redmine.h"
#include "redmine/ThreadHandOver.h"
#include "shell/ActivityComboBox.h"
#include "shell/DurationText.h"
#include "shell/IssuePanelFrame.h"
#include "shell/IssuePanelViewModel.h"
#include "shell/LetterColorInfo.h"
#include "shell/MainWindow.h"
#include "shell/MessageDialog.h"
#include "shell/PanelText.h"
#include "shell/TimeEntryBooker.h"

#include <QApplication>
#include <QComboBox>
#include <QDate>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStringList>
#include <QThread>
#include <QVBoxLayout>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace Quorvel::App_Data {

// The state of one run of the timer, shared by the UI thread and that run's clock thread. Each run
// has its own, so a tick of an ended run can never touch a later one.
struct IssuePanel::ClockRun
{
    explicit ClockRun(int number)
        : number(number)
    {
    }
    const int number; // the booker's name for this run
    std::mutex mutex;
    std::condition_variable wake;
    bool running = true;
    qint64 seconds = 0;
};

namespace {

const QColor RunningRed(0xFF, 0x00, 0x00);
const QColor IdleBlack(0x00, 0x00, 0x00);

QString ToolTipOf(const QString& text)
{
    if (text.isEmpty())
        return QString();
    return QStringLiteral("<span style=\"font-size:14px; color:#000000; white-space:pre-wrap;\">%1</span>")
        .arg(text.toHtmlEscaped());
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

// Calls a panel's handler on the UI thread, and not at all once the panel is gone.
template <class Args>
void CallOnUiThread(QPointer<IssuePanel> panel, void (IssuePanel::*handler)(const Args&), const Args& args)
{
    if (QThread::currentThread() == qApp->thread()) {
        if (panel)
            (panel.data()->*handler)(args);
        return;
    }
    // Through a lock a thread checker sees: the answer was decoded on this thread.
    ThreadHandOver::PostToUiThread(panel, [panel, handler, args] { (panel.data()->*handler)(args); });
}

} // namespace

IssuePanel::NoProjectError::NoProjectError(int issueId)
    : std::runtime_error(
        "The project of issue " + std::to_string(issueId) + " is not among the loaded projects.")
{
}

IssuePanel::IssuePanel(Quorvel::MainWindow* mainWindow, std::shared_ptr<App_Data::Issue> issue)
    : Issue(std::move(issue))
    , MainWindow(mainWindow)
    , Memberships(std::make_shared<App_Data::Memberships>())
{
    Name = QString::number(Issue->id);

    if (Issue->project)
        Project = MainWindow->FindProject(Issue->project->id);
    if (!Project)
        throw NoProjectError(Issue->id);
    if (Project->time_entry_activities) {
        for (const auto& activity : *Project->time_entry_activities) {
            if (activity)
                Activities.append(activity);
        }
    }

    // A panel that arrives while another issue's timer runs joins the others in waiting.
    const int running = MainWindow->RunningIssue();
    m_enabledByOthers = running == 0 || running == Issue->id;

    CreateDynamicBlock();
    // The list's figure; the issue's details wait until Edit needs them.
    set_SpentHours(Issue->spent_hours);

    Redmine& client = Client();
    // Each handler ends with this panel. Raises on a worker thread reach the panel only
    // through the queued hop, which checks it is still there.
    const QPointer<IssuePanel> self(this);
    const int issueId = Issue->id;
    client.GetMembershipsLoaded.Add(this, [self](Redmine*, const MembershipsEventArgs& args) {
        CallOnUiThread(self, &IssuePanel::SetMemberships, args);
    });
    client.GetMemberships(Issue->project->id);

    client.GetIssueLoaded.Add(this, [self, issueId](Redmine*, const IssueEventArgs& args) {
        // The reload after a booking is raised on a worker thread for every panel; only the
        // panel of that issue goes on to the UI thread.
        if (args.Issue && args.Issue->id == issueId)
            CallOnUiThread(self, &IssuePanel::SetProperties, args);
    });

    MainWindow->EnablePanel.Add(this, [self](Quorvel::MainWindow*, const IssueEventArgs& args) {
        CallOnUiThread(self, &IssuePanel::EnablePanel, args);
    });
}

IssuePanel::~IssuePanel()
{
    if (m_run)
        EndRun();
    if (m_clockThread)
        m_clockThread->wait();
    delete m_panel.data();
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
    return MainWindow->Redmine();
}

QString IssuePanel::InfoLine(const App_Data::Issue& issue, bool trimTracker)
{
    const QString tracker = NameOf(issue.tracker);
    return QStringList { NameOf(issue.priority).trimmed(), QString::number(issue.id),
        NameOf(issue.project).trimmed(), NameOf(issue.status).trimmed(),
        trimTracker ? tracker.trimmed() : tracker }
        .join(QStringLiteral(", "));
}

void IssuePanel::CreateDynamicBlock()
{
    const QString id = Name;
    const QString subject = Issue->subject.trimmed();
    const QString description = Issue->description.trimmed();

    // Tinted by the first letter of the subject; an empty subject is black on white. The
    // lookup upper-cases that one character by the current locale: a character whose capital
    // is no single character (the sharp s) finds no row, as upper-casing the whole subject
    // ("SS") would not tell.
    if (subject.isEmpty()) {
        BackgroundBrush = QColor(Qt::white);
        ForegroundBrush = QColor(Qt::black);
    } else {
        BackgroundBrush = LetterColorInfo::HexToColor(LetterColorInfo::BackgroundColorToHex(subject.at(0)));
        ForegroundBrush = LetterColorInfo::HexToColor(LetterColorInfo::ForegroundColorToHex(subject.at(0)));
    }

    // The block is narrower than these widths in a window of the smallest size: the texts give
    // way (and wrap) rather than overlap the times beside them or push the block wider.
    IssueName = MakeText(QStringLiteral("IssueName") + id, subject, 280, 20, true);
    IssueName->setToolTip(ToolTipOf(subject));
    IssueDescription = MakeText(QStringLiteral("IssueDescription") + id, description, 420, 50, true);
    IssueDescription->setToolTip(ToolTipOf(description));
    IssueProject = MakeText(QStringLiteral("IssueProject") + id, InfoLine(*Issue, true), 420, 20, true);
    QFont infoFont = IssueProject->font();
    infoFont.setPixelSize(12);
    infoFont.setWeight(QFont::Bold);
    IssueProject->setFont(infoFont);
    // One line each; of fixed size, so the texts that change every second lay out nothing else.
    IssueTimeLog = MakeText(QStringLiteral("IssueTimeLog") + id, QStringLiteral("00:00"), 45, 20, false);
    IssueLiveTime = MakeText(QStringLiteral("IssueLiveTime") + id, QStringLiteral("00:00"), 70, 20, false);

    btnStart = MakeButton(QStringLiteral("btnStart") + id, QStringLiteral("Start"));
    connect(btnStart, &QPushButton::clicked, this, &IssuePanel::BtnStart_Click);
    btnEdit = MakeButton(QStringLiteral("btnEdit") + id, QStringLiteral("Edit"));
    connect(btnEdit, &QPushButton::clicked, this, &IssuePanel::BtnEdit_Click);

    LiveTimeActivity = new ActivityComboBox;
    LiveTimeActivity->setObjectName(QStringLiteral("LiveTimeActivity") + id);
    LiveTimeActivity->setFixedWidth(120);
    QStringList activityNames;
    for (const auto& activity : Activities)
        activityNames.append(activity->name);
    LiveTimeActivity->addItems(activityNames);
    LiveTimeActivity->setCurrentIndex(activityNames.isEmpty() ? -1 : 0);

    auto* buttonRow = new QHBoxLayout;
    buttonRow->setSpacing(10);
    buttonRow->addStretch(1);
    buttonRow->addWidget(btnEdit);
    buttonRow->addWidget(LiveTimeActivity);
    buttonRow->addWidget(btnStart);

    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(10);
    titleRow->addWidget(IssueName, 1);
    titleRow->addWidget(IssueLiveTime);
    titleRow->addWidget(IssueTimeLog);
    titleRow->addStretch(0);

    auto* frame = new IssuePanelFrame;
    frame->setObjectName(QStringLiteral("IssuePanel") + id);
    frame->SetBackground(BackgroundBrush);
    // Every text of the block takes the letter colour from here.
    SetTextColor(frame, QPalette::WindowText, ForegroundBrush);

    auto* column = new QVBoxLayout(frame);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(5);
    column->addLayout(titleRow);
    column->addWidget(IssueProject);
    column->addWidget(IssueDescription);
    column->addLayout(buttonRow);
    m_panel = frame;

    UpdateStartAvailability();
}

void IssuePanel::UpdateStartAvailability()
{
    if (m_running)
        return;
    // While the last entry is on its way to the server there is no place for a new run's time:
    // the start waits for its answer, without a notice, since nothing is pending yet.
    const bool booking
        = MainWindow->IssuePanelViewModel() && MainWindow->IssuePanelViewModel()->Booker().BookingUnderWay();
    btnStart->setEnabled(m_enabledByOthers && !Activities.isEmpty() && !booking);
    btnStart->setToolTip(Activities.isEmpty() ? QStringLiteral("This project has no activity to book time on")
            : booking                         ? QStringLiteral("The last time entry is being booked")
                                              : QString());
    LiveTimeActivity->setEnabled(m_enabledByOthers);
}

void IssuePanel::set_SpentHours(std::optional<double> hours)
{
    if (!hours)
        return;
    Issue->spent_hours = hours;
    m_logged = Quorvel::TimeEntries::TotalTimeOf(*hours);
    if (MainWindow->RunningIssue() == Issue->id)
        return;
    ShowTimeLog();
}

void IssuePanel::ShowTimeLog()
{
    if (!IssueTimeLog)
        return;
    IssueTimeLog->setText(DurationText::HoursMinutes(std::chrono::seconds(m_logged).count()));
}

qint64 IssuePanel::Seconds() const
{
    if (!m_run)
        return 0;
    std::lock_guard lock(m_run->mutex);
    return m_run->seconds;
}

void IssuePanel::SetMemberships(const MembershipsEventArgs& args)
{
    if (Issue->project && args.ProjectId == Issue->project->id)
        Memberships = args.Memberships;
}

void IssuePanel::SetProperties(const IssueEventArgs& args)
{
    if (!args.Issue || args.Issue->id != Issue->id)
        return;
    // The issue alone (the reload after a booking) carries no lists: the ones known stay.
    if (args.Issue->allowed_statuses)
        Issue->allowed_statuses = args.Issue->allowed_statuses;
    if (args.Issue->watchers)
        Issue->watchers = args.Issue->watchers;
    set_SpentHours(args.Issue->spent_hours);
}

void IssuePanel::EnablePanel(const IssueEventArgs& args)
{
    if (args.IssueId == Issue->id)
        return;
    m_enabledByOthers = args.Enable;
    UpdateStartAvailability();
}

void IssuePanel::UpdateIssue(const std::shared_ptr<App_Data::Issue>& newer)
{
    if (!newer)
        return;
    const QString subject = newer->subject.trimmed();
    if (Issue->subject.trimmed() != subject) {
        Issue->subject = subject;
        IssueName->setText(subject);
    }
    const QString description = newer->description.trimmed();
    if (Issue->description.trimmed() != description) {
        Issue->description = description;
        IssueDescription->setText(description);
    }

    const bool sameInfo = NameOf(Issue->priority).trimmed() == NameOf(newer->priority).trimmed()
        && NameOf(Issue->project).trimmed() == NameOf(newer->project).trimmed()
        && NameOf(Issue->status).trimmed() == NameOf(newer->status).trimmed();
    if (!sameInfo) {
        if (!Issue->priority)
            Issue->priority = std::make_shared<Priority>();
        Issue->priority->name = NameOf(newer->priority).trimmed();
        if (!Issue->project)
            Issue->project = std::make_shared<IProject>();
        Issue->project->name = NameOf(newer->project).trimmed();
        if (!Issue->status)
            Issue->status = std::make_shared<Status>();
        Issue->status->name = NameOf(newer->status).trimmed();
        if (!Issue->tracker)
            Issue->tracker = std::make_shared<ITracker>();
        Issue->tracker->id = newer->tracker ? newer->tracker->id : 0;
        Issue->tracker->name = NameOf(newer->tracker);
        IssueProject->setText(InfoLine(*Issue, false));
    }
    set_SpentHours(newer->spent_hours);
}

void IssuePanel::BtnEdit_Click()
{
    if (m_detailsAwaited)
        return;
    m_detailsAwaited = true;
    // The statuses the issue may move to now, not when the panel was built. The answer is taken
    // (SetProperties) before the future finishes; a failed request opens the dialog all the same.
    Client().GetIssueDetails(Issue->id).then(this, [this] {
        m_detailsAwaited = false;
        OpenEditDialog();
    });
}

void IssuePanel::OpenEditDialog()
{
    auto* dialog = new EditDialog(*MainWindow, Issue, Memberships, MainWindow);
    // The window goes when it closes, also when this panel has left the list meanwhile.
    connect(dialog, &QDialog::finished, dialog, &QObject::deleteLater);
    // A refresh may drop the issue from the list while the dialog is open, and the panel with
    // it; what the user chose is sent all the same. The dialog, a child of the main window,
    // outlives the panel, so it carries the flow.
    const QPointer<IssuePanel> self(this);
    const QPointer<Quorvel::MainWindow> window = MainWindow;
    const std::shared_ptr<App_Data::Issue> issue = Issue;
    connect(dialog, &QDialog::finished, dialog, [self, window, issue, dialog] {
        const std::shared_ptr<EditIssue> edit = dialog->Result();
        if (!edit || !window)
            return;
        const QByteArray json = EditIssueSerializerContext::Default().EditIssue.Write(*edit);
        // The panel keeps the edited values either way (the next refresh brings the
        // server's copy), but a refused update is told to the user.
        window->Redmine()
            .UpdateIssue(QString::number(issue->id), json)
            .then(window.data(), [window](const ApiResponse<QString>& reply) {
                if (reply.ErrorMessage.isEmpty() || !window)
                    return;
                MessageDialog::ShowOver(window, QStringLiteral("Save"),
                    MessageDialog::WithReasons(QStringLiteral("Error updating issue"), reply.Errors));
            });
        if (!self)
            return;
        // The dialog has written the chosen values into the issue.
        self->IssueName->setText(issue->subject.trimmed());
        self->IssueDescription->setText(issue->description);
        self->IssueProject->setText(InfoLine(*issue, false));
    });
    dialog->open();
}

void IssuePanel::BtnStart_Click()
{
    if (btnStart->text() == QStringLiteral("Start"))
        StartRun();
    else
        StopRun();
}

void IssuePanel::SetStartButtonLook(bool running)
{
    btnStart->setText(running ? QStringLiteral("Stop") : QStringLiteral("Start"));
    SetTextColor(btnStart, QPalette::ButtonText, running ? RunningRed : IdleBlack);
    SetWeight(btnStart, running ? QFont::Bold : QFont::Normal);
}

void IssuePanel::StartRun()
{
    // Time that cannot be booked is not counted (the tray's "Play" comes here directly).
    if (Activities.isEmpty())
        return;

    TimeEntryBooker& booker = MainWindow->IssuePanelViewModel()->Booker();
    TimeEntryBooker::Entry entry;
    entry.Issue = Issue->id;
    const auto account = MainWindow->Account();
    entry.UserID = account && account->user ? account->user->id : 0;
    const int index = LiveTimeActivity->currentIndex();
    entry.Activity = index >= 0 && index < Activities.size() ? Activities.at(index)->id : 0;
    entry.SpentOn = QDate::currentDate();
    const TimeEntryBooker::StartResult start = booker.Start(entry);
    if (start.Verdict == TimeEntryBooker::StartVerdict::BookingUnderWay) {
        UpdateStartAvailability();
        return;
    }
    if (start.Verdict == TimeEntryBooker::StartVerdict::EntryPending) {
        MessageDialog::ShowOver(
            MainWindow, QStringLiteral("Notice"), QStringLiteral("There is pending time entry to submit"));
        booker.SubmitKept(TimeEntryBooker::Trigger::UserAsked);
        return;
    }

    SetStartButtonLook(true);
    m_running = true;
    btnStart->setToolTip(QString());
    MainWindow->OnEnablePanel(false, Issue->id);
    MainWindow->set_RunningIssue(Issue->id);
    LiveTimeActivity->setEnabled(false);

    if (m_clockThread) {
        m_clockThread->wait();
        m_clockThread.reset();
    }
    m_run = std::make_shared<ClockRun>(start.Run);
    m_clockThread = ThreadHandOver::StartNamedThread(
        QStringLiteral("ClockThread") + Name, [this, run = m_run, &booker] { StartClock(run, booker); });
}

void IssuePanel::StartClock(std::shared_ptr<ClockRun> run, TimeEntryBooker& booker)
{
    // Runs on the clock thread: it touches no control and no field of the panel but the run,
    // and reaches the panel only through the UI thread.
    using Clock = std::chrono::steady_clock;
    const QPointer<IssuePanel> self(this);
    const auto start = Clock::now();
    const auto period = ClockPeriod();
    for (qint64 tick = 1;; ++tick) {
        std::unique_lock lock(run->mutex);
        if (!run->running)
            return;
        try {
            run->seconds += 1;
            const qint64 seconds = run->seconds;
            // The file write that this may start must not hold up a stop on the UI thread.
            lock.unlock();
            booker.Count(run->number, seconds);
            lock.lock();
            ThreadHandOver::PostToUiThread(self, [self, run, seconds] { self->ShowLiveTime(run, seconds); });
        } catch (const std::exception& error) {
            Console::Line(QString::fromLocal8Bit(error.what()));
        }
        // The n-th count comes n - 1 periods after the start, however long each tick took.
        run->wake.wait_until(lock, start + period * tick, [&run] { return !run->running; });
    }
}

void IssuePanel::ShowLiveTime(const std::shared_ptr<ClockRun>& run, qint64 seconds)
{
    // A tick that was under way when the timer stopped leaves the reset to "00:00" alone.
    if (run != m_run || !m_running || !IssueLiveTime)
        return;
    const auto logged = m_logged;
    SetWeight(IssueLiveTime, QFont::Bold);
    SetTextColor(IssueLiveTime, QPalette::WindowText, RunningRed);
    IssueLiveTime->setText(DurationText::HoursMinutesSeconds(std::chrono::seconds(logged).count() + seconds));
}

qint64 IssuePanel::EndRun()
{
    qint64 seconds = 0;
    {
        std::lock_guard lock(m_run->mutex);
        m_run->running = false;
        seconds = m_run->seconds;
    }
    m_run->wake.notify_all();
    m_run.reset();
    return seconds;
}

void IssuePanel::StopRun()
{
    SetStartButtonLook(false);
    m_running = false;
    const qint64 seconds = m_run ? EndRun() : 0;
    if (IssueLiveTime) {
        SetWeight(IssueLiveTime, QFont::Normal);
        SetTextColor(IssueLiveTime, QPalette::WindowText, ForegroundBrush);
        IssueLiveTime->setText(QStringLiteral("00:00"));
    }
    LiveTimeActivity->setEnabled(true);
    MainWindow->OnEnablePanel(true, Issue->id);
    MainWindow->set_RunningIssue(0);
    UpdateStartAvailability();

    // What the booking needs was taken at the start; the count is the one of this moment.
    MainWindow->IssuePanelViewModel()->Booker().Stop(seconds);
}

qint64 IssuePanel::EndRunForExit()
{
    if (!m_running || !m_run)
        return -1;
    m_running = false;
    return EndRun();
}

} // namespace Quorvel::App_Data
