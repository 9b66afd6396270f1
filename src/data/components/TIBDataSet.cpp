/*
 * Runs one select and fetches its rows only as they are needed, storing them in RowStorage. The
 * current row can be edited and written back through a modify statement. Open prepares and runs
 * the select, copies the column descriptions and fetches the first row. FetchAll and Locate pull
 * further rows through fetchOne and storeCurrentRow and announce them with rowsFetched. Edits wait
 * in pending_ per column until Post runs the modify statement and copies them into the stored row;
 * Cancel and Close drop them.
 */
#include "TIBDataSet.h"

#include "data/client/DbError.h"
#include "data/client/ErrorTexts.h"

namespace fb {

TIBDataSet::TIBDataSet(TIBDatabase& database, TIBTransaction& transaction, QObject* parent)
    : QObject(parent), database_(database), transaction_(transaction) {}

TIBDataSet::~TIBDataSet() = default;

void TIBDataSet::setSelectSQL(const QString& text) {
    // Closing comes first, so the cursor is closed on the statement that is about to be discarded.
    Close();
    select_.reset();
    codec_.reset();
    columns_.clear();
    selectSql_ = text;
}

void TIBDataSet::setModifySQL(const QString& text) {
    modify_.reset();
    modifySql_ = text;
}

void TIBDataSet::Open() {
    // An open dataset is not queried again; Close first to re-run the select.
    if (Active())
        return;
    database_.Open();
    transaction_.startIfInactive();
    if (!select_)
        select_ = std::make_unique<Statement>(transaction_.transaction(), selectSql_);
    select_->execute(transaction_.transaction());
    // The codec is built only when absent, and setSelectSQL clears it.
    if (!codec_)
        codec_ = std::make_unique<TextCodec>(select_->codec());
    columns_.clear();
    for (int i = 0; i < select_->columnCount(); ++i) {
        ColumnInfo column = select_->columnInfo(i);
        // Only a text blob (sub type 1) is inlined, and only when inlining is on. storeCurrentRow
        // then stores its content in the cell instead of its blob id.
        column.blobInlined = inlineTextBlobs_ && column.kind() == ColumnKind::Blob && column.subType == 1;
        columns_.push_back(column);
    }
    // Every row committed later must have exactly this many cells.
    rows_.reset(static_cast<int>(columns_.size()));
    allFetched_ = false;
    pending_.clear();
    state_ = State::Browse;
    try {
        fetchOne();
    } catch (...) {
        // A failed first fetch (a stop flag, a blob read) closes the dataset again, so it is never
        // left Browse with an open cursor.
        Close();
        throw;
    }
    current_ = RecordCount() > 0 ? 0 : -1;
    emit afterOpen();
}

void TIBDataSet::Close() {
    if (!Active())
        return;
    if (select_)
        select_->closeCursor();
    state_ = State::Inactive;
    pending_.clear();
    rows_.reset(0);
    current_ = -1;
    // This makes fetchOne return false without touching the closed cursor.
    allFetched_ = true;
    emit afterClose();
}

bool TIBDataSet::fetchOne() {
    if (allFetched_)
        return false;
    // The flag is checked before each row, so a stop lands between rows, never inside one.
    if (stop_ && stop_->load(std::memory_order_relaxed))
        throw DbError(texts::kReadStopped);
    if (!select_->fetch()) {
        allFetched_ = true;
        return false;
    }
    storeCurrentRow();
    return true;
}

void TIBDataSet::storeCurrentRow() {
    // If anything below throws, the appender's destructor removes the partial row and the earlier
    // rows stay as they were.
    RowStorage::RowAppender row = rows_.appendRow();
    const int columnCount = static_cast<int>(columns_.size());
    for (int c = 0; c < columnCount; ++c) {
        const FieldValue v = select_->column(c);
        if (v.isNull()) {
            row.addNull();
        } else if (columns_[static_cast<size_t>(c)].blobInlined) {
            BlobReadStream stream(transaction_.transaction(), v.blobId(), false);
            char chunk[65535];
            row.beginCell();
            // Blob content is copied chunk by chunk into one cell; the cell's size is the total.
            for (qint64 got; (got = stream.read(chunk, sizeof chunk)) > 0;)
                row.appendToCell(chunk, got);
            row.endCell();
        } else {
            row.addCell(v.data(), v.size());
        }
    }
    row.commit();
}

void TIBDataSet::swapResult(TIBDataSet& other) {
    // Read before the swap so that afterClose is sent only if this dataset was open. The modify
    // statement, inlining and stop flag are not exchanged.
    const bool wasActive = Active();
    std::swap(selectSql_, other.selectSql_);
    std::swap(select_, other.select_);
    std::swap(codec_, other.codec_);
    std::swap(columns_, other.columns_);
    std::swap(rows_, other.rows_);
    std::swap(current_, other.current_);
    std::swap(allFetched_, other.allFetched_);
    std::swap(state_, other.state_);
    std::swap(pending_, other.pending_);
    if (wasActive)
        emit afterClose();
    if (Active())
        emit afterOpen();
}

void TIBDataSet::FetchAll() {
    if (!Active() || allFetched_)
        return;
    // Rows present before the call. If 10 rows were read and 5 more arrive, rowsFetched(10, 14) is
    // sent.
    const int first = RecordCount();
    try {
        while (fetchOne()) {
        }
    } catch (...) {
        // The rows read before the failure are kept and announced.
        if (RecordCount() > first)
            emit rowsFetched(first, RecordCount() - 1);
        throw;
    }
    if (RecordCount() > first)
        emit rowsFetched(first, RecordCount() - 1);
}

bool TIBDataSet::Locate(const QString& fieldName, const QString& value) {
    const int column = requireField(fieldName);
    // Rows are fetched one at a time, and only once the scan passes the rows already read; each
    // new row is announced.
    for (int row = 0;; ++row) {
        if (row >= RecordCount()) {
            const int before = RecordCount();
            if (!fetchOne())
                return false;
            emit rowsFetched(before, RecordCount() - 1);
        }
        if (this->value(row, column).asString() == value) {
            // A new current row drops any edit pending on the old one.
            pending_.clear();
            current_ = row;
            return true;
        }
    }
}

int TIBDataSet::FieldCount() const {
    return static_cast<int>(columns_.size());
}

QString TIBDataSet::FieldName(int index) const {
    return columns_.at(static_cast<size_t>(index)).name;
}

const ColumnInfo& TIBDataSet::columnInfo(int index) const {
    return columns_.at(static_cast<size_t>(index));
}

int TIBDataSet::FieldIndex(const QString& name) const {
    return columnIndexByName(columns_, name);
}

int TIBDataSet::requireField(const QString& name) const {
    const int index = FieldIndex(name);
    if (index < 0)
        throw DbError(texts::kFieldNotFound.arg(name));
    return index;
}

FieldValue TIBDataSet::value(int row, int column) const {
    if (row < 0 || row >= RecordCount() || column < 0 || column >= FieldCount())
        return {};
    const RowStorage::Cell cell = rows_.cell(row, column);
    return FieldValue(&columns_[static_cast<size_t>(column)], cell.data, cell.size, codec_.get());
}

FieldValue TIBDataSet::FieldByName(const QString& name) const {
    const int column = requireField(name);
    if (current_ < 0)
        return FieldValue(&columns_[static_cast<size_t>(column)], nullptr, -1, codec_.get());
    const auto edited = pending_.find(column);
    if (edited != pending_.end()) {
        const ColumnInfo* info = &columns_[static_cast<size_t>(column)];
        // An entry holding no bytes means the field was edited to null.
        if (!edited->second)
            return FieldValue(info, nullptr, -1, codec_.get());
        return FieldValue(info, edited->second->constData(), static_cast<int>(edited->second->size()),
                          codec_.get());
    }
    return value(current_, column);
}

void TIBDataSet::Edit() {
    if (!Active())
        throw DbError(texts::kDataSetNotOpen);
    if (current_ < 0)
        throw DbError(texts::kNoCurrentRowToEdit);
    state_ = State::Edit;
}

void TIBDataSet::Cancel() {
    pending_.clear();
    if (state_ == State::Edit)
        state_ = State::Browse;
}

void TIBDataSet::Post() {
    if (state_ != State::Edit)
        return;
    if (!modify_)
        modify_ = std::make_unique<Statement>(transaction_.transaction(), modifySql_);
    // Used only to name the row in the error text when no row is changed.
    QStringList key; // "ID = IORDER", as the row was read
    for (const QString& name : modify_->parameterNames()) {
        const bool old = name.startsWith(QLatin1String("OLD_"));
        // The 4 characters of "OLD_" are stripped to find the field.
        const QString field = old ? name.mid(4) : name;
        const int column = FieldIndex(field);
        if (column < 0)
            throw DbError(texts::kFieldNotFound.arg(field));
        modify_->setParameter(name, ParamValue::raw(old ? value(current_, column) : FieldByName(field)));
        if (old)
            key.append(field + QStringLiteral(" = ") + value(current_, column).asString());
    }
    modify_->execute(transaction_.transaction());
    if (modify_->affectedRows() == 0)
        throw DbError(texts::kRowGoneBeforePost.arg(key.join(QStringLiteral(", "))));
    // Stored cells change only after the statement succeeded, so the buffer never shows an edit
    // the server rejected.
    for (const auto& [column, content] : pending_) {
        if (content)
            rows_.replaceCell(current_, column, content->constData(), static_cast<int>(content->size()));
        else
            rows_.replaceCell(current_, column, nullptr, -1);
    }
    pending_.clear();
    state_ = State::Browse;
}

std::unique_ptr<BlobReadStream> TIBDataSet::CreateBlobReadStream(const QString& fieldName) const {
    const FieldValue v = FieldByName(fieldName);
    return std::make_unique<BlobReadStream>(transaction_.transaction(), v.blobId(), v.isNull());
}

std::unique_ptr<BlobWriteStream> TIBDataSet::CreateBlobWriteStream(const QString& fieldName) {
    const int column = requireField(fieldName);
    if (state_ != State::Edit)
        throw DbError(texts::kDataSetNotEditing);
    return std::make_unique<BlobWriteStream>(transaction_.transaction(), [this, column](const BlobId& id) {
        // When the stream hands back the new blob id, it becomes the column's pending content, but
        // only while the dataset is still editing.
        if (state_ == State::Edit)
            pending_[column] =
                QByteArray(reinterpret_cast<const char*>(id.data()), static_cast<qsizetype>(id.size()));
    });
}

} // namespace fb
