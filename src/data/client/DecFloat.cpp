/*
 * Parses the server's scientific-notation text for a DECFLOAT into sign, class, coefficient and
 * exponent, keeping trailing zeros. A leading sign comes off first, so "-Infinity" and "-NaN" keep
 * it. Then the special names are matched regardless of case. Then the exponent after E and the
 * places after the point fold into one exponent, and the remaining digits become the coefficient
 * through Int128::fromString.
 */
#include "DecFloat.h"

namespace fb {

namespace {

constexpr int kMaxDigits = 34;

} // namespace

std::optional<DecFloat> DecFloat::fromString(QStringView text) {
    DecFloat v;
    if (!text.isEmpty() && (text.front() == QLatin1Char('-') || text.front() == QLatin1Char('+'))) {
        v.negative = text.front() == QLatin1Char('-');
        text = text.mid(1);
    }
    if (text.compare(QLatin1String("Infinity"), Qt::CaseInsensitive) == 0 ||
        text.compare(QLatin1String("Inf"), Qt::CaseInsensitive) == 0) {
        v.kind = Class::Infinity;
        return v;
    }
    if (text.compare(QLatin1String("NaN"), Qt::CaseInsensitive) == 0) {
        v.kind = Class::QuietNaN;
        return v;
    }
    if (text.compare(QLatin1String("sNaN"), Qt::CaseInsensitive) == 0) {
        v.kind = Class::SignalingNaN;
        return v;
    }
    QStringView mantissa = text;
    int exponent = 0;
    const qsizetype e = text.indexOf(QLatin1Char('E'), 0, Qt::CaseInsensitive);
    if (e >= 0) {
        bool ok = false;
        exponent = text.mid(e + 1).toInt(&ok);
        if (!ok)
            return std::nullopt;
        mantissa = text.left(e);
    }
    const qsizetype point = mantissa.indexOf(QLatin1Char('.'));
    QString digits = mantissa.toString();
    if (point >= 0) {
        digits.remove(point, 1);
        // Each digit after the point lowers the exponent by one. For "1.50", point is 1, digits
        // become "150", and the exponent drops by 4-1-1=2 to -2.
        exponent -= static_cast<int>(mantissa.size() - point - 1);
    }
    // Refuses a second sign ("--1", "-+1") and text with no digits ("E5", ".").
    if (digits.isEmpty() || digits.front() == QLatin1Char('-') || digits.front() == QLatin1Char('+'))
        return std::nullopt;
    // Leading zeros carry no digit of the coefficient.
    qsizetype first = 0;
    // Stops one short of the end, so "000" keeps a single "0" as its coefficient.
    while (first + 1 < digits.size() && digits.at(first) == QLatin1Char('0'))
        ++first;
    if (digits.size() - first > kMaxDigits)
        return std::nullopt;
    const std::optional<Int128> coefficient = Int128::fromString(QStringView(digits).mid(first));
    if (!coefficient)
        return std::nullopt;
    v.coefficient = *coefficient;
    v.exponent = exponent;
    return v;
}

} // namespace fb
