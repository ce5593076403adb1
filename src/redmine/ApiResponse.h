#pragma once

#include <QString>
#include <QStringList>
#include <memory>

namespace Quorvel {

// The result of one call to the server; calls never throw, failures come back
// here. An empty ErrorMessage (test it with isEmpty()) means the call succeeded;
// a failure always says why. A read succeeds only with its record: a blank or
// JSON null answer to a read is a failure.
//
// Data is a shared pointer for every T, also for T = QString (the text of a
// PUT reply): null when the call failed, and after a success only for a write
// that returns nothing to read (a blank PUT reply, a time entry too short to be
// sent, a 201 without a readable entry).
template <class T> struct ApiResponse
{
    std::shared_ptr<T> Data;
    int StatusCode = 0; // the HTTP status; 500 when there was no usable reply
    QString ErrorMessage;
    // Redmine's own reasons when it refused the request as invalid (the "errors" of a 422
    // reply), for telling the user; empty otherwise.
    QStringList Errors = {};
};

} // namespace Quorvel
