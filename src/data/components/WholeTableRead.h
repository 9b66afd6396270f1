#pragma once

#include "data/client/DbError.h"
#include "data/components/IBComponents.h"

#include <QByteArray>
#include <QString>

namespace fb {

// Opens a dataset over "select * from <table> ..." and reads every row.
//
// A text column in another character set than the connection's may hold a character that
// the connection's set lacks (a UTF8 log line with "東京" on a WIN1251 connection); the server
// then refuses the whole fetch. Only in that case the same rows are read at once through a
// select that names the table's columns and carries each such text column as its own bytes
// (character set OCTETS); rawTextCharset() then tells in which set to decode them. Any other
// failure, or a failing second read, leaves as DbError with the dataset closed.
void readWholeTable(TIBDataSet& dataSet, TIBTransaction& transaction);

// The character set (Firebird's name, "UTF8") of a column that the last readWholeTable()
// carried as raw bytes; empty when the column came converted to the connection's set.
QString rawTextCharset(const TIBDataSet& dataSet, int column);

// The server's "Cannot transliterate character between character sets".
bool isTransliterationFailure(const DbError& error);

// Qt's codec name for a Firebird character set ("WIN1251" -> "windows-1251"); sets that
// carry no text of their own (NONE, OCTETS) and unknown ones map to ISO-8859-1, which
// keeps every byte.
QByteArray qtCodecName(const QString& firebirdCharset);

} // namespace fb
