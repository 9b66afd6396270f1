#include "MemoryGrid.h"

#include "ViewSettled.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QTest>

namespace monitortest {

// Ids 3, 6, 9 and so on get the long phrase eight times over, so their rows wrap; the other ids
// stay one line.
QString wrappedEveryThird(qint64 id) {
    QString text = QStringLiteral("ред %1 ").arg(id);
    if (id % 3 == 0)
        text += QStringLiteral("превалутиране на сумите в таблица ФАКТУРИ ").repeated(8);
    return text;
}

MemoryGrid::MemoryGrid() : grid_(std::make_unique<monitor::LogGrid>()) {
    grid_->resize(900, 600);
    // cells_ is declared before grid_, so the grid is destroyed before the cells it reads.
    grid_->lines()->setCells(&cells_);
    refreshUpTo(300);
    grid_->show();
}

void MemoryGrid::waitShown() {
    QVERIFY(QTest::qWaitForWindowExposed(grid_.get()));
    QVERIFY(settle());
    QCOMPARE(currentKey(), 300);
}

void MemoryGrid::refreshUpTo(qint64 newest, const Texts& texts) {
    grid_->refresh([&] {
        cells_.rows.clear();
        // Newest first: row 0 holds id `newest`, and each id's stamp lies id seconds after the
        // same base time.
        for (qint64 id = newest; id > 0; --id)
            cells_.rows << MemoryCells::Row{id, texts(id),
                                            QDateTime(QDate(2026, 3, 1), QTime(10, 0)).addSecs(id)};
        // The current row is the newest line, or -1 when there are no lines.
        cells_.current = cells_.rows.isEmpty() ? -1 : 0;
    });
}

void MemoryGrid::showLines(const QStringList& oldestFirst) {
    // Id 1 reads oldestFirst[0], so the list's last entry becomes row 0.
    refreshUpTo(oldestFirst.size(), [&](qint64 id) { return oldestFirst[int(id - 1)]; });
}

QStringList MemoryGrid::messages() const {
    QStringList texts;
    for (int row = 0; row < rows(); ++row)
        texts << textOf(row, QStringLiteral("LOG_MSG"));
    return texts;
}

bool MemoryGrid::settle() const {
    return QTest::qWaitFor([&] {
        QCoreApplication::sendPostedEvents();
        return viewSettled(*view());
    });
}

bool MemoryGrid::showAt(int width, int height) {
    grid_->resize(width, height);
    // The size is awaited before settling because the resize may take effect later.
    return QTest::qWaitFor([&] { return grid_->size() == QSize(width, height); }) && settle();
}

bool MemoryGrid::activate() {
    grid_->activateWindow();
    if (!QTest::qWaitForWindowActive(grid_.get()))
        return false;
    view()->setFocus();
    return QTest::qWaitFor([&] { return view()->hasFocus(); });
}

} // namespace monitortest
