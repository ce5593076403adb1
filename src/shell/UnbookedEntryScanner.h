#pragma once

#include "records/SettingsFile.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QStringDecoder>
#include <optional>

namespace Quorvel {

// Finds the time entry that a settings file which cannot be loaded still holds and that was
// never booked, so that it can be named for booking by hand. The file is handed over in pieces
// and held in none of them, so a file of any size is looked through in little memory: the
// entry is the object after "IssueTime", found by its braces alone (the text may be broken
// elsewhere), and a member of it too long for any value of an entry's own, such as a booking
// check's list of ids, is left out of what is read.
class UnbookedEntryScanner
{
public:
    // Takes the next bytes of the file. False once nothing that follows can change the
    // finding: the entry's object has ended, or the text after its name is no object.
    bool Feed(QByteArrayView bytes);
    // The entry, if its object was found whole and waits to be booked.
    std::optional<Timer> Entry() const { return m_entry; }

    // The longest member kept, and the most of the object kept, in bytes.
    static constexpr qsizetype MaxMemberSize = 64 * 1024;
    static constexpr qsizetype MaxObjectSize = 256 * 1024;

private:
    enum class Stage { Name, Colon, Brace, Object, Done };

    void Scan(QByteArrayView text);
    void TakeObjectByte(char c);
    void AddToMember(char c);
    void EndMember();
    void EndObject();

    bool m_started = false;
    std::optional<QStringDecoder> m_decoder; // for a file that is not UTF-8
    Stage m_stage = Stage::Name;
    QByteArray m_carry; // the end of the last piece, which may begin the member's name
    int m_depth = 0;
    bool m_inString = false;
    bool m_escaped = false;
    QByteArray m_member;
    bool m_memberTooLong = false;
    QByteArray m_object;
    std::optional<Timer> m_entry;
};

} // namespace Quorvel
