/*
 * Reads a whole table into a dataset, and reads it a second time through a rewritten select only
 * when the server refuses the plain read with a transliteration failure. The rewrite lists the
 * table's columns from the system tables and carries each text column whose character set differs
 * from the connection's as OCTETS bytes. It records those columns' sets in RawTextColumns, and
 * codecOf hands out decoders for them only while the dataset still holds that exact select.
 */
#include "WholeTableRead.h"

#include "data/client/Statement.h"
#include "data/client/TextCodec.h"

#include <QRegularExpression>

#include <vector>

namespace fb {

namespace {

constexpr long kTransliterationFailed = 335544565; // isc_transliteration_failed

// Field types of RDB$FIELDS.
constexpr int kChar = 14;
constexpr int kVarchar = 37;
constexpr int kBlob = 261;
constexpr int kLongestVarchar = 32765; // bytes
constexpr int kCharsetNone = 0;
constexpr int kCharsetOctets = 1;

// One row of the column query below; length is the declared byte length.
struct TableColumn {
    QString name;
    int type = 0;
    int subType = 0;
    int length = 0; // bytes
    int charsetId = 0;
    QString charset;
    int bytesPerCharacter = 1;
};

// Lists the table's columns in field position order, matching the table name as the system tables
// store it.
std::vector<TableColumn> tableColumns(TIBTransaction& transaction, const QString& table) {
    Statement statement(
        transaction.transaction(),
        QStringLiteral("select trim(rf.RDB$FIELD_NAME), f.RDB$FIELD_TYPE, coalesce(f.RDB$FIELD_SUB_TYPE, 0), "
                       "coalesce(f.RDB$FIELD_LENGTH, 0), coalesce(f.RDB$CHARACTER_SET_ID, 0), "
                       "trim(cs.RDB$CHARACTER_SET_NAME), coalesce(cs.RDB$BYTES_PER_CHARACTER, 1) "
                       "from RDB$RELATION_FIELDS rf "
                       "join RDB$FIELDS f on f.RDB$FIELD_NAME = rf.RDB$FIELD_SOURCE "
                       "left join RDB$CHARACTER_SETS cs on cs.RDB$CHARACTER_SET_ID = f.RDB$CHARACTER_SET_ID "
                       "where rf.RDB$RELATION_NAME = :TABLE_NAME order by rf.RDB$FIELD_POSITION"));
    statement.setParameter(QStringLiteral("TABLE_NAME"),
                           ParamValue::text(table, statement.codec(), QStringLiteral("TABLE_NAME")));
    statement.execute(transaction.transaction());
    std::vector<TableColumn> columns;
    while (statement.fetch()) {
        TableColumn column;
        column.name = statement.column(0).asString();
        column.type = statement.column(1).asInteger();
        column.subType = statement.column(2).asInteger();
        column.length = statement.column(3).asInteger();
        column.charsetId = statement.column(4).asInteger();
        column.charset = statement.column(5).asString();
        // Keeps bytesPerCharacter at least 1, since selectItem divides by it.
        column.bytesPerCharacter = std::max(1, statement.column(6).asInteger());
        columns.push_back(column);
    }
    return columns;
}

// Only CHAR, VARCHAR and text blobs qualify, and only in a named set other than NONE, OCTETS and
// the connection's own. For example, a UTF8 column on a WIN1251 connection is carried raw, but a
// WIN1251 one is not.
bool carriesRawText(const TableColumn& column, const QString& connectionCharset) {
    const bool text =
        column.type == kChar || column.type == kVarchar || (column.type == kBlob && column.subType == 1);
    return text && column.charsetId != kCharsetNone && column.charsetId != kCharsetOctets &&
           column.charset.compare(connectionCharset, Qt::CaseInsensitive) != 0;
}

// Embedded quotes are doubled, so MY"T becomes "MY""T".
QString quotedName(const QString& name) {
    return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QStringLiteral("\"\"")) +
           QLatin1Char('"');
}

// The column as it goes into the select list: as it is, or as its own bytes.
QString selectItem(const TableColumn& column, bool raw) {
    const QString name = quotedName(column.name);
    if (!raw)
        return name;
    if (column.type == kBlob) {
        // Whole characters up to the longest text a row can carry.
        const int characters = kLongestVarchar / column.bytesPerCharacter;
        return QStringLiteral("cast(substring(%1 from 1 for %2) as varchar(%3) character set octets) as %1")
            .arg(name)
            .arg(characters)
            .arg(characters * column.bytesPerCharacter);
    }
    // CHAR values have their trailing blanks trimmed first, and the varchar takes the declared
    // byte length, kept within 1..32765.
    const QString value = column.type == kChar ? QStringLiteral("trim(trailing from %1)").arg(name) : name;
    return QStringLiteral("cast(%1 as varchar(%2) character set octets) as %3")
        .arg(value)
        .arg(std::clamp(column.length, 1, kLongestVarchar))
        .arg(name);
}

struct SelectAll {
    QString table; // as the system tables spell it
    QString rest;  // what follows the table name (an order clause)
};

bool parseSelectAll(const QString& sql, SelectAll& parsed) {
    static const QRegularExpression pattern(
        QStringLiteral(R"(^\s*select\s+\*\s+from\s+("[^"]+"|[A-Za-z0-9_$]+)(.*)$)"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch match = pattern.match(sql);
    if (!match.hasMatch())
        return false;
    const QString table = match.captured(1);
    // A quoted name keeps its case without the quotes, while an unquoted one is upper-cased as the
    // system tables store it, so log becomes LOG.
    parsed.table = table.startsWith(QLatin1Char('"')) ? table.mid(1, table.size() - 2) : table.toUpper();
    parsed.rest = match.captured(2);
    return true;
}

void openAndFetchAll(TIBDataSet& dataSet) {
    try {
        dataSet.Open();
        dataSet.FetchAll();
    } catch (...) {
        // Any exception, not only DbError, is rethrown after the close.
        dataSet.Close(); // no half-read table
        throw;
    }
}

} // namespace

bool isTransliterationFailure(const DbError& error) {
    return error.hasCode(kTransliterationFailed);
}

RawTextColumns readWholeTable(TIBDataSet& dataSet, TIBTransaction& transaction) {
    SelectAll select;
    try {
        // The first try uses the dataset's own select unchanged, and success returns an empty
        // RawTextColumns.
        openAndFetchAll(dataSet);
        return {};
    } catch (const DbError& error) {
        // Only a transliteration failure on a plain select * from a single table is retried; any
        // other error propagates with the dataset already closed.
        if (!isTransliterationFailure(error) || !parseSelectAll(dataSet.SelectSQL(), select))
            throw;
    }

    // The running connection's own codec: building one from the parameters would open a converter.
    const QString connectionCharset = transaction.transaction().attachment().codec().firebirdCharset();
    QStringList items;
    RawTextColumns raw;
    for (const TableColumn& column : tableColumns(transaction, select.table)) {
        const bool asBytes = carriesRawText(column, connectionCharset);
        items << selectItem(column, asBytes);
        if (asBytes)
            raw.charsets.insert(column.name, column.charset);
    }
    // For example, select * from log order by ID becomes select "ID", cast("MSG" as varchar(n)
    // character set octets) as "MSG" from "LOG" order by ID.
    raw.select = QStringLiteral("select %1 from %2%3")
                     .arg(items.join(QStringLiteral(", ")), quotedName(select.table), select.rest);
    dataSet.setSelectSQL(raw.select);
    openAndFetchAll(dataSet);
    return raw;
}

// Answers only while the dataset is open on exactly the select this read set. In every other case
// it returns empty, and so it does for an out-of-range column or one not carried raw.
std::optional<TextCodec> RawTextColumns::codecOf(const TIBDataSet& dataSet, int column) const {
    if (select.isEmpty() || !dataSet.Active() || column < 0 || column >= dataSet.FieldCount() ||
        select != dataSet.SelectSQL())
        return {};
    const auto charset = charsets.constFind(dataSet.FieldName(column));
    if (charset == charsets.cend())
        return std::nullopt;
    return TextCodec(*charset, TextCodec::Unknown::EveryByte);
}

} // namespace fb
