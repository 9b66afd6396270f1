// The log grid's model over lines built in memory: the proxy's sort and filter, the cells'
// keys, the changes between two reads, and a reload that inserts, removes and changes lines
// without a reset, checked by Qt's own model tester all along.

#include "MemoryCells.h"
#include "ShownRows.h"
#include "app/core/TsvText.h"
#include "monitor/core/LineChanges.h"
#include "monitor/core/LogProxyModel.h"
#include "monitor/core/LogTableModel.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

using monitortest::idsOf;
using monitortest::MemoryCells;

namespace {

// The order gives the column numbers the tests use: 0 LOG_ID, 1 LOG_MSG, 2 LOG_TS.
const QStringList kFields = {QStringLiteral("LOG_ID"), QStringLiteral("LOG_MSG"), QStringLiteral("LOG_TS")};

// The same six lines in every case; only the order in which they arrive differs.
MemoryCells::Row line(qint64 id) {
    static const QMap<qint64, QVariant> messages = {
        {1, QStringLiteral("в ред")}, {2, QStringLiteral("А ред")},
        {3, QStringLiteral("б ред")}, {4, QVariant()},
        {5, QStringLiteral("Г ред")}, {6, QStringLiteral("а ред")}};
    static const QMap<qint64, int> seconds = {{1, 5}, {2, 1}, {3, -1}, {4, 3}, {5, 2}, {6, 4}};
    const int second = seconds.value(id, 0);
    const QVariant stamp =
        second < 0 ? QVariant() : QVariant(QDateTime(QDate(2026, 3, 1), QTime(10, 0, second)));
    return {id, messages.value(id, QStringLiteral("ред %1").arg(id)), stamp};
}

using Ids = QList<qint64>;

// The model and its proxy over `rows`, both under Qt's model tester.
struct Models {
    // Only the address of `rows` is handed over, so every test keeps `rows` alive for as long as
    // Models lives.
    explicit Models(const MemoryCells& rows) { lines.setCells(&rows); }
    monitor::LogTableModel lines{kFields, QStringLiteral("LOG_ID")};
    // Members are built in the order declared: the proxy after the model it wraps, and both
    // testers last, so that they watch every change made after that.
    monitor::LogProxyModel proxy{&lines};
    QAbstractItemModelTester linesTester{&lines, QAbstractItemModelTester::FailureReportingMode::QtTest};
    QAbstractItemModelTester proxyTester{&proxy, QAbstractItemModelTester::FailureReportingMode::QtTest};
};

} // namespace

class LogModelTest : public QObject {
    Q_OBJECT
private slots:
    void orderFilterAndCurrent_data();
    void orderFilterAndCurrent();
    void cellKeys();
    void lineChanges_data();
    void lineChanges();
    void reloadInsertsRemovesAndChanges();
    void reloadResetsOnlyWhenWrittenAnew_data();
    void reloadResetsOnlyWhenWrittenAnew();
    void rowsAsText();
};

void LogModelTest::orderFilterAndCurrent_data() {
    QTest::addColumn<Ids>("arrival");
    QTest::addColumn<int>("sortColumn");
    QTest::addColumn<Qt::SortOrder>("sortOrder");
    QTest::addColumn<QString>("filter");
    // Index of the current line in `arrival`, stored as MemoryCells::current.
    QTest::addColumn<int>("current"); // index in `arrival`, -1: none
    QTest::addColumn<Ids>("shown");

    // The three arrival orders the six lines come in.
    const Ids descending = {6, 5, 4, 3, 2, 1}, ascending = {1, 2, 3, 4, 5, 6}, natural = {3, 1, 6, 2, 5, 4};
    const auto down = Qt::DescendingOrder, up = Qt::AscendingOrder;
    // The default sort, newest first, however the rows come.
    QTest::newRow("arrive in order") << descending << 0 << down << QString() << 0 << descending;
    QTest::newRow("arrive reversed") << ascending << 0 << down << QString() << 5 << descending;
    QTest::newRow("arrive unordered") << natural << 0 << down << QString() << 1 << descending;
    QTest::newRow("ascending key") << descending << 0 << up << QString() << 0 << ascending;
    // With sort column -1 the rows still come out by descending key.
    QTest::newRow("no sort: the lines' own order") << natural << -1 << up << QString() << 2 << descending;
    // Text: case-insensitive, nulls first, ties ("а ред", "А ред") newest first.
    QTest::newRow("message ascending") << descending << 1 << up << QString() << 0 << Ids{4, 6, 2, 3, 1, 5};
    QTest::newRow("message descending") << descending << 1 << down << QString() << 0 << Ids{5, 1, 3, 6, 2, 4};
    QTest::newRow("time stamp") << ascending << 2 << up << QString() << 0 << Ids{3, 2, 5, 4, 6, 1};
    // The filter: case-insensitive, on the message; a null message never matches.
    QTest::newRow("filter") << descending << 0 << down << QStringLiteral("РЕД") << 2 << Ids{6, 5, 3, 2, 1};
    QTest::newRow("filter, reversed") << ascending << 0 << down << QStringLiteral("а ред") << 5 << Ids{6, 2};
    QTest::newRow("filter, current filtered out")
        << ascending << 0 << down << QStringLiteral("а ред") << 0 << Ids{6, 2};
    QTest::newRow("filter, sorted") << ascending << 1 << up << QStringLiteral("ред") << 0
                                    << Ids{6, 2, 3, 1, 5};
    QTest::newRow("filter, no match") << descending << 0 << down << QStringLiteral("липсва") << 0 << Ids{};
    QTest::newRow("no rows") << Ids{} << 0 << down << QString() << -1 << Ids{};
}

