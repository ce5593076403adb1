#include "shell/MessageDialog.h"

#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>

namespace Quorvel {

namespace {

// The text's area wants the height of the wrapped text at whatever width it gets, so the "OK"
// below it moves with the text; when the window is shorter, the area gives way and scrolls.
class WrappedTextArea : public QScrollArea
{
public:
    explicit WrappedTextArea(QWidget* parent)
        : QScrollArea(parent)
    {
        setFrameShape(QFrame::NoFrame);
        setWidgetResizable(true);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    }

    bool hasHeightForWidth() const override { return widget() != nullptr; }
    int heightForWidth(int width) const override
    {
        const int textWidth = std::max(width, widget()->minimumSizeHint().width());
        // A text wider than the area scrolls sideways, under a bar of its own.
        const int bar = textWidth > width ? horizontalScrollBar()->sizeHint().height() : 0;
        // The area decides on its vertical bar at the width it has at that moment, and a bar
        // once shown narrows the text, which then wraps into more lines and keeps the bar: a
        // text whose last line fits only without the bar opened cut. With room for the text
        // at the narrower width too, the bar goes again whenever the whole text fits.
        const int narrower = std::max(textWidth - verticalScrollBar()->sizeHint().width(), 1);
        return std::max(widget()->heightForWidth(textWidth), widget()->heightForWidth(narrower)) + bar;
    }
    QSize sizeHint() const override
    {
        const int width = MessageDialog::LeastSize.width();
        return { width, heightForWidth(width) };
    }
};

} // namespace

MessageDialog::MessageDialog(const QString& title, const QString& message, QWidget* parent)
    : QDialog(parent)
    , m_text(new QLabel(message))
    , m_area(new WrappedTextArea(this))
    , m_ok(new QPushButton(QStringLiteral("OK"), this))
{
    setWindowTitle(title);
    resize(LeastSize);

    auto* content = new QVBoxLayout(this);
    content->setSpacing(5);

    m_text->setObjectName(QStringLiteral("MessageText"));
    m_text->setWordWrap(true);
    // The server's reasons are shown as they come, never read as markup.
    m_text->setTextFormat(Qt::PlainText);
    m_text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_text->setContentsMargins(0, 0, 0, 10);
    m_area->setWidget(m_text);
    content->addWidget(m_area);

    m_ok->setObjectName(QStringLiteral("OkButton"));
    content->addWidget(m_ok, 0, Qt::AlignRight);
    content->addStretch(1);

    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
}

void MessageDialog::showEvent(QShowEvent* event)
{
    // Once: a window the user has resized and that is shown again keeps its size.
    if (!m_fitted) {
        m_fitted = true;
        FitToText();
    }
    QDialog::showEvent(event);
}

bool MessageDialog::event(QEvent* event)
{
    // The first fit came before the window manager had framed the window.
    if (m_screenFit.FrameChanged(*this, *event)) {
        FitToText();
        Quorvel::ScreenFit::KeepOnScreen(*this);
    }
    return QDialog::event(event);
}

void MessageDialog::FitToText()
{
    const QSize available = Quorvel::ScreenFit::FreeSize(*this);
    if (available.isEmpty())
        return;
    const QMargins margins = layout()->contentsMargins();

    // As narrow as it was designed unless a word of the text is wider; never wider than the
    // screen, where the text scrolls sideways instead, nor taller, where it scrolls down.
    const int wordWidth = m_text->minimumSizeHint().width() + margins.left() + margins.right();
    const int width = std::max(LeastSize.width(), std::min(wordWidth, available.width()));
    const int height
        = std::max(LeastSize.height(), std::min(layout()->totalHeightForWidth(width), available.height()));
    resize(width, height);
    m_screenFit.Fitted(*this);
}

QString MessageDialog::WithReasons(const QString& text, const QStringList& reasons)
{
    QStringList lines { text };
    lines.append(reasons);
    return lines.join(QLatin1Char('\n'));
}

MessageDialog* MessageDialog::ShowOver(QWidget* window, const QString& title, const QString& message)
{
    auto* dialog = new MessageDialog(title, message, window);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(window ? Qt::WindowModal : Qt::ApplicationModal);
    dialog->show();
    return dialog;
}

} // namespace Quorvel
