#pragma once

#include <QString>

#include <stdexcept>
#include <vector>

namespace fb {

// The one error type of the data layer. For a client-library failure the message is the
// status vector interpreted line by line, lines joined by CR LF, without a final full stop.
class DbError : public std::runtime_error {
public:
    // `codes`: every error code of the status vector, `gdsCode` first (empty: just that one).
    explicit DbError(const QString& message, long gdsCode = 0, std::vector<long> codes = {});

    const QString& message() const noexcept { return message_; }
    // First error code of the status vector (0 for the layer's own errors).
    long gdsCode() const noexcept { return gdsCode_; }
    // Whether the status vector holds this code anywhere (a cause is often not the first).
    bool hasCode(long code) const noexcept;

private:
    QString message_;
    long gdsCode_;
    std::vector<long> codes_;
};

} // namespace fb
