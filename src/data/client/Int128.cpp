/*
 * Converts the 128-bit integer and the scaled Decimal to and from text, with Boost's
 * multiprecision integers doing the digit work and the range checks. Parsing builds an unbounded
 * cpp_int and compares it with min() and max() before narrowing. Rounding does the same, so it
 * saturates at the ends of the range instead of overflowing.
 */
#include "Int128.h"

#include <boost/multiprecision/cpp_int.hpp>

#include <algorithm>
#include <limits>

namespace fb {

namespace mp = boost::multiprecision;

namespace {

// Boost's 128-bit integer keeps a sign and a magnitude of 128 bits: the magnitude of every
// value of ours, the smallest one's too.
QString magnitudeDigits(int128 value) {
    return QString::fromStdString(mp::abs(mp::int128_t(value)).str());
}

bool isDigit(QChar c) {
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

} // namespace

std::optional<Int128> Int128::fromString(QStringView text) {
    const bool negative = text.startsWith(QLatin1Char('-'));
    if (negative || text.startsWith(QLatin1Char('+')))
        text = text.mid(1);
    // Accepts only digits after one optional sign, so "", "-", "1e3" and " 1" give nothing.
    if (text.isEmpty() || !std::all_of(text.begin(), text.end(), isDigit))
        return std::nullopt;
    // Boost reads a leading zero as the start of an octal number: the zeros stay here.
    const auto first =
        std::find_if(text.begin(), text.end() - 1, [](QChar c) { return c != QLatin1Char('0'); });
    // The search stops before the last character, so "000" keeps one zero and reads 0.
    mp::cpp_int value(text.mid(first - text.begin()).toLatin1().constData());
    if (negative)
        value = -value;
    // A value past min() or max() gives nothing rather than wrapping.
    if (value < mp::cpp_int(min().value_) || value > mp::cpp_int(max().value_))
        return std::nullopt;
    return fromWide(value.convert_to<int128>());
}

QString Int128::toString() const {
    return QString::fromStdString(mp::int128_t(value_).str());
}

bool Int128::fitsInt64() const {
    return value_ >= std::numeric_limits<qint64>::min() && value_ <= std::numeric_limits<qint64>::max();
}

qint64 Int128::toInt64Saturated() const {
    if (fitsInt64())
        return static_cast<qint64>(value_);
    // Clamps to the nearer end: a value of 2^70 gives the largest qint64.
    return isNegative() ? std::numeric_limits<qint64>::min() : std::numeric_limits<qint64>::max();
}

double Int128::toDouble() const {
    // Values beyond 2^53 lose low digits in the conversion to double.
    return static_cast<double>(value_);
}

QString Decimal::toString() const {
    const QString sign = unscaled.isNegative() ? QStringLiteral("-") : QString();
    QString digits = magnitudeDigits(unscaled.wide());
    // A positive scale means trailing zeros: 12 at scale 2 gives "1200".
    if (scale >= 0)
        return sign + digits + QString(scale, QLatin1Char('0'));
    // Pads so that one digit stays before the point. 5 at scale -3 becomes "0005", and the point
    // goes in at 4-3=1, giving "0.005"; the sign is added separately, as in "-0.005".
    digits = digits.rightJustified(-scale + 1, QLatin1Char('0'));
    digits.insert(digits.size() + scale, QLatin1Char('.'));
    return sign + digits;
}

std::optional<Decimal> Decimal::fromString(QStringView text, int scale) {
    const qsizetype point = text.indexOf(QLatin1Char('.'));
    const qsizetype decimals = point < 0 ? 0 : text.size() - point - 1;
    // Only scales of zero or below, and only text with exactly -scale decimals: "1.50" at scale -2
    // is accepted, "1.5" is refused.
    if (scale > 0 || decimals != -scale)
        return std::nullopt;
    const QString digits =
        point < 0 ? text.toString() : text.left(point).toString() + text.mid(point + 1).toString();
    // A point with no digit right before it is refused, as in ".5" and "-.5".
    if (point == 0 || (point > 0 && !text.at(point - 1).isDigit()))
        return std::nullopt;
    const std::optional<Int128> value = Int128::fromString(digits);
    if (!value)
        return std::nullopt;
    return Decimal{*value, scale};
}

Int128 Decimal::rounded() const {
    if (scale == 0)
        return unscaled;
    // Unbounded, so that no step overflows whatever the scale; the end of the range past it.
    mp::cpp_int value(unscaled.wide());
    const mp::cpp_int power = mp::pow(mp::cpp_int(10), scale < 0 ? -scale : scale);
    if (scale > 0) {
        value *= power;
    } else {
        mp::cpp_int rest;
        mp::divide_qr(mp::cpp_int(value), power, value, rest); // towards zero
        // For 12345 at scale -2: quotient 123, rest 45, and 90 < 100 leaves 123. For -12350:
        // quotient -123, rest -50, and 100 >= 100 moves it to -124.
        if (2 * mp::abs(rest) >= power)                        // half away from zero
            value += rest.sign();
    }
    // Past the range, the nearer end of the range is returned.
    if (value < mp::cpp_int(Int128::min().wide()))
        return Int128::min();
    if (value > mp::cpp_int(Int128::max().wide()))
        return Int128::max();
    return Int128::fromWide(value.convert_to<int128>());
}

} // namespace fb
