#pragma once

// An issue panel for dialog tests, built as the issue list builds it. The
// window holds no server, so the panel's own requests fail quietly and the
// test sets what the panel would have received.

#include "shell/IssuePanel.h"
#include "shell/MainWindow.h"

#include <QtGlobal>
#include <memory>

inline std::unique_ptr<Quorvel::IssuePanel> MakeTestPanel(
    Quorvel::MainWindow& window, std::shared_ptr<Quorvel::Issue> issue)
{
    auto panel = Quorvel::IssuePanel::Create(&window, std::move(issue));
    if (!panel)
        qFatal("the test panel's project is not among the window's projects");
    return panel;
}
