#pragma once

#include <QtGlobal>

#include <vector>

namespace fb {

// The rows a dataset has read, kept compactly: the bytes of every cell in one arena, as the
// server sent them (a VARCHAR's characters without their length, a CHAR's padded to its
// width), a row's cells one after the other. A row is stored whole or not at all.
class RowStorage {
public:
    struct Cell {
        const char* data = nullptr;
        int size = -1; // -1: null
        bool isNull() const { return size < 0; }
    };

    // Fills one new row, cell by cell in column order; commit() stores it. Destroyed without a
    // commit (a read failed half-way), it takes back whatever it added, so the rows before it
    // stay exactly as they were.
    class RowAppender {
    public:
        ~RowAppender();
        RowAppender(const RowAppender&) = delete;
        RowAppender& operator=(const RowAppender&) = delete;

        void addNull();
        void addCell(const char* data, qint64 size);
        // A cell written in pieces (a blob's content): begin, append as often as needed, end.
        void beginCell();
        void appendToCell(const char* data, qint64 size);
        void endCell();
        // Stores the row; every column must have its cell.
        void commit();

    private:
        friend class RowStorage;
        explicit RowAppender(RowStorage& storage);

        RowStorage& storage_;
        size_t arenaMark_;
        size_t cellsMark_;
        qint64 cellStart_ = -1;
        bool committed_ = false;
    };

    explicit RowStorage(int columnCount = 0) : columns_(columnCount) {}

    // Drops every row and sets the number of columns; the memory is given back.
    void reset(int columnCount);

    int columnCount() const { return columns_; }
    int rowCount() const { return static_cast<int>(rowStarts_.size()); }
    Cell cell(int row, int column) const;

    RowAppender appendRow() { return RowAppender(*this); }
    // Gives a stored cell new content (an edited field after its post).
    void replaceCell(int row, int column, const char* data, int size);

private:
    int& size(int row, int column) {
        return sizes_[static_cast<size_t>(row) * static_cast<size_t>(columns_) + static_cast<size_t>(column)];
    }

    int columns_;
    // A row's cells lie one after the other in the arena, from the row's start: its cells'
    // sizes locate each of them (20 bytes a row of three cells, where an offset for each cell
    // took 48; a log re-read every two seconds is held twice while it is read).
    std::vector<char> arena_;
    std::vector<qint64> rowStarts_; // one a row
    std::vector<int> sizes_;        // rows * columns, and the cells of a row being appended; -1: null
};

} // namespace fb
