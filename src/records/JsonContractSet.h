#pragma once

#include "records/JsonKind.h"
#include "records/JsonTypeInfo.h"

#include <cstddef>
#include <tuple>
#include <type_traits>
#include <utility>

namespace Quorvel {

namespace JsonDetail {

template <class Kind> struct NestedRecord
{
    using type = void;
};
template <class R> struct NestedRecord<JsonKind::Object<R>>
{
    using type = R;
};
template <class Kind> struct NestedRecord<JsonKind::Array<Kind>> : NestedRecord<Kind>
{
};
template <class Kind> struct NestedRecord<JsonKind::Nullable<Kind>> : NestedRecord<Kind>
{
};
template <class Kind> struct NestedRecord<JsonKind::ArrayWhenSet<Kind>> : NestedRecord<Kind>
{
};

template <class Nested, class... Set> constexpr bool InSet()
{
    if constexpr (std::is_void_v<Nested>)
        return true;
    else
        return (std::is_same_v<Nested, Set> || ...);
}

// True when every record that R's members nest is one of Set.
template <class R, class... Set> constexpr bool NestedRecordsIn()
{
    using Members = decltype(R::JsonMembers());
    return []<std::size_t... I>(std::index_sequence<I...>)
    {
        return (
            InSet<typename NestedRecord<typename std::tuple_element_t<I, Members>::KindType>::type, Set...>()
            && ...);
    }
    (std::make_index_sequence<std::tuple_size_v<Members>> {});
}

} // namespace JsonDetail

// A fixed group of record kinds whose contracts belong together. TypeInfo<R>() hands out
// R's contract when R is one of the group and nullptr otherwise; there is no fallback.
// The group is checked at compile time to be closed: every nested record of a
// described record is described too, so reading never needs a contract from outside.
template <class... Records> class JsonContractSet
{
    static_assert((JsonDetail::NestedRecordsIn<Records, Records...>() && ...),
        "a contract set must describe every record that its records nest");

public:
    template <class R> static constexpr bool Describes = (std::is_same_v<R, Records> || ...);

    // The contract of R, or nullptr when this set does not describe R.
    template <class R> const JsonTypeInfo<R>* TypeInfo() const
    {
        if constexpr (Describes<R>) {
            static constexpr JsonTypeInfo<R> info {};
            return &info;
        } else {
            return nullptr;
        }
    }
};

} // namespace Quorvel
