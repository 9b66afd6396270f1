#pragma once

#include "data/client/DbError.h"
#include "data/components/TIBDataSet.h"
#include "data/components/TIBTransaction.h"

#include "data/client/TextCodec.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <optional>

namespace fb {

// The text columns that a whole-table read carried as their own bytes: the select it used
// and each such column's character set by column name. Empty when every column came
// converted to the connection's set.
struct RawTextColumns {
    QString select;
    QHash<QString, QString> charsets;

    // The codec for the bytes of `column` of `dataSet` (its own character set); empty when the
    // column comes converted, or when the dataset no longer holds this read.
    std::optional<TextCodec> codecOf(const TIBDataSet& dataSet, int column) const;
};

// Opens a dataset over "select * from <table> ..." and reads every row.
//
// A text column in another character set than the connection's may hold a character that
// the connection's set lacks (a UTF8 log line with "東京" on a WIN1251 connection); the server
// then refuses the whole fetch. Only in that case the same rows are read at once through a
// select that names the table's columns and carries each such text column as its own bytes
// (character set OCTETS); the result then tells in which set to decode them. Any other
// failure, or a failing second read, leaves as DbError with the dataset closed.
RawTextColumns readWholeTable(TIBDataSet& dataSet, TIBTransaction& transaction);

// The server's "Cannot transliterate character between character sets".
bool isTransliterationFailure(const DbError& error);

} // namespace fb
