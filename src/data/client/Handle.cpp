#include "Handle.h"

#include "data/client/FbClient.h"

namespace fb::detail {

namespace {

template <class T, class End> void dropWith(T* object, bool endFirst, End end) noexcept {
    if (!object)
        return;
    if (endFirst) {
        try {
            QuietStatus status;
            end(object, &status);
            if (!status.failed())
                return;
        } catch (...) {
            // Ending failed in some other way; the reference is released below all the same.
        }
    }
    object->release();
}

} // namespace

void drop(Firebird::IAttachment* object, bool endFirst) noexcept {
    dropWith(object, endFirst, [](auto* o, auto* st) { o->detach(st); });
}

void drop(Firebird::ITransaction* object, bool endFirst) noexcept {
    // Never a commit by accident: only an explicit call commits.
    dropWith(object, endFirst, [](auto* o, auto* st) { o->rollback(st); });
}

void drop(Firebird::IStatement* object, bool endFirst) noexcept {
    dropWith(object, endFirst, [](auto* o, auto* st) { o->free(st); });
}

void drop(Firebird::IResultSet* object, bool endFirst) noexcept {
    dropWith(object, endFirst, [](auto* o, auto* st) { o->close(st); });
}

void drop(Firebird::IBlob* object, bool endFirst) noexcept {
    // An unfinished new blob is thrown away; for one opened to read, this only closes it.
    dropWith(object, endFirst, [](auto* o, auto* st) { o->cancel(st); });
}

void drop(Firebird::IMessageMetadata* object, bool) noexcept {
    dropWith(object, false, [](auto*, auto*) {});
}

void drop(Firebird::IMetadataBuilder* object, bool) noexcept {
    dropWith(object, false, [](auto*, auto*) {});
}

} // namespace fb::detail
