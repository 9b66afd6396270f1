#pragma once

#include "data/components/DataSetCells.h"
#include "monitor/core/LogRows.h"

namespace monitor {

// The rows a dataset holds, read in place through the data layer's cells.
class DataSetRows : public LogRows {
public:
    explicit DataSetRows(const fb::TDataSource& source) : cells_(source) {}

    // Takes in the dataset's current columns; call after every open.
    void refreshColumns() { cells_.refreshColumns(); }

    int rowCount() const override { return cells_.rowCount(); }
    int columnIndex(const QString& fieldName) const override { return cells_.columnIndex(fieldName); }
    Kind kind(int column) const override;
    bool isNull(int row, int column) const override { return cells_.isNull(row, column); }
    std::optional<qint64> number(int row, int column) const override { return cells_.number(row, column); }
    std::optional<ExactKey> exactKey(int row, int column) const override {
        return cells_.exactKey(row, column);
    }
    std::optional<long double> realKey(int row, int column) const override {
        return cells_.realKey(row, column);
    }
    QString text(int row, int column) const override { return cells_.text(row, column); }
    int currentRow() const override { return cells_.currentRow(); }
    // The cell's bytes as the server sent them: nothing is decoded.
    size_t fingerprint(int row, int column) const override { return cells_.fingerprint(row, column); }

private:
    fb::DataSetCells cells_;
};

} // namespace monitor
