#pragma once

#include "data/client/FieldValue.h"

#include "data/client/TextCodec.h"

#include <QString>

namespace fb {

// A value as the programs show and save it (empty for null): a time stamp as stored, in the
// programs' date and time format (no time zone shifts an hour that a clock change skips);
// text carried as the column's own bytes decoded by `raw` (null when the dataset decodes the
// column itself); control characters other than line breaks and tabs, which draw as nothing
// at all, as the replacement mark (bytes that had no place in the connection's character set
// often end up as such: 0x98 in WIN1251). Never throws: what cannot be read is shown as the
// server's text.
QString cellText(const FieldValue& value, const TextCodec* raw = nullptr);

} // namespace fb
