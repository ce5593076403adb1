// libFuzzer target for the JSON reader of every record kind that the system decodes:
// the eleven server replies (read through ReplyContracts) and the settings file.
// The first byte of an input picks the kind, the rest is the JSON text.
//
// Beyond crashes and sanitizer reports, every input is checked against what the
// reading rules promise, and the target aborts on the first broken promise:
//  - a failed read returns no record, a successful one returns a record exactly when
//    the text is an object (null gives none);
//  - a successful read means a valid JSON text (a second parser, QJsonDocument, must
//    take it too) nested at most 64 levels deep;
//  - the record holds only values its kinds allow (real calendar date-times, held
//    any-JSON values that are valid JSON, finite numbers, well-formed strings);
//  - member by member, the written record says what the text said: every member the
//    text names (its later occurrence) has the same value, compared through the
//    second parser, and every member it does not name holds the kind's default;
//  - JSON whitespace around the value changes nothing, and anything after it fails;
//  - writing the record gives compact valid JSON that reads again as the same kind,
//    and writing that second record gives the identical text (round-trip stability).

#include "records/JsonKind.h"
#include "records/ReplyContracts.h"

#include <QByteArray>
#include <QDate>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QTime>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <tuple>
#include <utility>

namespace {

using namespace Quorvel;

[[noreturn]] void Broken(const char* kind, const char* promise, const QByteArray& detail = {})
{
    std::fprintf(stderr, "\n*** %s: %s\n", kind, promise);
    if (!detail.isEmpty())
        std::fprintf(stderr, "*** %.*s\n", int(qMin<qsizetype>(detail.size(), 2000)), detail.constData());
    std::fflush(stderr);
    std::abort();
}

bool IsJsonWhitespace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

QByteArrayView Trimmed(QByteArrayView text)
{
    while (!text.isEmpty() && IsJsonWhitespace(text.front()))
        text = text.sliced(1);
    while (!text.isEmpty() && IsJsonWhitespace(text.back()))
        text.chop(1);
    return text;
}

// Nesting depth of a text that is known to be valid JSON, and whether any whitespace
// stands outside a string.
struct Shape
{
    int depth = 0;
    bool whitespaceOutsideStrings = false;
};

Shape ShapeOf(QByteArrayView text)
{
    Shape shape;
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    for (char c : text) {
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
            continue;
        }
        if (c == '"') {
            inString = true;
        } else if (c == '{' || c == '[') {
            shape.depth = qMax(shape.depth, ++depth);
        } else if (c == '}' || c == ']') {
            --depth;
        } else if (IsJsonWhitespace(c)) {
            shape.whitespaceOutsideStrings = true;
        }
    }
    return shape;
}

bool QtParses(const QByteArray& text)
{
    QJsonParseError error {};
    QJsonDocument::fromJson(text, &error);
    return error.error == QJsonParseError::NoError;
}

// Walks a record along its member list and checks that every held value is one that
// its kind can hold after a successful read.
template <class Kind> struct ValueCheck;

template <class Record> void CheckRecord(const char* kind, const Record& record)
{
    constexpr auto members = Record::JsonMembers();
    std::apply(
        [&](const auto&... field) {
            (ValueCheck<typename std::decay_t<decltype(field)>::KindType>::Check(
                 kind, record.*(field.member)),
                ...);
        },
        members);
}

