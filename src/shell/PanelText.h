#pragma once

#include <QLabel>

namespace Quorvel::App_Data {

// A text of an issue panel: plain, wrapped, of a fixed height and at most a given width. Its size
// hints come from those bounds instead of from the text. A wrapped QLabel lays out and shapes its
// whole text for every hint it is asked, and showing a list of hundreds of panels asks each of
// their texts several times; here a text is shaped only when it is painted, which the panels
// outside the visible part of the list never are.
class PanelText : public QLabel
{
    Q_OBJECT
public:
    // `height` is fixed; `width` is the most the text takes, and it gives way to nothing when
    // `flexible` is false, down to nothing at all when it is true.
    PanelText(const QString& text, int width, int height, bool flexible);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return false; }
};

} // namespace Quorvel::App_Data
