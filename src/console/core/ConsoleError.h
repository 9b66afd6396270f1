#pragma once

#include "app/core/FileError.h"

#include <QString>

#include <exception>

namespace console {

// A failure of the console's own file work (template, backup file, backup folder).
using app::FileError;

// The text a failure message shows after its fixed prefix.
QString errorText(const std::exception& error);
// The same for the exception being handled; for use inside a catch block only.
QString currentErrorText();

} // namespace console
