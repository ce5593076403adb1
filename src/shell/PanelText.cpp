#include "shell/PanelText.h"

namespace Quorvel::App_Data {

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

} // namespace Quorvel::App_Data
