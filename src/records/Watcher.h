/*
 * Describes one issue watcher; its id is read as Nullable<Int32> into std::optional, so a watcher
 * may come without an id, while its name is plain text.
 */
#pragma once

#include "records/JsonKind.h"

namespace Quorvel::App_Data {

// One user watching an issue.
struct Watcher
{
    std::optional<int> id;
    QString name;

    static constexpr std::string_view JsonKindName = "Watcher";
    static constexpr auto JsonMembers()
    {
        using namespace ::Quorvel::App_Data::JsonKind;
        return std::tuple {
            Field<Nullable<Int32>>("id", &Watcher::id),
            Field<Text>("name", &Watcher::name),
        };
    }
};

} // namespace Quorvel::App_Data
