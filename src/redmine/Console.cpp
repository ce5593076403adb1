/*
 * Writes each diagnostic line to standard output as one insertion followed by a flush, and turns
 * the exception being handled into one such line.
 */
#include "redmine/Console.h"

#include <exception>
#include <iostream>
#include <string>

namespace Quorvel {

void Console::Line(const QString& text)
{
    std::string line = text.toStdString();
    line += '\n';
    std::cout << line << std::flush;
}

void Console::Caught(const QString& where)
{
    QString what;
    try {
        // Rethrows the exception being handled so the handlers below can read it; outside a catch
        // block this calls std::terminate.
        throw;
    } catch (const std::exception& error) {
        what = QString::fromLocal8Bit(error.what());
    } catch (...) {
        what = QStringLiteral("an exception of unknown type");
    }
    Line(QStringLiteral("[ERROR] %1: %2").arg(where, what));
}

} // namespace Quorvel
