/*
 * Maps an HTTP status code to a PascalCase name by binary search over a compile-time table sorted
 * by code, falling back to the decimal number for codes not listed. Text puts the code before that
 * name for messages to the user. The static_assert makes the table's order a build-time rule, so
 * an entry added out of place stops compilation rather than making lookups silently miss.
 */
#include "redmine/HttpStatus.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace Quorvel {

namespace {

// Where a status has two customary names, the one of the current RFC wins.
constexpr std::pair<int, const char*> StatusNames[] = {
    { 100, "Continue" },
    { 101, "SwitchingProtocols" },
    { 102, "Processing" },
    { 103, "EarlyHints" },
    { 200, "OK" },
    { 201, "Created" },
    { 202, "Accepted" },
    { 203, "NonAuthoritativeInformation" },
    { 204, "NoContent" },
    { 205, "ResetContent" },
    { 206, "PartialContent" },
    { 207, "MultiStatus" },
    { 208, "AlreadyReported" },
    { 226, "IMUsed" },
    { 300, "MultipleChoices" },
    { 301, "MovedPermanently" },
    { 302, "Found" },
    { 303, "SeeOther" },
    { 304, "NotModified" },
    { 305, "UseProxy" },
    { 306, "Unused" },
    { 307, "TemporaryRedirect" },
    { 308, "PermanentRedirect" },
    { 400, "BadRequest" },
    { 401, "Unauthorized" },
    { 402, "PaymentRequired" },
    { 403, "Forbidden" },
    { 404, "NotFound" },
    { 405, "MethodNotAllowed" },
    { 406, "NotAcceptable" },
    { 407, "ProxyAuthenticationRequired" },
    { 408, "RequestTimeout" },
    { 409, "Conflict" },
    { 410, "Gone" },
    { 411, "LengthRequired" },
    { 412, "PreconditionFailed" },
    { 413, "RequestEntityTooLarge" },
    { 414, "RequestUriTooLong" },
    { 415, "UnsupportedMediaType" },
    { 416, "RequestedRangeNotSatisfiable" },
    { 417, "ExpectationFailed" },
    { 421, "MisdirectedRequest" },
    { 422, "UnprocessableEntity" },
    { 423, "Locked" },
    { 424, "FailedDependency" },
    { 426, "UpgradeRequired" },
    { 428, "PreconditionRequired" },
    { 429, "TooManyRequests" },
    { 431, "RequestHeaderFieldsTooLarge" },
    { 451, "UnavailableForLegalReasons" },
    { 500, "InternalServerError" },
    { 501, "NotImplemented" },
    { 502, "BadGateway" },
    { 503, "ServiceUnavailable" },
    { 504, "GatewayTimeout" },
    { 505, "HttpVersionNotSupported" },
    { 506, "VariantAlsoNegotiates" },
    { 507, "InsufficientStorage" },
    { 508, "LoopDetected" },
    { 510, "NotExtended" },
    { 511, "NetworkAuthenticationRequired" },
};

// Codes must strictly increase, so a duplicate code fails the check just as a misplaced one does.
constexpr bool Sorted()
{
    for (std::size_t i = 1; i < std::size(StatusNames); ++i)
        if (StatusNames[i - 1].first >= StatusNames[i].first)
            return false;
    return true;
}

static_assert(Sorted(), "status names must stay sorted for the binary search");

} // namespace

QString HttpStatus::Name(int statusCode)
{
    const auto end = std::end(StatusNames);
    // lower_bound finds the first entry whose code is not less than statusCode; for 418 that is
    // 421, for 404 it is 404 itself.
    const auto found = std::lower_bound(std::begin(StatusNames), end, statusCode,
        [](const auto& entry, int code) { return entry.first < code; });
    // The found entry must match exactly, since lower_bound also stops at the next larger code or
    // at the end for codes above 511.
    if (found != end && found->first == statusCode)
        return QString::fromLatin1(found->second);
    // An unlisted code such as 418 or 600 comes back as its digits.
    return QString::number(statusCode);
}

// For example 404 gives "404 NotFound".
QString HttpStatus::Text(int statusCode)
{
    return QString::number(statusCode) + QLatin1Char(' ') + Name(statusCode);
}

} // namespace Quorvel
