#include "dialogs/ScreenFit.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <algorithm>

namespace Quorvel {

namespace {

const QScreen* ScreenOf(const QWidget& window)
{
    return window.screen() ? window.screen() : QGuiApplication::primaryScreen();
}

QMargins FrameOf(const QWidget& window)
{
    return window.windowHandle() ? window.windowHandle()->frameMargins() : QMargins();
}

} // namespace

QSize ScreenFit::FreeSize(const QWidget& window)
{
    const QScreen* where = ScreenOf(window);
    if (!where)
        return {};
    return where->availableGeometry().size().shrunkBy(FrameOf(window));
}

void ScreenFit::KeepOnScreen(QWidget& window)
{
    const QScreen* where = ScreenOf(window);
    if (!where)
        return;
    const QRect free = where->availableGeometry();
    const QRect frame = window.frameGeometry();
    const QPoint topLeft(
        std::clamp(frame.left(), free.left(), std::max(free.left(), free.right() + 1 - frame.width())),
        std::clamp(frame.top(), free.top(), std::max(free.top(), free.bottom() + 1 - frame.height())));
    if (topLeft != frame.topLeft())
        window.move(topLeft);
}

void ScreenFit::Fitted(const QWidget& window)
{
    m_fitted = true;
    m_frame = FrameOf(window);
    m_size = window.size();
}

bool ScreenFit::FrameChanged(const QWidget& window, const QEvent& event) const
{
    // The window moves into its frame, or is activated, once the window manager has it. The
    // event's type is looked at first: a window's event() also sees the events of its own
    // construction (ChildAdded, ...), before this member of it has been made.
    const QEvent::Type type = event.type();
    if (type != QEvent::Move && type != QEvent::WindowActivate)
        return false;
    return m_fitted && window.windowHandle() && FrameOf(window) != m_frame && window.size() == m_size;
}

} // namespace Quorvel
