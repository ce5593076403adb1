#pragma once

#include "records/JsonReadResult.h"

#include <QByteArray>
#include <QByteArrayView>

namespace Quorvel {

// The JSON contract of one record kind: reads a record from UTF-8 JSON text and writes
// one as compact UTF-8 JSON text (no BOM), both driven by the record's member list.
// Contracts hold no state; contract sets hand them out (e.g.
// SettingsContract::Default().Settings). The definitions live in the records
// library, instantiated there for every record kind.
template <class R> class JsonTypeInfo
{
public:
    // Exactly one JSON value: an object gives a record, null gives no record (not an
    // error), anything else and any violation inside fails the whole read.
    JsonReadResult<R> Read(QByteArrayView utf8) const;

    // Members in declaration order, nothing left out, null for a member without value.
    QByteArray Write(const R& record) const;
};

} // namespace Quorvel
