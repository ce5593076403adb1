#pragma once

#include "records/DateTime.h"
#include "records/JsonText.h"

#include <QList>
#include <QString>
#include <memory>
#include <optional>
#include <string_view>
#include <tuple>
#include <type_traits>

// The value kinds that record members use in JSON, and the declaration of a record's
// member list. Every record lists its members once, in declaration order:
//
//     static constexpr auto JsonMembers()
//     {
//         using namespace ::Quorvel::JsonKind;
//         return std::tuple { Field<Int32>("id", &Issue::id), ... };
//     }
//
// and one generic reader and writer (JsonTypeInfo) serve every record from that list.
// A kind names the C++ type that holds it; Field checks at compile time that the member
// has exactly that type, so a list cannot drift away from the members it describes.
namespace Quorvel::JsonKind {

// A whole JSON number without fraction or exponent in the 32-bit range.
struct Int32
{
    using Value = int;
};
// As Int32, in the 64-bit range.
struct Int64
{
    using Value = qint64;
};
// Any JSON number, held as a double and written with the fewest digits that round-trip.
struct Number
{
    using Value = double;
};
// true or false.
struct Boolean
{
    using Value = bool;
};
// A JSON string; JSON null gives a null QString, "" an empty non-null one.
struct Text
{
    using Value = QString;
};
// A JSON string that is written only when it is not empty, so that a record which has
// nothing to say there writes exactly the text it wrote before the member existed. Read
// like Text.
struct TextWhenSet
{
    using Value = QString;
    static constexpr bool OmittedWhenEmpty = true;
};
// A list that is written only while it is there (not null), for the reason TextWhenSet
// gives; an empty list is there and written. Read like Array.
template <class Kind> struct ArrayWhenSet
{
    using Value = std::optional<QList<typename Kind::Value>>;
    static constexpr bool OmittedWhenEmpty = true;
};
// A JSON string holding an ISO 8601 date or date-time (see DateTime::FromIsoText).
struct Date
{
    using Value = ::Quorvel::DateTime;
};
// Any JSON value, kept as compact text; JSON null gives no value.
struct AnyValue
{
    using Value = std::optional<::Quorvel::JsonText>;
};
// A value kind that also takes JSON null as no value.
template <class Kind> struct Nullable
{
    using Value = std::optional<typename Kind::Value>;
};
// A nested record, read and written by its own member list; JSON null gives none.
template <class Record> struct Object
{
    using Value = std::shared_ptr<Record>;
};
// A JSON array of elements of one kind; JSON null gives no list. A null element is
// kept where the element kind can be without value (string, record) and fails the
// read where it cannot (integers).
template <class Kind> struct Array
{
    using Value = std::optional<QList<typename Kind::Value>>;
};

template <class Record, class Kind> struct FieldOf
{
    using RecordType = Record;
    using KindType = Kind;
    std::string_view name;
    typename Kind::Value Record::*member;
};

template <class Kind, class Record, class Member>
constexpr FieldOf<Record, Kind> Field(std::string_view name, Member Record::*member)
{
    static_assert(std::is_same_v<Member, typename Kind::Value>,
        "the member's C++ type does not match its declared JSON kind");
    return { name, member };
}

} // namespace Quorvel::JsonKind
