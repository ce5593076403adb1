#include "shell/MessageDialog.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

MessageDialog::MessageDialog(const QString& title, const QString& message, QWidget* parent)
    : QDialog(parent)
    , m_text(new QLabel(message, this))
    , m_ok(new QPushButton(QStringLiteral("OK"), this))
{
    setWindowTitle(title);
    resize(300, 150);

    auto* content = new QVBoxLayout(this);
    content->setSpacing(5);

    // One line, never wrapped; a long text is cut off by the window instead of
    // widening it, hence the ignored horizontal size.
    m_text->setObjectName(QStringLiteral("MessageText"));
    m_text->setWordWrap(false);
    // The server's reasons are shown as they come, never read as markup.
    m_text->setTextFormat(Qt::PlainText);
    m_text->setContentsMargins(0, 0, 0, 10);
    m_text->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    content->addWidget(m_text);

    m_ok->setObjectName(QStringLiteral("OkButton"));
    content->addWidget(m_ok, 0, Qt::AlignRight);
    content->addStretch(1);

    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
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
