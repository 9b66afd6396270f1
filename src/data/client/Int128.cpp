#include "Int128.h"

#include <algorithm>
#include <limits>

namespace fb {

namespace {

constexpr uint128 kMagnitudeMax = ~uint128(0) >> 1; // of a positive value; negatives reach one more

// The magnitude as unsigned: the smallest value's too.
uint128 magnitudeOf(int128 v) {
    return v < 0 ? uint128(0) - static_cast<uint128>(v) : static_cast<uint128>(v);
}

QString digitsOf(uint128 m) {
    if (m == 0)
        return QStringLiteral("0");
    QString reversed;
    for (; m != 0; m /= 10)
        reversed.append(QLatin1Char(char('0' + int(m % 10))));
    std::reverse(reversed.begin(), reversed.end());
    return reversed;
}

int128 withSign(uint128 m, bool negative) {
    return static_cast<int128>(negative ? uint128(0) - m : m);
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
    const uint128 limit = kMagnitudeMax + (negative ? 1 : 0);
    uint128 m = 0;
    for (QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
        const unsigned digit = c.unicode() - '0';
        if (m > (limit - digit) / 10)
            return std::nullopt;
        m = m * 10 + digit;
    }
    return fromWide(withSign(m, negative));
}

QString Int128::toString() const {
    const QString digits = digitsOf(magnitudeOf(value_));
    return isNegative() ? QLatin1Char('-') + digits : digits;
}

bool Int128::fitsInt64() const {
    return value_ >= std::numeric_limits<qint64>::min() && value_ <= std::numeric_limits<qint64>::max();
}

qint64 Int128::toInt64Saturated() const {
    if (fitsInt64())
        return static_cast<qint64>(value_);
    return isNegative() ? std::numeric_limits<qint64>::min() : std::numeric_limits<qint64>::max();
}

double Int128::toDouble() const {
    return static_cast<double>(value_);
}

QString Decimal::toString() const {
    const QString sign = unscaled.isNegative() ? QStringLiteral("-") : QString();
    QString digits = digitsOf(magnitudeOf(unscaled.wide()));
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
    const uint128 limit = kMagnitudeMax + (negative ? 1 : 0);
    uint128 m = magnitudeOf(unscaled.wide());
    for (int s = scale; s > 0; --s) {
        if (m > limit / 10)
            return nearestEnd;
        m *= 10;
    }
    // Digits leave from the right, so the last one removed is the first decimal: it alone
    // decides, half away from zero.
    unsigned firstDecimal = 0;
    for (int s = scale; s < 0; ++s) {
        firstDecimal = unsigned(m % 10);
        m /= 10;
    }
    if (firstDecimal >= 5)
        ++m;
    if (m > limit)
        return nearestEnd;
    return Int128::fromWide(withSign(m, negative));
}

double Decimal::toDouble() const {
    // Through the text, so that a value like 0.1 reads as the double nearest to it.
    return toString().toDouble();
}

} // namespace fb
