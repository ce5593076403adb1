/*
 * Routes ending signals to the UI thread through a pipe. The handler writes one byte, and a socket
 * notifier on the read end calls the exit function from the event loop. While no time is at stake,
 * or there is no pipe, the handler ends the process at once. An atexit hook runs the save function
 * at most once, and only while time is at stake.
 */
#include "shell/ProcessEnding.h"

#include <QSocketNotifier>
#include <atomic>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <mutex>
#include <unistd.h>

namespace Quorvel {

namespace {

std::atomic<bool> timeAtStake { false };
// The signal handler only writes a byte here; the UI thread reads it.
int signalPipe[2] = { -1, -1 };
std::mutex saveAtExitMutex;
std::function<void()> saveAtExitFunction;

static_assert(std::atomic<bool>::is_always_lock_free, "the signal handler reads it");

extern "C" void OnEndingSignal(int)
{
    // _exit may be called from a handler, unlike exit. It skips the atexit save, which has nothing
    // to keep here.
    if (!timeAtStake.load(std::memory_order_relaxed) || signalPipe[1] < 0)
        ::_exit(0);
    const char byte = 1;
    // The write end never blocks; when the pipe is full a byte is already waiting, so a failed
    // write changes nothing.
    [[maybe_unused]] const auto written = ::write(signalPipe[1], &byte, 1);
}

} // namespace

ProcessEnding::ProcessEnding(
    std::function<void()> exitOnUiThread, std::function<void()> saveAtExit, QObject* parent)
    : QObject(parent)
    , m_exit(std::move(exitOnUiThread))
{
    // Made once per process; close-on-exec keeps child programs from inheriting either end.
    if (signalPipe[0] < 0 && ::pipe(signalPipe) == 0) {
        for (const int end : signalPipe)
            ::fcntl(end, F_SETFD, FD_CLOEXEC);
        ::fcntl(signalPipe[1], F_SETFL, O_NONBLOCK);
    }
    if (signalPipe[0] >= 0) {
        m_notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, this);
        connect(m_notifier, &QSocketNotifier::activated, this, [this] {
            char byte = 0;
            [[maybe_unused]] const auto read = ::read(signalPipe[0], &byte, 1);
            if (m_exit)
                m_exit();
        });
    }
    struct sigaction action = {};
    action.sa_handler = OnEndingSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : { SIGTERM, SIGINT, SIGHUP })
        ::sigaction(signal, &action, nullptr);

    {
        std::lock_guard lock(saveAtExitMutex);
        saveAtExitFunction = std::move(saveAtExit);
    }
    static std::once_flag registered;
    std::call_once(registered, [] { std::atexit(&ProcessEnding::AtExit); });
}

ProcessEnding::~ProcessEnding()
{
    struct sigaction action = {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    for (const int signal : { SIGTERM, SIGINT, SIGHUP })
        ::sigaction(signal, &action, nullptr);
    std::lock_guard lock(saveAtExitMutex);
    saveAtExitFunction = nullptr;
}

void ProcessEnding::SetTimeAtStake(bool atStake)
{
    timeAtStake.store(atStake);
}

void ProcessEnding::AtExit()
{
    std::function<void()> save;
    {
        std::lock_guard lock(saveAtExitMutex);
        // Swapped out under the lock, so any later call finds nothing to run.
        save.swap(saveAtExitFunction);
    }
    if (save && timeAtStake.load())
        save();
}

} // namespace Quorvel
