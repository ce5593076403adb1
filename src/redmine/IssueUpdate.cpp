#include "redmine/IssueUpdate.h"

namespace Quorvel {

namespace {

// Redmine may store a note's line breaks as CR LF.
QString Comparable(const QString& note)
{
    QString text = note;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text.trimmed();
}

} // namespace

IssueUpdate IssueUpdate::FromReply(const HttpReply& reply, const ApiResponse<QString>& response)
{
    IssueUpdate update;
    update.Response = response;
    if (response.ErrorMessage.isEmpty()) {
        update.Result = Outcome::Updated;
        return update;
    }
    if (const std::optional<QString> cause = reply.UnansweredWriteCause()) {
        update.Result = Outcome::MayBeUpdated;
        update.Cause = *cause;
    }
    return update;
}

std::optional<int> IssueReadBack::JournalWithNote(int userId, const QString& note) const
{
    const QString wanted = Comparable(note);
    if (wanted.isEmpty() || !Issue || !Issue->journals)
        return std::nullopt;
    // The newest entry of the user: a later one of theirs means the note is not the last thing
    // they wrote there, and someone else's entries do not count either way.
    std::shared_ptr<Journal> newest;
    for (const std::shared_ptr<Journal>& journal : *Issue->journals) {
        if (!journal)
            continue;
        const bool theirs = userId == 0 || (journal->user && journal->user->id == userId);
        if (theirs && (!newest || journal->id > newest->id))
            newest = journal;
    }
    if (!newest || Comparable(newest->notes) != wanted)
        return std::nullopt;
    // Without the server's clock an equal note of the user's counts as the lost one: better a
    // note kept once than written twice.
    if (Since.isValid() && (!newest->created_on || newest->created_on->ToQDateTime() < Since))
        return std::nullopt;
    return newest->id;
}

} // namespace Quorvel
