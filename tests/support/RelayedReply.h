#pragma once

#include "support/ScriptedReply.h"
#include "support/ScriptedRequest.h"

#include <QString>

namespace Quorvel::Testing {

// Hands a request that the scripted server received on to another server (the real Redmine)
// and gives back that server's answer: status, Content-Type, Date and body. A handler that
// relays some requests and loses the answers of others makes a proxy with faults:
//
//     proxy.SetHandler([&](const ScriptedRequest& request) {
//         const ScriptedReply answer = RelayedReply(request, redmineUrl);
//         return request.Method == "POST" ? ScriptedReply::Closed() : answer;
//     });
//
// It goes from a thread of its own, so the scripted server's thread just waits.
ScriptedReply RelayedReply(const ScriptedRequest& request, const QString& server);

} // namespace Quorvel::Testing
