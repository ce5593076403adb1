/*
 * Draws an issue panel's root as a rounded, outlined block of fixed height that stretches
 * sideways; the constructor turns margin, outline and padding into contents margins so children
 * sit inside the block.
 */
#include "shell/IssuePanelFrame.h"

#include <QPainter>

namespace Quorvel {

IssuePanelFrame::IssuePanelFrame(QWidget* parent)
    : QFrame(parent)
{
    const int inset = BorderThickness + Padding;
    setContentsMargins(OuterMargin.left() + inset, OuterMargin.top() + inset, OuterMargin.right() + inset,
        OuterMargin.bottom() + inset);
    setFixedHeight(BlockHeight + OuterMargin.top() + OuterMargin.bottom());
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void IssuePanelFrame::SetBackground(const QColor& color)
{
    m_background = color;
    update();
}

void IssuePanelFrame::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Moved in half a pixel so the antialiased one-pixel outline covers whole pixels.
    const QRectF block = QRectF(rect().marginsRemoved(OuterMargin)).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(m_border, BorderThickness));
    painter.setBrush(m_background);
    painter.drawRoundedRect(block, CornerRadius, CornerRadius);
}

} // namespace Quorvel
