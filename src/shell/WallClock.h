#pragma once

#include <QLocale>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTime>
#include <QTimer>
#include <chrono>
#include <functional>
#include <optional>
#include <stop_token>

class QWidget;
class QWindow;

namespace Quorvel {

// The status-bar clock, and the one timer on the UI thread from which everything that changes
// every second on screen takes its beat (a running panel's live time listens to Ticked). It
// beats only while the window it watches is on screen: hidden, minimised or unmapped, the
// process sleeps, and the first beat after the window comes back is made at once, so that its
// first paint shows the right time. UI thread only.
class WallClock : public QObject
{
    Q_OBJECT
public:
    using Show = std::function<void(const QString&)>;
    using Now = std::function<QTime()>;
    using SteadyTime = std::chrono::steady_clock::time_point;

    WallClock();
    ~WallClock() override;
    WallClock(const WallClock&) = delete;
    WallClock& operator=(const WallClock&) = delete;

    // "hh:mm:ss tt": hours 01 to 12, minutes, seconds, a blank and the locale's AM or PM text.
    static QString Format(const QTime& time, const QLocale& locale);

    // Shows the time at once and then at every beat, unless `token` is already stopped; the
    // clock stops for good at the first beat after `token` is. `show` runs only while `guard`
    // lives. `now` gives the time of each beat (the local time by default).
    void Start(std::stop_token token, QPointer<QObject> guard, Show show, Now now = &QTime::currentTime);

    // From now on the clock beats only while `window` is visible, not minimised and exposed.
    void WatchWindow(QWidget* window);

    // Until Unfollow with the same `owner`, the beats fall on the whole seconds of a run that
    // counts from `origin` in steps of `period` (its live time then never lags its count);
    // otherwise on the wall clock's whole seconds.
    void Follow(const QObject* owner, SteadyTime origin, std::chrono::milliseconds period);
    void Unfollow(const QObject* owner);

    // True while a next beat is due (the clock runs and its window is on screen).
    bool Beating() const { return m_timer.isActive(); }
    // Beats made since the start. Tests count them.
    quint64 Beats() const { return m_beats; }

signals:
    // Each beat, after the time is shown.
    void Ticked();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool OnScreen() const;
    // Beats at once when the window has just come on screen, and schedules the next beat.
    void UpdateBeat();
    void Beat();
    void ScheduleNext();
    void WatchHandle();

    QTimer m_timer;
    std::optional<std::stop_token> m_token;
    QPointer<QObject> m_guard;
    Show m_show;
    Now m_now;
    QPointer<QWidget> m_window;
    QPointer<QWindow> m_handle;
    bool m_watching = false;
    const QObject* m_follower = nullptr;
    SteadyTime m_origin;
    std::chrono::milliseconds m_period { 1000 };
    quint64 m_beats = 0;
};

} // namespace Quorvel
