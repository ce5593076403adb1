#pragma once

#include <QComboBox>

namespace Quorvel {

// The activity choice of an issue panel. A wheel turned over the list of panels must scroll the
// list, not book the time to an activity nobody chose: the closed box never takes the wheel, not
// even with the keyboard focus, which a click leaves on it. The keys and the opened list choose.
class ActivityComboBox : public QComboBox
{
    Q_OBJECT
public:
    explicit ActivityComboBox(QWidget* parent = nullptr);

protected:
    void wheelEvent(QWheelEvent* event) override;
};

} // namespace Quorvel
