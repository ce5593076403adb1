/*
 * Groups the App_Data records of the reply to the time-entry post into one contract set, handed
 * out through Default(). The set lists NewTimeEntryResponse together with its nested TimeEntry,
 * Project, Issue, User and Activity records, so JsonContractSet's compile-time check finds every
 * nested record described.
 */
#pragma once

#include "records/JsonContractSet.h"
#include "records/NewTimeEntryResponse.h"

namespace Quorvel::App_Data {

// The contract set of the reply to the time-entry post.
// Default() is created once, on first use, safely from any thread.
class NewTimeEntryResponseSerializerContext
    : public JsonContractSet<::Quorvel::App_Data::NewTimeEntryResponse,
          ::Quorvel::App_Data::NewTimeEntryResponse::TimeEntry,
          ::Quorvel::App_Data::NewTimeEntryResponse::Project,
          ::Quorvel::App_Data::NewTimeEntryResponse::Issue, ::Quorvel::App_Data::NewTimeEntryResponse::User,
          ::Quorvel::App_Data::NewTimeEntryResponse::Activity>
{
public:
    static const NewTimeEntryResponseSerializerContext& Default()
    {
        static const NewTimeEntryResponseSerializerContext instance;
        return instance;
    }

    // A reply body is read through this contract; the other members give each nested kind's own
    // contract on its own.
    JsonTypeInfo<::Quorvel::App_Data::NewTimeEntryResponse> NewTimeEntryResponse;
    JsonTypeInfo<::Quorvel::App_Data::NewTimeEntryResponse::TimeEntry> TimeEntry;
    JsonTypeInfo<::Quorvel::App_Data::NewTimeEntryResponse::Project> Project;
    JsonTypeInfo<::Quorvel::App_Data::NewTimeEntryResponse::Issue> Issue;
    JsonTypeInfo<::Quorvel::App_Data::NewTimeEntryResponse::User> User;
    JsonTypeInfo<::Quorvel::App_Data::NewTimeEntryResponse::Activity> Activity;
};

} // namespace Quorvel::App_Data
