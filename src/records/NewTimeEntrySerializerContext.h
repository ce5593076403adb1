#pragma once

#include "records/JsonContractSet.h"
#include "records/NewTimeEntry.h"

namespace Quorvel::App_Data {

// The contract set of the body of the time-entry post (written through its NewTimeEntry contract).
// Default() is created once, on first use, safely from any thread.
class NewTimeEntrySerializerContext
    : public JsonContractSet<::Quorvel::App_Data::NewTimeEntry, ::Quorvel::App_Data::NewTimeEntry::TimeEntry>
{
public:
    static const NewTimeEntrySerializerContext& Default()
    {
        static const NewTimeEntrySerializerContext instance;
        return instance;
    }

    JsonTypeInfo<::Quorvel::App_Data::NewTimeEntry> NewTimeEntry;
    JsonTypeInfo<::Quorvel::App_Data::NewTimeEntry::TimeEntry> TimeEntry;
};

} // namespace Quorvel::App_Data