template <> struct ValueCheck<JsonKind::Int32>
{
    static void Check(const char*, int) { }
};
template <> struct ValueCheck<JsonKind::Int64>
{
    static void Check(const char*, qint64) { }
};
template <> struct ValueCheck<JsonKind::Boolean>
{
    static void Check(const char*, bool) { }
};
template <> struct ValueCheck<JsonKind::Number>
{
    static void Check(const char* kind, double value)
    {
        if (!qIsFinite(value))
            Broken(kind, "a number member holds a value that is not finite");
    }
};
template <> struct ValueCheck<JsonKind::Text>
{
    static void Check(const char* kind, const QString& value)
    {
        if (!value.isNull() && !QStringView(value).isValidUtf16())
            Broken(kind, "a string member holds malformed UTF-16", value.toUtf8());
    }
};
template <> struct ValueCheck<JsonKind::TextWhenSet> : ValueCheck<JsonKind::Text>
{
};
template <> struct ValueCheck<JsonKind::Date>
{
    static void Check(const char* kind, const DateTime& value)
    {
        if (!QDate::isValid(value.year, value.month, value.day) || value.year < 1 || value.year > 9999
            || !QTime::isValid(value.hour, value.minute, value.second) || value.ticks < 0
            || value.ticks > 9999999)
            Broken(kind, "a date-time member holds no real calendar date and time", value.ToIsoText());
        if (value.offsetMinutes && (*value.offsetMinutes < -14 * 60 || *value.offsetMinutes > 14 * 60))
            Broken(kind, "a date-time member holds an offset beyond 14 hours", value.ToIsoText());
        std::optional<DateTime> again = DateTime::FromIsoText(value.ToIsoText().toStdString());
        if (!again || !(*again == value))
            Broken(kind, "a date-time does not read back from its own ISO text", value.ToIsoText());
    }
};
template <> struct ValueCheck<JsonKind::AnyValue>
{
    static void Check(const char* kind, const std::optional<JsonText>& value)
    {
        if (!value)
            return;
        if (value->Text.isEmpty() || value->Text == "null")
            Broken(kind, "an any-JSON-value member holds a value but no text, or null", value->Text);
        // Wrapped, so that a held scalar is a document that every parser takes.
        if (!QtParses('[' + value->Text + ']'))
            Broken(kind, "an any-JSON-value member holds text that is not valid JSON", value->Text);
        if (ShapeOf(value->Text).whitespaceOutsideStrings)
            Broken(kind, "an any-JSON-value member holds text that is not compact", value->Text);
    }
};
template <class Kind> struct ValueCheck<JsonKind::Nullable<Kind>>
{
    template <class Value> static void Check(const char* kind, const std::optional<Value>& value)
    {
        if (value)
            ValueCheck<Kind>::Check(kind, *value);
    }
};
template <class Record> struct ValueCheck<JsonKind::Object<Record>>
{
    static void Check(const char* kind, const std::shared_ptr<Record>& value)
    {
        if (value)
            CheckRecord(kind, *value);
    }
};
template <class Kind> struct ValueCheck<JsonKind::Array<Kind>>
{
    template <class List> static void Check(const char* kind, const List& value)
    {
        if (!value)
            return;
        for (const auto& element : *value)
            ValueCheck<Kind>::Check(kind, element);
    }
};
template <class Kind> struct ValueCheck<JsonKind::ArrayWhenSet<Kind>> : ValueCheck<JsonKind::Array<Kind>>
{
};

// Compares, along a record's member list, the JSON object that was read (through the
// second parser) with the JSON object written from the record. Independent of the
// reader under test except for the member list itself.
template <class Kind> struct SameValue;

template <class Record> const QJsonObject& WrittenDefaults()
{
    static const QJsonObject defaults
        = QJsonDocument::fromJson(ReplyContracts::Options().TypeInfo<Record>()->Write(Record {})).object();
    return defaults;
}

template <class Record>
bool SameRecord(const QJsonObject& read, const QJsonObject& written, QByteArray& where)
{
    const QJsonObject& defaults = WrittenDefaults<Record>();
    bool same = true;
    std::apply(
        [&](const auto&... field) {
            auto compare = [&](const auto& f) {
                using Kind = typename std::decay_t<decltype(f)>::KindType;
                const QString name = QString::fromLatin1(f.name.data(), qsizetype(f.name.size()));
                const bool ok = read.contains(name)
                    ? SameValue<Kind>::Same(read.value(name), written.value(name), where)
                    : written.value(name) == defaults.value(name);
                if (!ok)
                    where.prepend('.' + name.toLatin1());
                return ok;
            };
            same = (compare(field) && ...);
        },
        Record::JsonMembers());
    return same;
}

