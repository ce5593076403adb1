#pragma once

#include <QColor>
#include <QFrame>

namespace Quorvel {

// The root of an issue panel: a rounded, outlined block in the letter colour with room around it.
// Drawn by hand rather than through a style sheet, so that hundreds of panels stay cheap to build.
class IssuePanelFrame : public QFrame
{
    Q_OBJECT
public:
    // Outside the outline: left, top, right, bottom.
    static constexpr QMargins OuterMargin { 10, 3, 10, 3 };
    static constexpr int Padding = 10;
    static constexpr int BorderThickness = 1;
    static constexpr int CornerRadius = 6;
    // Height of the outlined block itself, without the outer margin.
    static constexpr int BlockHeight = 155;

    explicit IssuePanelFrame(QWidget* parent = nullptr);

    void SetBackground(const QColor& color);

    // The block's height is fixed, so the list never has to lay out its wrapped texts to find
    // it; without this every change of a text would lay out every panel of the list again.
    bool hasHeightForWidth() const override { return false; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_background = Qt::white;
    QColor m_border { 0x80, 0x80, 0x80 };
};

} // namespace Quorvel
