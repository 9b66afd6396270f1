#include "DecFloat.h"

namespace fb {

namespace {

constexpr int kMaxDigits = 34;

} // namespace

QString DecFloat::toString() const {
    const QString sign = negative ? QStringLiteral("-") : QString();
    switch (kind) {
    case Class::Infinity:
        return sign + QStringLiteral("Infinity");
    case Class::QuietNaN:
        return sign + QStringLiteral("NaN");
    case Class::SignalingNaN:
        return sign + QStringLiteral("sNaN");
    case Class::Finite:
        break;
    }
    const QString digits = coefficient.toString();
    const qsizetype length = digits.size();
    const qint64 adjusted = exponent + (length - 1);
    if (exponent <= 0 && adjusted >= -6) {
        // Plain notation: the point inside or in front of the digits.
        if (exponent == 0)
            return sign + digits;
        const qsizetype before = length + exponent;
        if (before > 0)
            return sign + digits.left(before) + QLatin1Char('.') + digits.mid(before);
        return sign + QStringLiteral("0.") + QString(-before, QLatin1Char('0')) + digits;
    }
    // Scientific notation: one digit before the point, the adjusted exponent after "E".
    QString text = sign + digits.left(1);
    if (length > 1)
        text += QLatin1Char('.') + digits.mid(1);
    return text + QLatin1Char('E') + (adjusted >= 0 ? QLatin1Char('+') : QLatin1Char('-')) +
           QString::number(adjusted < 0 ? -adjusted : adjusted);
}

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
        exponent -= static_cast<int>(mantissa.size() - point - 1);
    }
    if (digits.isEmpty() || digits.front() == QLatin1Char('-') || digits.front() == QLatin1Char('+'))
        return std::nullopt;
    // Leading zeros carry no digit of the coefficient.
    qsizetype first = 0;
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
