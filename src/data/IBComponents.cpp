/*
 * Implements the database, transaction, statement and dataset components on top of Attachment,
 * Transaction and Statement. TIBDatabase owns one Attachment built from its Params lines, and
 * TIBTransaction owns one Transaction on it. A connection must therefore exist before a
 * transaction starts, and a transaction must be active before any statement is prepared. TIBSQL
 * prepares and runs one Statement at a time. TIBDataSet runs its select and copies each fetched
 * row into one byte arena, indexed by per-column cells. It fetches further rows only as navigation
 * needs them and writes edits back through its modify statement.
 */
#include "IBComponents.h"

#include "FbClient.h"
#include "ParameterBuffers.h"

#include <ibase.h>

#include <cstring>

namespace fb {

namespace {

[[noreturn]] void notConnected() {
    throw DbError(QStringLiteral("Няма връзка с базата данни"));
}
[[noreturn]] void noTransaction() {
    throw DbError(QStringLiteral("Транзакцията не е активна"));
}

// Returns the text after the first '=' of the first line whose key, trimmed, matches
// case-insensitively. For example, "lc_ctype=WIN1251" gives "WIN1251". A line starting with '=' is
// skipped, and an empty result means no such line.
QString paramValue(const QStringList& params, const QString& key) {
    for (const QString& line : params) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq > 0 && line.left(eq).trimmed().compare(key, Qt::CaseInsensitive) == 0)
            return line.mid(eq + 1);
    }
    return {};
}

} // namespace

// ---- TIBDatabase ----

QByteArray TIBDatabase::databaseParameterBuffer() const {
    return fb::databaseParameterBuffer(Params);
}

TextCodec TIBDatabase::codec() const {
    // Without an lc_ctype line the codec is NONE.
    const QString charset = paramValue(Params, QStringLiteral("lc_ctype"));
    return TextCodec(charset.isEmpty() ? QStringLiteral("NONE") : charset);
}

// BeforeConnect runs before the name is read, so it may set DatabaseName. If attaching raises,
// attachment_ stays empty and AfterConnect does not run.
void TIBDatabase::Open() {
    if (Connected())
        return;
    if (BeforeConnect)
        BeforeConnect();
    attachment_ =
        std::make_unique<Attachment>(DatabaseName.toLocal8Bit(), databaseParameterBuffer(), codec());
    if (AfterConnect)
        AfterConnect();
}

void TIBDatabase::Close() {
    if (!attachment_)
        return;
    // The attachment is moved out first, so the database counts as closed even when detach raises.
    std::unique_ptr<Attachment> attachment = std::move(attachment_);
    attachment->detach();
}

Attachment& TIBDatabase::attachment() const {
    if (!attachment_)
        notConnected();
    return *attachment_;
}

// ---- TIBTransaction ----

TIBTransaction::~TIBTransaction() = default; // an active transaction is rolled back

QByteArray TIBTransaction::transactionParameterBuffer() const {
    return fb::transactionParameterBuffer(Params);
}

void TIBTransaction::StartTransaction() {
    if (Active())
        throw DbError(QStringLiteral("Транзакцията вече е активна"));
    transaction_.reset();
    // Any leftover Transaction object is destroyed before the new one starts. attachment() raises
    // when there is no connection.
    transaction_ = std::make_unique<Transaction>(database_.attachment(), transactionParameterBuffer());
}

Transaction& TIBTransaction::transaction() const {
    if (!Active())
        noTransaction();
    return *transaction_;
}

void TIBTransaction::CommitRetaining() {
    transaction().commitRetaining();
}

void TIBTransaction::RollbackRetaining() {
    transaction().rollbackRetaining();
}

void TIBTransaction::Commit() {
    // A failed commit raises before the reset. The object then stays but holds no handle, and the
    // next StartTransaction disposes of it.
    transaction().commit();
    transaction_.reset();
}

void TIBTransaction::Rollback() {
    transaction().rollback();
    transaction_.reset();
}

// ---- TIBSQL ----

