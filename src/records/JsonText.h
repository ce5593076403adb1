#pragma once

#include <QByteArray>

namespace Quorvel {

// A JSON value of any type kept as compact JSON text (UTF-8). Members whose content
// the system never interprets hold one, so that whatever the server sends there
// reads and can be written back unchanged.
struct JsonText
{
    QByteArray Text;

    friend bool operator==(const JsonText&, const JsonText&) = default;
};

} // namespace Quorvel
