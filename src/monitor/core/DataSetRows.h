#pragma once

#include "data/components/IBComponents.h"
#include "monitor/core/LogRows.h"

#include <QStringDecoder>

#include <memory>
#include <vector>

namespace monitor {

// The rows a dataset holds, read in place. Text that the dataset carries as the column's
// own bytes (as the source's RawText tells, see fb::readWholeTable) is decoded in the column's
// character set.
class DataSetRows : public LogRows {
public:
    explicit DataSetRows(const fb::TDataSource& source) : source_(source), dataSet_(*source.DataSet) {}

    // Takes in the dataset's current columns; call after every open.
    void refreshColumns();

    int rowCount() const override;
    int columnIndex(const QString& fieldName) const override;
    Kind kind(int column) const override;
    bool isNull(int row, int column) const override;
    std::optional<qint64> number(int row, int column) const override;
    QString text(int row, int column) const override;
    int currentRow() const override;
    // The cell's bytes as the server sent them: nothing is decoded.
    size_t fingerprint(int row, int column) const override;

private:
    const fb::TDataSource& source_;
    const fb::TIBDataSet& dataSet_;
    // Per column: the decoder of raw text, null when the dataset decodes the column itself.
    // On the heap: an ICU-backed decoder must not move.
    std::vector<std::unique_ptr<QStringDecoder>> rawDecoders_;
};

} // namespace monitor
