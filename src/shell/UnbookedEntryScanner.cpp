/*
 * Finds, in a settings file handed over in pieces, the object that follows the quoted IssueTime
 * name, and reads it as a time entry. Feed picks a decoder from a byte-order mark on the first
 * piece and passes UTF-8 bytes to Scan. Scan moves through the stages Name, Colon, Brace and
 * Object. Inside the object, TakeObjectByte tracks strings, escapes and depth, AddToMember gathers
 * one member, and EndMember adds that member to the object kept. EndObject closes the braces and
 * keeps the record only if it reads, is not submitted and has a nonzero issue.
 */
#include "shell/UnbookedEntryScanner.h"

#include <QChar>
#include <QStringConverter>

namespace Quorvel {

namespace {

// The quotes are part of the pattern, so a longer key that ends in IssueTime, such as
// "OldIssueTime", is not taken for the name.
const QByteArray MemberName = QByteArrayLiteral("\"IssueTime\"");

bool IsSpace(char c)
{
    return QChar::isSpace(uchar(c));
}

} // namespace

bool UnbookedEntryScanner::Feed(QByteArrayView bytes)
{
    // An empty piece changes nothing; it only reports whether more input is still wanted.
    if (bytes.isEmpty())
        return m_stage != Stage::Done;
    // Only the first piece can start with a byte-order mark, so the encoding is chosen once and
    // kept for every later piece.
    if (!m_started) {
        m_started = true;
        // A byte-order mark chooses the encoding, as for a file that loads.
        const auto encoding = QStringConverter::encodingForData(bytes).value_or(QStringConverter::Utf8);
        if (encoding != QStringConverter::Utf8)
            m_decoder.emplace(encoding);
    }
    if (m_decoder) {
        const QString decoded = (*m_decoder)(bytes);
        Scan(decoded.toUtf8());
    } else
        Scan(bytes);
    return m_stage != Stage::Done;
}

void UnbookedEntryScanner::Scan(QByteArrayView text)
{
    qsizetype at = 0;
    if (m_stage == Stage::Name) {
        // The name may be split between two pieces: the end of the last one comes along.
        const QByteArray window = m_carry + text.toByteArray();
        const qsizetype found = window.indexOf(MemberName);
        if (found < 0) {
            // One byte less than the name is kept: a name split anywhere across two pieces is
            // found next time, and a whole name never sits unfound in the carry. With the 11-byte
            // name, the carry is the last 10 bytes.
            m_carry = window.right(MemberName.size() - 1);
            return;
        }
        m_carry.clear();
        m_stage = Stage::Colon;
        // Where the name ends, counted in this piece.
        at = found + MemberName.size() - (window.size() - text.size());
    }
    for (; at < text.size() && m_stage != Stage::Done; ++at) {
        const char c = text[at];
        switch (m_stage) {
        case Stage::Colon:
            if (!IsSpace(c))
                m_stage = c == ':' ? Stage::Brace : Stage::Done;
            break;
        case Stage::Brace:
            if (IsSpace(c))
                break;
            if (c != '{') {
                m_stage = Stage::Done;
                break;
            }
            m_stage = Stage::Object;
            m_depth = 1;
            // The kept object starts with its opening brace; each member's bytes are added after
            // it by EndMember.
            m_object = QByteArrayLiteral("{");
            break;
        case Stage::Object:
            TakeObjectByte(c);
            break;
        case Stage::Name:
        case Stage::Done:
            break;
        }
    }
}

void UnbookedEntryScanner::TakeObjectByte(char c)
{
    // Every byte of a string, its quotes included, belongs to the member. The escape flag keeps a
    // backslash-quote from ending the string.
    if (m_inString) {
        AddToMember(c);
        if (m_escaped)
            m_escaped = false;
        else if (c == '\\')
            m_escaped = true;
        else if (c == '"')
            m_inString = false;
        return;
    }
    switch (c) {
    case '"':
        m_inString = true;
        break;
    case '{':
    case '[':
        ++m_depth;
        break;
    case '}':
    case ']':
        // Braces and brackets share one depth count, so the object ends at the first closer that
        // brings it to zero. Only a brace there leads to a read; a bracket ends the search without
        // one.
        if (--m_depth == 0) {
            if (c == '}')
                EndObject();
            m_stage = Stage::Done;
            return;
        }
        break;
    case ',':
        // Members are split at the object's own commas, not at those of a value within.
        if (m_depth == 1) {
            EndMember();
            return;
        }
        break;
    default:
        break;
    }
    // The object's own separating commas and its closing brace are not added; every other byte,
    // the opening quote of a string included, goes to the member.
    AddToMember(c);
}

void UnbookedEntryScanner::AddToMember(char c)
{
    if (m_memberTooLong)
        return;
    // Once over the limit, the member's bytes are dropped until EndMember clears the flag, so the
    // whole member is left out.
    if (m_member.size() >= MaxMemberSize) {
        m_memberTooLong = true;
        m_member.clear();
        return;
    }
    m_member.append(c);
}

void UnbookedEntryScanner::EndMember()
{
    // A blank member, as between two commas or in an empty object, is skipped, and so is one that
    // would take the object to MaxObjectSize or more.
    const bool kept = !m_memberTooLong && !m_member.trimmed().isEmpty()
        && m_object.size() + m_member.size() < MaxObjectSize;
    if (kept) {
        // Size one means only the opening brace is there yet, so no comma is written before the
        // first member.
        if (m_object.size() > 1)
            m_object.append(',');
        m_object.append(m_member);
    }
    m_member.clear();
    m_memberTooLong = false;
}

void UnbookedEntryScanner::EndObject()
{
    EndMember();
    m_object.append('}');
    const auto read = SettingsContract::Default().Timer.Read(m_object);
    if (read.Ok() && read.Record && !read.Record->Submitted && read.Record->Issue != 0)
        m_entry = *read.Record;
    m_object.clear();
}

} // namespace Quorvel
