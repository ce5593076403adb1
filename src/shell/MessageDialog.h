#pragma once

#include <QDialog>
#include <QStringList>

class QLabel;
class QPushButton;

// The small notice window: a title, one line of text and "OK", which closes it.
// Built in code; the caller decides whether to show it modally.
class MessageDialog : public QDialog
{
    Q_OBJECT
public:
    MessageDialog(const QString& title, const QString& message, QWidget* parent = nullptr);

    // `text`, then each of the server's reasons for refusing on a line of its own.
    static QString WithReasons(const QString& text, const QStringList& reasons);

    // Shows a notice over `window` without waiting for it: modal to that window (to the whole
    // application when there is none), and gone once closed. UI thread only.
    static MessageDialog* ShowOver(QWidget* window, const QString& title, const QString& message);

    QLabel* TextBlock() const { return m_text; }
    QPushButton* OkButton() const { return m_ok; }

private:
    QLabel* m_text;
    QPushButton* m_ok;
};
