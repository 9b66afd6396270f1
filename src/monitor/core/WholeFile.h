#pragma once

#include <QByteArray>
#include <QString>

namespace monitor {

// Writes `bytes` to the file `path` whole or not at all: into a new file beside it, flushed
// to the disk, then renamed to `path`, replacing a file of that name (the caller has asked
// the operator). After a failure nothing new is left in the folder and a file already at
// `path` is as it was. Failures raise app::FileError, whose message names `path` and the
// system's reason.
void writeWholeFile(const QString& path, const QByteArray& bytes);

} // namespace monitor
