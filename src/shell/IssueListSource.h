#pragma once

#include <QList>
#include <QString>
#include <memory>
#include <optional>

namespace Quorvel {

struct Issue;
struct Issues;
struct Settings;
class MainWindow;

// Which issues the list shows (all, watched, or assigned to the signed-in user, as the settings
// say) narrowed by the search text, and the one procedure that hands them to the panel list.
class IssueListSource
{
public:
    using IssueList = QList<std::shared_ptr<Quorvel::Issue>>;

    // The list the settings put on show.
    enum class List { All, Watched, Assigned };
    static List Shown(bool showAllIssues, bool showWatcher);
    static List Shown(const Quorvel::Settings& settings);

    // The issues of the chosen source in the reply's order, or nothing while the reply that the
    // source needs has not arrived. The user's own issues are the server's answer to that
    // question, not a filter of the all-issues page, which holds only the newest of the server.
    static std::optional<IssueList> Choose(bool showAllIssues, bool showWatcher,
        const std::shared_ptr<Quorvel::Issues>& issues, const std::shared_ptr<Quorvel::Issues>& watchers,
        const std::shared_ptr<Quorvel::Issues>& assigned);

    // trimmedText is not empty: subject or description contain it, compared in lower case by the
    // current locale, or the id's digits contain it as typed.
    static bool Matches(const Quorvel::Issue& issue, const QString& trimmedText);
    static IssueList Filter(const IssueList& issues, const QString& trimmedText);

    // Builds the list from the main window's stored replies and its search box; UI thread only.
    static void Rebuild(MainWindow& window);
};

} // namespace Quorvel
