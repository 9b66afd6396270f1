#pragma once

#include "data/DataModule.h"

#include <QDateTime>
#include <QString>

namespace console {

// Before the console empties the log at its start: the lines the last run left there go to
// "<folder>/Backup/EURO_LOG_<yyyy-MM-dd>_<hh-mm-ss>.tsv", newest first, in the form of the
// monitor's save (app::TsvText: the field names, then one line a row), so that a failed run's
// record outlives the restart that support asks about. The file is written whole or not at
// all and never replaces one (a second start within the same second gets "_2" and so on).
// Silent: a log that cannot be read or a file that cannot be written leaves nothing behind
// and raises nothing. An empty log costs the one select that finds it empty.
void keepLog(fb::TDM& dm, const QString& folder, const QDateTime& now);

} // namespace console