void TIBSQL::setSQL(const QString& text) {
    // Dropping the prepared statement makes the next Prepare or ExecQuery compile the new text.
    statement_.reset();
    sql_ = text;
}

void TIBSQL::Prepare() {
    if (!database_.Connected())
        notConnected();
    if (!transaction_.Active())
        noTransaction();
    statement_.reset();
    // The statement is bound to the current transaction, so it must be prepared again after a new
    // transaction starts.
    statement_ = std::make_unique<Statement>(transaction_.transaction(), sql_);
}

TIBParam TIBSQL::ParamByName(const QString& name) {
    // Prepares on demand, so parameters can be bound before ExecQuery.
    if (!statement_)
        Prepare();
    if (!statement_->hasParameter(name))
        throw DbError(QStringLiteral("Параметърът %1 не е намерен").arg(name));
    return TIBParam(*statement_, name);
}

void TIBSQL::ExecQuery() {
    if (!statement_)
        Prepare();
    statement_->execute(transaction_.transaction());
    // A select's first row is fetched here, so FieldByName reads it straight away without a
    // separate fetch.
    if (statement_->isSelect())
        statement_->fetch();
}

FieldValue TIBSQL::FieldByName(const QString& name) const {
    const int index = statement_ ? statement_->columnIndex(name) : -1;
    if (index < 0)
        throw DbError(QStringLiteral("Полето %1 не е намерено").arg(name));
    return statement_->column(index);
}

void TIBSQL::Close() {
    // Only the cursor is closed; the statement stays prepared for another ExecQuery.
    if (statement_)
        statement_->closeCursor();
}

// ---- TIBDataSet ----

TIBDataSet::TIBDataSet(TIBDatabase& database, TIBTransaction& transaction, QObject* parent)
    : QObject(parent), database_(database), transaction_(transaction) {}

TIBDataSet::~TIBDataSet() = default;

void TIBDataSet::setSelectSQL(const QString& text) {
    // Both the compiled select and the column list are dropped, so the next Open prepares the new
    // text.
    Close();
    select_.reset();
    columns_.clear();
    selectSql_ = text;
}

void TIBDataSet::setModifySQL(const QString& text) {
    modify_.reset();
    modifySql_ = text;
}

void TIBDataSet::Open() {
    if (Active())
        return;
    // Connecting runs the database's hooks. The select is prepared once and reused on later opens,
    // while the column list is rebuilt each time.
    database_.Open();
    if (!transaction_.Active())
        transaction_.StartTransaction();
    if (!select_)
        select_ = std::make_unique<Statement>(transaction_.transaction(), selectSql_);
    select_->execute(transaction_.transaction());
    columns_.clear();
    for (int i = 0; i < select_->columnCount(); ++i) {
        ColumnInfo column = select_->columnInfo(i);
        // Only text blobs (sub-type 1) are read into the row, and only when inline text blobs are
        // switched on.
        column.blobInlined = inlineTextBlobs_ && column.type == SQL_BLOB && column.subType == 1;
        columns_.push_back(column);
    }
    arena_.clear();
    cells_.clear();
    rowCount_ = 0;
    allFetched_ = false;
    pending_.clear();
    state_ = State::Browse;
    try {
        // Only one row is fetched now; later rows come as Next, Locate or FetchAll reach them. A
        // failed fetch closes the set again.
        fetchOne();
    } catch (...) {
        Close();
        throw;
    }
    current_ = rowCount_ > 0 ? 0 : -1;
    eof_ = rowCount_ == 0;
    emit afterOpen();
}

void TIBDataSet::Close() {
    if (!Active())
        return;
    // beforeClose fires while the rows are still readable.
    emit beforeClose();
    if (select_)
        select_->closeCursor();
    state_ = State::Inactive;
    pending_.clear();
    // Swapping with empty vectors frees the memory, whereas clear would keep the capacity.
    std::vector<char>().swap(arena_);
    std::vector<Cell>().swap(cells_);
    rowCount_ = 0;
    current_ = -1;
    eof_ = true;
    // Marking everything fetched makes fetchOne a no-op on a closed set.
    allFetched_ = true;
    emit afterClose();
}

