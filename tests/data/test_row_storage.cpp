// The dataset's row storage: a row is stored whole or not at all.

#include "data/components/RowStorage.h"

#include <QTest>

#include <stdexcept>

using fb::RowStorage;

namespace {

// A null cell becomes a null QByteArray; otherwise size bytes are copied from data.
QByteArray bytes(const RowStorage::Cell& cell) {
    return cell.isNull() ? QByteArray() : QByteArray(cell.data, cell.size);
}

// Rows of three columns: an id, a text, and a text written in pieces.
void appendRow(RowStorage& storage, const QByteArray& id, const QByteArray& text) {
    // Cells are added in column order, and the third is built from three pieces. Id "2" with null
    // text ends as "2/".
    auto row = storage.appendRow();
    row.addCell(id.constData(), id.size());
    if (text.isNull())
        row.addNull();
    else
        row.addCell(text.constData(), text.size());
    row.beginCell();
    row.appendToCell(id.constData(), id.size());
    row.appendToCell("/", 1);
    row.appendToCell(text.constData(), text.size());
    row.endCell();
    // Only a committed row counts. A row that is dropped or lacks cells is not counted.
    row.commit();
}

// QCOMPARE treats a null QByteArray and an empty one as equal, so the null check on the text cell
// is what tells them apart.
void checkRow(const RowStorage& storage, int row, const QByteArray& id, const QByteArray& text) {
    QCOMPARE(bytes(storage.cell(row, 0)), id);
    QCOMPARE(storage.cell(row, 1).isNull(), text.isNull());
    QCOMPARE(bytes(storage.cell(row, 1)), text);
    QCOMPARE(bytes(storage.cell(row, 2)), id + "/" + text);
}

} // namespace

class RowStorageTest : public QObject {
    Q_OBJECT
private slots:
    void storesRowsAsGiven();
    void failedRowLeavesNoTrace_data();
    void failedRowLeavesNoTrace();
    void rowNeedsEveryCell();
    void replacedCell();
};

void RowStorageTest::storesRowsAsGiven() {
    // Three columns, matching the three cells appendRow writes.
    RowStorage storage(3);
    appendRow(storage, "1", "один");
    appendRow(storage, "2", QByteArray());
    // An empty but non-null text, to be kept apart from the null one above.
    appendRow(storage, "3", QByteArray(""));
    QCOMPARE(storage.rowCount(), 3);
    checkRow(storage, 0, "1", "один");
    checkRow(storage, 1, "2", QByteArray());
    checkRow(storage, 2, "3", QByteArray(""));
    QVERIFY(!storage.cell(2, 1).isNull()); // empty text is not null
    // Row 3 is past rowCount, and column 3 is past the columns; both read as null rather than
    // failing.
    QVERIFY(storage.cell(3, 0).isNull());  // beyond the rows read
    QVERIFY(storage.cell(0, 3).isNull());
    // reset drops every row and takes a new column count.
    storage.reset(2);
    QCOMPARE(storage.rowCount(), 0);
    QCOMPARE(storage.columnCount(), 2);
}

void RowStorageTest::failedRowLeavesNoTrace_data() {
    // How far the row got before its read failed.
    QTest::addColumn<int>("cellsDone");
    // True when a cell was begun and not ended at the moment of failure.
    QTest::addColumn<bool>("midCell");
    QTest::newRow("nothing read") << 0 << false;
    QTest::newRow("first cell read") << 1 << false;
    QTest::newRow("two cells read") << 2 << false;
    // Two whole cells and a third begun but not ended.
    QTest::newRow("blob half read") << 2 << true;
}

void RowStorageTest::failedRowLeavesNoTrace() {
    QFETCH(int, cellsDone);
    QFETCH(bool, midCell);
    RowStorage storage(3);
    appendRow(storage, "1", "a");
    try {
        // The exception leaves this row uncommitted. The case expects it to leave the count at 1.
        auto row = storage.appendRow();
        // 1000 bytes per cell, so any leftover would show in the rows that follow.
        const QByteArray junk(1000, 'x');
        for (int c = 0; c < cellsDone; ++c)
            row.addCell(junk.constData(), junk.size());
        if (midCell) {
            row.beginCell();
            row.appendToCell(junk.constData(), junk.size());
        }
        throw std::runtime_error("the blob read failed");
    } catch (const std::runtime_error&) {
    }
    QCOMPARE(storage.rowCount(), 1);
    checkRow(storage, 0, "1", "a");
    // The next rows land where they belong.
    appendRow(storage, "3", "c");
    appendRow(storage, "4", "d");
    QCOMPARE(storage.rowCount(), 3);
    checkRow(storage, 0, "1", "a");
    checkRow(storage, 1, "3", "c");
    checkRow(storage, 2, "4", "d");
}

void RowStorageTest::rowNeedsEveryCell() {
    RowStorage storage(2);
    {
        auto row = storage.appendRow();
        row.addCell("1", 1);
        // One cell of two: commit throws std::logic_error, and the row goes out of scope before
        // the count is read.
        QVERIFY_THROWS_EXCEPTION(std::logic_error, row.commit());
    }
    QCOMPARE(storage.rowCount(), 0);
    auto row = storage.appendRow();
    row.addCell("1", 1);
    // A null counts as a cell, so this row is complete.
    row.addNull();
    row.commit();
    QCOMPARE(storage.rowCount(), 1);
}

void RowStorageTest::replacedCell() {
    RowStorage storage(3);
    appendRow(storage, "1", "a");
    appendRow(storage, "2", "b");
    // 11 bytes in place of the one-byte "a", so the cell grows.
    storage.replaceCell(0, 1, "new content", 11);
    // nullptr with size -1 makes the cell null.
    storage.replaceCell(1, 1, nullptr, -1);
    QCOMPARE(bytes(storage.cell(0, 1)), QByteArray("new content"));
    QVERIFY(storage.cell(1, 1).isNull());
    // The other cells stay.
    QCOMPARE(bytes(storage.cell(0, 0)), QByteArray("1"));
    QCOMPARE(bytes(storage.cell(0, 2)), QByteArray("1/a"));
    QCOMPARE(bytes(storage.cell(1, 0)), QByteArray("2"));
    QCOMPARE(bytes(storage.cell(1, 2)), QByteArray("2/b"));
}

// Runs the cases with a core application only, without widgets.
QTEST_GUILESS_MAIN(RowStorageTest)
#include "test_row_storage.moc"
