#pragma once

// The one generic JSON reader and writer behind every JsonTypeInfo<R>. Internal to the
// records library: only the file that instantiates the contracts includes it, so
// simdjson stays out of the headers that the rest of the system uses.

#include "records/JsonKind.h"
#include "records/JsonTypeInfo.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <simdjson.h>
#include <string>
#include <utility>
#include <vector>

namespace Quorvel::JsonDetail {

using Element = simdjson::dom::element;

// Short strings that repeat within one reply (project, tracker, status and user names)
// share one QString instead of one allocation each. A small open-addressing table
// keyed by views into the parser's own buffer, which outlives the read.
class SharedStrings
{
public:
    static constexpr std::size_t MaximumLength = 32;

    QString Get(std::string_view text)
    {
        // A cheap hash from the length and the first and last eight bytes; a collision
        // costs only a comparison.
        std::uint64_t head = 0;
        std::uint64_t tail = 0;
        std::size_t part = text.size() < 8 ? text.size() : 8;
        std::memcpy(&head, text.data(), part);
        std::memcpy(&tail, text.data() + text.size() - part, part);
        std::uint64_t mixed = (head * 0x9E3779B97F4A7C15ull) ^ ((tail + text.size()) * 0xC2B2AE3D27D4EB4Full);
        std::size_t hash = std::size_t(mixed ^ (mixed >> 29) ^ (mixed >> 47));
        for (std::size_t probe = 0; probe < 8; ++probe) {
            Slot& slot = m_slots[(hash + probe) & (SlotCount - 1)];
            if (slot.text.data() == nullptr) {
                slot.text = text;
                slot.value = QString::fromUtf8(text.data(), qsizetype(text.size()));
                return slot.value;
            }
            if (slot.text == text)
                return slot.value;
        }
        return QString::fromUtf8(text.data(), qsizetype(text.size()));
    }

private:
    static constexpr std::size_t SlotCount = 256;
    struct Slot
    {
        std::string_view text;
        QString value;
    };
    std::array<Slot, SlotCount> m_slots {};
};

// What went wrong in a read, and where: the leaf records the problem and every level
// on the way back out adds its member name or element index.
struct ReadContext
{
    std::string problem;
    std::vector<std::string> path; // innermost first
    SharedStrings sharedStrings;

