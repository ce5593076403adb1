#include "shell/TimeEntryBooker.h"

#include "records/Settings.h"
#include "redmine/Redmine.h"
#include "shell/MainWindow.h"
#include "shell/MessageDialog.h"

#include <QApplication>
#include <QPointer>
#include <QThread>
#include <thread>

namespace Quorvel::App_Data {

namespace {

void Settle(Quorvel::Timer& timer)
{
    timer.Issue = 0;
    timer.UserID = 0;
    timer.Activity = 0;
    timer.Seconds = 0;
    timer.Submitted = true;
}

} // namespace

TimeEntryBooker::TimeEntryBooker(Quorvel::MainWindow* mainWindow)
    : m_mainWindow(mainWindow)
{
}

TimeEntryBooker::~TimeEntryBooker()
{
    // Bookings still waiting for the server give up and keep their entry as the pending one.
    m_stopping = true;
    std::list<std::unique_ptr<QThread>> threads;
    {
        std::lock_guard lock(m_mutex);
        threads.swap(m_threads);
    }
    for (auto& thread : threads)
        thread->wait();
    // Pairs with the release at the end of each thread, those pruned as finished without a
    // wait included: QThread's own hand-over lies inside Qt, where a thread checker cannot see.
    m_endedThreads.load(std::memory_order_acquire);
}

Redmine& TimeEntryBooker::Client() const
{
    return m_mainWindow->Redmine();
}

bool TimeEntryBooker::Retryable(int statusCode)
{
    // 500 is also what the client reports when the request itself failed (no connection,
    // time-out); only a 4xx answer means the server has looked at the entry and refused it.
    return statusCode < 400 || statusCode >= 500;
}

int TimeEntryBooker::Post(const Entry& entry, const std::function<bool()>& keepWaiting)
{
    Q_ASSERT(QThread::currentThread() != qApp->thread());
    QFuture<ApiResponse<NewTimeEntryResponse>> post = Client().PostTimeEntries(
        entry.Issue, entry.UserID, entry.Activity, QStringLiteral(""), entry.Seconds);
    while (!post.isFinished()) {
        if (m_stopping || (keepWaiting && !keepWaiting()))
            return 500;
        QThread::msleep(10);
    }
    const ApiResponse<NewTimeEntryResponse> response = post.result();
    if (response.ErrorMessage.isEmpty())
        return 0;
    return response.StatusCode == 0 ? 500 : response.StatusCode;
}

void TimeEntryBooker::StartThread(const QString& name, std::function<void()> body)
{
    std::lock_guard lock(m_mutex);
    m_threads.remove_if([](const std::unique_ptr<QThread>& thread) { return thread->isFinished(); });
    std::unique_ptr<QThread> thread(QThread::create([this, body = std::move(body)] {
        body();
        m_endedThreads.fetch_add(1, std::memory_order_release);
    }));
    thread->setObjectName(name);
    thread->start();
    m_threads.push_back(std::move(thread));
}

void TimeEntryBooker::Book(const Entry& entry)
{
    {
        std::lock_guard lock(m_mutex);
        m_inFlight.append(entry);
    }
    ++m_bookingsInFlight;
    StartThread(QStringLiteral("TimeSubmission") + QString::number(entry.Issue), [this, entry] {
        const int status = Post(entry);
        if (status == 0) {
            bool changed = false;
            m_mainWindow->ChangeSettings([&changed](Settings& settings) {
                if (!settings.IssueTime)
                    settings.IssueTime = std::make_shared<Quorvel::Timer>();
                changed = !settings.IssueTime->Submitted || settings.IssueTime->Issue != 0;
                Settle(*settings.IssueTime);
            });
            if (changed)
                m_mainWindow->SaveSettings();
            Client().GetTimeEntries(entry.Issue);
        } else {
            if (Retryable(status))
                RecordPending(entry);
            if (!m_stopping)
                ShowFailure();
        }
        {
            std::lock_guard lock(m_mutex);
            for (qsizetype i = 0; i < m_inFlight.size(); ++i) {
                const Entry& e = m_inFlight.at(i);
                if (e.Issue == entry.Issue && e.Seconds == entry.Seconds && e.Activity == entry.Activity) {
                    m_inFlight.removeAt(i);
                    break;
                }
            }
        }
        --m_bookingsInFlight;
    });
}

void TimeEntryBooker::RetryPending()
{
    StartThread(QStringLiteral("RetryTimeSubmission"), [this] { PostPendingEntry(true); });
}

TimeEntryBooker::Outcome TimeEntryBooker::PostPendingEntry(
    bool showFailure, std::function<bool()> keepWaiting)
{
    bool expected = false;
    if (!m_pendingPostInFlight.compare_exchange_strong(expected, true))
        return Outcome::AlreadyPosting;
    struct Release
    {
        std::atomic<bool>& flag;
        ~Release() { flag = false; }
    } release { m_pendingPostInFlight };

    Entry entry;
    bool pending = false;
    m_mainWindow->ChangeSettings([&](Settings& settings) {
        if (settings.IssueTime && !settings.IssueTime->Submitted) {
            pending = true;
            entry = { settings.IssueTime->Issue, settings.IssueTime->UserID, settings.IssueTime->Activity,
                settings.IssueTime->Seconds };
        }
    });
    if (!pending)
        return Outcome::NothingPending;

    const int status = Post(entry, keepWaiting);
    if (status != 0 && Retryable(status)) {
        if (showFailure && !m_stopping)
            ShowFailure();
        return Outcome::Kept;
    }
    // Booked, or refused for good: either way this entry must not be posted again. Only the
    // entry that was posted is settled, should another have taken its place meanwhile.
    m_mainWindow->ChangeSettings([&entry](Settings& settings) {
        Quorvel::Timer* timer = settings.IssueTime.get();
        if (timer && !timer->Submitted && timer->Issue == entry.Issue && timer->UserID == entry.UserID
            && timer->Activity == entry.Activity && timer->Seconds == entry.Seconds)
            Settle(*timer);
    });
    m_mainWindow->SaveSettings();
    if (status != 0) {
        if (showFailure && !m_stopping)
            ShowFailure();
        return Outcome::Refused;
    }
    return Outcome::Booked;
}

bool TimeEntryBooker::WaitForBookings(std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (BookingInFlight()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

bool TimeEntryBooker::RecordPending(const Entry& entry)
{
    bool recorded = false;
    m_mainWindow->ChangeSettings([&](Settings& settings) {
        if (!settings.IssueTime)
            settings.IssueTime = std::make_shared<Quorvel::Timer>();
        Quorvel::Timer& timer = *settings.IssueTime;
        if (!timer.Submitted) {
            // One slot: a second entry of the same issue, user and activity is added to it.
            if (timer.Issue != entry.Issue || timer.UserID != entry.UserID
                || timer.Activity != entry.Activity)
                return;
            timer.Seconds += entry.Seconds;
        } else {
            timer.Issue = entry.Issue;
            timer.UserID = entry.UserID;
            timer.Activity = entry.Activity;
            timer.Seconds = entry.Seconds;
            timer.Submitted = false;
        }
        recorded = true;
    });
    if (recorded)
        m_mainWindow->SaveSettings();
    return recorded;
}

QList<TimeEntryBooker::Entry> TimeEntryBooker::EntriesInFlight() const
{
    std::lock_guard lock(m_mutex);
    return m_inFlight;
}

void TimeEntryBooker::ShowFailure()
{
    QMetaObject::invokeMethod(
        qApp,
        [window = QPointer<QWidget>(m_mainWindow)] {
            auto* dialog = new MessageDialog(
                QStringLiteral("Save"), QStringLiteral("Error submitting time entry"), window.data());
            dialog->setAttribute(Qt::WA_DeleteOnClose);
            dialog->setWindowModality(window ? Qt::WindowModal : Qt::ApplicationModal);
            dialog->show();
        },
        Qt::QueuedConnection);
}

} // namespace Quorvel::App_Data
