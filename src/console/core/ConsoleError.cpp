/*
 * Turns an exception into the text shown after a message's prefix; database and file failures give
 * their own message.
 */
#include "ConsoleError.h"

#include "data/client/DbError.h"

#include <new>

namespace console {

QString errorText(const std::exception& error) {
    if (const auto* db = dynamic_cast<const fb::DbError*>(&error))
        return db->message();
    if (const auto* file = dynamic_cast<const FileError*>(&error))
        return file->message();
    if (dynamic_cast<const std::bad_alloc*>(&error))
        return QStringLiteral("Недостатъчно памет");
    return QString::fromLocal8Bit(error.what());
}

QString currentErrorText() {
    try {
        // Rethrows the exception being handled so that its type can be matched; with none being
        // handled this calls std::terminate.
        throw;
    } catch (const std::exception& e) {
        return errorText(e);
    } catch (...) {
        return QStringLiteral("Неизвестна грешка");
    }
}

} // namespace console
