#pragma once

#include <QString>

namespace Quorvel {

// One entry of an issue dialog's combo box: the id sent to the server and the
// name the user sees. Entries are copied, never shared, so a remembered choice
// stays as it was when the box's items are replaced.
struct Item
{
    int Id = 0;
    QString Name;

    // The text shown for the entry; a missing name shows as an empty line.
    QString ToString() const { return Name.isNull() ? QStringLiteral("") : Name; }
};

} // namespace Quorvel
