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
#include "records/NewIssueBody.h"
#include "records/NewTimeEntryBody.h"
#include "records/NewTimeEntryReply.h"
#include "records/ProjectsReply.h"
#include "records/ServerErrorsReply.h"
#include "records/SettingsFile.h"
#include "records/TimeEntriesReply.h"
#include "records/TrackersReply.h"

namespace Quorvel::App_Data {

template class JsonTypeInfo<::Quorvel::App_Data::Account>;
template class JsonTypeInfo<::Quorvel::App_Data::ServerErrors>;
template class JsonTypeInfo<::Quorvel::App_Data::User>;
template class JsonTypeInfo<::Quorvel::App_Data::CreatedIssue>;
template class JsonTypeInfo<::Quorvel::App_Data::CIssue>;
template class JsonTypeInfo<::Quorvel::App_Data::CIProject>;
template class JsonTypeInfo<::Quorvel::App_Data::CITracker>;
template class JsonTypeInfo<::Quorvel::App_Data::CIStatus>;
template class JsonTypeInfo<::Quorvel::App_Data::CIPriority>;
template class JsonTypeInfo<::Quorvel::App_Data::CIAuthor>;
template class JsonTypeInfo<::Quorvel::App_Data::CIAssignedTo>;
template class JsonTypeInfo<::Quorvel::App_Data::CICustomField>;
template class JsonTypeInfo<::Quorvel::App_Data::EditIssue>;
template class JsonTypeInfo<::Quorvel::App_Data::EIssue>;
template class JsonTypeInfo<::Quorvel::App_Data::IssuePriorites>;
template class JsonTypeInfo<::Quorvel::App_Data::IssuePriority>;
template class JsonTypeInfo<::Quorvel::App_Data::IssueRoot>;
template class JsonTypeInfo<::Quorvel::App_Data::Issue>;
template class JsonTypeInfo<::Quorvel::App_Data::IProject>;
template class JsonTypeInfo<::Quorvel::App_Data::ITracker>;
template class JsonTypeInfo<::Quorvel::App_Data::Status>;
template class JsonTypeInfo<::Quorvel::App_Data::Priority>;
template class JsonTypeInfo<::Quorvel::App_Data::Author>;
template class JsonTypeInfo<::Quorvel::App_Data::AssignedTo>;
template class JsonTypeInfo<::Quorvel::App_Data::CustomField>;
template class JsonTypeInfo<::Quorvel::App_Data::Watcher>;
template class JsonTypeInfo<::Quorvel::App_Data::AllowedStatus>;
template class JsonTypeInfo<::Quorvel::App_Data::IssueStatuses>;
template class JsonTypeInfo<::Quorvel::App_Data::IssueStatus>;
template class JsonTypeInfo<::Quorvel::App_Data::Issues>;
template class JsonTypeInfo<::Quorvel::App_Data::Memberships>;
template class JsonTypeInfo<::Quorvel::App_Data::Membership>;
template class JsonTypeInfo<::Quorvel::App_Data::MProject>;
template class JsonTypeInfo<::Quorvel::App_Data::MUser>;
template class JsonTypeInfo<::Quorvel::App_Data::MRole>;
template class JsonTypeInfo<::Quorvel::App_Data::NewIssue>;
template class JsonTypeInfo<::Quorvel::App_Data::NIssue>;
template class JsonTypeInfo<::Quorvel::App_Data::NewTimeEntryResponse>;
template class JsonTypeInfo<::Quorvel::App_Data::NewTimeEntryResponse::TimeEntry>;
template class JsonTypeInfo<::Quorvel::App_Data::NewTimeEntryResponse::Project>;
template class JsonTypeInfo<::Quorvel::App_Data::NewTimeEntryResponse::Issue>;
template class JsonTypeInfo<::Quorvel::App_Data::NewTimeEntryResponse::User>;
template class JsonTypeInfo<::Quorvel::App_Data::NewTimeEntryResponse::Activity>;
template class JsonTypeInfo<::Quorvel::App_Data::NewTimeEntry>;
template class JsonTypeInfo<::Quorvel::App_Data::NewTimeEntry::TimeEntry>;
template class JsonTypeInfo<::Quorvel::Projects>;
template class JsonTypeInfo<::Quorvel::Project>;
template class JsonTypeInfo<::Quorvel::PParent>;
template class JsonTypeInfo<::Quorvel::PTracker>;
template class JsonTypeInfo<::Quorvel::PTimeEntryActivity>;
template class JsonTypeInfo<::Quorvel::App_Data::Settings>;
template class JsonTypeInfo<::Quorvel::Timer>;
template class JsonTypeInfo<::Quorvel::TimeEntries>;
template class JsonTypeInfo<::Quorvel::TimeEntry>;
template class JsonTypeInfo<::Quorvel::TimeEntry::Project>;
template class JsonTypeInfo<::Quorvel::TimeEntry::Issue>;
template class JsonTypeInfo<::Quorvel::TimeEntry::User>;
template class JsonTypeInfo<::Quorvel::TimeEntry::Activity>;
template class JsonTypeInfo<::Quorvel::App_Data::Trackers>;
template class JsonTypeInfo<::Quorvel::App_Data::Tracker>;
template class JsonTypeInfo<::Quorvel::App_Data::DefaultStatus>;
template class JsonTypeInfo<::Quorvel::App_Data::Users>;

} // namespace Quorvel::App_Data
