#include "CellText.h"

#include <algorithm>
#include <exception>

namespace fb {

namespace {

bool isInvisibleControl(char16_t u) {
    return (u < 0x20 && u != u'\n' && u != u'\r' && u != u'\t') || (u >= 0x7f && u < 0xa0);
}

QString printable(QString text) {
    const auto first =
        std::find_if(text.cbegin(), text.cend(), [](QChar c) { return isInvisibleControl(c.unicode()); });
    if (first == text.cend())
        return text;
    for (qsizetype i = first - text.cbegin(); i < text.size(); ++i)
        if (isInvisibleControl(text[i].unicode()))
            text[i] = QChar::ReplacementCharacter;
    return text;
}

} // namespace

QString cellText(const FieldValue& value, const TextCodec* raw) {
    if (value.isNull())
        return {};
    try {
        if (value.column()->kind() == ColumnKind::Timestamp)
            return value.asTimestamp().toString(dateTimeDisplayFormat());
        if (!value.column()->isText())
            return value.asString();
    } catch (const std::exception&) {
        // A value the data layer cannot read is shown as the server sent it (a zoned value's
        // text, for one), or as nothing: a cell never ends the program.
        try {
            return printable(value.asString());
        } catch (const std::exception&) {
            return {};
        }
    }
    if (raw)
        return printable(raw->decode(value.data(), value.size()));
    return printable(value.asString());
}

} // namespace fb
