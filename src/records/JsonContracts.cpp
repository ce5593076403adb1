// Instantiates the generic reader and writer once for every record kind, so that the
// rest of the system uses the contracts without seeing simdjson.

#include "records/AccountReply.h"
#include "records/CreatedIssueReply.h"
#include "records/EditIssueBody.h"
#include "records/IssuePrioritiesReply.h"
#include "records/IssueReplies.h"
#include "records/IssueStatusesReply.h"
#include "records/JsonCodec.h"
#include "records/MembershipsReply.h"
#include "records/NamedReference.h"
#include "records/NewIssueBody.h"
#include "records/NewTimeEntryBody.h"
#include "records/NewTimeEntryReply.h"
#include "records/ProjectsReply.h"
#include "records/ServerErrorsReply.h"
#include "records/SettingsFile.h"
#include "records/Status.h"
#include "records/TimeEntriesReply.h"
#include "records/TimeEntry.h"
#include "records/TrackersReply.h"

namespace Quorvel {

template class JsonTypeInfo<::Quorvel::NamedReference>;
template class JsonTypeInfo<::Quorvel::IssueUser>;
template class JsonTypeInfo<::Quorvel::Account>;
template class JsonTypeInfo<::Quorvel::ServerErrors>;
template class JsonTypeInfo<::Quorvel::User>;
template class JsonTypeInfo<::Quorvel::CreatedIssue>;
template class JsonTypeInfo<::Quorvel::CreatedIssueDetails>;
template class JsonTypeInfo<::Quorvel::CreatedIssueCustomField>;
template class JsonTypeInfo<::Quorvel::EditIssue>;
template class JsonTypeInfo<::Quorvel::IssueChanges>;
template class JsonTypeInfo<::Quorvel::IssuePriorities>;
template class JsonTypeInfo<::Quorvel::IssuePriority>;
template class JsonTypeInfo<::Quorvel::IssueRoot>;
template class JsonTypeInfo<::Quorvel::IssueHistoryReply>;
template class JsonTypeInfo<::Quorvel::IssueHistory>;
template class JsonTypeInfo<::Quorvel::Journal>;
template class JsonTypeInfo<::Quorvel::Issue>;
template class JsonTypeInfo<::Quorvel::Status>;
template class JsonTypeInfo<::Quorvel::CustomField>;
template class JsonTypeInfo<::Quorvel::AllowedStatus>;
template class JsonTypeInfo<::Quorvel::IssueStatuses>;
template class JsonTypeInfo<::Quorvel::IssueStatus>;
template class JsonTypeInfo<::Quorvel::Issues>;
template class JsonTypeInfo<::Quorvel::Memberships>;
template class JsonTypeInfo<::Quorvel::Membership>;
template class JsonTypeInfo<::Quorvel::NewIssue>;
template class JsonTypeInfo<::Quorvel::NewIssueFields>;
template class JsonTypeInfo<::Quorvel::NewTimeEntryResponse>;
template class JsonTypeInfo<::Quorvel::NewTimeEntry>;
template class JsonTypeInfo<::Quorvel::NewTimeEntry::TimeEntry>;
template class JsonTypeInfo<::Quorvel::Projects>;
template class JsonTypeInfo<::Quorvel::Project>;
template class JsonTypeInfo<::Quorvel::Settings>;
template class JsonTypeInfo<::Quorvel::Timer>;
template class JsonTypeInfo<::Quorvel::TimeEntries>;
template class JsonTypeInfo<::Quorvel::TimeEntry>;
template class JsonTypeInfo<::Quorvel::TimeEntry::Issue>;
template class JsonTypeInfo<::Quorvel::Trackers>;
template class JsonTypeInfo<::Quorvel::Tracker>;
template class JsonTypeInfo<::Quorvel::Users>;

} // namespace Quorvel
