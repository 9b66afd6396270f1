#pragma once

#include "data/client/FieldValue.h"
#include "data/client/Handle.h"
#include "data/client/NamedParameters.h"
#include "data/client/ParamValue.h"
#include "data/client/Transaction.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace fb {

// One prepared statement with named parameters. For a select, execute() opens the cursor;
// fetch() then moves to the next row, whose columns are read with column().
class Statement {
public:
    Statement(Transaction& transaction, const QString& sql);
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool isSelect() const { return isSelect_; }

    // Parameter names in order of appearance, each once (upper case).
    QStringList parameterNames() const;
    bool hasParameter(const QString& name) const;
    // Raises DbError for an unknown name.
    void setParameter(const QString& name, const ParamValue& value);

    // Runs the statement in `transaction`: a select opens its cursor, anything else executes
    // once (an EXECUTE PROCEDURE's output row becomes the current row).
    void execute(Transaction& transaction);
    // Next row of the open cursor; false at the end (the cursor is then closed).
    bool fetch();
    void closeCursor();
    bool hasRow() const { return hasRow_; }
    // Rows that the last execute() of an insert, update or delete changed.
    quint64 affectedRows() const { return affectedRows_; }

    int columnCount() const { return static_cast<int>(columns_.size()); }
    const ColumnInfo& columnInfo(int index) const { return columns_[static_cast<size_t>(index)]; }
    // Index of a column by name (case-insensitive), -1 when there is none.
    int columnIndex(const QString& name) const;
    // The column of the current row; null when there is no current row.
    FieldValue column(int index) const;

    const TextCodec& codec() const { return attachment_.codec(); }
    Attachment& attachment() const { return attachment_; }

private:
    void describeOutput(Transaction& transaction, const QByteArray& text);

    Attachment& attachment_;
    // In this order, so that the cursor goes first and the statement last.
    detail::Handle<Firebird::IStatement> handle_;
    detail::Handle<Firebird::IMessageMetadata> inputMeta_;
    detail::Handle<Firebird::IMessageMetadata> outputMeta_;
    detail::Handle<Firebird::IResultSet> cursor_;
    bool isSelect_ = false;
    bool hasRow_ = false;
    quint64 affectedRows_ = 0;
    QStringList positionalNames_;              // name of each "?" in order
    std::vector<ParamValue> positionalValues_; // value of each "?"
    std::vector<ColumnInfo> columns_;
    std::vector<char> row_;
};

} // namespace fb
