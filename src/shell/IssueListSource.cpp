/*
 * Chooses which stored issue reply the list shows from the two settings flags, drops null entries,
 * narrows the result by the trimmed search text when there is any, and passes it to the panel view
 * model. Rebuild ties these together: it reads the window's search box, settings snapshot and
 * three stored replies, then either adds the whole source or only its matches. Status text changes
 * only while the search is empty.
 */
#include "shell/IssueListSource.h"

#include "records/IssueReplies.h"
#include "records/SettingsFile.h"
#include "redmine/Console.h"
#include "shell/IssuePanelViewModel.h"
#include "shell/MainWindow.h"

#include <QLabel>
#include <QLineEdit>
#include <QLocale>

namespace Quorvel {

namespace {

// Keeps the reply's order. The reserve assumes that most entries are non-null.
IssueListSource::IssueList WithoutNulls(const QList<std::shared_ptr<Issue>>& issues)
{
    IssueListSource::IssueList result;
    result.reserve(issues.size());
    for (const auto& issue : issues) {
        if (issue)
            result.append(issue);
    }
    return result;
}

} // namespace

IssueListSource::List IssueListSource::Shown(bool showAllIssues, bool showWatcher)
{
    // ShowAllIssues outranks ShowWatcher: (true, true) gives All, (false, true) gives Watched, and
    // (false, false) gives Assigned.
    return showAllIssues ? List::All : showWatcher ? List::Watched : List::Assigned;
}

IssueListSource::List IssueListSource::Shown(const Settings& settings)
{
    return Shown(settings.ShowAllIssues, settings.ShowWatcher);
}

std::optional<IssueListSource::IssueList> IssueListSource::Choose(bool showAllIssues, bool showWatcher,
    const std::shared_ptr<Issues>& issues, const std::shared_ptr<Issues>& watchers,
    const std::shared_ptr<Issues>& assigned)
{
    const List shown = Shown(showAllIssues, showWatcher);
    const std::shared_ptr<Issues>& source = shown == List::All ? issues
        : shown == List::Watched                               ? watchers
                                                               : assigned;
    // A reply that has not arrived, or one without an issue list, gives nullopt. Rebuild then adds
    // nothing to the panels, which is different from adding an empty list.
    if (!source || !source->issues)
        return std::nullopt;
    return WithoutNulls(*source->issues);
}

bool IssueListSource::Matches(const Issue& issue, const QString& trimmedText)
{
    const QLocale locale;
    const QString lowered = locale.toLower(trimmedText);
    if (!issue.subject.isNull() && locale.toLower(issue.subject).contains(lowered))
        return true;
    if (!issue.description.isNull() && locale.toLower(issue.description).contains(lowered))
        return true;
    // The id is matched against the untouched text because digits have no case: id 1234 matches
    // "23".
    return QString::number(issue.id).contains(trimmedText);
}

IssueListSource::IssueList IssueListSource::Filter(const IssueList& issues, const QString& trimmedText)
{
    IssueList matching;
    for (const auto& issue : issues) {
        // Filter also skips nulls, so it can take lists that did not pass through Choose.
        if (issue && Matches(*issue, trimmedText))
            matching.append(issue);
    }
    return matching;
}

void IssueListSource::Rebuild(MainWindow& window)
{
    const QString text = window.SearchText().trimmed();
    const Settings settings = window.SettingsSnapshot();
    const auto source = Choose(settings.ShowAllIssues, settings.ShowWatcher, window.Issues(),
        window.IssuesWatchers(), window.IssuesAssigned());
    try {
        if (text.isEmpty()) {
            window.ShowStatus(QStringLiteral("Building All Issues"));
            if (source)
                window.IssuePanelViewModel()->AddIssues(*source);
        } else if (source) {
            window.IssuePanelViewModel()->AddIssues(Filter(*source, text));
        }
    } catch (const std::exception&) {
        // A failure leaves the panels as far as they got.
        Console::Caught(QStringLiteral("Building the issue panels failed"));
    }
    // "Ready", or while the server cannot be reached why not.
    if (text.isEmpty())
        window.ShowStatus(window.ReadyStatus());
}

} // namespace Quorvel
