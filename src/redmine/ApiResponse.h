#pragma once

#include <QString>
#include <QStringList>
#include <memory>

namespace Quorvel {

// The result of one call to the server; calls never throw, failures come back
// here. Success is told by ErrorMessage alone: exactly "" (empty, not null)
// means the call succeeded, whatever StatusCode says.
//
// Data is a shared pointer for every T, also for T = QString (the text of a
// PUT reply): null when the reply was blank, for the JSON text null, when the
// call failed, and for a time entry too short to be sent.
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
