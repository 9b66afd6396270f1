#pragma once

#include "app/core/ExclusiveFile.h"
#include "app/core/FileError.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

namespace app {

// A file that appears under its own name only when it is whole and on the disk. It is written
// under a temporary name in the folder it goes to, ".<stem>.<8 hex digits>.tmp", held for
// this process alone; publishing flushes it, closes it and renames it. Until then (and after
// a failure) nothing of it exists under its own name, and dropping it unpublished removes the
// temporary. A process that ends without its destructors (killed, or the forced end on a
// termination signal) leaves at most the temporary, which removeLeftovers takes away on the
// next run of the same work.
//
// Failures raise FileError. Their message names the file as the caller shows it (`shownAs`,
// the name it is meant to get), never the temporary name the operator does not know.
class WholeFile {
public:
    // Raises when no temporary file can be created in `folder`.
    WholeFile(const QString& folder, const QString& stem, const QString& shownAs);
    ~WholeFile();
    WholeFile(const WholeFile&) = delete;
    WholeFile& operator=(const WholeFile&) = delete;

    void write(const char* data, qint64 size);
    // Gives the file the first of the names `candidate(1)`, `candidate(2)`, ... up to
    // `attempts` that nothing in the folder has; an existing file is never replaced. Returns
    // the name it got.
    QString publishNew(const std::function<QString(int)>& candidate, int attempts);

    // Removes the temporaries of `stem` in `folder` that no running process holds. Never raises.
    static void removeLeftovers(const QString& folder, const QString& stem);

private:
    void flushAndClose();
    FileError shown(const FileError& e) const;
    void published();

    QString folder_;
    QString shownAs_;
    QString temporary_;
    std::optional<ExclusiveFile> file_;
    bool published_ = false;
};

} // namespace app
