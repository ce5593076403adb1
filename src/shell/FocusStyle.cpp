#include "shell/FocusStyle.h"

#include <QPainter>
#include <QPen>
#include <QStyleOption>

namespace Quorvel {

FocusStyle::FocusStyle(QStyle* base)
    : QProxyStyle(base)
{
}

bool FocusStyle::HasKeyboardFocus(const QStyleOption& option)
{
    return option.state.testFlag(State_HasFocus) && option.state.testFlag(State_KeyboardFocusChange);
}

void FocusStyle::DrawRing(QPainter& painter, const QStyleOption& option)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    QPen pen(option.palette.color(QPalette::Highlight), RingWidth);
    pen.setJoinStyle(Qt::MiterJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // The pen's middle runs half its width inside the edge, so that all of it is in the rect.
    const qreal inset = RingWidth / 2.0;
    painter.drawRect(QRectF(option.rect).adjusted(inset, inset, -inset, -inset));
    painter.restore();
}

void FocusStyle::drawPrimitive(
    PrimitiveElement element, const QStyleOption* option, QPainter* painter, const QWidget* widget) const
{
    if (!option || !painter) {
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        return;
    }
    switch (element) {
    case PE_FrameFocusRect:
        // In place of Fusion's own faint one (check boxes, around their text); asked for only
        // while the control has the focus.
        if (option->state.testFlag(State_KeyboardFocusChange))
            DrawRing(*painter, *option);
        return;
    case PE_PanelButtonCommand:
    case PE_PanelLineEdit:
    case PE_Frame:
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        if (HasKeyboardFocus(*option))
            DrawRing(*painter, *option);
        return;
    default:
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        return;
    }
}

void FocusStyle::drawComplexControl(
    ComplexControl control, const QStyleOptionComplex* option, QPainter* painter, const QWidget* widget) const
{
    QProxyStyle::drawComplexControl(control, option, painter, widget);
    if (control == CC_ComboBox && option && painter && HasKeyboardFocus(*option))
        DrawRing(*painter, *option);
}

} // namespace Quorvel
