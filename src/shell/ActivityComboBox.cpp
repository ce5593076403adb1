#include "shell/ActivityComboBox.h"

#include <QWheelEvent>

namespace Quorvel {

ActivityComboBox::ActivityComboBox(QWidget* parent)
    : QComboBox(parent)
{
    setFocusPolicy(Qt::StrongFocus);
}

void ActivityComboBox::wheelEvent(QWheelEvent* event)
{
    // Ignored, the event goes on to the scroll area around the panel. The opened list is a
    // window of its own and scrolls by itself.
    event->ignore();
}

} // namespace Quorvel
