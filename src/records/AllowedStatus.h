/*
 * Holds one status that an issue may move to. JsonMembers pairs each JSON key with the member that
 * receives it.
 */
#pragma once

#include "records/JsonKind.h"

namespace Quorvel::App_Data {

// One status that an issue may move to.
struct AllowedStatus
{
    int id = 0;
    QString name = QStringLiteral("");
    bool is_closed = false;

    static constexpr std::string_view JsonKindName = "AllowedStatus";
    // There are three entries, one per field, each named like its member; is_closed is read as a
    // boolean.
    static constexpr auto JsonMembers()
    {
        using namespace ::Quorvel::App_Data::JsonKind;
        return std::tuple {
            Field<Int32>("id", &AllowedStatus::id),
            Field<Text>("name", &AllowedStatus::name),
            Field<Boolean>("is_closed", &AllowedStatus::is_closed),
        };
    }
};

} // namespace Quorvel::App_Data
