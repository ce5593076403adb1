/*
 * Implements the leaf readers and writers behind the generic codec. A read runs Parse on a
 * per-thread simdjson parser, then the Read functions on its elements, reporting failures through
 * ReadContext, then ReleaseLargeParser, after which those elements must not be used. Writes append
 * compact JSON to a QByteArray, sharing one string escaper and one shortest-double helper with the
 * raw re-serialization of any-value members.
 */
#include "records/JsonCodec.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <new>
#include <string_view>
#include <type_traits>

namespace Quorvel::JsonDetail {

namespace {

// Passed to allocate in MakeParser; Parse turns the resulting depth error into a message that
// names 64 levels, so the two must change together.
constexpr std::size_t MaximumDepth = 64;
constexpr std::size_t InitialCapacity = 64 * 1024;
// Well above a page of a hundred issues with long descriptions.
constexpr std::size_t KeptCapacity = 1024 * 1024;

// Used only in error messages. Whole numbers are shown exactly and other values by type alone, so
// a long string is never echoed.
std::string Describe(Element e)
{
    switch (e.type()) {
    case simdjson::dom::element_type::ARRAY:
        return "an array";
    case simdjson::dom::element_type::OBJECT:
        return "an object";
    case simdjson::dom::element_type::INT64:
        return "the number " + std::to_string(int64_t(e.get_int64()));
    case simdjson::dom::element_type::UINT64:
        return "the number " + std::to_string(uint64_t(e.get_uint64()));
    case simdjson::dom::element_type::DOUBLE:
        return "a number with a fraction part or an exponent";
    case simdjson::dom::element_type::STRING:
        return "a string";
    case simdjson::dom::element_type::BOOL:
        return "a boolean";
    case simdjson::dom::element_type::NULL_VALUE:
        return "null";
    }
    return "an unknown value";
}

bool Mismatch(Element e, const char* expected, ReadContext& c)
{
    return c.Fail(std::string("expected ") + expected + ", found " + Describe(e));
}

// Accepts only elements simdjson typed INT64. Values like 2.0 or 1e3 (DOUBLE) and values above the
// signed 64-bit range (UINT64) fail as mismatches, and 3000000000 against the int range fails as
// out of range.
bool ReadWholeNumber(
    Element e, qint64 minimum, qint64 maximum, const char* expected, qint64& value, ReadContext& c)
{
    if (e.type() != simdjson::dom::element_type::INT64)
        return Mismatch(e, expected, c);
    int64_t number = e.get_int64().value_unsafe();
    if (number < minimum || number > maximum)
        return c.Fail(std::string("expected ") + expected + ", found " + std::to_string(number)
            + ", which is out of range");
    value = number;
    return true;
}

// Appends to a QByteArray (the writer) or a std::string (the scratch buffer of an
// any-value member).
template <class Buffer> void AppendEscaped(const char* data, std::size_t size, Buffer& out)
{
    static constexpr char hex[] = "0123456789abcdef";
    out += '"';
    std::size_t plainStart = 0;
    // Bytes at or above 0x20 other than the quote and the backslash, including every UTF-8 byte,
    // pass through unchanged and are copied in runs; a tab becomes \t.
    for (std::size_t i = 0; i < size; ++i) {
        unsigned char ch = static_cast<unsigned char>(data[i]);
        if (ch >= 0x20 && ch != '"' && ch != '\\')
            continue;
        out.append(data + plainStart, i - plainStart);
        plainStart = i + 1;
        switch (ch) {
        case '"':
            out.append("\\\"", 2);
            break;
        case '\\':
            out.append("\\\\", 2);
            break;
        case '\b':
            out.append("\\b", 2);
            break;
        case '\f':
            out.append("\\f", 2);
            break;
        case '\n':
            out.append("\\n", 2);
            break;
        case '\r':
            out.append("\\r", 2);
            break;
        case '\t':
            out.append("\\t", 2);
            break;
        default: {
            const char escape[] = { '\\', 'u', '0', '0', hex[ch >> 4], hex[ch & 0xf] };
            out.append(escape, 6);
        }
        }
    }
    out.append(data + plainStart, size - plainStart);
    out += '"';
}

// The shortest text that reads back as the same double. A large whole number comes
// out of std::to_chars as a plain digit string (92233720368547758080), which a JSON
// reader takes for an integer literal and refuses once it passes the 64-bit range;
// such values are written with an exponent instead, which reads back as a double.
std::size_t ShortestDouble(double value, char (&buffer)[32])
{
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    const std::string_view text(buffer, std::size_t(result.ptr - buffer));
    // Only a whole-valued result lacks both '.' and 'e'. The check starts at 1e18, below the
    // 64-bit limit near 9.2e18, so every value that could pass it is covered.
    if (std::abs(value) >= 1e18 && text.find_first_of(".e") == std::string_view::npos)
        result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    return std::size_t(result.ptr - buffer);
}

template <class Number> void AppendNumber(Number value, std::string& out)
{
    char buffer[32];
    if constexpr (std::is_floating_point_v<Number>) {
        out.append(buffer, ShortestDouble(value, buffer));
    } else {
        auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
        out.append(buffer, std::size_t(result.ptr - buffer));
    }
}

// Re-serializes a parsed element as compact JSON: whitespace is dropped, strings are re-escaped
// and numbers are rewritten from their parsed values. Recursion is bounded by the 64-level parse
// limit.
void AppendElement(Element e, std::string& out)
{
    switch (e.type()) {
    case simdjson::dom::element_type::ARRAY: {
        out += '[';
        bool first = true;
        simdjson::dom::array array = e.get_array().value_unsafe();
        for (Element item : array) {
            if (!first)
                out += ',';
            first = false;
            AppendElement(item, out);
        }
        out += ']';
        break;
    }
    case simdjson::dom::element_type::OBJECT: {
        out += '{';
        bool first = true;
        simdjson::dom::object object = e.get_object().value_unsafe();
        for (auto member : object) {
            if (!first)
                out += ',';
            first = false;
            AppendEscaped(member.key.data(), member.key.size(), out);
            out += ':';
            AppendElement(member.value, out);
        }
        out += '}';
        break;
    }
    case simdjson::dom::element_type::INT64:
        AppendNumber(int64_t(e.get_int64().value_unsafe()), out);
        break;
    case simdjson::dom::element_type::UINT64:
        AppendNumber(uint64_t(e.get_uint64().value_unsafe()), out);
        break;
    case simdjson::dom::element_type::DOUBLE: {
        // Finite by construction: the parser refuses numbers that overflow. "-0"
        // would read back as the integer 0, so negative zero keeps its fraction part.
        const double value = e.get_double().value_unsafe();
        if (value == 0 && std::signbit(value))
            out += "-0.0";
        else
            AppendNumber(value, out);
        break;
    }
    case simdjson::dom::element_type::STRING: {
        std::string_view text = e.get_string().value_unsafe();
        AppendEscaped(text.data(), text.size(), out);
        break;
    }
    case simdjson::dom::element_type::BOOL:
        out += e.get_bool().value_unsafe() ? "true" : "false";
        break;
    case simdjson::dom::element_type::NULL_VALUE:
        out += "null";
        break;
    }
}

// Allocation failure becomes std::bad_alloc, so a thread that cannot get its first parser fails by
// exception rather than by a ReadContext message.
simdjson::dom::parser MakeParser()
{
    simdjson::dom::parser parser;
    // The depth chosen here is kept when the parser later grows its capacity.
    if (parser.allocate(InitialCapacity, MaximumDepth) != simdjson::SUCCESS)
        throw std::bad_alloc();
    return parser;
}

simdjson::dom::parser& ThreadParser()
{
    // Each thread gets one parser, built on its first use there, and elements from Parse point
    // into it.
    thread_local simdjson::dom::parser parser = MakeParser();
    return parser;
}

} // namespace

QString ReadContext::Message() const
{
    // path holds segments innermost first, so it is walked backwards: {".name", "[2]", ".issues"}
    // gives $.issues[2].name.
    std::string where = "$";
    for (auto segment = path.rbegin(); segment != path.rend(); ++segment)
        where += *segment;
    return QStringLiteral("JSON read error at %1: %2")
        .arg(QString::fromStdString(where), QString::fromStdString(problem));
}

bool Parse(QByteArrayView utf8, Element& root, ReadContext& context)
{
    simdjson::dom::parser& parser = ThreadParser();
    // A default QByteArrayView has a null data pointer, so the empty literal gives simdjson a
    // valid address while the size stays 0.
    const char* data = utf8.data() ? utf8.data() : "";
    // The true argument lets simdjson copy the text into its own padded buffer, since the view
    // gives no guarantee of readable bytes past its end.
    auto error = parser.parse(data, std::size_t(utf8.size()), true).get(root);
    if (error == simdjson::DEPTH_ERROR)
        return context.Fail("the text is nested deeper than 64 levels");
    if (error)
        return context.Fail(
            std::string("the text is not valid JSON (") + simdjson::error_message(error) + ")");
    return true;
}

void ReleaseLargeParser()
{
    simdjson::dom::parser& parser = ThreadParser();
    // Above 1 MiB, the grown parser is replaced by a fresh 64 KiB one; this frees the old buffers
    // and ends every element from the last Parse on this thread.
    if (parser.capacity() > KeptCapacity)
        parser = MakeParser();
}

bool ReadInt32(Element e, int& value, ReadContext& c)
{
    qint64 number = 0;
    if (!ReadWholeNumber(e, std::numeric_limits<int>::min(), std::numeric_limits<int>::max(),
            "a 32-bit integer", number, c))
        return false;
    value = int(number);
    return true;
}

bool ReadInt64(Element e, qint64& value, ReadContext& c)
{
    return ReadWholeNumber(e, std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max(),
        "a 64-bit integer", value, c);
}

// Any JSON number is accepted, but integers above 2^53 are rounded to the nearest double.
bool ReadNumber(Element e, double& value, ReadContext& c)
{
    switch (e.type()) {
    case simdjson::dom::element_type::INT64:
        value = double(e.get_int64().value_unsafe());
        return true;
    case simdjson::dom::element_type::UINT64:
        value = double(e.get_uint64().value_unsafe());
        return true;
    case simdjson::dom::element_type::DOUBLE:
        value = e.get_double().value_unsafe();
        return true;
    default:
        return Mismatch(e, "a number", c);
    }
}

bool ReadBoolean(Element e, bool& value, ReadContext& c)
{
    // Only the literals true and false are accepted; 0, 1 and "true" are mismatches.
    if (e.type() != simdjson::dom::element_type::BOOL)
        return Mismatch(e, "true or false", c);
    value = e.get_bool().value_unsafe();
    return true;
}

bool ReadText(Element e, QString& value, ReadContext& c)
{
    // A null gives a null QString, which WriteText writes back as null, while "" gives an empty
    // non-null one written as "", so the two stay distinct across a round trip.
    if (e.type() == simdjson::dom::element_type::NULL_VALUE) {
        value = QString();
        return true;
    }
    if (e.type() != simdjson::dom::element_type::STRING)
        return Mismatch(e, "a string", c);
    std::string_view text = e.get_string().value_unsafe();
    if (text.empty()) {
        value = QStringLiteral(""); // "" is an empty string, never "no string"
        return true;
    }
    // Strings over 32 bytes get their own QString, while shorter ones are shared through this
    // read's table.
    if (text.size() > SharedStrings::MaximumLength)
        value = QString::fromUtf8(text.data(), qsizetype(text.size()));
    else
        value = c.sharedStrings.Get(text);
    return true;
}

bool ReadDate(Element e, DateTime& value, ReadContext& c)
{
    // A null fails here as a mismatch; only a Nullable wrapper, which checks for null first, lets
    // a date be absent.
    if (e.type() != simdjson::dom::element_type::STRING)
        return Mismatch(e, "a date-time string", c);
    std::string_view text = e.get_string().value_unsafe();
    std::optional<DateTime> parsed = DateTime::FromIsoText(text);
    if (!parsed)
        return c.Fail("expected an ISO 8601 date-time, found \"" + std::string(text) + '"');
    value = *parsed;
    return true;
}

bool ReadAnyValue(Element e, std::optional<JsonText>& value, ReadContext&)
{
    if (e.type() == simdjson::dom::element_type::NULL_VALUE) {
        value.reset();
        return true;
    }
    // Built in a reused buffer so that the kept text costs one allocation.
    thread_local std::string scratch;
    scratch.clear();
    AppendElement(e, scratch);
    // The text is copied once into the QByteArray the record keeps, and the scratch string is
    // reused by the next call on this thread.
    value = JsonText { QByteArray(scratch.data(), qsizetype(scratch.size())) };
    return true;
}

bool ExpectObject(Element e, simdjson::dom::object& object, ReadContext& c)
{
    // get returns a nonzero error code when the element is not an object, and that becomes a
    // mismatch message.
    if (e.get_object().get(object))
        return Mismatch(e, "an object", c);
    return true;
}

bool ExpectArray(Element e, simdjson::dom::array& array, ReadContext& c)
{
    if (e.get_array().get(array))
        return Mismatch(e, "an array", c);
    return true;
}

void WriteInteger(qint64 value, QByteArray& out)
{
    // 24 bytes hold the longest 64-bit value, -9223372036854775808, which is 20 characters.
    char buffer[24];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, qsizetype(result.ptr - buffer));
}