bool TIBDataSet::fetchOne() {
    if (allFetched_)
        return false;
    if (!select_->fetch()) {
        // Remembered, so the server is not asked again once the cursor is exhausted.
        allFetched_ = true;
        return false;
    }
    storeCurrentRow();
    return true;
}

void TIBDataSet::storeCurrentRow() {
    // Cells are row-major, one per column: with 3 columns, row 2 column 1 is cell 7. A null cell
    // is {0, -1}.
    const int columnCount = static_cast<int>(columns_.size());
    for (int c = 0; c < columnCount; ++c) {
        const FieldValue v = select_->column(c);
        if (v.isNull()) {
            cells_.push_back({0, -1});
            continue;
        }
        if (columns_[static_cast<size_t>(c)].blobInlined) {
            BlobReadStream stream(transaction_.transaction(), v.blobId(), false);
            const qint64 offset = static_cast<qint64>(arena_.size());
            char chunk[65535];
            // An inlined blob is copied whole, up to 65535 bytes per read, and its cell covers all
            // the bytes appended.
            for (qint64 got; (got = stream.read(chunk, sizeof chunk)) > 0;)
                arena_.insert(arena_.end(), chunk, chunk + got);
            cells_.push_back({offset, static_cast<int>(static_cast<qint64>(arena_.size()) - offset)});
            continue;
        }
        const qint64 offset = static_cast<qint64>(arena_.size());
        arena_.insert(arena_.end(), v.data(), v.data() + v.size());
        cells_.push_back({offset, v.size()});
    }
    ++rowCount_;
}

void TIBDataSet::FetchAll() {
    if (!Active() || allFetched_)
        return;
    const int first = rowCount_;
    // One rowsFetched signal covers every row added by this call.
    while (fetchOne()) {
    }
    if (rowCount_ > first)
        emit rowsFetched(first, rowCount_ - 1);
}

bool TIBDataSet::First() {
    if (!Active())
        return false;
    // No fetch happens here; pending edits are dropped.
    current_ = rowCount_ > 0 ? 0 : -1;
    eof_ = rowCount_ == 0;
    pending_.clear();
    return !eof_;
}

bool TIBDataSet::Next() {
    if (!Active() || eof_)
        return false;
    pending_.clear();
    // A row is fetched only when moving past the last buffered one. At the end eof_ is set and
    // current_ stays on the last row.
    if (current_ + 1 >= rowCount_) {
        const int before = rowCount_;
        if (!fetchOne()) {
            eof_ = true;
            return false;
        }
        emit rowsFetched(before, rowCount_ - 1);
    }
    ++current_;
    return true;
}

