#include "redmine/IssueUpdate.h"

#include "redmine/HttpStatus.h"

namespace Quorvel {

namespace {

QString StatusText(int statusCode)
{
    return QString::number(statusCode) + QLatin1Char(' ') + HttpStatus::Name(statusCode);
}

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
    switch (reply.Failure) {
    case HttpReply::FailureKind::Other:
        return update;
    case HttpReply::FailureKind::Timeout:
        update.Result = Outcome::MayBeUpdated;
        update.Cause = QStringLiteral("The server did not answer in time");
        return update;
    case HttpReply::FailureKind::TooLarge:
        // The server answered, with something that is no answer to an update of its.
        update.Result = Outcome::MayBeUpdated;
        update.Cause = reply.ErrorMessage;
        return update;
    case HttpReply::FailureKind::Network:
        if (!reply.MayHaveArrived)
            return update;
        update.Result = Outcome::MayBeUpdated;
        update.Cause = QStringLiteral("The connection broke before the server's answer arrived");
        return update;
    case HttpReply::FailureKind::None:
        break;
    }
    // A proxy's 502 or a server that failed half-way: the edit may be stored all the same.
    if (reply.StatusCode >= 500) {
        update.Result = Outcome::MayBeUpdated;
        update.Cause = QStringLiteral("The server answered %1").arg(StatusText(reply.StatusCode));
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
