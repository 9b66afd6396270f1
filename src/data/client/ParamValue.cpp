#include "ParamValue.h"

#include "data/client/DbError.h"
#include "data/client/ErrorTexts.h"

namespace fb {

ParamValue ParamValue::integer(qint64 value) {
    ParamValue p;
    p.kind_ = Kind::Integer;
    p.integer_ = value;
    return p;
}

ParamValue ParamValue::text(const QString& value, const TextCodec& codec, const QString& paramName) {
    ParamValue p;
    p.kind_ = Kind::Text;
    if (!codec.encode(value, p.bytes_))
        throw DbError(texts::kParameterTextNotInCharset.arg(paramName, codec.firebirdCharset()));
    if (p.bytes_.size() > 32765)
        throw DbError(texts::kParameterTextTooLong.arg(paramName));
    return p;
}

ParamValue ParamValue::raw(const FieldValue& value) {
    ParamValue p;
    if (value.isNull())
        return p;
    p.kind_ = Kind::Raw;
    p.rawType_ = *value.column();
    p.bytes_ = QByteArray(value.data(), value.size());
    if (p.rawType_.blobInlined || p.rawType_.readAsText()) {
        // Content read in place of the id, and a value that came as the server's text, go back
        // as text.
        p.kind_ = Kind::Text;
    }
    return p;
}

} // namespace fb
