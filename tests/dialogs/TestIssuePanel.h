#pragma once

// An issue panel for dialog tests, built as the issue list builds it. The
// window holds no server, so the panel's own requests fail quietly and the
// test sets what the panel would have received.

#include "shell/IssuePanel.h"
#include "shell/MainWindow.h"

#include <memory>

inline std::unique_ptr<Quorvel::IssuePanel> MakeTestPanel(
    Quorvel::MainWindow& window, std::shared_ptr<Quorvel::Issue> issue)
{
    return std::make_unique<Quorvel::IssuePanel>(&window, std::move(issue));
}
