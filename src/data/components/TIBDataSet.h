#pragma once

#include "data/client/BlobStream.h"
#include "data/client/FieldValue.h"
#include "data/client/Statement.h"
#include "data/client/TextCodec.h"
#include "data/components/RowStorage.h"
#include "data/components/TIBTransaction.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <atomic>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace fb {

// A buffered dataset over one select. Rows are fetched as far as they are needed and kept
// compactly (RowStorage); values are decoded when read. A row whose reading fails (a blob read
// failing half-way) is not stored: the rows before it and the position stay as they were.
class TIBDataSet : public QObject {
    Q_OBJECT
public:
    enum class State { Inactive, Browse, Edit };

    TIBDataSet(TIBDatabase& database, TIBTransaction& transaction, QObject* parent = nullptr);
    ~TIBDataSet() override;

    // Replacing the select text closes the dataset and discards the prepared statement.
    void setSelectSQL(const QString& text);
    const QString& SelectSQL() const { return selectSql_; }
    void setModifySQL(const QString& text);
    const QString& ModifySQL() const { return modifySql_; }

    // Connects the database if needed, starts the transaction if not active, runs the select
    // and moves to the first row.
    void Open();
    // Closes the cursor and drops the rows and any pending edit; the transaction stays.
    void Close();
    bool Active() const { return state_ != State::Inactive; }
    State state() const { return state_; }

    // Reads the remaining rows.
    void FetchAll();
    // Rows read so far.
    int RecordCount() const { return rows_.rowCount(); }
    bool IsEmpty() const { return rows_.rowCount() == 0; }
    int RecNo() const { return current_; }

    // Exact, case-sensitive match on the whole value; reads further rows as needed.
    // On success the row becomes the current one.
    bool Locate(const QString& fieldName, const QString& value);

    int FieldCount() const;
    QString FieldName(int index) const;
    int FieldIndex(const QString& name) const;
    const ColumnInfo& columnInfo(int index) const;
    // A field of the current row (with a pending edit applied); null when there is no row.
    FieldValue FieldByName(const QString& name) const;
    // A value of any row read so far, as stored (no pending edit).
    FieldValue value(int row, int column) const;

    void Edit();
    // Writes the edited row through the modify statement: a parameter OLD_<field> gets the
    // field's value as it was read, any other parameter the field's current value. Raises
    // DbError, the edit still pending, when the statement changed no row: the row was deleted
    // or its key changed by another connection since it was read.
    void Post();
    void Cancel();

    std::unique_ptr<BlobReadStream> CreateBlobReadStream(const QString& fieldName) const;
    // In edit mode only; the new content goes to the field when the stream is closed.
    std::unique_ptr<BlobWriteStream> CreateBlobWriteStream(const QString& fieldName);

    // Blob text columns (for instance a long log message) are read into the row as text.
    void setInlineTextBlobs(bool inlined) { inlineTextBlobs_ = inlined; }
    // While `*stop` is set, reading a further row raises DbError (another thread ends a read).
    void setStopFlag(const std::atomic<bool>* stop) { stop_ = stop; }

    // Trades what the two datasets' selects read (text, statement, columns, rows, position)
    // for each other's, the settings staying; announced as this one's close and open. The rows
    // decode with a codec of their own, so that they can be read on one thread while the
    // other dataset reads on another thread over the same connection.
    void swapResult(TIBDataSet& other);

signals:
    void afterOpen();
    void afterClose();
    // Rows were added by a later fetch.
    void rowsFetched(int first, int last);

private:
    int requireField(const QString& name) const;
    bool fetchOne();
    void storeCurrentRow();

    TIBDatabase& database_;
    TIBTransaction& transaction_;
    QString selectSql_;
    QString modifySql_;
    std::unique_ptr<Statement> select_;
    // The connection's codec, copied at each open: the connection's own decodes on whichever
    // thread uses the connection.
    std::unique_ptr<TextCodec> codec_;
    std::unique_ptr<Statement> modify_;
    std::vector<ColumnInfo> columns_;
    RowStorage rows_;
    int current_ = -1;
    bool allFetched_ = true;
    State state_ = State::Inactive;
    bool inlineTextBlobs_ = false;
    const std::atomic<bool>* stop_ = nullptr;
    std::map<int, std::optional<QByteArray>> pending_; // edited fields of the current row
};

} // namespace fb
