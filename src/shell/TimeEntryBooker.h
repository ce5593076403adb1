#pragma once

#include <QList>
#include <QString>
#include <atomic>
#include <chrono>
#include <functional>
#include <list>
#include <memory>
#include <mutex>

class QThread;

namespace Quorvel {
class MainWindow;
}

namespace Quorvel::App_Data {

class Redmine;

// Books the time counted by the issue panels and the pending entry of the settings
// (Settings::IssueTime), so that no counted time is lost: a booking that fails because the server
// could not be reached, timed out or failed itself (status 500 and above) becomes the pending
// entry and the settings file is saved at once; the pending entry is never posted twice at once.
// A booking that the server refuses (4xx) is reported and dropped, since it could never be booked.
class TimeEntryBooker
{
public:
    struct Entry
    {
        int Issue = 0;
        int UserID = 0;
        int Activity = 0;
        qint64 Seconds = 0;
    };

    enum class Outcome {
        NothingPending, // no pending entry to post
        AlreadyPosting, // another post of the pending entry is under way
        Booked, // booked, or too short to be sent
        Kept, // not booked; kept as the pending entry
        Refused // refused by the server; dropped
    };

    explicit TimeEntryBooker(Quorvel::MainWindow* mainWindow);
    ~TimeEntryBooker();

    TimeEntryBooker(const TimeEntryBooker&) = delete;
    TimeEntryBooker& operator=(const TimeEntryBooker&) = delete;

    // Books a stopped run on the thread "TimeSubmission" + issue id. On success the pending
    // record is settled and the issue's time entries are loaded again; a failure shows "Save" /
    // "Error submitting time entry".
    void Book(const Entry& entry);

    // Posts the pending entry on the thread "RetryTimeSubmission" (a refused start).
    void RetryPending();

    // Posts the pending entry on the calling thread and waits for the answer; never on the UI
    // thread. Settles it (and saves) on success; showFailure adds the "Save" message on failure.
    // The wait gives up (the entry stays pending) as soon as keepWaiting says false.
    Outcome PostPendingEntry(bool showFailure, std::function<bool()> keepWaiting = {});

    // True while a booking of a stopped run is under way. Its entry is not yet recorded
    // anywhere, so a new start waits for it as it waits for a pending entry.
    bool BookingInFlight() const { return m_bookingsInFlight.load() > 0; }

    // Waits until no booking is under way, at most `timeout`; true when none is left.
    bool WaitForBookings(std::chrono::milliseconds timeout);

    // Records an entry as the pending one and saves the settings file (the way out of the
    // program with a timer running). Returns false when another entry already waits.
    bool RecordPending(const Entry& entry);

    // The entries of bookings still under way, at most one (see BookingInFlight).
    QList<Entry> EntriesInFlight() const;

private:
    // Posts and waits; 0 on success, else the answer's status (500 when the wait was given up).
    int Post(const Entry& entry, const std::function<bool()>& keepWaiting = {});
    void StartThread(const QString& name, std::function<void()> body);
    void ShowFailure();
    static bool Retryable(int statusCode);
    Redmine& Client() const;

    Quorvel::MainWindow* m_mainWindow;
    std::atomic<bool> m_stopping { false };
    std::atomic<int> m_bookingsInFlight { 0 };
    std::atomic<bool> m_pendingPostInFlight { false };
    std::atomic<int> m_endedThreads { 0 };
    mutable std::mutex m_mutex;
    std::list<std::unique_ptr<QThread>> m_threads;
    QList<Entry> m_inFlight;
};

} // namespace Quorvel::App_Data
