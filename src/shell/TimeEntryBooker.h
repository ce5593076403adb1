#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <optional>

class QThread;

namespace Quorvel {
class MainWindow;
struct Settings;
struct Timer;
struct TimeEntries;
} // namespace Quorvel

namespace Quorvel {

class Redmine;
struct TimeEntryBooking;
template <class T> struct ApiResponse;

// Owns the road of counted time from a timer's start to the server, so that a minute worked
// is a minute booked, once. One entry at a time is on that road, and it always stands in the
// settings file as the pending entry (Settings::IssueTime):
//
//   Idle ──Start──▶ Running ──Stop──▶ Booking ──▶ Idle   (booked: the entry is settled,
//     ▲                │                  │                refused: settled and told,
//     │                └─Exit: kept───────┤                kept: stays pending)
//     └──────── a kept entry is posted again (start-up, refresh, a refused start)
//
// While Running, the counted seconds are written to the file at least once a minute, so that
// a killed program loses at most that minute; the next start books what the file holds. Before
// an entry is posted it is marked as sent in the file; an entry so marked is posted again only
// after the server's own time entries show that the lost answer did not book it.
//
// Start, Stop and ExitRunning run on the UI thread and never wait; posts and the file writes
// they need run on booking threads of their own.
class TimeEntryBooker
{
public:
    enum class State { Idle, Running, Booking };

    // What a start is: taken on the UI thread when the timer starts.
    struct Entry
    {
        int Issue = 0;
        int UserID = 0;
        int Activity = 0;
        QDate SpentOn;
    };

    enum class StartVerdict {
        Started,
        EntryPending, // a kept entry waits; it has to be booked first
        BookingUnderWay // the last entry is still on its way to the server
    };

    struct StartResult
    {
        StartVerdict Verdict = StartVerdict::BookingUnderWay;
        int Run = 0; // names this run in Count
    };

    // Why an entry goes out now. A stop and a user's own request hear that it was kept;
    // start-up and refresh only say so on the console. A refusal is told always.
    enum class Trigger { Stopped, UserAsked, StartUp, Refresh };

    // Where booking threads wait for the server (see the source).
    struct Wait;

    // The most ids an entry's "sent" mark keeps of the server's entries that could be taken for
    // its own (Timer::EntriesBeforeSent). A day is listed 100 entries at a time, so a server
    // that keeps to that never comes near it; past it the mark keeps none.
    static constexpr qsizetype MaxEntriesBeforeSent = 1000;

    explicit TimeEntryBooker(Quorvel::MainWindow* mainWindow);
    // Bookings still waiting for the server give up; their entry stays pending in the file.
    ~TimeEntryBooker();
    // The same giving up, before the end: every wait for the server ends now and no booking
    // starts any more. The main window's end calls it before it waits for its own threads,
    // one of which may be booking. Any thread.
    void StopWaiting();

    TimeEntryBooker(const TimeEntryBooker&) = delete;
    TimeEntryBooker& operator=(const TimeEntryBooker&) = delete;

    State CurrentState() const;
    bool BookingUnderWay() const { return CurrentState() == State::Booking; }
    // True while the settings hold an entry that waits to be booked (not the running one).
    bool EntryPending() const;

    // Starts counting for `entry`. UI thread.
    StartResult Start(const Entry& entry);
    // The clock's count of run `run`; any thread; a count of an ended run is ignored. Writes
    // the file at the first count and then at least once every 60 counted seconds.
    void Count(int run, qint64 seconds);
    // Ends the running timer and books its `seconds` on the thread "TimeSubmission" + issue id.
    void Stop(qint64 seconds);
    // The way out of the program with a timer running: its `seconds` stay as the pending entry,
    // to be booked by the next start. The caller saves the file.
    void ExitRunning(qint64 seconds);

    // Posts the kept entry, if there is one and nothing else is on the road, on the thread
    // "RetryTimeSubmission". False when nothing was started. An entry without a known user
    // waits until the account is loaded.
    bool SubmitKept(Trigger trigger);
    // The same on the calling thread, which waits for the outcome; never the UI thread.
    void SubmitKeptHere(Trigger trigger);

    // Waits until no booking is under way, at most `timeout`; true when none is left. Tests.
    bool WaitForBookings(std::chrono::milliseconds timeout);

    // Called on the UI thread after the state changed (panels enable their start buttons).
    void SetStateChangedHandler(std::function<void()> handler);

    // What the status bar says while the pending entry of `settings` belongs to another server
    // than their address: its issue, hours, day and server. Empty while it may be booked, or
    // when none is pending. Any thread.
    static QString KeptElsewhere(const Quorvel::Settings& settings);

    // The client's clock, which stamps an entry's SentAt (the current UTC time by default).
    // Tests set a skewed one; any thread.
    static void SetClock(std::function<QDateTime()> clock);

private:
    bool BeginBooking(Trigger trigger);
    void BookPendingEntry(Trigger trigger, int issueForReload);
    // The server's time entries of the entry's issue, user and day; empty when the booker is
    // stopping first.
    std::optional<ApiResponse<Quorvel::TimeEntries>> FindDayEntries(const Quorvel::Timer& entry);
    // Whether the entry marked as sent was booked after all, by the server's `listed` entries.
    // True when it was; false when it was not; empty when the server could not tell.
    static std::optional<bool> AlreadyBooked(
        const Quorvel::Timer& entry, const ApiResponse<Quorvel::TimeEntries>& listed);
    static QDateTime Now();
    // Whether the address in Settings is the entry's own server (or it names none).
    bool OnItsServer(const Quorvel::Timer& entry) const;
    void Finish();
    void StartThread(const QString& name, std::function<void()> body);
    void ShowMessage(const QString& text);
    // The "Save" window for a 403: the user's role may not log time in the entry's project.
    void ShowRefusedByRole(const Quorvel::Timer& entry, const QString& reason);
    void NotifyStateChanged();
    Redmine& Client() const;

    Quorvel::MainWindow* m_mainWindow;
    std::shared_ptr<Wait> m_wait;

    mutable std::mutex m_mutex;
    std::condition_variable m_idle;
    State m_state = State::Idle;
    int m_run = 0;
    qint64 m_savedSeconds = -1;
    std::function<void()> m_stateChanged;
    std::list<std::unique_ptr<QThread>> m_threads;
    std::atomic<bool> m_saveUnderWay { false };
    // Pairs with the release at the end of each thread: QThread's own hand-over at its end
    // lies inside Qt, where the thread checker cannot see it.
    std::atomic<int> m_finishedThreadCount { 0 };
};

} // namespace Quorvel
