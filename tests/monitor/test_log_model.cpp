// The log grid's model over rows built in memory: its own sort, filter and the orders it
// recognises without sorting, the current record and finding rows by their key.

#include "MemoryRows.h"
#include "monitor/core/LogTableModel.h"

#include <QtTest>

using monitortest::MemoryRows;

namespace {

const QStringList kFields = {QStringLiteral("LOG_ID"), QStringLiteral("LOG_MSG"), QStringLiteral("LOG_TS")};

// The same six lines in every case; only the order in which they arrive differs.
MemoryRows::Row line(qint64 id) {
    static const QMap<qint64, QVariant> messages = {
        {1, QStringLiteral("в ред")}, {2, QStringLiteral("А ред")},
        {3, QStringLiteral("б ред")}, {4, QVariant()},
        {5, QStringLiteral("Г ред")}, {6, QStringLiteral("а ред")}};
    static const QMap<qint64, int> seconds = {{1, 5}, {2, 1}, {3, -1}, {4, 3}, {5, 2}, {6, 4}};
    const int second = seconds.value(id, 0);
    const QVariant stamp =
        second < 0 ? QVariant() : QVariant(QDateTime(QDate(2026, 3, 1), QTime(10, 0, second)));
    return {id, messages.value(id), stamp};
}

using Ids = QList<qint64>;

} // namespace

class LogModelTest : public QObject {
    Q_OBJECT
private slots:
    void orderFilterAndKeys_data();
    void orderFilterAndKeys();
    void rowsAsText();
};

void LogModelTest::orderFilterAndKeys_data() {
    QTest::addColumn<Ids>("arrival");
    QTest::addColumn<int>("sortColumn");
    QTest::addColumn<Qt::SortOrder>("sortOrder");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<int>("current"); // index in `arrival`, -1: none
    QTest::addColumn<Ids>("shown");

    const Ids descending = {6, 5, 4, 3, 2, 1}, ascending = {1, 2, 3, 4, 5, 6}, natural = {3, 1, 6, 2, 5, 4};
    const auto down = Qt::DescendingOrder, up = Qt::AscendingOrder;
    // The default sort, newest first, however the rows come.
    QTest::newRow("arrive in order") << descending << 0 << down << QString() << 0 << descending;
    QTest::newRow("arrive reversed") << ascending << 0 << down << QString() << 5 << descending;
    QTest::newRow("arrive unordered") << natural << 0 << down << QString() << 1 << descending;
    QTest::newRow("ascending key") << descending << 0 << up << QString() << 0 << ascending;
    QTest::newRow("no sort keeps arrival") << natural << -1 << up << QString() << 2 << natural;
    // Text: case-insensitive, nulls first, ties ("а ред", "А ред") in the order they came.
    QTest::newRow("message ascending") << descending << 1 << up << QString() << 0 << Ids{4, 6, 2, 3, 1, 5};
    QTest::newRow("message descending") << descending << 1 << down << QString() << 0 << Ids{5, 1, 3, 6, 2, 4};
    QTest::newRow("time stamp") << ascending << 2 << up << QString() << 0 << Ids{3, 2, 5, 4, 6, 1};
    // The filter: case-insensitive, on the message; a null message never matches.
    QTest::newRow("filter") << descending << 0 << down << QStringLiteral("РЕД") << 2 << Ids{6, 5, 3, 2, 1};
    QTest::newRow("filter, reversed") << ascending << 0 << down << QStringLiteral("а ред") << 5 << Ids{6, 2};
    QTest::newRow("filter, current filtered out")
        << ascending << 0 << down << QStringLiteral("а ред") << 0 << Ids{6, 2};
    QTest::newRow("filter, sorted") << ascending << 1 << up << QStringLiteral("ред") << 0
                                    << Ids{2, 6, 3, 1, 5};
    QTest::newRow("filter, no match") << descending << 0 << down << QStringLiteral("липсва") << 0 << Ids{};
    QTest::newRow("no rows") << Ids{} << 0 << down << QString() << -1 << Ids{};
}

void LogModelTest::orderFilterAndKeys() {
    QFETCH(Ids, arrival);
    QFETCH(int, sortColumn);
    QFETCH(Qt::SortOrder, sortOrder);
    QFETCH(QString, filter);
    QFETCH(int, current);
    QFETCH(Ids, shown);

    MemoryRows rows;
    for (qint64 id : arrival)
        rows.rows << line(id);
    rows.current = current;
    monitor::LogTableModel model(kFields, QStringLiteral("LOG_ID"));
    model.sort(sortColumn, sortOrder);
    model.setFilter(QStringLiteral("LOG_MSG"), filter);
    model.setRows(&rows);

    Ids ids;
    for (int row = 0; row < model.rowCount(); ++row) {
        ids << model.index(row, 0).data().toLongLong();
        QCOMPARE(model.key(row), ids.last());
        // Each shown row is its source row's values.
        const int source = model.dataSetRow(row);
        QCOMPARE(model.rowOfDataSetRow(source), row);
        QCOMPARE(model.index(row, 1).data().toString(), rows.text(source, 1));
        QCOMPARE(model.index(row, 2).data().toString(), rows.text(source, 2));
    }
    QCOMPARE(ids, shown);
    QCOMPARE(model.totalRowCount(), int(arrival.size()));
    for (qint64 id = 0; id <= 7; ++id)
        QCOMPARE(model.rowOfKey(id), int(shown.indexOf(id)));
    // Many keys at once (a selection, the remembered row heights): the same rows, in the order
    // asked, a key asked twice found twice, keys not shown -1.
    const Ids asked = {5, 0, 2, 7, 6, 4, 3, 1, 2};
    std::vector<int> expected;
    for (qint64 id : asked)
        expected.push_back(int(shown.indexOf(id)));
    QCOMPARE(model.rowsOfKeys(asked), expected);
    QCOMPARE(model.currentRecordRow(), current < 0 ? -1 : int(shown.indexOf(arrival[current])));
    QCOMPARE(model.index(0, 0).data(Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignRight,
             shown.isEmpty() ? Qt::Alignment() : Qt::Alignment(Qt::AlignRight));

    // The same rows read again keep the user's sort and filter.
    model.reload();
    Ids again;
    for (int row = 0; row < model.rowCount(); ++row)
        again << model.key(row);
    QCOMPARE(again, shown);
}

void LogModelTest::rowsAsText() {
    MemoryRows rows;
    rows.rows << MemoryRows::Row{7, QStringLiteral("първи ред\r\nвтори\tред\nтрети"), QVariant()}
              << MemoryRows::Row{8, QStringLiteral("друг"), QDateTime(QDate(2026, 3, 1), QTime(9, 5, 7))};
    monitor::LogTableModel model(kFields, QStringLiteral("LOG_ID"));
    model.setRows(&rows);
    QCOMPARE(model.rowsText({1, 0}, {2, 0, 1}),
             QStringLiteral("01.03.2026 09:05:07\t8\tдруг\n\t7\tпърви ред втори ред трети\n"));
    QCOMPARE(model.rowsText({}, {0, 1, 2}), QString());
}

QTEST_GUILESS_MAIN(LogModelTest)
#include "test_log_model.moc"
