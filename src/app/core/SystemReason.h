#pragma once

#include <QString>

namespace app {

// The operating system's reason for a failed file operation, in Bulgarian, for the operator:
// an errno value on POSIX, a system error code on Windows. Codes without a text of their own
// read "системна грешка № <code>".
QString systemReason(int code);

} // namespace app
