#pragma once

#include "records/JsonContractSet.h"
#include "records/JsonKind.h"

namespace Quorvel {

// Time not yet booked on the server. It lives in the settings file so that a booking cut
// short when the program quits is tried again on the next start. The last
// four members are written only while they are set, so the settled record and the
// record of a new file read as they always did.
struct Timer
{
    int Issue = 0;
    int UserID = 0;
    int Activity = 0;
    qint64 Seconds = 0;
    bool Submitted = true;
    // The day the time was worked ("yyyy-MM-dd"), on which it is booked. Set only while the
    // entry is pending; an entry without it is booked on the day it is sent.
    QString SpentOn;
    // When the entry was first posted (UTC, ISO 8601), if that post may have reached the
    // server without its answer reaching us. Before the entry is posted again the server is
    // asked whether it already holds it. Set only while the entry is pending.
    QString SentAt;
    // The ids of the time entries that the server listed for this issue, user and day just
    // before that post went out, of those with this entry's hours. A matching entry the server
    // lists later that is not among them is the post's own. None when the server could not
    // list them or listed too many, and in files written before the member existed.
    std::optional<QList<int>> EntriesBeforeSent;
    // The server address the time was counted for, as Settings held it then; the entry is
    // booked there alone, since issue and user ids name other things on another server. Set
    // only while the entry is pending; a file of an older version gets the address it holds.
    QString Server;

    static constexpr std::string_view JsonKindName = "Timer";
    static constexpr auto JsonMembers()
    {
        using namespace ::Quorvel::JsonKind;
        return std::tuple {
            Field<Int32>("Issue", &Timer::Issue),
            Field<Int32>("UserID", &Timer::UserID),
            Field<Int32>("Activity", &Timer::Activity),
            Field<Int64>("Seconds", &Timer::Seconds),
            Field<Boolean>("Submitted", &Timer::Submitted),
            Field<TextWhenSet>("SpentOn", &Timer::SpentOn),
            Field<TextWhenSet>("SentAt", &Timer::SentAt),
            Field<ArrayWhenSet<Int32>>("EntriesBeforeSent", &Timer::EntriesBeforeSent),
            Field<TextWhenSet>("Server", &Timer::Server),
        };
    }
};

} // namespace Quorvel

namespace Quorvel {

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
        using namespace ::Quorvel::JsonKind;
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

// The contract set of the settings file (written and read through its Settings contract).
class SettingsContract : public JsonContractSet<::Quorvel::Settings, ::Quorvel::Timer>
{
public:
    static const SettingsContract& Default()
    {
        static const SettingsContract instance;
        return instance;
    }

    JsonTypeInfo<::Quorvel::Settings> Settings;
    JsonTypeInfo<::Quorvel::Timer> Timer;
};

} // namespace Quorvel
