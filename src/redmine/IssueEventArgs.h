#pragma once

#include "records/IssueReplies.h"

#include <memory>

namespace Quorvel {

// One issue with its details (Redmine::GetIssueLoaded), or which panel to enable (MainWindow::EnablePanel).
struct IssueEventArgs
{
    std::shared_ptr<::Quorvel::Issue> Issue; // Redmine::GetIssueLoaded sets only this
    int IssueId = 0; // the main window's EnablePanel sets only this and Enable
    bool Enable = false;
};

} // namespace Quorvel
