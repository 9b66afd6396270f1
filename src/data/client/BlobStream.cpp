/*
 * Streams blob contents through the client library. Reading opens an existing blob by its id and
 * pulls segments until the server has no more data. Writing creates a blob, sends segments and
 * hands the new id on at close. Both go through the transaction's attachment and its codec, and an
 * id travels as the eight raw bytes of an ISC_QUAD.
 */
#include "BlobStream.h"

#include "data/client/ErrorTexts.h"
#include "data/client/FbClient.h"

#include <ibase.h>

#include <algorithm>
#include <cstring>

namespace fb {

using namespace detail;

namespace {
// The client library moves a blob in segments of at most 64 KiB less one byte.
constexpr unsigned kMaxSegment = 65535;

} // namespace

BlobReadStream::BlobReadStream(Transaction& transaction, const BlobId& id, bool isNull)
    : transaction_(transaction), atEnd_(isNull) {
    if (!isNull) {
        ISC_QUAD quad;
        std::memcpy(&quad, id.data(), sizeof quad);
        blob_ = Handle(invoke(transaction_.attachment().codec(), [&](auto* st) {
            return transaction_.attachment().handle()->openBlob(st, transaction_.handle(), &quad, 0, nullptr);
        }));
    }
}

void BlobReadStream::close() {
    blob_.reset();
}

qint64 BlobReadStream::read(char* data, qint64 maxSize) {
    qint64 total = 0;
    // Fills the buffer across several segments: maxSize 200000 asks for 65535, 65535, 65535, then
    // 3395 bytes.
    while (!atEnd_ && blob_ && total < maxSize) {
        const auto chunk = static_cast<unsigned>(std::min<qint64>(maxSize - total, kMaxSegment));
        unsigned got = 0;
        const int result = invoke(transaction_.attachment().codec(),
                                  [&](auto* st) { return blob_->getSegment(st, chunk, data + total, &got); });
        total += got;
        // RESULT_SEGMENT means only part of a stored segment fitted, and the loop goes on for the
        // rest. Any result other than OK or RESULT_SEGMENT also stops further reads.
        if (result == Firebird::IStatus::RESULT_NO_DATA)
            atEnd_ = true;
        else if (result != Firebird::IStatus::RESULT_OK && result != Firebird::IStatus::RESULT_SEGMENT)
            atEnd_ = true;
    }
    return total;
}

qint64 BlobReadStream::totalLength() {
    if (!blob_)
        return 0;
    const unsigned char items[] = {isc_info_blob_total_length};
    unsigned char answer[32] = {};
    invoke(transaction_.attachment().codec(),
           [&](auto* st) { blob_->getInfo(st, sizeof items, items, sizeof answer, answer); });
    // item, a two-byte length, then the value in that many bytes, least significant first
    if (answer[0] != isc_info_blob_total_length)
        throw DbError(texts::kBlobLengthUnknown);
    // Example: 04 00 followed by 10 27 00 00 gives a length of 10000.
    const unsigned size = answer[1] | (answer[2] << 8);
    qint64 length = 0;
    // The loop stops at eight bytes for a qint64 and at the end of the answer buffer.
    for (unsigned i = 0; i < size && i < 8 && 3 + i < sizeof answer; ++i)
        length |= static_cast<qint64>(answer[3 + i]) << (8 * i);
    return length;
}

BlobWriteStream::BlobWriteStream(Transaction& transaction, std::function<void(const BlobId&)> onFinished)
    : transaction_(transaction), onFinished_(std::move(onFinished)) {
    // Zeroed before the call, which writes the new blob's id into it; that id is kept for
    // onFinished.
    ISC_QUAD quad{};
    blob_ = Handle(invoke(transaction_.attachment().codec(), [&](auto* st) {
        return transaction_.attachment().handle()->createBlob(st, transaction_.handle(), &quad, 0, nullptr);
    }));
    std::memcpy(id_.data(), &quad, sizeof quad);
}

void BlobWriteStream::close() {
    if (!blob_)
        return;
    blob_.end([&](Firebird::IBlob* blob) {
        invoke(transaction_.attachment().codec(), [&](auto* st) { blob->close(st); });
    });
    // If closing raises, this is never reached, so no id is handed on for an unfinished blob.
    if (onFinished_)
        onFinished_(id_);
}

void BlobWriteStream::write(const char* data, qint64 size) {
    if (!blob_)
        throw DbError(texts::kBlobStreamClosed);
    qint64 done = 0;
    while (done < size) {
        // The same 65535-byte cap applies: 100000 bytes go out as 65535 and then 34465.
        const auto chunk = static_cast<unsigned>(std::min<qint64>(size - done, kMaxSegment));
        invoke(transaction_.attachment().codec(),
               [&](auto* st) { blob_->putSegment(st, chunk, data + done); });
        done += chunk;
    }
}

} // namespace fb
