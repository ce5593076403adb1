#pragma once

// The main window's named controls, found the way a user's tool finds them: by their
// object names in the window's tree. A control that is missing ends the test.

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QString>
#include <QWidget>
#include <memory>

struct WindowControls
{
    QLabel* lblAccountName;
    QLineEdit* eSearch;
    QPushButton* btnSearch;
    QAction* mnuNewIssue;
    QAction* mnuQuit;
    QAction* mnuSettings;
    QAction* mnuAbout;
    QLabel* ClockText;
    QLabel* StatusPanel;
    QWidget* DynamicContainer;
};

template <class Control> Control* NamedControl(const QObject* window, const char* name)
{
    auto* control = window->findChild<Control*>(QString::fromLatin1(name));
    if (!control)
        qFatal("the window has no control %s", name);
    return control;
}

inline WindowControls Controls(const QObject* window)
{
    return WindowControls {
        NamedControl<QLabel>(window, "lblAccountName"),
        NamedControl<QLineEdit>(window, "eSearch"),
        NamedControl<QPushButton>(window, "btnSearch"),
        NamedControl<QAction>(window, "mnuNewIssue"),
        NamedControl<QAction>(window, "mnuQuit"),
        NamedControl<QAction>(window, "mnuSettings"),
        NamedControl<QAction>(window, "mnuAbout"),
        NamedControl<QLabel>(window, "ClockText"),
        NamedControl<QLabel>(window, "StatusPanel"),
        NamedControl<QWidget>(window, "DynamicContainer"),
    };
}

template <class Window> WindowControls Controls(const std::unique_ptr<Window>& window)
{
    return Controls(window.get());
}
