/*
 * Prepares one SQL text, after turning its ":NAME" parameters into question marks, and keeps the
 * input metadata and a description of every output column. setParameter stores a value for each
 * question mark carrying that name. execute then builds an input message whose field types follow
 * those values, and either opens a cursor (select) or runs the statement once. fetch and the
 * once-run execute fill row_, the output message buffer, from which column() cuts each field using
 * the offsets in columns_. Calls go construct, setParameter, execute, then fetch and column; each
 * client call goes through invoke with the attachment's codec.
 */
#include "Statement.h"

#include "data/client/ErrorTexts.h"
#include "data/client/FbClient.h"
#include "data/client/TypeBinding.h"

#include <ibase.h>

#include <cstring>

namespace fb {

using namespace detail;

namespace {

// Only these types are read in the server's own message form; any other type code returns false
// and describeOutput has the server send that column as text.
bool isNativeType(unsigned type) {
    switch (type) {
    case SQL_TEXT:
    case SQL_VARYING:
    case SQL_SHORT:
    case SQL_LONG:
    case SQL_INT64:
    case SQL_FLOAT:
    case SQL_DOUBLE:
    case SQL_D_FLOAT:
    case SQL_TIMESTAMP:
    case SQL_TYPE_DATE:
    case SQL_TYPE_TIME:
    case SQL_BLOB:
    case SQL_BOOLEAN:
        return true;
    default:
        return false;
    }
}

// Each coerced column gets a VARYING field of this many bytes in the row message.
constexpr unsigned kCoercedTextLength = 64;

} // namespace

Statement::Statement(Transaction& transaction, const QString& sql) : attachment_(transaction.attachment()) {
    // positionalNames_ now holds one upper-cased name per question mark of the rewritten text.
    const QString positional = rewriteNamedParameters(sql, positionalNames_);
    QByteArray text;
    // Text the attachment's character set cannot hold stops here, before anything is prepared.
    if (!codec().encode(positional, text))
        throw DbError(texts::kStatementTextNotInCharset.arg(codec().firebirdCharset()));
    invoke(codec(), [&](auto* st) {
        handle_ = Handle(attachment_.handle()->prepare(
            st, transaction.handle(), static_cast<unsigned>(text.size()), text.constData(),
            attachment_.dialect(), Firebird::IStatement::PREPARE_PREFETCH_METADATA));
        const unsigned type = handle_->getType(st);
        // Only select and select-for-update open a cursor; every other type, EXECUTE PROCEDURE
        // included, goes through the single execute.
        isSelect_ = type == isc_info_sql_stmt_select || type == isc_info_sql_stmt_select_for_upd;
        inputMeta_ = Handle(handle_->getInputMetadata(st));
        // Question marks typed in the text are not counted by the rewrite. Example: "where a = ?"
        // yields no names against a count of 1, so the parameter is named "1". A text mixing ":A"
        // and "?" also takes only numbers here.
        if (inputMeta_->getCount(st) != static_cast<unsigned>(positionalNames_.size())) {
            // Question marks written directly in the text: give them positional names.
            positionalNames_.clear();
            for (unsigned i = 0; i < inputMeta_->getCount(st); ++i)
                positionalNames_.append(QString::number(i + 1));
        }
    });
    // One value slot per question mark; each starts as Null.
    positionalValues_.resize(static_cast<size_t>(positionalNames_.size()));
    // The encoded text is passed on for the legacy type resolution.
    describeOutput(transaction, text);
}

void Statement::describeOutput(Transaction& transaction, const QByteArray& text) {
    invoke(codec(), [&](auto* st) {
        Handle described(handle_->getOutputMetadata(st));
        const unsigned count = described->getCount(st);
        // Types and scales are taken from the server's description before any coercion, so
        // columns_ keeps them even where the message field becomes text.
        std::vector<unsigned> serverTypes(count);
        std::vector<int> serverScales(count);
        for (unsigned i = 0; i < count; ++i) {
            serverTypes[i] = described->getType(st, i);
            serverScales[i] = described->getScale(st, i);
        }
        // With legacy types, serverTypes goes through the attachment's resolution before the
        // native check below uses it.
        if (attachment_.newTypes() == NewTypes::Legacy)
            attachment_.legacyTypes().resolve(attachment_.handle(), transaction.handle(), text,
                                              attachment_.dialect(), codec(), serverTypes);
        // What the layer does not read in its own form, the server sends as text: it converts
        // from the stored value, whatever the session's binding described.
        bool coerce = false;
        for (unsigned i = 0; i < count; ++i)
            coerce = coerce || !isNativeType(serverTypes[i]);
        // A builder is made only when at least one column needs text; otherwise the described
        // metadata is used as it is.
        if (coerce) {
            Handle builder(described->getBuilder(st));
            for (unsigned i = 0; i < count; ++i) {
                if (isNativeType(serverTypes[i]))
                    continue;
                builder->setType(st, i, SQL_VARYING);
                builder->setLength(st, i, kCoercedTextLength);
                builder->setCharSet(st, i, static_cast<unsigned>(codec().charsetId()));
                // The text field has scale 0, while columns_ still records the server's scale from
                // serverScales.
                builder->setScale(st, i, 0);
            }
            outputMeta_ = Handle(builder->getMetadata(st));
        } else {
            outputMeta_ = std::move(described);
        }
        columns_.resize(count);
        for (unsigned i = 0; i < count; ++i) {
            ColumnInfo& c = columns_[i];
            // A column without an alias falls back to its field name, both upper-cased.
            c.name = QString::fromUtf8(outputMeta_->getAlias(st, i)).toUpper();
            if (c.name.isEmpty())
                c.name = QString::fromUtf8(outputMeta_->getField(st, i)).toUpper();
            c.relation = QString::fromUtf8(outputMeta_->getRelation(st, i));
            // For a coerced column, type is SQL_VARYING (the message field) and serverType the
            // server's own code.
            c.type = outputMeta_->getType(st, i);
            c.serverType = serverTypes[i];
            c.subType = outputMeta_->getSubType(st, i);
            c.scale = serverScales[i];
            c.length = outputMeta_->getLength(st, i);
            c.charset = outputMeta_->getCharSet(st, i);
            c.offset = outputMeta_->getOffset(st, i);
            c.nullOffset = outputMeta_->getNullOffset(st, i);
        }
        // Zero-filled buffer of the whole output message; every offset and nullOffset in columns_
        // points into it.
        row_.assign(outputMeta_->getMessageLength(st), 0);
    });
}

// Repeats collapse to the first occurrence: ":A, :B, :A" lists A, B.
QStringList Statement::parameterNames() const {
    QStringList names;
    for (const QString& name : positionalNames_)
        if (!names.contains(name))
            names.append(name);
    return names;
}

bool Statement::hasParameter(const QString& name) const {
    // Numeric names from typed question marks match too, as "1", "2".
    return positionalNames_.contains(name.toUpper());
}

void Statement::setParameter(const QString& name, const ParamValue& value) {
    const QString key = name.toUpper();
    bool found = false;
    // Every question mark with the name gets the value, so ":A ... :A" sets both slots.
    for (qsizetype i = 0; i < positionalNames_.size(); ++i) {
        if (positionalNames_[i] == key) {
            positionalValues_[static_cast<size_t>(i)] = value;
            found = true;
        }
    }
    if (!found)
        throw DbError(texts::kParameterNotFound.arg(name));
}

void Statement::execute(Transaction& transaction) {
    // Any cursor left from an earlier execute is dropped and the current row cleared before the
    // new run.
    closeCursor();
    hasRow_ = false;
    affectedRows_ = 0;
    Handle<Firebird::IMessageMetadata> inMeta;
    std::vector<char> input;
    invoke(codec(), [&](auto* st) {
        const unsigned count = inputMeta_->getCount(st);
        // Without parameters, inMeta and input stay empty and null pointers go to the client
        // below.
        if (count == 0)
            return;
        // The described input types are rewritten per value, so the server converts from the type
        // actually sent.
        Handle builder(inputMeta_->getBuilder(st));
        for (unsigned i = 0; i < count; ++i) {
            const ParamValue& value = positionalValues_[i];
            switch (value.kind()) {
            case ParamValue::Kind::Null:
                break; // sent as null with its described type
            case ParamValue::Kind::Integer:
                builder->setType(st, i, SQL_INT64);
                builder->setLength(st, i, sizeof(ISC_INT64));
                builder->setScale(st, i, 0);
                break;
            case ParamValue::Kind::Text:
                builder->setType(st, i, SQL_VARYING);
                builder->setLength(st, i,
                                   static_cast<unsigned>(std::max<qsizetype>(value.bytes().size(), 1)));
                builder->setCharSet(st, i, static_cast<unsigned>(codec().charsetId()));
                builder->setScale(st, i, 0);
                break;
            case ParamValue::Kind::Raw: {
                const ColumnInfo& type = value.rawType();
                builder->setType(st, i, type.type);
                builder->setSubType(st, i, type.subType);
                // A raw VARYING value is declared with its own byte count; other raw types keep
                // the column's length.
                builder->setLength(st, i,
                                   type.type == SQL_VARYING
                                       ? static_cast<unsigned>(std::max<qsizetype>(value.bytes().size(), 1))
                                       : type.length);
                builder->setScale(st, i, type.scale);
                builder->setCharSet(st, i, type.charset);
                break;
            }
            }
        }
        inMeta = Handle(builder->getMetadata(st));
        // Zero-filled input message laid out by the rebuilt metadata, which can differ from
        // inputMeta_.
        input.assign(inMeta->getMessageLength(st), 0);
        for (unsigned i = 0; i < count; ++i) {
            const ParamValue& value = positionalValues_[i];
            char* field = input.data() + inMeta->getOffset(st, i);
            auto* nullFlag = reinterpret_cast<short*>(input.data() + inMeta->getNullOffset(st, i));
            *nullFlag = value.kind() == ParamValue::Kind::Null ? -1 : 0;
            switch (value.kind()) {
            case ParamValue::Kind::Null:
                break;
            case ParamValue::Kind::Integer: {
                const ISC_INT64 v = value.integerValue();
                std::memcpy(field, &v, sizeof v);
                break;
            }
            case ParamValue::Kind::Text:
            case ParamValue::Kind::Raw:
                // VARYING is a 2-byte length then the bytes: "abc" is written as 03 00 'a' 'b'
                // 'c'.
                if (inMeta->getType(st, i) == SQL_VARYING) {
                    const auto length = static_cast<ISC_USHORT>(value.bytes().size());
                    std::memcpy(field, &length, sizeof length);
                    std::memcpy(field + sizeof length, value.bytes().constData(), length);
                } else {
                    // Fixed-size fields take at most their declared length; shorter bytes leave
                    // the rest zero.
                    std::memcpy(field, value.bytes().constData(),
                                std::min<size_t>(static_cast<size_t>(value.bytes().size()),
                                                 inMeta->getLength(st, i)));
                }
                break;
            }
        }
    });
    invoke(codec(), [&](auto* st) {
        if (isSelect_) {
            cursor_ =
                Handle(handle_->openCursor(st, transaction.handle(), inMeta.get(),
                                           input.empty() ? nullptr : input.data(), outputMeta_.get(), 0));
        } else {
            // A non-select with output columns (an EXECUTE PROCEDURE returning values) writes
            // straight into row_, which then becomes the current row.
            const bool hasOutput = !columns_.empty();
            handle_->execute(st, transaction.handle(), inMeta.get(), input.empty() ? nullptr : input.data(),
                             hasOutput ? outputMeta_.get() : nullptr, hasOutput ? row_.data() : nullptr);
            hasRow_ = hasOutput;
            affectedRows_ = handle_->getAffectedRecords(st);
        }
    });
}

bool Statement::fetch() {
    // With no cursor (a non-select, or after the end) there is never a row to fetch.
    if (!cursor_) {
        hasRow_ = false;
        return false;
    }
    int result;
    try {
        result = invoke(codec(), [&](auto* st) { return cursor_->fetchNext(st, row_.data()); });
    } catch (...) {
        // A cursor whose fetch failed is not closed again (the client library aborts on that);
        // dropping the reference frees it.
        cursor_.abandon();
        hasRow_ = false;
        throw;
    }
    // Any result other than RESULT_OK ends the rows and closes the cursor.
    hasRow_ = result == Firebird::IStatus::RESULT_OK;
    if (!hasRow_)
        closeCursor();
    return hasRow_;
}

void Statement::closeCursor() {
    cursor_.reset();
}

int Statement::columnIndex(const QString& name) const {
    return columnIndexByName(columns_, name);
}

FieldValue Statement::column(int index) const {
    // No current row or an index out of range gives a default FieldValue.
    if (!hasRow_ || index < 0 || index >= columnCount())
        return {};
    const ColumnInfo& c = columns_[static_cast<size_t>(index)];
    short nullFlag;
    // Copying the flag out avoids reading a short at an offset that may not be aligned.
    std::memcpy(&nullFlag, row_.data() + c.nullOffset, sizeof nullFlag);
    // A null is passed with size -1 and no data.
    if (nullFlag)
        return FieldValue(&c, nullptr, -1, &codec());
    const char* field = row_.data() + c.offset;
    // VARYING fields start with a 2-byte length; the others use the column's full length, such as
    // 4 bytes for SQL_LONG.
    if (c.type == SQL_VARYING) {
        ISC_USHORT length;
        std::memcpy(&length, field, sizeof length);
        return FieldValue(&c, field + sizeof length, length, &codec());
    }
    return FieldValue(&c, field, static_cast<int>(c.length), &codec());
}

} // namespace fb