void LogModelTest::orderFilterAndCurrent() {
    QFETCH(Ids, arrival);
    QFETCH(int, sortColumn);
    QFETCH(Qt::SortOrder, sortOrder);
    QFETCH(QString, filter);
    QFETCH(int, current);
    QFETCH(Ids, shown);

    MemoryCells rows;
    for (qint64 id : arrival)
        rows.rows << line(id);
    rows.current = current;
    Models models(rows);
    models.proxy.sort(sortColumn, sortOrder);
    models.proxy.setFilter(QStringLiteral("LOG_MSG"), filter);

    QCOMPARE(idsOf(models.proxy), shown);
    // The source model keeps every line; only the proxy leaves any out.
    QCOMPARE(models.lines.rowCount(), int(arrival.size()));
    for (int row = 0; row < models.proxy.rowCount(); ++row) {
        // Each shown row is its line's values.
        const int source = int(arrival.indexOf(shown[row]));
        QCOMPARE(models.proxy.index(row, 1).data().toString(), rows.text(source, 1));
        QCOMPARE(models.proxy.index(row, 2).data().toString(), rows.text(source, 2));
    }
    // The current record goes through the proxy; the index is invalid when there is no current
    // line or when the filter hides it.
    const QModelIndex record =
        models.proxy.mapFromSource(models.lines.index(models.lines.currentRecordRow(), 0));
    QCOMPARE(record.isValid() ? record.row() : -1, current < 0 ? -1 : int(shown.indexOf(arrival[current])));
    // LOG_ID cells are right-aligned; with no rows the index is invalid and no alignment comes
    // back.
    QCOMPARE(models.proxy.index(0, 0).data(Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignRight,
             shown.isEmpty() ? Qt::Alignment() : Qt::Alignment(Qt::AlignRight));

    // The same rows read again keep the sort and the filter, and tell the views nothing.
    QSignalSpy anything(&models.proxy, &QAbstractItemModel::layoutChanged);
    // Reload reports false when the read brought no change.
    QVERIFY(!models.lines.reload());
    QCOMPARE(idsOf(models.proxy), shown);
    QCOMPARE(anything.size(), 0);
}

void LogModelTest::cellKeys() {
    MemoryCells rows;
    rows.rows << MemoryCells::Row{10, QStringLiteral("ред"), QDateTime(QDate(2026, 3, 1), QTime(9, 5, 7))}
              << MemoryCells::Row{9, QVariant(), QVariant()};
    Models models(rows);
    const monitor::LogTableModel& m = models.lines;
    // cellKey gives each cell a typed key: ExactKey for LOG_ID, QString for the message, QDateTime
    // for the stamp.
    QCOMPARE(std::get<fb::ExactKey>(m.cellKey(0, 0)), fb::ExactKey(10));
    QCOMPARE(std::get<QString>(m.cellKey(0, 1)), QStringLiteral("ред"));
    QCOMPARE(std::get<QDateTime>(m.cellKey(0, 2)).time(), QTime(9, 5, 7));
    // Null cells, and a row that is past the end, give monostate.
    QVERIFY(std::holds_alternative<std::monostate>(m.cellKey(1, 1)));
    QVERIFY(std::holds_alternative<std::monostate>(m.cellKey(1, 2)));
    QVERIFY(std::holds_alternative<std::monostate>(m.cellKey(2, 0))); // no such row
    // The moment on the workstation's clock, as written.
    QCOMPARE(m.moment(0, QStringLiteral("LOG_TS")), QDateTime(QDate(2026, 3, 1), QTime(9, 5, 7)));
    QVERIFY(!m.moment(1, QStringLiteral("LOG_TS")).isValid());
    // A moment too wide for its cell: without the year, then the time of day alone.
    QCOMPARE(m.index(0, 2).data(monitor::LogTableModel::ShortFormsRole).toStringList(),
             (QStringList{QStringLiteral("01.03 09:05:07"), QStringLiteral("09:05:07")}));
    QVERIFY(m.index(0, 1).data(monitor::LogTableModel::ShortFormsRole).isNull());
}

using Keys = std::vector<fb::ExactKey>;
using Runs = std::vector<monitor::LineChanges::Run>;

void LogModelTest::lineChanges_data() {
    // Keys the view shows and keys the new read brought, both newest first; `reset` expects no
    // changes at all, so the views need a reset.
    QTest::addColumn<Keys>("shown");
    QTest::addColumn<Keys>("read");
    QTest::addColumn<bool>("reset");
    QTest::addColumn<Runs>("gone");
    QTest::addColumn<Runs>("came");
    // For each shown line, its row in the read, or -1 if it went.
    QTest::addColumn<std::vector<int>>("stayedAt");
    QTest::newRow("nothing either side")
        << Keys{} << Keys{} << false << Runs{} << Runs{} << std::vector<int>{};
    QTest::newRow("the same lines") << Keys{3, 2, 1} << Keys{3, 2, 1} << false << Runs{} << Runs{}
                                    << std::vector<int>{0, 1, 2};
    QTest::newRow("new lines on top") << Keys{3, 2, 1} << Keys{5, 4, 3, 2, 1} << false << Runs{}
                                      << Runs{{0, 1}} << std::vector<int>{2, 3, 4};
    QTest::newRow("the oldest went") << Keys{3, 2, 1} << Keys{3} << false << Runs{{1, 2}} << Runs{}
                                     << std::vector<int>{0, -1, -1};
    QTest::newRow("came, went and came between")
        << Keys{9, 7, 5, 3} << Keys{10, 9, 8, 5, 3, 2} << false << Runs{{1, 1}}
        << Runs{{0, 0}, {2, 2}, {5, 5}} << std::vector<int>{1, -1, 3, 4};
    // Nothing shown or nothing read: no changes are worked out and a reset follows.
    QTest::newRow("the first lines") << Keys{} << Keys{2, 1} << true << Runs{} << Runs{}
                                     << std::vector<int>{};
    QTest::newRow("emptied") << Keys{2, 1} << Keys{} << true << Runs{} << Runs{} << std::vector<int>{};
    QTest::newRow("written anew") << Keys{2, 1} << Keys{9, 8} << true << Runs{} << Runs{}
                                  << std::vector<int>{};
    // Keys that repeat or are not in descending order also force a reset.
    QTest::newRow("keys that repeat")
        << Keys{2, 1} << Keys{2, 2, 1} << true << Runs{} << Runs{} << std::vector<int>{};
    QTest::newRow("keys out of order")
        << Keys{2, 1} << Keys{1, 2} << true << Runs{} << Runs{} << std::vector<int>{};
    // Past the most runs one reset does better: every other line came.
    Keys every, half;
    // `every` holds 20 down to 1 and `half` the even keys; the ten odd keys come as ten runs of
    // one line each.
    for (fb::ExactKey k = 20; k > 0; --k) {
        every.push_back(k);
        if (k % 2 == 0)
            half.push_back(k);
    }
    QTest::newRow("too many runs") << half << every << true << Runs{} << Runs{} << std::vector<int>{};
}

void LogModelTest::lineChanges() {
    QFETCH(Keys, shown);
    QFETCH(Keys, read);
    QFETCH(bool, reset);
    // The 4 caps the runs: the case above with four runs in all still yields changes, the ten-run
    // case does not.
    const std::optional<monitor::LineChanges> changes = monitor::lineChanges(shown, read, 4);
    QCOMPARE(!changes, reset);
    if (!changes)
        return;
    QFETCH(Runs, gone);
    QFETCH(Runs, came);
    QFETCH(std::vector<int>, stayedAt);
    QVERIFY(changes->gone == gone);
    QVERIFY(changes->came == came);
    QCOMPARE(changes->stayedAt, stayedAt);
}

void LogModelTest::reloadInsertsRemovesAndChanges() {
    MemoryCells rows;
    for (qint64 id : {5, 4, 3, 2, 1})
        rows.rows << line(id);
    rows.current = 0;
    Models models(rows);
    models.proxy.sort(1, Qt::AscendingOrder);
    models.proxy.setFilter(QStringLiteral("LOG_MSG"), QStringLiteral("ред"));
    // Persistent indexes on a proxy row and a source row must follow their lines through the
    // reload.
    const QPersistentModelIndex three = models.proxy.index(int(idsOf(models.proxy).indexOf(3)), 1);
    const QPersistentModelIndex oneInLines = models.lines.index(4, 0);
    QCOMPARE(oneInLines.data().toLongLong(), 1);

    QSignalSpy resets(&models.lines, &QAbstractItemModel::modelReset);
    QSignalSpy inserted(&models.lines, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&models.lines, &QAbstractItemModel::rowsRemoved);
    QSignalSpy changed(&models.lines, &QAbstractItemModel::dataChanged);
    // Two lines came (7 and 6), line 2 went, line 4 got a message; read newest first.
    rows.rows = {line(7), line(6), line(5), line(4), line(3), line(1)};
    rows.rows[3].message = QStringLiteral("д ред");
    // True because the read changed something.
    QVERIFY(models.lines.reload());

    QCOMPARE(resets.size(), 0);
    QCOMPARE(inserted.size(), 1);
    // The arguments of rowsInserted are parent, first and last: rows 0 to 1.
    QCOMPARE(inserted[0][1].toInt(), 0);
    QCOMPARE(inserted[0][2].toInt(), 1);
    QCOMPARE(removed.size(), 1);
    QCOMPARE(removed[0][1].toInt(), 3); // line 2, where it was
    QCOMPARE(changed.size(), 1);
    QCOMPARE(changed[0][0].value<QModelIndex>().row(), 3);
    QCOMPARE(changed[0][1].value<QModelIndex>().row(), 3);

    QCOMPARE(idsOf(models.lines), (Ids{7, 6, 5, 4, 3, 1}));
    // Sorted by the message, filtered: ties newest first, the changed line at its new place.
    QCOMPARE(idsOf(models.proxy), (Ids{6, 3, 1, 5, 4, 7}));
    QVERIFY(three.isValid());
    QCOMPARE(three.sibling(three.row(), 0).data().toLongLong(), 3);
    QCOMPARE(oneInLines.row(), 5);
    QCOMPARE(models.lines.currentRecordRow(), 0);

    // Nothing new: nothing at all reaches the views.
    QSignalSpy proxyChanges(&models.proxy, &QAbstractItemModel::layoutChanged);
    QVERIFY(!models.lines.reload());
    QCOMPARE(inserted.size(), 1);
    QCOMPARE(removed.size(), 1);
    QCOMPARE(changed.size(), 1);
    QCOMPARE(resets.size(), 0);
    QCOMPARE(proxyChanges.size(), 0);
}

void LogModelTest::reloadResetsOnlyWhenWrittenAnew_data() {
    // The keys the second read brings in place of 3, 2, 1.
    QTest::addColumn<Ids>("after");
    QTest::addColumn<bool>("reset");
    QTest::newRow("emptied") << Ids{} << true;
    QTest::newRow("written anew") << Ids{9, 8} << true;
    // A single line in common is enough to avoid a reset.
    QTest::newRow("one line stayed") << Ids{9, 8, 2} << false;
    QTest::newRow("the oldest lines went") << Ids{3} << false;
}

void LogModelTest::reloadResetsOnlyWhenWrittenAnew() {
    QFETCH(Ids, after);
    QFETCH(bool, reset);
    MemoryCells rows;
    for (qint64 id : {3, 2, 1})
        rows.rows << line(id);
    Models models(rows);
    QSignalSpy resets(&models.lines, &QAbstractItemModel::modelReset);
    rows.rows.clear();
    for (qint64 id : after)
        rows.rows << line(id);
    // Only the resets are counted; whether the reload reports a change is not checked here.
    models.lines.reload();
    QCOMPARE(resets.size(), reset ? 1 : 0);
    QCOMPARE(idsOf(models.proxy), after);
}

void LogModelTest::rowsAsText() {
    MemoryCells rows;
    // A message holding CR LF, a tab and LF, with a null time stamp.
    rows.rows << MemoryCells::Row{7, QStringLiteral("първи ред\r\nвтори\tред\nтрети"), QVariant()}
              << MemoryCells::Row{8, QStringLiteral("друг"), QDateTime(QDate(2026, 3, 1), QTime(9, 5, 7))};
    Models models(rows);
    // What the proxy shows, newest first: line 8 is row 0; line breaks and tabs in a cell are spaces.
    QCOMPARE(app::TsvText::lines(models.proxy, {0, 1}, {2, 0, 1}),
             QStringLiteral("01.03.2026 09:05:07\t8\tдруг\n\t7\tпърви ред втори ред трети\n"));
    // No rows yield an empty string.
    QCOMPARE(app::TsvText::lines(models.proxy, {}, {0, 1, 2}), QString());
    models.proxy.sort(1, Qt::DescendingOrder);
    app::TsvText file({QStringLiteral("LOG_ID")});
    file.addRows(models.proxy, {0});
    // A header line with the field names, then one line per row.
    QCOMPARE(file.bytes(), QByteArray("LOG_ID\n7\n8\n"));
}

// No widgets here, so a QCoreApplication is enough.
QTEST_GUILESS_MAIN(LogModelTest)
#include "test_log_model.moc"
