#pragma once

#include "data/client/FieldValue.h"
#include "data/client/TextCodec.h"

#include <QByteArray>
#include <QString>

namespace fb {

// A value bound to an input parameter.
class ParamValue {
public:
    enum class Kind { Null, Integer, Text, Raw };

    static ParamValue null() { return {}; }
    static ParamValue integer(qint64 value);
    // Raises DbError when the text has a character that the codec's set cannot hold.
    static ParamValue text(const QString& value, const TextCodec& codec, const QString& paramName);
    // The bytes of a column value as they were read, with the column's own type.
    static ParamValue raw(const FieldValue& value);

    Kind kind() const { return kind_; }
    qint64 integerValue() const { return integer_; }
    const QByteArray& bytes() const { return bytes_; }
    const ColumnInfo& rawType() const { return rawType_; }

private:
    Kind kind_ = Kind::Null;
    qint64 integer_ = 0;
    QByteArray bytes_;
    ColumnInfo rawType_;
};

} // namespace fb
