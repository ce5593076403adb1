#include "shell/WallClock.h"

#include "redmine/ThreadHandOver.h"

#include <QThread>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>

namespace Quorvel {

struct WallClock::State
{
    std::stop_source stop; // stopped by the caller's token or by the clock's destruction
    std::optional<std::stop_callback<std::function<void()>>> forward;
    std::mutex mutex;
    std::condition_variable_any changed;
    // Set before the thread starts, used on the UI thread only.
    QPointer<QObject> guard;
    Show show;
    // Under the mutex: the text of the latest cycle, handed from the clock's thread to the UI.
    QString text;
    quint64 shown = 0; // cycles whose text the UI thread has shown
};

WallClock::WallClock()
    : m_state(std::make_shared<State>())
{
}

WallClock::~WallClock()
{
    m_state->stop.request_stop();
    if (m_thread)
        m_thread->wait();
    m_state->forward.reset();
}

QString WallClock::Format(const QTime& time, const QLocale& locale)
{
    // "Ap" is the locale's AM/PM text as the locale writes it, without a change of case.
    return locale.toString(time, QStringLiteral("hh:mm:ss Ap"));
}

void WallClock::Start(std::stop_token token, QPointer<QObject> guard, Show show, Now now)
{
    if (token.stop_requested())
        return;
    auto state = m_state;
    state->forward.emplace(token, std::function<void()>([state] { state->stop.request_stop(); }));

    state->guard = std::move(guard);
    state->show = std::move(show);

    m_thread = App_Data::ThreadHandOver::StartNamedThread(
        QStringLiteral("WallClock"), [state, now = std::move(now)] {
            const std::stop_token stop = state->stop.get_token();
            while (!stop.stop_requested()) {
                const QString text = Format(now(), QLocale());
                quint64 cycle;
                {
                    std::lock_guard lock(state->mutex);
                    state->text = text;
                    cycle = state->shown + 1;
                }
                // Handed to the UI thread: the guard, checked there, keeps a
                // destroyed window from being touched. The text travels under the mutex.
                App_Data::ThreadHandOver::PostToUiThread([state, cycle] {
                    QString shownText;
                    {
                        std::lock_guard lock(state->mutex);
                        shownText = state->text;
                    }
                    if (state->guard)
                        state->show(shownText);
                    std::lock_guard lock(state->mutex);
                    state->shown = cycle;
                    state->changed.notify_all();
                });

                std::unique_lock lock(state->mutex);
                state->changed.wait(lock, stop, [&] { return state->shown >= cycle; });
                state->changed.wait_for(lock, stop, std::chrono::milliseconds(1000), [] { return false; });
            }
        });
}

} // namespace Quorvel
