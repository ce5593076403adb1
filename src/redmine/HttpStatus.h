#pragma once

#include <QString>

namespace Quorvel {

// Symbolic names of HTTP statuses, one PascalCase word each ("NotFound",
// "UnprocessableEntity"), the names Redmine users see in diagnostics. A status
// without a name is written as its decimal number.
class HttpStatus
{
public:
    static QString Name(int statusCode);
    // "502 BadGateway": the code and its name, for messages to the user.
    static QString Text(int statusCode);
    static bool IsSuccess(int statusCode) { return statusCode >= 200 && statusCode <= 299; }
};

} // namespace Quorvel
