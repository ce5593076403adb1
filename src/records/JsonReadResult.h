#pragma once

#include <QString>
#include <memory>

namespace Quorvel {

// The outcome of reading one record from JSON text. A failed read returns no record
// at all, never a partly filled one; the JSON text null is a success without record.
template <class T> struct JsonReadResult
{
    std::shared_ptr<T> Record; // null for the JSON text null, or on error
    QString Error; // empty on success; says what and where otherwise
    bool Ok() const { return Error.isEmpty(); }
};

} // namespace Quorvel
