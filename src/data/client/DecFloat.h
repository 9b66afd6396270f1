#pragma once

#include "data/client/Int128.h"

#include <QString>
#include <QStringView>

#include <optional>

namespace fb {

// A value of Firebird's DECFLOAT(16) or DECFLOAT(34): an IEEE 754 decimal floating-point
// number, kept exactly as sign, coefficient and exponent (value = coefficient * 10^exponent),
// with its trailing zeros (1.50 is 150 * 10^-2, not 15 * 10^-1), or one of the special values.
struct DecFloat {
    enum class Class { Finite, Infinity, QuietNaN, SignalingNaN };

    Class kind = Class::Finite;
    bool negative = false;
    Int128 coefficient; // the magnitude, at most 34 digits
    int exponent = 0;

    bool isFinite() const { return kind == Class::Finite; }
    bool isNaN() const { return kind == Class::QuietNaN || kind == Class::SignalingNaN; }

    // The text as the server writes it: "1.50", "1E+3", "-1.234567890123456E-383", "-0",
    // "Infinity", "-Infinity", "NaN", "sNaN" (IEEE 754's to-scientific-string); nothing when
    // it is not a decimal number of at most 34 digits.
    static std::optional<DecFloat> fromString(QStringView text);
    friend bool operator==(const DecFloat&, const DecFloat&) = default;
};

} // namespace fb