bool TIBDataSet::Locate(const QString& fieldName, const QString& value) {
    const int column = requireField(fieldName);
    // Scans from row 0 and fetches further rows as needed, comparing text exactly. When nothing
    // matches, every row has been fetched and current_ is unchanged.
    for (int row = 0;; ++row) {
        if (row >= rowCount_) {
            const int before = rowCount_;
            if (!fetchOne())
                return false;
            emit rowsFetched(before, rowCount_ - 1);
        }
        if (this->value(row, column).asString() == value) {
            pending_.clear();
            current_ = row;
            eof_ = false;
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
    // The name is upper-cased and compared exactly, so "id" finds ID but not a column stored in
    // lower case.
    const QString key = name.toUpper();
    for (size_t i = 0; i < columns_.size(); ++i)
        if (columns_[i].name == key)
            return static_cast<int>(i);
    return -1;
}

int TIBDataSet::requireField(const QString& name) const {
    const int index = FieldIndex(name);
    if (index < 0)
        throw DbError(QStringLiteral("Полето %1 не е намерено").arg(name));
    return index;
}

FieldValue TIBDataSet::cellValue(const std::vector<Cell>& cells, size_t base, int column) const {
    const Cell& cell = cells[base + static_cast<size_t>(column)];
    const ColumnInfo* info = &columns_[static_cast<size_t>(column)];
    if (cell.size < 0)
        return FieldValue(info, nullptr, -1, &select_->codec());
    // The value points into arena_, so any later append that makes the vector reallocate (a fetch
    // or replaceCell) leaves it dangling.
    return FieldValue(info, arena_.data() + cell.offset, cell.size, &select_->codec());
}

FieldValue TIBDataSet::value(int row, int column) const {
    // An out-of-range row or column gives a default, null value.
    if (row < 0 || row >= rowCount_ || column < 0 || column >= FieldCount())
        return {};
    return cellValue(cells_, static_cast<size_t>(row) * columns_.size(), column);
}

FieldValue TIBDataSet::FieldByName(const QString& name) const {
    const int column = requireField(name);
    if (current_ < 0)
        return FieldValue(&columns_[static_cast<size_t>(column)], nullptr, -1, &select_->codec());
    // An edit not yet posted wins over the buffered row; an empty entry reads as null.
    const auto edited = pending_.find(column);
    if (edited != pending_.end()) {
        const ColumnInfo* info = &columns_[static_cast<size_t>(column)];
        if (!edited->second)
            return FieldValue(info, nullptr, -1, &select_->codec());
        return FieldValue(info, edited->second->constData(), static_cast<int>(edited->second->size()),
                          &select_->codec());
    }
    return value(current_, column);
}

void TIBDataSet::Edit() {
    if (!Active())
        throw DbError(QStringLiteral("Наборът от данни не е отворен"));
    if (current_ < 0)
        throw DbError(QStringLiteral("Няма текущ запис за редактиране"));
    // Requires an open set and a current row.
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
    // A parameter named OLD_X gets the row's buffered X; any other gets the field's current value,
    // pending edit included. For example, ":OLD_ID" binds the stored ID and ":DESCR" the edited
    // DESCR.
    for (const QString& name : modify_->parameterNames()) {
        const bool old = name.startsWith(QLatin1String("OLD_"));
        const QString field = old ? name.mid(4) : name;
        const int column = FieldIndex(field);
        if (column < 0)
            throw DbError(QStringLiteral("Полето %1 не е намерено").arg(field));
        modify_->setParameter(name, ParamValue::raw(old ? value(current_, column) : FieldByName(field)));
    }
    // If execution raises, the set stays in Edit with its pending edits.
    modify_->execute(transaction_.transaction());
    for (const auto& [column, content] : pending_) {
        if (content)
            replaceCell(current_, column, content->constData(), static_cast<int>(content->size()));
        else
            replaceCell(current_, column, nullptr, -1);
    }
    pending_.clear();
    state_ = State::Browse;
}

void TIBDataSet::replaceCell(int row, int column, const char* data, int size) {
    Cell& cell = cells_[static_cast<size_t>(row) * columns_.size() + static_cast<size_t>(column)];
    if (size < 0) {
        cell = {0, -1};
        return;
    }
    // The new bytes are appended and the old ones stay unused in the arena until Close.
    cell.offset = static_cast<qint64>(arena_.size());
    cell.size = size;
    arena_.insert(arena_.end(), data, data + size);
}

std::unique_ptr<BlobReadStream> TIBDataSet::CreateBlobReadStream(const QString& fieldName) const {
    const FieldValue v = FieldByName(fieldName);
    // The field's null state is passed along with its blob id.
    return std::make_unique<BlobReadStream>(transaction_.transaction(), v.blobId(), v.isNull());
}

std::unique_ptr<BlobWriteStream> TIBDataSet::CreateBlobWriteStream(const QString& fieldName) {
    const int column = requireField(fieldName);
    if (state_ != State::Edit)
        throw DbError(QStringLiteral("Наборът от данни не е в режим на редактиране"));
    // Once the blob is written, its new id becomes a pending edit of the column, but only while
    // the set is still in Edit. Post then binds that id.
    return std::make_unique<BlobWriteStream>(transaction_.transaction(), [this, column](const BlobId& id) {
        if (state_ == State::Edit)
            pending_[column] =
                QByteArray(reinterpret_cast<const char*>(id.data()), static_cast<qsizetype>(id.size()));
    });
}

} // namespace fb
