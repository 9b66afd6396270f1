#pragma once

// The data layer's own error texts, in one place: what the operator reads when a failure
// comes from these programs rather than from the server. %1, %2 are filled in by the caller.

#include <QString>

namespace fb::texts {

// Fields and parameters, by name.
inline const QString kFieldNotFound = QStringLiteral("Полето %1 не е намерено");
inline const QString kParameterNotFound = QStringLiteral("Параметърът %1 не е намерен");
inline const QString kFieldNotNumber = QStringLiteral("Полето %1 не може да се прочете като число");
inline const QString kFieldNotDate = QStringLiteral("Полето %1 не е дата");
inline const QString kFieldNotTime = QStringLiteral("Полето %1 не е час");
// A field that is not of the kind asked for (%2, one of the kinds below); %3, its text.
inline const QString kFieldNotKind = QStringLiteral("Полето %1 не е %2");
inline const QString kFieldNotKindWithText = QStringLiteral("Полето %1 не е %2: '%3'");
inline const QString kKindExactNumber = QStringLiteral("точно число");
inline const QString kKindDecFloat = QStringLiteral("десетично число с плаваща запетая");
inline const QString kKindTimestampTz = QStringLiteral("дата и час с часова зона");
inline const QString kKindTimeTz = QStringLiteral("час с часова зона");

// Texts that the connection's character set cannot carry (%2: the set).
inline const QString kStatementTextNotInCharset =
    QStringLiteral("Текстът на заявката съдържа знак, който няма място в кодовата таблица %1");
inline const QString kParameterTextNotInCharset =
    QStringLiteral("Текстът на параметъра %1 съдържа знак, който няма място в кодовата таблица %2");
inline const QString kParameterTextTooLong = QStringLiteral("Текстът на параметъра %1 е твърде дълъг");

// Blobs.
inline const QString kBlobLengthUnknown = QStringLiteral("Сървърът не съобщи дължината на полето");
inline const QString kBlobStreamClosed = QStringLiteral("Потокът към полето вече е затворен");

// The components' states.
inline const QString kNotConnected = QStringLiteral("Няма връзка с базата данни");
inline const QString kTransactionActive = QStringLiteral("Транзакцията вече е активна");
inline const QString kTransactionNotActive = QStringLiteral("Транзакцията не е активна");
inline const QString kDataSetNotOpen = QStringLiteral("Наборът от данни не е отворен");
inline const QString kNoCurrentRowToEdit = QStringLiteral("Няма текущ запис за редактиране");
inline const QString kReadStopped = QStringLiteral("Четенето на данните е прекъснато");
inline const QString kDataSetNotEditing = QStringLiteral("Наборът от данни не е в режим на редактиране");
// %1: the row's key values.
inline const QString kRowGoneBeforePost =
    QStringLiteral("Промяната не е записана: записът (%1) е изтрит или ключът му е променен от друга "
                   "връзка, след като е бил прочетен");

// The client library (CR LF, then a line per place tried and its reason).
inline const QString kClientLibraryNotLoaded =
    QStringLiteral("Клиентската библиотека на Firebird не може да се зареди:\r\n");

} // namespace fb::texts
