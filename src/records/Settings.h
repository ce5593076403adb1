#pragma once

#include "records/JsonKind.h"
#include "records/Timer.h"

namespace Quorvel::App_Data {

// The content of the settings file. `IssueTime` is shared by pointer, so copying a
// Settings copies the pointer; take an independent copy with Clone().
struct Settings
{
    QString RedmineUrl = QStringLiteral("");
    QString ApiKey = QStringLiteral("");
    bool ShowAllIssues = false;
    bool ShowWatcher = false;
    int IssueListUpdateInterval = 60;
    int TimeEntryInterval = 60;
    int LastIssue = 0;
    std::shared_ptr<Quorvel::Timer> IssueTime;

    static constexpr std::string_view JsonKindName = "Settings";
    static constexpr auto JsonMembers()
    {
        using namespace ::Quorvel::App_Data::JsonKind;
        return std::tuple {
            Field<Text>("RedmineUrl", &Settings::RedmineUrl),
            Field<Text>("ApiKey", &Settings::ApiKey),
            Field<Boolean>("ShowAllIssues", &Settings::ShowAllIssues),
            Field<Boolean>("ShowWatcher", &Settings::ShowWatcher),
            Field<Int32>("IssueListUpdateInterval", &Settings::IssueListUpdateInterval),
            Field<Int32>("TimeEntryInterval", &Settings::TimeEntryInterval),
            Field<Int32>("LastIssue", &Settings::LastIssue),
            Field<Object<Quorvel::Timer>>("IssueTime", &Settings::IssueTime),
        };
    }

    // A copy that shares nothing with this record: IssueTime is copied into a new Timer
    // (or stays null). Use it wherever a snapshot must not see later changes.
    Settings Clone() const;
};

} // namespace Quorvel::App_Data
