#pragma once

#include <QString>

#include <optional>

namespace app {

// What the program prints and ends with, before anything else is set up (no display is
// needed), when its first argument is "--help" or "--version": the usage or the file
// version. Empty for any other command line: the first argument is then the database name.
std::optional<QString> commandLineAnswer(const QString& title, const QString& fileVersion, int argc,
                                         char** argv);

} // namespace app
