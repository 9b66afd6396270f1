#pragma once

#include "app/core/FileError.h"

#include <QByteArray>
#include <QString>

namespace app {

// `bytes` to `path` whole or not at all (QSaveFile: a temporary beside it, flushed to the
// disk, then renamed), replacing a file of that name: the caller has asked the operator.
// After a failure a file already at `path` is as it was. Raises FileError, with the system's
// reason where it gave one.
void saveWholeFile(const QString& path, const QByteArray& bytes);

} // namespace app
