#include "Int128.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace fb {

namespace {

// The magnitude of a value, unsigned, in two halves.
struct Magnitude {
    quint64 high = 0;
    quint64 low = 0;

    bool isZero() const { return high == 0 && low == 0; }

    // this = this * 10 + digit; false on overflow past 128 bits.
    bool timesTenPlus(unsigned digit) {
        // Four 32-bit limbs, least significant first.
        quint64 limbs[4] = {low & 0xffffffffu, low >> 32, high & 0xffffffffu, high >> 32};
        quint64 carry = digit;
        for (quint64& limb : limbs) {
            const quint64 v = limb * 10 + carry;
            limb = v & 0xffffffffu;
            carry = v >> 32;
        }
        low = limbs[0] | (limbs[1] << 32);
        high = limbs[2] | (limbs[3] << 32);
        return carry == 0;
    }

    // this = this / divisor; returns the remainder.
    quint32 divideBy(quint32 divisor) {
        quint64 limbs[4] = {high >> 32, high & 0xffffffffu, low >> 32, low & 0xffffffffu};
        quint64 rest = 0;
        for (quint64& limb : limbs) {
            const quint64 v = (rest << 32) | limb;
            limb = v / divisor;
            rest = v % divisor;
        }
        high = (limbs[0] << 32) | limbs[1];
        low = (limbs[2] << 32) | limbs[3];
        return static_cast<quint32>(rest);
    }

    // Whether the magnitude has a place among signed 128-bit values (2^127 only as negative).
    bool fitsSigned(bool negative) const {
        const quint64 signBit = quint64(1) << 63;
        return high < signBit || (high == signBit && low == 0 && negative);
    }

    QString digits() const {
        if (isZero())
            return QStringLiteral("0");
        Magnitude m = *this;
        QString reversed;
        while (!m.isZero())
            reversed.append(QLatin1Char(char('0' + m.divideBy(10))));
        std::reverse(reversed.begin(), reversed.end());
        return reversed;
    }
};

Magnitude magnitudeOf(const Int128& v) {
    const Int128 positive = v.isNegative() ? -v : v; // the smallest value negates to itself...
    // ...whose bits read as unsigned are exactly its magnitude, 2^127.
    return {static_cast<quint64>(positive.high()), positive.low()};
}

Int128 fromMagnitude(const Magnitude& m, bool negative) {
    const Int128 v = Int128::fromHalves(static_cast<qint64>(m.high), m.low);
    return negative ? -v : v;
}

} // namespace

std::optional<Int128> Int128::fromString(QStringView text) {
    bool negative = false;
    if (!text.isEmpty() && (text.front() == QLatin1Char('-') || text.front() == QLatin1Char('+'))) {
        negative = text.front() == QLatin1Char('-');
        text = text.mid(1);
    }
    if (text.isEmpty())
        return std::nullopt;
    Magnitude m;
    for (QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9') || !m.timesTenPlus(c.unicode() - '0'))
            return std::nullopt;
    }
    if (!m.fitsSigned(negative))
        return std::nullopt;
    return fromMagnitude(m, negative);
}

QString Int128::toString() const {
    const QString digits = magnitudeOf(*this).digits();
    return isNegative() ? QLatin1Char('-') + digits : digits;
}

bool Int128::fitsInt64() const {
    return high_ == (static_cast<qint64>(low_) < 0 ? -1 : 0);
}

qint64 Int128::toInt64Saturated() const {
    if (fitsInt64())
        return static_cast<qint64>(low_);
    return isNegative() ? std::numeric_limits<qint64>::min() : std::numeric_limits<qint64>::max();
}

double Int128::toDouble() const {
    const Magnitude m = magnitudeOf(*this);
    const double value = std::ldexp(static_cast<double>(m.high), 64) + static_cast<double>(m.low);
    return isNegative() ? -value : value;
}

Int128 Int128::operator-() const {
    const quint64 low = ~low_ + 1;
    const quint64 high = ~static_cast<quint64>(high_) + (low == 0 ? 1 : 0);
    return fromHalves(static_cast<qint64>(high), low);
}

QString Decimal::toString() const {
    const QString sign = unscaled.isNegative() ? QStringLiteral("-") : QString();
    QString digits = magnitudeOf(unscaled).digits();
    if (scale > 0)
        return sign + digits + QString(scale, QLatin1Char('0'));
    if (scale == 0)
        return sign + digits;
    digits = digits.rightJustified(-scale + 1, QLatin1Char('0'));
    digits.insert(digits.size() + scale, QLatin1Char('.'));
    return sign + digits;
}

std::optional<Decimal> Decimal::fromString(QStringView text, int scale) {
    const qsizetype point = text.indexOf(QLatin1Char('.'));
    const qsizetype decimals = point < 0 ? 0 : text.size() - point - 1;
    if (scale > 0 || decimals != -scale)
        return std::nullopt;
    const QString digits =
        point < 0 ? text.toString() : text.left(point).toString() + text.mid(point + 1).toString();
    if (point == 0 || (point > 0 && !text.at(point - 1).isDigit()))
        return std::nullopt;
    const std::optional<Int128> value = Int128::fromString(digits);
    if (!value)
        return std::nullopt;
    return Decimal{*value, scale};
}

Int128 Decimal::rounded() const {
    const bool negative = unscaled.isNegative();
    const Int128 nearestEnd = negative ? Int128::min() : Int128::max();
    Magnitude m = magnitudeOf(unscaled);
    for (int s = scale; s > 0; --s)
        if (!m.timesTenPlus(0))
            return nearestEnd;
    // Digits leave from the right, so the last one removed is the first decimal: it alone
    // decides, half away from zero.
    quint32 firstDecimal = 0;
    for (int s = scale; s < 0; ++s)
        firstDecimal = m.divideBy(10);
    if (firstDecimal >= 5 && ++m.low == 0)
        ++m.high;
    if (!m.fitsSigned(negative))
        return nearestEnd;
    return fromMagnitude(m, negative);
}

double Decimal::toDouble() const {
    // Through the text, so that a value like 0.1 reads as the double nearest to it.
    return toString().toDouble();
}

} // namespace fb
