#include "shell/PanelText.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>
#include <algorithm>

namespace Quorvel {

namespace {

const QChar Ellipsis(0x2026);

// Paragraph ends of every kind as the one separator a text layout breaks lines at.
QString WithLineSeparators(const QString& text)
{
    QString prepared = text;
    prepared.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    prepared.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    prepared.replace(QLatin1Char('\n'), QChar::LineSeparator);
    return prepared;
}

QString WithoutTrailingSpace(QString line)
{
    while (!line.isEmpty() && (line.back().isSpace() || line.back() == QChar::LineSeparator))
        line.chop(1);
    return line;
}

} // namespace

QString PanelText::Shortened(QStringView text, qsizetype length)
{
    if (text.size() <= length)
        return text.toString();
    qsizetype cut = std::max<qsizetype>(length, 1);
    if (text.at(cut - 1).isHighSurrogate())
        --cut;
    return text.left(cut).toString() + Ellipsis;
}

PanelText::PanelText(const QString& text, int width, int height, bool flexible)
    : QLabel(text)
{
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setFixedHeight(height);
    if (flexible)
        setMaximumWidth(width);
    else
        setFixedWidth(width);
}

QSize PanelText::sizeHint() const
{
    return { maximumWidth(), maximumHeight() };
}

QSize PanelText::minimumSizeHint() const
{
    return { minimumWidth(), minimumHeight() };
}

QStringList PanelText::ShownLines() const
{
    const QRect area = contentsRect();
    const QFontMetricsF metrics(font());
    // Whole lines only; one line at the least, even where the height is short of it.
    int room = 1;
    while (room * metrics.lineSpacing() + metrics.height() <= area.height())
        ++room;

    // The lines a panel can hold never reach past the first characters of a text.
    const QString prepared = WithLineSeparators(Shortened(text()));
    QTextLayout layout(prepared, font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    QList<QTextLine> lines;
    bool more = false;
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        if (lines.size() == room) {
            more = true;
            break;
        }
        line.setLineWidth(area.width());
        lines.append(line);
    }
    layout.endLayout();

    QStringList shown;
    for (const QTextLine& line : lines)
        shown.append(WithoutTrailingSpace(prepared.mid(line.textStart(), line.textLength())));
    if (!more && !prepared.endsWith(Ellipsis))
        return shown;
    if (shown.isEmpty())
        return shown;

    // The last line takes what follows it in its paragraph and is cut to the width, so that the
    // ellipsis says there is more.
    const qsizetype start = lines.back().textStart();
    qsizetype end = prepared.indexOf(QChar::LineSeparator, start);
    if (end < 0)
        end = prepared.size();
    QString last = WithoutTrailingSpace(prepared.mid(start, end - start));
    if (last.endsWith(Ellipsis))
        last.chop(1);
    last = WithoutTrailingSpace(last) + Ellipsis;
    if (metrics.horizontalAdvance(last) > area.width())
        last = metrics.elidedText(last, Qt::ElideRight, area.width());
    shown.back() = last;
    return shown;
}

void PanelText::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    drawFrame(&painter);
    const QRect area = contentsRect();
    const QFontMetricsF metrics(font());
    painter.setPen(palette().color(foregroundRole()));
    qreal top = area.top();
    for (const QString& line : ShownLines()) {
        painter.drawText(QPointF(area.left(), top + metrics.ascent()), line);
        top += metrics.lineSpacing();
    }
}

} // namespace Quorvel