struct SameNumber
{
    static bool Same(const QJsonValue& read, const QJsonValue& written, QByteArray&)
    {
        return read.isDouble() && written.isDouble() && read.toDouble() == written.toDouble();
    }
};
template <> struct SameValue<JsonKind::Int32> : SameNumber
{
};
template <> struct SameValue<JsonKind::Int64> : SameNumber
{
};
template <> struct SameValue<JsonKind::Number> : SameNumber
{
};
template <> struct SameValue<JsonKind::Boolean>
{
    static bool Same(const QJsonValue& read, const QJsonValue& written, QByteArray&)
    {
        return read.isBool() && read == written;
    }
};
template <> struct SameValue<JsonKind::Text>
{
    static bool Same(const QJsonValue& read, const QJsonValue& written, QByteArray&)
    {
        return (read.isNull() || read.isString()) && read == written;
    }
};
template <> struct SameValue<JsonKind::TextWhenSet>
{
    // Null and "" are not written at all; any other string as it was read.
    static bool Same(const QJsonValue& read, const QJsonValue& written, QByteArray&)
    {
        if (read.isNull() || read.toString() == QString())
            return (read.isNull() || read.isString()) && written.isUndefined();
        return read.isString() && read == written;
    }
};
template <> struct SameValue<JsonKind::Date>
{
    // The written form is always yyyy-MM-ddTHH:mm:ss plus fraction and zone; its
    // calendar fields must be the ones the text gave.
    static bool Same(const QJsonValue& read, const QJsonValue& written, QByteArray&)
    {
        if (!read.isString() || !written.isString())
            return false;
        const QString in = read.toString();
        const QString out = written.toString();
        if (in.size() == 10)
            return out == in + QStringLiteral("T00:00:00");
        const QString seconds = in.size() > 16 && in[16] == ':' ? in.mid(16, 3) : QStringLiteral(":00");
        return in.size() >= 16 && out.left(16) == in.left(16) && out.mid(16, 3) == seconds;
    }
};
template <> struct SameValue<JsonKind::AnyValue>
{
    static bool Same(const QJsonValue& read, const QJsonValue& written, QByteArray&)
    {
        return read == written;
    }
};
template <class Kind> struct SameValue<JsonKind::Nullable<Kind>>
{
    static bool Same(const QJsonValue& read, const QJsonValue& written, QByteArray& where)
    {
        return read.isNull() ? written.isNull() : SameValue<Kind>::Same(read, written, where);
    }
};
template <class Record> struct SameValue<JsonKind::Object<Record>>
{
    static bool Same(const QJsonValue& read, const QJsonValue& written, QByteArray& where)
    {
        if (read.isNull())
            return written.isNull();
        return read.isObject() && written.isObject()
            && SameRecord<Record>(read.toObject(), written.toObject(), where);
    }
};
template <class Kind> struct SameValue<JsonKind::Array<Kind>>
{
    static bool Same(const QJsonValue& read, const QJsonValue& written, QByteArray& where)
    {
        if (read.isNull())
            return written.isNull();
        if (!read.isArray() || !written.isArray() || read.toArray().size() != written.toArray().size())
            return false;
        const QJsonArray in = read.toArray();
        const QJsonArray out = written.toArray();
        for (qsizetype i = 0; i < in.size(); ++i) {
            if (!SameValue<Kind>::Same(in.at(i), out.at(i), where)) {
                where.prepend('[' + QByteArray::number(i) + ']');
                return false;
            }
        }
        return true;
    }
};
template <class Kind> struct SameValue<JsonKind::ArrayWhenSet<Kind>>
{
    // Null is not written at all; a list as Array writes it.
    static bool Same(const QJsonValue& read, const QJsonValue& written, QByteArray& where)
    {
        if (read.isNull())
            return written.isUndefined();
        return SameValue<JsonKind::Array<Kind>>::Same(read, written, where);
    }
};

// How one kind is read and written: the server replies through the combined reading
// configuration, the settings file through its own contract.
template <class T> struct ServerReply
{
    static JsonReadResult<T> Read(QByteArrayView text) { return ReplyContracts::Options().Read<T>(text); }
    static QByteArray Write(const T& record)
    {
        return ReplyContracts::Options().TypeInfo<T>()->Write(record);
    }
};
struct SettingsFile
{
    static JsonReadResult<Settings> Read(QByteArrayView text)
    {
        return SettingsContract::Default().Settings.Read(text);
    }
    static QByteArray Write(const Settings& record)
    {
        return SettingsContract::Default().Settings.Write(record);
    }
};

