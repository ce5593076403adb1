#pragma once

#include "records/AccountReply.h"
#include "records/CreatedIssueReply.h"
#include "records/IssuePrioritiesReply.h"
#include "records/IssueReplies.h"
#include "records/IssueStatusesReply.h"
#include "records/MembershipsReply.h"
#include "records/NewTimeEntryReply.h"
#include "records/ProjectsReply.h"
#include "records/SettingsFile.h"
#include "records/TimeEntriesReply.h"
#include "records/TrackersReply.h"

#include <QString>
#include <tuple>

namespace Quorvel {

// The single entry point for decoding what the server sends (and the settings file):
//
//     auto result = ReplyContracts::Options().Read<Issues>(replyBytes);
//
// It asks fourteen contract sets in a fixed order and takes the contract from the first
// that describes the kind. The request bodies (NewTimeEntry, NewIssue, EditIssue) are in
// none of them, so reading one through this configuration fails with an error.
class ReplyContracts
{
public:
    using Sets = std::tuple<SettingsContract, AccountContract, ProjectsContract, IssuesContract,
        IssueStatusesContract, IssuePrioritiesContract, UsersContract, TrackersContract, IssueRootContract,
        TimeEntriesContract, MembershipContract, NewTimeEntryResponseContract, CreatedIssueContract,
        IssueHistoryContract>;

    // Created once, on first use, safely from any thread; creates the Default of each
    // of the fourteen sets in order.
    static const ReplyContracts& Options()
    {
        static const ReplyContracts options;
        return options;
    }

    template <class T>
    static constexpr bool Describes = []<class... S>(std::tuple<S...>*) {
        return (S::template Describes<T> || ...);
    }(static_cast<Sets*>(nullptr));

    // The contract of T from the first set that describes it, or nullptr.
    template <class T> const JsonTypeInfo<T>* TypeInfo() const
    {
        return Find<T>(static_cast<Sets*>(nullptr));
    }

    template <class T> JsonReadResult<T> Read(QByteArrayView utf8) const
    {
        if (const JsonTypeInfo<T>* info = TypeInfo<T>())
            return info->Read(utf8);
        return { nullptr,
            QStringLiteral("ReplyContracts does not describe the record kind %1")
                .arg(QLatin1String(T::JsonKindName.data(), qsizetype(T::JsonKindName.size()))) };
    }

private:
    ReplyContracts()
    {
        []<class... S>(std::tuple<S...>*) { ((void)S::Default(), ...); }(static_cast<Sets*>(nullptr));
    }

    template <class T, class First, class... Rest>
    static const JsonTypeInfo<T>* Find(std::tuple<First, Rest...>*)
    {
        if constexpr (First::template Describes<T>)
            return First::Default().template TypeInfo<T>();
        else if constexpr (sizeof...(Rest) > 0)
            return Find<T>(static_cast<std::tuple<Rest...>*>(nullptr));
        else
            return nullptr;
    }
};

} // namespace Quorvel