    bool Fail(std::string message)
    {
        problem = std::move(message);
        return false;
    }
    QString Message() const;
};

// Parses with a per-thread simdjson DOM parser limited to 64 levels of nesting. The
// element stays valid until the next Parse or ReleaseLargeParser on the same thread.
bool Parse(QByteArrayView utf8, Element& root, ReadContext& context);
// A parser keeps the buffers of the longest text it has parsed (about fourteen bytes for
// each byte of text), and every thread that reads has a parser of its own: after a text of
// megabytes this gives that memory back, so that a few huge replies do not stay resident
// in every thread. Call it once the elements of the last Parse are no longer used.
void ReleaseLargeParser();

bool ReadInt32(Element element, int& value, ReadContext& context);
bool ReadInt64(Element element, qint64& value, ReadContext& context);
bool ReadNumber(Element element, double& value, ReadContext& context);
bool ReadBoolean(Element element, bool& value, ReadContext& context);
bool ReadText(Element element, QString& value, ReadContext& context);
bool ReadDate(Element element, DateTime& value, ReadContext& context);
bool ReadAnyValue(Element element, std::optional<JsonText>& value, ReadContext& context);
bool ExpectObject(Element element, simdjson::dom::object& object, ReadContext& context);
bool ExpectArray(Element element, simdjson::dom::array& array, ReadContext& context);

void WriteInteger(qint64 value, QByteArray& out);
void WriteNumber(double value, QByteArray& out);
void WriteBoolean(bool value, QByteArray& out);
void WriteText(const QString& value, QByteArray& out);
void WriteDate(const DateTime& value, QByteArray& out);
void WriteAnyValue(const std::optional<JsonText>& value, QByteArray& out);
inline void WriteNull(QByteArray& out)
{
    out.append("null", 4);
}

template <class Kind> struct Codec;

// What the members written only when set count as not set.
inline bool IsUnset(const QString& value)
{
    return value.isEmpty();
}
template <class T> bool IsUnset(const std::optional<T>& value)
{
    return !value.has_value();
}

template <> struct Codec<JsonKind::Int32>
{
    static bool Read(Element e, int& v, ReadContext& c) { return ReadInt32(e, v, c); }
    static void Write(int v, QByteArray& out) { WriteInteger(v, out); }
};
template <> struct Codec<JsonKind::Int64>
{
    static bool Read(Element e, qint64& v, ReadContext& c) { return ReadInt64(e, v, c); }
    static void Write(qint64 v, QByteArray& out) { WriteInteger(v, out); }
};
template <> struct Codec<JsonKind::Number>
{
    static bool Read(Element e, double& v, ReadContext& c) { return ReadNumber(e, v, c); }
    static void Write(double v, QByteArray& out) { WriteNumber(v, out); }
};
template <> struct Codec<JsonKind::Boolean>
{
    static bool Read(Element e, bool& v, ReadContext& c) { return ReadBoolean(e, v, c); }
    static void Write(bool v, QByteArray& out) { WriteBoolean(v, out); }
};
template <> struct Codec<JsonKind::Text>
{
    static bool Read(Element e, QString& v, ReadContext& c) { return ReadText(e, v, c); }
    static void Write(const QString& v, QByteArray& out) { WriteText(v, out); }
};
template <> struct Codec<JsonKind::TextWhenSet> : Codec<JsonKind::Text>
{
};
template <> struct Codec<JsonKind::Date>
{
    static bool Read(Element e, DateTime& v, ReadContext& c) { return ReadDate(e, v, c); }
    static void Write(const DateTime& v, QByteArray& out) { WriteDate(v, out); }
};
template <> struct Codec<JsonKind::AnyValue>
{
    static bool Read(Element e, std::optional<JsonText>& v, ReadContext& c) { return ReadAnyValue(e, v, c); }
    static void Write(const std::optional<JsonText>& v, QByteArray& out) { WriteAnyValue(v, out); }
};

template <class Kind> struct Codec<JsonKind::Nullable<Kind>>
{
    using Value = typename JsonKind::Nullable<Kind>::Value;
    static bool Read(Element e, Value& v, ReadContext& c)
    {
        if (e.is_null()) {
            v.reset();
            return true;
        }
        typename Kind::Value value {};
        if (!Codec<Kind>::Read(e, value, c))
            return false;
        v = std::move(value);
        return true;
    }
    static void Write(const Value& v, QByteArray& out)
    {
        if (v)
            Codec<Kind>::Write(*v, out);
        else
            WriteNull(out);
    }
};

template <class Kind> struct Codec<JsonKind::Array<Kind>>
{
    using Value = typename JsonKind::Array<Kind>::Value;
    static bool Read(Element e, Value& v, ReadContext& c)
    {
        if (e.is_null()) {
            v.reset();
            return true;
        }
        simdjson::dom::array array;
        if (!ExpectArray(e, array, c))
            return false;
        QList<typename Kind::Value> list;
        list.reserve(qsizetype(array.size()));
        qsizetype index = 0;
        for (Element item : array) {
            list.emplace_back();
            if (!Codec<Kind>::Read(item, list.back(), c)) {
                c.path.push_back('[' + std::to_string(index) + ']');
                return false;
            }
            ++index;
        }
        v = std::move(list);
        return true;
    }
    static void Write(const Value& v, QByteArray& out)
    {
        if (!v) {
            WriteNull(out);
            return;
        }
        out.append('[');
        bool first = true;
        for (const auto& item : *v) {
            if (!first)
                out.append(',');
            first = false;
            Codec<Kind>::Write(item, out);
        }
        out.append(']');
    }
};

// Member names are short and mostly differ in length or first letter; checking those
// first keeps the common mismatch out of memcmp.
inline bool SameName(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && (a.empty() || (a[0] == b[0] && a.compare(b) == 0));
}

// Reading and writing one record kind from its member list.
template <class R> struct RecordCodec
{
    using Members = decltype(R::JsonMembers());
    static constexpr std::size_t Count = std::tuple_size_v<Members>;
    using ReadFunction = bool (*)(Element, R&, ReadContext&);
    struct Entry
    {
        std::string_view name;
        ReadFunction read;
    };

    template <std::size_t I> static bool ReadMember(Element e, R& record, ReadContext& c)
    {
        constexpr auto field = std::get<I>(R::JsonMembers());
        using Kind = typename decltype(field)::KindType;
        return Codec<Kind>::Read(e, record.*(field.member), c);
    }

    template <std::size_t... I> static constexpr std::array<Entry, Count> MakeTable(std::index_sequence<I...>)
    {
        return { Entry { std::get<I>(R::JsonMembers()).name, &ReadMember<I> }... };
    }

    static bool Read(simdjson::dom::object object, R& record, ReadContext& c)
    {
        static constexpr std::array<Entry, Count> table = MakeTable(std::make_index_sequence<Count> {});
        // Servers send members in declaration order, so the search starts after the
        // member matched last; any order still works.
        std::size_t next = 0;
        for (auto member : object) {
            std::size_t found = Count;
            for (std::size_t i = next; i < Count && found == Count; ++i)
                if (SameName(table[i].name, member.key))
                    found = i;
            for (std::size_t i = 0; i < next && found == Count; ++i)
                if (SameName(table[i].name, member.key))
                    found = i;
            if (found == Count)
                continue; // a member the record lacks: skipped with its whole value
            if (!table[found].read(member.value, record, c)) {
                c.path.push_back('.' + std::string(member.key));
                return false;
            }
            next = found + 1;
        }
        return true;
    }

    template <std::size_t I> static void WriteMember(const R& record, QByteArray& out)
    {
        constexpr auto field = std::get<I>(R::JsonMembers());
        using Kind = typename decltype(field)::KindType;
        if constexpr (requires { Kind::OmittedWhenEmpty; }) {
            static_assert(I > 0, "the first member is always written");
            if (IsUnset(record.*(field.member)))
                return;
        }
        if constexpr (I > 0)
            out.append(',');
        out.append('"').append(field.name.data(), qsizetype(field.name.size())).append("\":", 2);
        Codec<Kind>::Write(record.*(field.member), out);
    }

    static void Write(const R& record, QByteArray& out)
    {
        out.append('{');
        [&]<std::size_t... I>(std::index_sequence<I...>)
        {
            (WriteMember<I>(record, out), ...);
        }
        (std::make_index_sequence<Count> {});
        out.append('}');
    }
};

template <class Kind> struct Codec<JsonKind::ArrayWhenSet<Kind>> : Codec<JsonKind::Array<Kind>>
{
};

template <class R> struct Codec<JsonKind::Object<R>>
{
    static bool Read(Element e, std::shared_ptr<R>& v, ReadContext& c)
    {
        if (e.is_null()) {
            v.reset();
            return true;
        }
        simdjson::dom::object object;
        if (!ExpectObject(e, object, c))
            return false;
        auto record = std::make_shared<R>();
        if (!RecordCodec<R>::Read(object, *record, c))
            return false;
        v = std::move(record);
        return true;
    }
    static void Write(const std::shared_ptr<R>& v, QByteArray& out)
    {
        if (v)
            RecordCodec<R>::Write(*v, out);
        else
            WriteNull(out);
    }
};

} // namespace Quorvel::JsonDetail

namespace Quorvel {

template <class R> JsonReadResult<R> JsonTypeInfo<R>::Read(QByteArrayView utf8) const
{
    JsonDetail::ReadContext context;
    JsonDetail::Element root;
    std::shared_ptr<R> record;
    const bool read = JsonDetail::Parse(utf8, root, context)
        && JsonDetail::Codec<JsonKind::Object<R>>::Read(root, record, context);
    JsonDetail::ReleaseLargeParser();
    if (!read)
        return { nullptr, context.Message() };
    return { std::move(record), QString() };
}

template <class R> QByteArray JsonTypeInfo<R>::Write(const R& record) const
{
    QByteArray out;
    out.reserve(256);
    JsonDetail::RecordCodec<R>::Write(record, out);
    return out;
}

} // namespace Quorvel
