#pragma once

#include <QProxyStyle>

namespace Quorvel {

// Fusion with the keyboard's focus drawn plainly: the control that Tab or a shortcut reached
// gets a ring of the highlight colour around it, where Fusion shows a faint darker outline at
// most and a scroll area nothing at all. A click gives no ring, as in Fusion.
class FocusStyle : public QProxyStyle
{
public:
    // How wide the ring is, in pixels.
    static constexpr int RingWidth = 2;

    explicit FocusStyle(QStyle* base);

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
        const QWidget* widget = nullptr) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
        const QWidget* widget = nullptr) const override;

private:
    static bool HasKeyboardFocus(const QStyleOption& option);
    static void DrawRing(QPainter& painter, const QStyleOption& option);
};

} // namespace Quorvel
