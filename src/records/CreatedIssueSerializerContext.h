/*
 * Gathers the JSON type info of the created-issue reply and of every record nested in it into one
 * contract set. There is one JsonTypeInfo member for each type in the base's template list, and
 * they appear in the same order.
 */
#pragma once

#include "records/CreatedIssue.h"
#include "records/JsonContractSet.h"

namespace Quorvel::App_Data {

// The contract set of the reply to the new-issue post.
// Default() is created once, on first use, safely from any thread.
class CreatedIssueSerializerContext
    : public JsonContractSet<::Quorvel::App_Data::CreatedIssue, ::Quorvel::App_Data::CIssue,
          ::Quorvel::App_Data::CIProject, ::Quorvel::App_Data::CITracker, ::Quorvel::App_Data::CIStatus,
          ::Quorvel::App_Data::CIPriority, ::Quorvel::App_Data::CIAuthor, ::Quorvel::App_Data::CIAssignedTo,
          ::Quorvel::App_Data::CICustomField>
{
public:
    static const CreatedIssueSerializerContext& Default()
    {
        static const CreatedIssueSerializerContext instance;
        return instance;
    }

    // Each member has the same name as the type it describes, which hides that type name inside
    // the class. That is why every type here is written with the full ::Quorvel::App_Data::
    // qualifier.
    JsonTypeInfo<::Quorvel::App_Data::CreatedIssue> CreatedIssue;
    JsonTypeInfo<::Quorvel::App_Data::CIssue> CIssue;
    JsonTypeInfo<::Quorvel::App_Data::CIProject> CIProject;
    JsonTypeInfo<::Quorvel::App_Data::CITracker> CITracker;
    JsonTypeInfo<::Quorvel::App_Data::CIStatus> CIStatus;
    JsonTypeInfo<::Quorvel::App_Data::CIPriority> CIPriority;
    JsonTypeInfo<::Quorvel::App_Data::CIAuthor> CIAuthor;
    JsonTypeInfo<::Quorvel::App_Data::CIAssignedTo> CIAssignedTo;
    JsonTypeInfo<::Quorvel::App_Data::CICustomField> CICustomField;
};

} // namespace Quorvel::App_Data