template <class T, class Contract> void FuzzKind(const char* kind, QByteArrayView text)
{
    const JsonReadResult<T> result = Contract::Read(text);
    if (!result.Ok()) {
        if (result.Record)
            Broken(kind, "a failed read returned a record");
        return;
    }

    const bool isNull = Trimmed(text) == QByteArrayView("null");
    if (isNull != !result.Record)
        Broken(
            kind, isNull ? "the text null gave a record" : "a successful read of an object gave no record");

    const QByteArray input = text.toByteArray();
    if (!isNull && !QtParses(input))
        Broken(kind, "a text that a second JSON parser rejects was read", input);
    if (ShapeOf(text).depth > 64)
        Broken(kind, "a text nested deeper than 64 levels was read", input);

    // Whitespace around the one value is allowed; anything else after it is not.
    const JsonReadResult<T> padded = Contract::Read(QByteArray(" \t\r\n" + input + "\n\r\t "));
    if (!padded.Ok())
        Broken(kind, "whitespace around the value made the read fail", padded.Error.toUtf8());
    if (Contract::Read(QByteArray(input + " 0")).Ok())
        Broken(kind, "a second value after the first was accepted", input);

    if (!result.Record)
        return;
    CheckRecord(kind, *result.Record);

    const QByteArray written = Contract::Write(*result.Record);
    if (!padded.Record || Contract::Write(*padded.Record) != written)
        Broken(kind, "whitespace around the value changed the record read", written);
    if (ShapeOf(written).whitespaceOutsideStrings)
        Broken(kind, "the written text is not compact", written);
    if (!QtParses(written))
        Broken(kind, "the written text is not valid JSON to a second parser", written);
    QByteArray where;
    if (!SameRecord<T>(
            QJsonDocument::fromJson(input).object(), QJsonDocument::fromJson(written).object(), where))
        Broken(kind, "the record read holds other values than the text", "at $" + where + "\n*** " + written);

    const JsonReadResult<T> reread = Contract::Read(written);
    if (!reread.Ok() || !reread.Record)
        Broken(kind, "the written text does not read again", written + "\n*** " + reread.Error.toUtf8());
    CheckRecord(kind, *reread.Record);
    const QByteArray rewritten = Contract::Write(*reread.Record);
    if (rewritten != written)
        Broken(kind, "writing the record read back gives another text", written + "\n*** " + rewritten);
}

using Kind = void (*)(QByteArrayView);

// Indexed by the first byte of an input modulo the number of kinds; the seed corpus
// (make-corpus.sh) relies on this order.
#define QUORVEL_REPLY(T) [](QByteArrayView text) { FuzzKind<T, ServerReply<T>>(#T, text); }

const Kind kinds[] = {
    QUORVEL_REPLY(Quorvel::Account),
    QUORVEL_REPLY(Quorvel::Projects),
    QUORVEL_REPLY(Quorvel::Issues),
    QUORVEL_REPLY(Quorvel::IssueRoot),
    QUORVEL_REPLY(Quorvel::IssueStatuses),
    QUORVEL_REPLY(Quorvel::IssuePriorities),
    QUORVEL_REPLY(Quorvel::Trackers),
    QUORVEL_REPLY(Quorvel::Memberships),
    QUORVEL_REPLY(Quorvel::TimeEntries),
    QUORVEL_REPLY(Quorvel::NewTimeEntryResponse),
    QUORVEL_REPLY(Quorvel::CreatedIssue),
    [](QByteArrayView text) { FuzzKind<Settings, SettingsFile>("Settings", text); },
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    constexpr size_t kindCount = sizeof kinds / sizeof kinds[0];
    kinds[data[0] % kindCount](QByteArrayView(reinterpret_cast<const char*>(data) + 1, qsizetype(size - 1)));
    return 0;
}
