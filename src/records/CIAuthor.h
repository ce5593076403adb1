/*
 * Holds the author of a created issue. Its id is a plain int, whereas Author keeps a nullable id.
 */
#pragma once

#include "records/JsonKind.h"

namespace Quorvel::App_Data {

// The author of a created issue.
struct CIAuthor
{
    // This is zero by default. The key below is read as Int32, not Nullable<Int32>.
    int id = 0;
    QString name;

    static constexpr std::string_view JsonKindName = "CIAuthor";
    static constexpr auto JsonMembers()
    {
        using namespace ::Quorvel::App_Data::JsonKind;
        return std::tuple {
            Field<Int32>("id", &CIAuthor::id),
            Field<Text>("name", &CIAuthor::name),
        };
    }
};

} // namespace Quorvel::App_Data
