#pragma once

#include <QMargins>
#include <QSize>

class QEvent;
class QWidget;

namespace Quorvel {

// Keeps a top-level window, frame included, within the free part of its screen (the screen
// less panels and taskbars). A window manager frames a window only once it is on its way to
// the screen, after the window chose its first size, so that size counted no frame; this
// tells the window when the frame has turned up and it should size itself again.
class ScreenFit
{
public:
    // The room the window may take inside its frame, as far as the frame is known.
    static QSize FreeSize(const QWidget& window);
    // Moves the window, frame included, into the free area where it sticks out.
    static void KeepOnScreen(QWidget& window);

    // Notes what was known of the frame when the window was sized, and the size it took.
    void Fitted(const QWidget& window);
    // True when `event` shows the frame other than at the last fit while the window still has
    // the size it took then (a window the user resized keeps that size).
    bool FrameChanged(const QWidget& window, const QEvent& event) const;

private:
    bool m_fitted = false;
    QMargins m_frame;
    QSize m_size;
};

} // namespace Quorvel
