#include "shell/TimeEntryBooker.h"

#include "records/SettingsFile.h"
#include "redmine/Console.h"
#include "redmine/Redmine.h"
#include "redmine/ThreadHandOver.h"
#include "redmine/UrlValidator.h"
#include "shell/IssuePanel.h"
#include "shell/IssuePanelViewModel.h"
#include "shell/MainWindow.h"
#include "shell/MessageDialog.h"
#include "shell/ProcessEnding.h"

#include <QApplication>
#include <QThread>

namespace Quorvel {

namespace {

const QString DateFormat = QStringLiteral("yyyy-MM-dd");
// The server stamps an entry with its own clock, which may be behind ours. Used only for an
// entry sent without the server's list of what was there before (see AlreadyBooked).
constexpr qint64 ClockSkewSeconds = 600;

std::mutex clockMutex;
std::function<QDateTime()> clock; // under clockMutex; empty: the system's

// Whether `booked`, an entry the server listed, could be taken for the booking of `entry`:
// the same hours, and the same issue and user where the server names them.
bool CouldBeBookingOf(const Quorvel::Timer& entry, const Quorvel::TimeEntry& booked)
{
    if (qAbs(booked.hours - Redmine::HoursOf(entry.Seconds)) >= 0.005)
        return false;
    return !(booked.issue && booked.issue->id != entry.Issue)
        && !(booked.user && booked.user->id != entry.UserID);
}

// The ids of the entries in `listed` that could be taken for `entry`'s own, or none when the
// list did not come whole (an id missing from an incomplete list would pass an older entry for
// a new one) or holds more of them than a mark keeps. Only those are ever compared, and they
// go into the settings file, which must stay small enough to be read back.
std::optional<QList<int>> IdsOf(const Quorvel::Timer& entry, const ApiResponse<Quorvel::TimeEntries>& listed)
{
    if (!listed.ErrorMessage.isEmpty() || !listed.Data || !listed.Data->time_entries)
        return std::nullopt;
    const auto& entries = *listed.Data->time_entries;
    if (listed.Data->total_count > entries.size())
        return std::nullopt;
    QList<int> ids;
    for (const auto& booked : entries) {
        if (!booked || booked->id <= 0)
            return std::nullopt;
        if (CouldBeBookingOf(entry, *booked))
            ids.append(booked->id);
    }
    if (ids.size() > TimeEntryBooker::MaxEntriesBeforeSent)
        return std::nullopt;
    return ids;
}

void Settle(Quorvel::Timer& timer)
{
    timer = Quorvel::Timer();
}

bool SameEntry(const Quorvel::Timer& a, const Quorvel::Timer& b)
{
    return a.Issue == b.Issue && a.UserID == b.UserID && a.Activity == b.Activity && a.Seconds == b.Seconds
        && a.SpentOn == b.SpentOn && a.Server == b.Server;
}

// Whether `entry` may be booked while Settings hold `address`. An entry that names no server
// (its file held no address either) goes wherever Settings point.
bool BookableAt(const Quorvel::Timer& entry, const QString& address)
{
    return entry.Server.isEmpty() || UrlValidator::SameServer(entry.Server, address);
}

QString Describe(const Quorvel::Timer& entry)
{
    const QDate day = QDate::fromString(entry.SpentOn, DateFormat);
    return QStringLiteral("issue #%1, %2 h on %3")
        .arg(entry.Issue)
        .arg(Redmine::HoursOf(entry.Seconds))
        .arg((day.isValid() ? day : QDate::currentDate()).toString(DateFormat));
}

// The name of the issue's project as the window knows it, or empty; UI thread.
QString ProjectNameOf(const Quorvel::MainWindow& window, int issueId)
{
    if (const Quorvel::IssuePanelViewModel* panels = window.IssuePanelViewModel()) {
        const IssuePanel* panel = panels->FindPanel(issueId);
        if (panel && panel->Project())
            return panel->Project()->name;
    }
    for (const auto& list : { window.Issues(), window.IssuesAssigned(), window.IssuesWatchers() }) {
        if (!list || !list->issues)
            continue;
        for (const auto& issue : *list->issues) {
            if (issue && issue->id == issueId && issue->project)
                return issue->project->name;
        }
    }
    return QString();
}

QString KeptForItsServer(const Quorvel::Timer& entry)
{
    return QStringLiteral("Time kept for its own server %1: %2").arg(entry.Server.trimmed(), Describe(entry));
}

} // namespace

// One place where booking threads wait for the server, so that the booker's end can wake
// them all. Futures finish on pool threads and hand their result over under the same lock.
struct TimeEntryBooker::Wait
{
    std::mutex mutex;
    std::condition_variable wake;
    bool stopping = false;
};

namespace {

// What `start` hands to the callback it is given, or nothing when the booker is stopping
// first. The callback runs on a pool thread and hands its value over under the room's lock.
template <class T, class Start>
std::optional<T> WaitFor(const std::shared_ptr<TimeEntryBooker::Wait>& room, Start start)
{
    auto result = std::make_shared<std::optional<T>>();
    start([room, result](const T& value) {
        {
            std::lock_guard lock(room->mutex);
            *result = value;
        }
        room->wake.notify_all();
    });
    std::unique_lock lock(room->mutex);
    room->wake.wait(lock, [&] { return result->has_value() || room->stopping; });
    return room->stopping ? std::nullopt : *result;
}

} // namespace

TimeEntryBooker::TimeEntryBooker(Quorvel::MainWindow* mainWindow)
    : m_mainWindow(mainWindow)
    , m_wait(std::make_shared<Wait>())
{
}

TimeEntryBooker::~TimeEntryBooker()
{
    StopWaiting();
    std::list<std::unique_ptr<QThread>> threads;
    {
        std::lock_guard lock(m_mutex);
        threads.swap(m_threads);
    }
    for (auto& thread : threads)
        thread->wait();
    // The one way a thread checker sees QThread::wait's ordering (see StartNamedThread).
    m_finishedThreadCount.load(std::memory_order_acquire);
}

void TimeEntryBooker::StopWaiting()
{
    {
        std::lock_guard lock(m_wait->mutex);
        m_wait->stopping = true;
    }
    m_wait->wake.notify_all();
}

Redmine& TimeEntryBooker::Client() const
{
    return m_mainWindow->Redmine();
}

TimeEntryBooker::State TimeEntryBooker::CurrentState() const
{
    std::lock_guard lock(m_mutex);
    return m_state;
}

bool TimeEntryBooker::EntryPending() const
{
    std::lock_guard lock(m_mutex);
    if (m_state == State::Running)
        return false;
    bool pending = false;
    m_mainWindow->ChangeSettings(
        [&pending](Settings& settings) { pending = settings.IssueTime && !settings.IssueTime->Submitted; });
    return pending;
}

void TimeEntryBooker::SetStateChangedHandler(std::function<void()> handler)
{
    std::lock_guard lock(m_mutex);
    m_stateChanged = std::move(handler);
}

void TimeEntryBooker::NotifyStateChanged()
{
    std::function<void()> handler;
    {
        std::lock_guard lock(m_mutex);
        handler = m_stateChanged;
    }
    if (handler)
        ThreadHandOver::PostToUiThread(std::move(handler));
}

TimeEntryBooker::StartResult TimeEntryBooker::Start(const Entry& entry)
{
    std::lock_guard lock(m_mutex);
    if (m_state != State::Idle)
        return { StartVerdict::BookingUnderWay, 0 };
    bool pending = false;
    m_mainWindow->ChangeSettings([&](Settings& settings) {
        if (!settings.IssueTime)
            settings.IssueTime = std::make_shared<Quorvel::Timer>();
        Quorvel::Timer& timer = *settings.IssueTime;
        if (!timer.Submitted) {
            pending = true;
            return;
        }
        // From now on the run stands in the file as the pending entry, so that whatever ends
        // the program, the next start books what was counted.
        timer.Issue = entry.Issue;
        timer.UserID = entry.UserID;
        timer.Activity = entry.Activity;
        timer.Seconds = 0;
        timer.Submitted = false;
        timer.SpentOn = (entry.SpentOn.isValid() ? entry.SpentOn : QDate::currentDate()).toString(DateFormat);
        timer.SentAt.clear();
        timer.EntriesBeforeSent.reset();
        timer.Server = settings.RedmineUrl;
    });
    if (pending)
        return { StartVerdict::EntryPending, 0 };
    m_state = State::Running;
    m_savedSeconds = -1;
    ProcessEnding::SetTimeAtStake(true);
    return { StartVerdict::Started, ++m_run };
}

void TimeEntryBooker::Count(int run, qint64 seconds)
{
    bool save = false;
    {
        std::lock_guard lock(m_mutex);
        if (m_state != State::Running || run != m_run)
            return;
        m_mainWindow->ChangeSettings([seconds](Settings& settings) {
            if (settings.IssueTime && !settings.IssueTime->Submitted)
                settings.IssueTime->Seconds = seconds;
        });
        if (m_savedSeconds < 0 || seconds - m_savedSeconds >= 60) {
            m_savedSeconds = seconds;
            save = true;
        }
    }
    // Written beside the clock, which keeps to its schedule; a write still under way takes the
    // newest count with it, since a save takes its snapshot when its turn comes.
    if (save && !m_saveUnderWay.exchange(true))
        StartThread(QStringLiteral("SaveRunningTime"), [this] {
            m_saveUnderWay = false;
            // Told by the window; the count stays in memory and the next one tries again.
            if (!m_mainWindow->SaveSettings()) {
                std::lock_guard lock(m_mutex);
                m_savedSeconds = -1;
            }
        });
}

void TimeEntryBooker::Stop(qint64 seconds)
{
    int issue = 0;
    const bool tooShort = Redmine::HoursOf(seconds) < 0.02;
    {
        std::lock_guard lock(m_mutex);
        if (m_state != State::Running)
            return;
        m_mainWindow->ChangeSettings([&](Settings& settings) {
            if (settings.IssueTime && !settings.IssueTime->Submitted) {
                settings.IssueTime->Seconds = seconds;
                issue = settings.IssueTime->Issue;
                // Too short to be booked: settled at once, so the next start need not wait.
                if (tooShort)
                    Settle(*settings.IssueTime);
            }
        });
        m_state = tooShort ? State::Idle : State::Booking;
        if (tooShort)
            ProcessEnding::SetTimeAtStake(false);
    }
    if (tooShort) {
        // Dropped by the booking rule; said where the user looks, so the run is not taken as booked.
        m_mainWindow->ShowStatus(QStringLiteral("Not booked: under 2 minutes"));
        StartThread(QStringLiteral("TimeSubmission") + QString::number(issue), [this, issue] {
            // Settled in memory; a failed save is told and made again by the settings loop.
            static_cast<void>(m_mainWindow->SaveSettings());
            if (issue != 0)
                Client().GetIssue(issue);
        });
        return;
    }
    NotifyStateChanged();
    StartThread(QStringLiteral("TimeSubmission") + QString::number(issue),
        [this, issue] { BookPendingEntry(Trigger::Stopped, issue); });
}

void TimeEntryBooker::ExitRunning(qint64 seconds)
{
    std::lock_guard lock(m_mutex);
    if (m_state != State::Running)
        return;
    m_mainWindow->ChangeSettings([seconds](Settings& settings) {
        if (settings.IssueTime && !settings.IssueTime->Submitted)
            settings.IssueTime->Seconds = seconds;
    });
    m_state = State::Idle;
}

bool TimeEntryBooker::BeginBooking(Trigger trigger)
{
    std::lock_guard lock(m_mutex);
    if (m_state != State::Idle)
        return false;
    {
        std::lock_guard wait(m_wait->mutex);
        if (m_wait->stopping)
            return false;
    }
    const auto account = m_mainWindow->Account();
    const int userId = account && account->user ? account->user->id : 0;
    bool ready = false;
    QString keptForItsServer;
    m_mainWindow->ChangeSettings([&](Settings& settings) {
        Quorvel::Timer* timer = settings.IssueTime.get();
        if (!timer || timer->Submitted)
            return;
        // Not even asked about on another server; the status bar names it (KeptElsewhere).
        if (!BookableAt(*timer, settings.RedmineUrl)) {
            keptForItsServer = KeptForItsServer(*timer);
            return;
        }
        // Redmine refuses an entry of user 0 for good; it waits for the account instead.
        if (timer->UserID == 0 && timer->Issue != 0) {
            if (userId == 0)
                return;
            timer->UserID = userId;
        }
        ready = true;
    });
    if (!ready) {
        if (!keptForItsServer.isEmpty()) {
            if (trigger == Trigger::UserAsked)
                Console::Line(keptForItsServer);
            return false;
        }
        if (trigger == Trigger::UserAsked && userId == 0)
            Console::Line(QStringLiteral("The pending time entry waits until the account is loaded"));
        return false;
    }
    m_state = State::Booking;
    return true;
}

bool TimeEntryBooker::SubmitKept(Trigger trigger)
{
    if (!BeginBooking(trigger))
        return false;
    NotifyStateChanged();
    StartThread(QStringLiteral("RetryTimeSubmission"), [this, trigger] { BookPendingEntry(trigger, 0); });
    return true;
}

void TimeEntryBooker::SubmitKeptHere(Trigger trigger)
{
    Q_ASSERT(QThread::currentThread() != qApp->thread());
    if (!BeginBooking(trigger))
        return;
    NotifyStateChanged();
    BookPendingEntry(trigger, 0);
}

QString TimeEntryBooker::KeptElsewhere(const Settings& settings)
{
    const Quorvel::Timer* entry = settings.IssueTime.get();
    if (!entry || entry->Submitted || entry->Issue == 0 || BookableAt(*entry, settings.RedmineUrl))
        return {};
    return KeptForItsServer(*entry);
}

bool TimeEntryBooker::OnItsServer(const Quorvel::Timer& entry) const
{
    bool bookable = false;
    m_mainWindow->ChangeSettings(
        [&](Settings& settings) { bookable = BookableAt(entry, settings.RedmineUrl); });
    return bookable;
}

void TimeEntryBooker::SetClock(std::function<QDateTime()> clockOfTests)
{
    std::lock_guard lock(clockMutex);
    clock = std::move(clockOfTests);
}

QDateTime TimeEntryBooker::Now()
{
    std::lock_guard lock(clockMutex);
    return clock ? clock().toUTC() : QDateTime::currentDateTimeUtc();
}

std::optional<ApiResponse<TimeEntries>> TimeEntryBooker::FindDayEntries(const Quorvel::Timer& entry)
{
    QDate day = QDate::fromString(entry.SpentOn, DateFormat);
    if (!day.isValid())
        day = QDate::currentDate();
    return WaitFor<ApiResponse<TimeEntries>>(m_wait, [&](auto done) {
        Client().FindTimeEntries(entry.Issue, entry.UserID, day, std::move(done), entry.Server);
    });
}

std::optional<bool> TimeEntryBooker::AlreadyBooked(
    const Quorvel::Timer& entry, const ApiResponse<TimeEntries>& listed)
{
    if (!listed.ErrorMessage.isEmpty() || !listed.Data)
        return std::nullopt;
    const QDateTime earliest = QDateTime::fromString(entry.SentAt, Qt::ISODate).addSecs(-ClockSkewSeconds);
    for (const auto& booked :
        listed.Data->time_entries.value_or(QList<std::shared_ptr<Quorvel::TimeEntry>>())) {
        if (!booked || !CouldBeBookingOf(entry, *booked))
            continue;
        // What the server listed before the post is an answer of its own, which no clock can
        // skew: an entry it did not list then was made since, by the post whose answer was lost.
        if (entry.EntriesBeforeSent) {
            if (booked->id > 0 && !entry.EntriesBeforeSent->contains(booked->id))
                return true;
            continue;
        }
        // Sent by an older version, or when the server could not list the day: only our
        // own stamp is known.
        const QDateTime created = booked->created_on.ToQDateTime();
        if (created.isValid() && created >= earliest)
            return true;
    }
    return false;
}

void TimeEntryBooker::BookPendingEntry(Trigger trigger, int issueForReload)
{
    Quorvel::Timer entry;
    m_mainWindow->ChangeSettings([&entry](Settings& settings) {
        if (settings.IssueTime)
            entry = *settings.IssueTime;
    });
    const auto settleAndSave = [this, &entry] {
        m_mainWindow->ChangeSettings([&entry](Settings& settings) {
            if (settings.IssueTime && !settings.IssueTime->Submitted && SameEntry(*settings.IssueTime, entry))
                Settle(*settings.IssueTime);
        });
        // Should this fail, the file keeps the entry marked as sent, and the server's entries
        // settle it at the next attempt; the save is told and made again by the settings loop.
        static_cast<void>(m_mainWindow->SaveSettings());
    };
    const auto reload = [this, &entry, issueForReload] {
        const int issue = entry.Issue != 0 ? entry.Issue : issueForReload;
        if (issue != 0)
            Client().GetIssue(issue);
    };
    const bool told = trigger == Trigger::Stopped || trigger == Trigger::UserAsked;
    // The address may have changed since the booking began; the client checks again at the
    // moment of each request.
    if (!entry.Submitted && !OnItsServer(entry)) {
        Console::Line(KeptForItsServer(entry));
        Finish();
        return;
    }

    if (!entry.Submitted && entry.Issue != 0 && entry.UserID == 0) {
        const auto account = m_mainWindow->Account();
        entry.UserID = account && account->user ? account->user->id : 0;
        if (entry.UserID == 0) {
            // Redmine refuses an entry of user 0 for good; it waits for the account instead.
            Console::Line(QStringLiteral("Kept to be booked later: ") + Describe(entry)
                + QStringLiteral(" (the account is not loaded yet)"));
            if (told)
                ShowMessage(QStringLiteral("Error submitting time entry\n\nKept to be booked later: %1.\n%2")
                                .arg(Describe(entry), QStringLiteral("The account is not loaded yet")));
            Finish();
            return;
        }
        m_mainWindow->ChangeSettings([&entry](Settings& settings) {
            Quorvel::Timer* timer = settings.IssueTime.get();
            if (timer && !timer->Submitted && timer->Issue == entry.Issue && timer->UserID == 0)
                timer->UserID = entry.UserID;
        });
    }

    // Nothing pending, an entry without an issue (nothing to book), or less than the
    // shortest booking: settled without a post.
    if (entry.Submitted || entry.Issue == 0 || Redmine::HoursOf(entry.Seconds) < 0.02) {
        if (!entry.Submitted)
            settleAndSave();
        if (entry.Issue != 0)
            reload();
        Finish();
        return;
    }

    const bool sentBefore = QDateTime::fromString(entry.SentAt, Qt::ISODate).isValid();
    // What the server holds of this issue, user and day before the post goes out; after a lost
    // answer it tells the post's own entry from one that was there already.
    const std::optional<ApiResponse<TimeEntries>> listed = FindDayEntries(entry);
    {
        std::lock_guard lock(m_wait->mutex);
        if (m_wait->stopping || !listed)
            return;
    }
    if (!OnItsServer(entry)) {
        Console::Line(KeptForItsServer(entry));
        Finish();
        return;
    }
    const std::optional<QList<int>> entriesBefore = IdsOf(entry, *listed);
    if (sentBefore) {
        const std::optional<bool> booked = AlreadyBooked(entry, *listed);
        if (!booked) {
            Console::Line(QStringLiteral("Kept to be booked later: ") + Describe(entry)
                + QStringLiteral(" (the server could not tell whether an earlier post of it was booked)"));
            if (told)
                ShowMessage(QStringLiteral("Error submitting time entry\n\nKept to be booked later: %1.\n%2")
                                .arg(Describe(entry),
                                    QStringLiteral("The server could not be asked whether an earlier "
                                                   "attempt already booked it")));
            Finish();
            return;
        }
        if (*booked) {
            Console::Line(QStringLiteral("Already booked by an earlier post: ") + Describe(entry));
            settleAndSave();
            reload();
            Finish();
            return;
        }
    }

    // Marked as sent before it goes out: from here on, whatever happens to the answer (or to
    // this process), the entry is not posted again without asking the server first.
    // A post again after a check keeps its first stamp, and takes the check's list.
    const QString stamp = sentBefore ? entry.SentAt : Now().toString(Qt::ISODate);
    m_mainWindow->ChangeSettings([&entry, &stamp, &entriesBefore](Settings& settings) {
        if (settings.IssueTime && !settings.IssueTime->Submitted && SameEntry(*settings.IssueTime, entry)) {
            settings.IssueTime->SentAt = stamp;
            settings.IssueTime->EntriesBeforeSent = entriesBefore;
        }
    });
    entry.SentAt = stamp;
    entry.EntriesBeforeSent = entriesBefore;
    // Posted without its mark on disk, an entry that the server booked would be posted again by
    // the next start if this one is killed before the answer is saved.
    if (const SettingsStore::SaveResult marked = m_mainWindow->SaveSettings(); !marked) {
        if (!sentBefore)
            m_mainWindow->ChangeSettings([&entry](Settings& settings) {
                if (settings.IssueTime && !settings.IssueTime->Submitted
                    && SameEntry(*settings.IssueTime, entry) && settings.IssueTime->SentAt == entry.SentAt) {
                    settings.IssueTime->SentAt.clear();
                    settings.IssueTime->EntriesBeforeSent.reset();
                }
            });
        Console::Line(QStringLiteral("Kept to be booked later: ") + Describe(entry)
            + QStringLiteral(" (the settings could not be saved: ") + marked.Error + QStringLiteral(")"));
        if (told)
            ShowMessage(
                QStringLiteral("Error submitting time entry\n\nKept to be booked later: %1.\n%2")
                    .arg(Describe(entry), QStringLiteral("Settings could not be saved: ") + marked.Error));
        Finish();
        return;
    }

    const QDate day = QDate::fromString(entry.SpentOn, DateFormat);
    const auto result = WaitFor<TimeEntryBooking>(m_wait, [&](auto done) {
        Client().BookTimeEntry(
            entry.Issue, entry.UserID, entry.Activity, entry.Seconds, day, std::move(done), entry.Server);
    });
    if (!result)
        return; // the program is ending; the entry stays pending, marked as sent

    switch (result->Result) {
    case TimeEntryBooking::Outcome::Booked:
        settleAndSave();
        reload();
        break;
    case TimeEntryBooking::Outcome::Refused:
        Console::Line(QStringLiteral("Refused by the server, not booked: ") + Describe(entry)
            + QStringLiteral(": ") + result->Reason);
        settleAndSave();
        if (result->Response.StatusCode == 403)
            ShowRefusedByRole(entry, result->Reason);
        else
            ShowMessage(
                QStringLiteral("Error submitting time entry\n\nNot booked: %1.\n%2\nPlease book it by hand.")
                    .arg(Describe(entry), result->Reason));
        break;
    case TimeEntryBooking::Outcome::Kept:
        Console::Line(QStringLiteral("Kept to be booked later: ") + Describe(entry) + QStringLiteral(": ")
            + result->Reason);
        if (!result->MayHaveArrived && !sentBefore) {
            // It never left: the next attempt need not ask the server first.
            m_mainWindow->ChangeSettings([&entry](Settings& settings) {
                if (settings.IssueTime && !settings.IssueTime->Submitted
                    && SameEntry(*settings.IssueTime, entry)) {
                    settings.IssueTime->SentAt.clear();
                    settings.IssueTime->EntriesBeforeSent.reset();
                }
            });
            // Should this fail, the next attempt only asks the server first.
            static_cast<void>(m_mainWindow->SaveSettings());
        }
        if (told)
            ShowMessage(QStringLiteral("Error submitting time entry\n\nKept to be booked later: %1.\n%2")
                            .arg(Describe(entry), result->Reason));
        break;
    }
    Finish();
}

void TimeEntryBooker::Finish()
{
    {
        std::lock_guard lock(m_mutex);
        if (m_state == State::Booking)
            m_state = State::Idle;
        if (m_state == State::Idle)
            ProcessEnding::SetTimeAtStake(false);
    }
    m_idle.notify_all();
    NotifyStateChanged();
}

bool TimeEntryBooker::WaitForBookings(std::chrono::milliseconds timeout)
{
    std::unique_lock lock(m_mutex);
    return m_idle.wait_for(lock, timeout, [this] { return m_state != State::Booking; });
}

void TimeEntryBooker::StartThread(const QString& name, std::function<void()> body)
{
    std::lock_guard lock(m_mutex);
    m_threads.remove_if([](const std::unique_ptr<QThread>& thread) { return thread->isFinished(); });
    m_threads.push_back(ThreadHandOver::StartNamedThread(name, std::move(body), &m_finishedThreadCount));
}

void TimeEntryBooker::ShowRefusedByRole(const Quorvel::Timer& entry, const QString& reason)
{
    // The project is looked up where the panels and lists live, when the message is made.
    ThreadHandOver::PostToUiThread([room = m_wait, window = m_mainWindow, issue = entry.Issue,
                                       described = Describe(entry), reason] {
        {
            std::lock_guard lock(room->mutex);
            if (room->stopping)
                return;
        }
        QString project = ProjectNameOf(*window, issue);
        if (project.isEmpty())
            project = QStringLiteral("the project of issue #%1").arg(issue);
        MessageDialog::ShowOver(window, QStringLiteral("Save"),
            QStringLiteral("Error submitting time entry\n\nNot booked: %1.\n%2\n%3\nPlease book it by hand.")
                .arg(described, QStringLiteral("Your role may not log time on ") + project, reason));
    });
}

void TimeEntryBooker::ShowMessage(const QString& text)
{
    // Made on the UI thread. The booker goes before the main window does, so a booker that
    // is not stopping yet has a window to show it over.
    ThreadHandOver::PostToUiThread([room = m_wait, window = m_mainWindow, text] {
        {
            std::lock_guard lock(room->mutex);
            if (room->stopping)
                return;
        }
        MessageDialog::ShowOver(window, QStringLiteral("Save"), text);
    });
}

} // namespace Quorvel
