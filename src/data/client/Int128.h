#pragma once

#include <QString>
#include <QStringView>
#include <QtGlobal>

#include <compare>
#include <optional>

namespace fb {

// A signed 128-bit integer: Firebird's INT128, and the unscaled value of a NUMERIC or DECIMAL
// of up to 38 digits. Two's complement in two 64-bit halves, so that it builds with every
// compiler the programs are built with.
class Int128 {
public:
    constexpr Int128() = default;
    constexpr Int128(qint64 value) // NOLINT: a 64-bit integer is one of these
        : high_(value < 0 ? -1 : 0), low_(static_cast<quint64>(value)) {}
    static constexpr Int128 fromHalves(qint64 high, quint64 low) {
        Int128 v;
        v.high_ = high;
        v.low_ = low;
        return v;
    }
    static Int128 max() { return fromHalves(0x7fffffffffffffffLL, ~quint64(0)); }
    static Int128 min() { return fromHalves(-0x7fffffffffffffffLL - 1, 0); }

    // Decimal digits with an optional sign ("-170141183460469231731687303715884105728");
    // nothing when the text is not such a number or lies outside the range.
    static std::optional<Int128> fromString(QStringView text);
    QString toString() const;

    qint64 high() const { return high_; }
    quint64 low() const { return low_; }
    bool isNegative() const { return high_ < 0; }
    bool isZero() const { return high_ == 0 && low_ == 0; }
    bool fitsInt64() const;
    // The value when fitsInt64(), else the nearest end of the 64-bit range.
    qint64 toInt64Saturated() const;
    double toDouble() const;

    Int128 operator-() const; // the smallest value stays itself, as in two's complement
    friend bool operator==(const Int128&, const Int128&) = default;
    friend std::strong_ordering operator<=>(const Int128& a, const Int128& b) {
        if (auto c = a.high_ <=> b.high_; c != 0)
            return c;
        return a.low_ <=> b.low_;
    }

private:
    qint64 high_ = 0;
    quint64 low_ = 0;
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
    double toDouble() const;
    friend bool operator==(const Decimal&, const Decimal&) = default;
};

} // namespace fb
