#pragma once

#include "dialogs/ScreenFit.h"

#include <QDialog>
#include <QStringList>

class QLabel;
class QPushButton;
class QScrollArea;

namespace Quorvel {

// The small notice window: a title, a text and "OK", which closes it. Built in code; the caller
// decides whether to show it modally. The text wraps, and the window opens tall enough for all of
// it, within the screen; a text taller than that scrolls.
class MessageDialog : public QDialog
{
    Q_OBJECT
public:
    // The size the window opens with at the least.
    static constexpr QSize LeastSize { 300, 150 };

    MessageDialog(const QString& title, const QString& message, QWidget* parent = nullptr);

    // `text`, then each of the server's reasons for refusing on a line of its own.
    static QString WithReasons(const QString& text, const QStringList& reasons);

    // Shows a notice over `window` without waiting for it: modal to that window (to the whole
    // application when there is none), and gone once closed. UI thread only.
    static MessageDialog* ShowOver(QWidget* window, const QString& title, const QString& message);

    QLabel* TextBlock() const { return m_text; }
    QScrollArea* TextArea() const { return m_area; }
    QPushButton* OkButton() const { return m_ok; }

protected:
    void showEvent(QShowEvent* event) override;
    bool event(QEvent* event) override;

private:
    // The size that shows the whole text, as far as the available part of the screen allows,
    // frame included.
    void FitToText();

    QLabel* m_text;
    QScrollArea* m_area;
    QPushButton* m_ok;
    bool m_fitted = false;
    Quorvel::ScreenFit m_screenFit;
};

} // namespace Quorvel
