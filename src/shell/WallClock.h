#pragma once

#include <QLocale>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QThread>
#include <QTime>
#include <functional>
#include <memory>
#include <stop_token>

namespace Quorvel {

// The status-bar clock: a small thread of its own that, once a second, formats the local time
// and has the UI thread show it, waiting until it has. It ends when the token given to Start
// is stopped or the clock is destroyed; destruction waits for its end.
class WallClock
{
public:
    using Show = std::function<void(const QString&)>;
    using Now = std::function<QTime()>;

    WallClock();
    ~WallClock();
    WallClock(const WallClock&) = delete;
    WallClock& operator=(const WallClock&) = delete;

    // "hh:mm:ss tt": hours 01 to 12, minutes, seconds, a blank and the locale's AM or PM text.
    static QString Format(const QTime& time, const QLocale& locale);

    // Starts the cycle unless `token` is already stopped. `show` runs on the UI thread, and
    // only while `guard` lives. `now` gives the time of each cycle (the local time by default).
    void Start(std::stop_token token, QPointer<QObject> guard, Show show, Now now = &QTime::currentTime);

private:
    struct State;
    std::shared_ptr<State> m_state;
    std::unique_ptr<QThread> m_thread;
};

} // namespace Quorvel
