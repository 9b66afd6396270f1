/*
 * Builds the data layer's exception from a message and status-vector codes. hasCode() matches the
 * first code or any listed one, so an empty list still matches the first.
 */
#include "DbError.h"

#include <algorithm>

namespace fb {

DbError::DbError(const QString& message, long gdsCode, std::vector<long> codes)
    : std::runtime_error(message.toStdString()), message_(message), gdsCode_(gdsCode),
      codes_(std::move(codes)) {}

bool DbError::hasCode(long code) const noexcept {
    return code == gdsCode_ || std::find(codes_.begin(), codes_.end(), code) != codes_.end();
}

} // namespace fb