void WriteNumber(double value, QByteArray& out)
{
    // JSON has no form for NaN or infinity; the system never produces them.
    if (!std::isfinite(value)) {
        // NaN and infinities become null so the output stays valid JSON, but a plain Number member
        // then fails to read that null back.
        WriteNull(out);
        return;
    }
    // "-0" reads back as the integer 0, so negative zero keeps its sign only with a
    // fraction part.
    if (value == 0 && std::signbit(value)) {
        out.append("-0.0", 4);
        return;
    }
    char buffer[32];
    out.append(buffer, qsizetype(ShortestDouble(value, buffer)));
}

void WriteBoolean(bool value, QByteArray& out)
{
    if (value)
        out.append("true", 4);
    else
        out.append("false", 5);
}

void WriteText(const QString& value, QByteArray& out)
{
    if (value.isNull()) {
        WriteNull(out);
        return;
    }
    QByteArray utf8 = value.toUtf8();
    AppendEscaped(utf8.constData(), std::size_t(utf8.size()), out);
}

void WriteDate(const DateTime& value, QByteArray& out)
{
    // The ISO text is placed between quotes as is, with no escaping.
    out.append('"').append(value.ToIsoText()).append('"');
}

void WriteAnyValue(const std::optional<JsonText>& value, QByteArray& out)
{
    // A JsonText with empty text is also written as null, since appending nothing would leave the
    // member without a value and make the output invalid.
    if (value && !value->Text.isEmpty())
        out.append(value->Text);
    else
        WriteNull(out);
}

} // namespace Quorvel::JsonDetail
