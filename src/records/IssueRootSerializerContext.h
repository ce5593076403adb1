/*
 * Gathers the JSON contracts for the single-issue reply and for each record kind listed in its
 * base, with one JsonTypeInfo per kind, behind one process-wide instance.
 */
#pragma once

#include "records/IssueRoot.h"
#include "records/JsonContractSet.h"

namespace Quorvel::App_Data {

// The contract set of the reply to the single-issue request.
// Default() is created once, on first use, safely from any thread.
class IssueRootSerializerContext
    : public JsonContractSet<::Quorvel::App_Data::IssueRoot, ::Quorvel::App_Data::Issue,
          ::Quorvel::App_Data::IProject, ::Quorvel::App_Data::ITracker, ::Quorvel::App_Data::Status,
          ::Quorvel::App_Data::Priority, ::Quorvel::App_Data::Author, ::Quorvel::App_Data::AssignedTo,
          ::Quorvel::App_Data::CustomField, ::Quorvel::App_Data::Watcher, ::Quorvel::App_Data::AllowedStatus>
{
public:
    static const IssueRootSerializerContext& Default()
    {
        // This is a function-local static, so the language initializes it once on the first call,
        // and other first callers wait for that to finish; it lives until program exit.
        static const IssueRootSerializerContext instance;
        return instance;
    }

    // Each member is named after its record kind, so callers reach a contract as Default().Issue
    // or Default().IssueRoot.
    JsonTypeInfo<::Quorvel::App_Data::IssueRoot> IssueRoot;
    JsonTypeInfo<::Quorvel::App_Data::Issue> Issue;
    JsonTypeInfo<::Quorvel::App_Data::IProject> IProject;
    JsonTypeInfo<::Quorvel::App_Data::ITracker> ITracker;
    JsonTypeInfo<::Quorvel::App_Data::Status> Status;
    JsonTypeInfo<::Quorvel::App_Data::Priority> Priority;
    JsonTypeInfo<::Quorvel::App_Data::Author> Author;
    JsonTypeInfo<::Quorvel::App_Data::AssignedTo> AssignedTo;
    JsonTypeInfo<::Quorvel::App_Data::CustomField> CustomField;
    JsonTypeInfo<::Quorvel::App_Data::Watcher> Watcher;
    JsonTypeInfo<::Quorvel::App_Data::AllowedStatus> AllowedStatus;
};

} // namespace Quorvel::App_Data
