#include "shell/ActivityComboBox.h"

#include <QWheelEvent>

namespace Quorvel::App_Data {

ActivityComboBox::ActivityComboBox(QWidget* parent)
    : QComboBox(parent)
{
    setFocusPolicy(Qt::StrongFocus);
}

void ActivityComboBox::wheelEvent(QWheelEvent* event)
{
    if (!hasFocus()) {
        // Ignored, the event goes on to the scroll area around the panel.
        event->ignore();
        return;
    }
    QComboBox::wheelEvent(event);
}

} // namespace Quorvel::App_Data
