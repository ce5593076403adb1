#pragma once

#include "support/ScriptedHttpServer.h"
#include "support/ScriptedReply.h"
#include "support/ScriptedRequest.h"

#include <QByteArray>

namespace Quorvel::Testing {

// The answers of a Redmine with one project and a number of open issues, enough for the real
// program to fill its window and start a timer: the account, the project with its activities,
// the issue lists, statuses, priorities, trackers, memberships, an issue alone, and an empty
// list of time entries. Anything else is a 404.
class ScriptedRedmine
{
public:
    explicit ScriptedRedmine(int issueCount);

    ScriptedReply Answer(const ScriptedRequest& request) const;

    // The settings file of a program that talks to this server at `url` and, within the hour,
    // neither refreshes nor saves on its own.
    static QByteArray QuietSettings(const QString& url);

    // Waits up to `timeout` ms until a program has filled its window from `server`: among the
    // requests after the first `since`, the issue lists were asked for, and then nothing came
    // for three seconds.
    static bool WaitUntilFilled(const ScriptedHttpServer& server, int since, int timeout);

private:
    QByteArray m_issues;
};

} // namespace Quorvel::Testing
