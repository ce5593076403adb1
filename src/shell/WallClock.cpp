#include "shell/WallClock.h"

#include <QDateTime>
#include <QEvent>
#include <QWidget>
#include <QWindow>

namespace Quorvel {

namespace {

// A beat computed to the millisecond may still come a hair early on the clock it aims at;
// this much later it is surely on the far side of the second it waits for.
constexpr std::chrono::milliseconds Slack(1);

} // namespace

WallClock::WallClock()
{
    // Single shot, aimed anew at every beat: a late beat never pushes the later ones back.
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        Beat();
        ScheduleNext();
    });
}

WallClock::~WallClock() = default;

QString WallClock::Format(const QTime& time, const QLocale& locale)
{
    // "Ap" is the locale's AM/PM text as the locale writes it, without a change of case.
    return locale.toString(time, QStringLiteral("hh:mm:ss Ap"));
}

void WallClock::Start(std::stop_token token, QPointer<QObject> guard, Show show, Now now)
{
    if (token.stop_requested())
        return;
    m_token = std::move(token);
    m_guard = std::move(guard);
    m_show = std::move(show);
    m_now = std::move(now);
    // The first time is there before the window is first painted.
    Beat();
    ScheduleNext();
}

void WallClock::WatchWindow(QWidget* window)
{
    if (m_window)
        m_window->removeEventFilter(this);
    m_window = window;
    m_watching = true;
    if (m_window)
        m_window->installEventFilter(this);
    WatchHandle();
    UpdateBeat();
}

void WallClock::WatchHandle()
{
    // The expose state lives on the native window, which exists once the widget is shown.
    QWindow* handle = m_window ? m_window->windowHandle() : nullptr;
    if (handle == m_handle)
        return;
    if (m_handle)
        m_handle->removeEventFilter(this);
    m_handle = handle;
    if (m_handle)
        m_handle->installEventFilter(this);
}

bool WallClock::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::WindowStateChange:
    case QEvent::Expose:
        if (watched == m_window)
            WatchHandle();
        // Before the window handles it: an expose paints with the text set here.
        UpdateBeat();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

bool WallClock::OnScreen() const
{
    if (!m_watching)
        return true;
    if (!m_window || !m_window->isVisible() || m_window->isMinimized())
        return false;
    // Unmapped (iconified by a window manager, or hidden by another program) counts as hidden.
    const QWindow* handle = m_window->windowHandle();
    return !handle || handle->isExposed();
}

void WallClock::UpdateBeat()
{
    if (!OnScreen()) {
        m_timer.stop();
        return;
    }
    if (m_timer.isActive())
        return;
    // Back on screen: what was shown before it went is stale by now.
    Beat();
    ScheduleNext();
}

void WallClock::Beat()
{
    const bool showing = m_token && !m_token->stop_requested();
    if (!showing && !m_follower)
        return;
    ++m_beats;
    if (showing && m_guard && m_show)
        m_show(Format(m_now(), QLocale()));
    emit Ticked();
}

void WallClock::ScheduleNext()
{
    const bool showing = m_token && !m_token->stop_requested();
    if ((!showing && !m_follower) || !OnScreen()) {
        m_timer.stop();
        return;
    }
    using namespace std::chrono;
    milliseconds delay;
    if (m_follower) {
        const auto now = steady_clock::now();
        const auto next = m_origin + m_period * ((now - m_origin) / m_period + 1);
        delay = ceil<milliseconds>(next - now) + Slack;
    } else {
        delay = milliseconds(1000 - QDateTime::currentMSecsSinceEpoch() % 1000) + Slack;
    }
    m_timer.start(delay);
}

void WallClock::Follow(const QObject* owner, SteadyTime origin, std::chrono::milliseconds period)
{
    m_follower = owner;
    m_origin = origin;
    m_period = std::max(period, std::chrono::milliseconds(1));
    ScheduleNext();
}

void WallClock::Unfollow(const QObject* owner)
{
    if (!owner || owner != m_follower)
        return;
    m_follower = nullptr;
    ScheduleNext();
}

} // namespace Quorvel
