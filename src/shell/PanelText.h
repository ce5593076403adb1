#pragma once

#include <QLabel>
#include <QStringList>

namespace Quorvel {

// A text of an issue panel: plain, wrapped, of a fixed height and at most a given width. Its size
// hints come from those bounds instead of from the text. A wrapped QLabel lays out and shapes its
// whole text for every hint it is asked, and showing a list of hundreds of panels asks each of
// their texts several times; here a text is shaped only when it is painted, which the panels
// outside the visible part of the list never are.
//
// It draws only the lines its height holds whole; when the text goes on beyond them, the last
// one ends in an ellipsis. Half a line would read as a rendering fault.
class PanelText : public QLabel
{
    Q_OBJECT
public:
    // Characters of a text that a panel is given: several times what its lines can hold, and
    // small enough that a description of megabytes costs nothing to show.
    static constexpr qsizetype ShownLength = 500;

    // `text` cut after `length` characters, with an ellipsis where it was cut; unchanged when
    // shorter. A character made of two halves is never cut between them.
    static QString Shortened(QStringView text, qsizetype length = ShownLength);

    // `height` is fixed; `width` is the most the text takes, and it gives way to nothing when
    // `flexible` is false, down to nothing at all when it is true.
    PanelText(const QString& text, int width, int height, bool flexible);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return false; }

    // The lines as they are drawn at the present size, top to bottom.
    QStringList ShownLines() const;

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace Quorvel
