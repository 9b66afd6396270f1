#pragma once

#include <QString>
#include <QStringView>
#include <QtGlobal>

#include <compare>
#include <optional>

namespace fb {

// The compilers' own 128-bit integers (GCC and Clang have them on every platform we build
// for); __extension__ keeps -Wpedantic quiet about them.
__extension__ typedef __int128 int128;
__extension__ typedef unsigned __int128 uint128;

// A signed 128-bit integer: Firebird's INT128, and the unscaled value of a NUMERIC or DECIMAL
// of up to 38 digits.
class Int128 {
public:
    constexpr Int128() = default;
    constexpr Int128(qint64 value) : value_(value) {} // NOLINT: a 64-bit integer is one of these
    static constexpr Int128 fromWide(int128 value) {
        Int128 v;
        v.value_ = value;
        return v;
    }
    static constexpr Int128 max() { return fromWide(int128(~uint128(0) >> 1)); }
    static constexpr Int128 min() { return fromWide(-int128(~uint128(0) >> 1) - 1); }

    // Decimal digits with an optional sign ("-170141183460469231731687303715884105728");
    // nothing when the text is not such a number or lies outside the range.
    static std::optional<Int128> fromString(QStringView text);
    QString toString() const;

    int128 wide() const { return value_; }
    bool isNegative() const { return value_ < 0; }
    bool fitsInt64() const;
    // The value when fitsInt64(), else the nearest end of the 64-bit range.
    qint64 toInt64Saturated() const;
    double toDouble() const;

    friend bool operator==(const Int128&, const Int128&) = default;
    friend std::strong_ordering operator<=>(const Int128& a, const Int128& b) {
        return a.value_ < b.value_   ? std::strong_ordering::less
               : a.value_ > b.value_ ? std::strong_ordering::greater
                                     : std::strong_ordering::equal;
    }

private:
    int128 value_ = 0;
};

// An exact decimal number: `unscaled` times ten to the power `scale` (Firebird's scale, 0 or
// negative: NUMERIC(38,4) holds 1.5 as 15000 with scale -4).
struct Decimal {
    Int128 unscaled;
    int scale = 0;

    // "-1234.5000": every digit of the scale, the point only when there are decimals.
    QString toString() const;
    // The text above with exactly -scale decimals; nothing when it is not such a number.
    static std::optional<Decimal> fromString(QStringView text, int scale);
    // Rounded to an integer, half away from zero.
    Int128 rounded() const;
    friend bool operator==(const Decimal&, const Decimal&) = default;
};

} // namespace fb
