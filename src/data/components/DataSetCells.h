#pragma once

#include "data/client/TextCodec.h"
#include "data/components/GridCells.h"
#include "data/components/TDataSource.h"

#include <QString>
#include <QtGlobal>

#include <optional>
#include <vector>

namespace fb {

// The cells of the dataset a source binds, read in place: the rest of the program needs none
// of the client library's value types. Text that the dataset carries as the column's own
// bytes (as the source's RawText tells, see readWholeTable) is decoded in the column's
// character set. Nothing here throws on a value it cannot read: it is shown as the server's
// text and sorts as that text.
class DataSetCells : public GridCells {
public:
    explicit DataSetCells(const TDataSource& source);
    ~DataSetCells() override;
    DataSetCells(const DataSetCells&) = delete;
    DataSetCells& operator=(const DataSetCells&) = delete;

    // Takes in the dataset's current columns; call after every open.
    void refreshColumns();

    int rowCount() const override;
    int columnIndex(const QString& fieldName) const override;
    Order order(int column) const override;
    bool isNull(int row, int column) const override;
    // See cellText.
    QString text(int row, int column) const override;
    // Exact numbers by every digit; DECFLOAT by every digit too, the infinities beyond every
    // finite value and NaN after them; each as the server orders them.
    CellKey key(int row, int column) const override;
    int currentRow() const override;
    // A hash of the cell's bytes as the server sent them: nothing is decoded.
    size_t fingerprint(int row, int column) const override;

private:
    const TDataSource& source_;
    const TIBDataSet& dataSet_;
    // Per column: the codec of raw text, none when the dataset decodes the column itself.
    std::vector<std::optional<TextCodec>> rawCodecs_;
};

} // namespace fb
