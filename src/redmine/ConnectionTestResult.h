#pragma once

#include <QString>

namespace Quorvel {

// What one connection test found: whether the server accepted the key and, when it did not,
// the cause in a few words, fit for the status bar.
struct ConnectionTestResult
{
    bool Connected = false;
    QString Cause; // empty when connected
};

} // namespace Quorvel
