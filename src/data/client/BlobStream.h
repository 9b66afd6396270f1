#pragma once

#include "data/client/FieldValue.h"
#include "data/client/Handle.h"
#include "data/client/Transaction.h"

#include <QtGlobal>

#include <functional>

namespace fb {

// Reads one stored blob from its start, in segments; a null blob reads as empty.
// Failures of the client library leave read() as DbError.
class BlobReadStream {
public:
    BlobReadStream(Transaction& transaction, const BlobId& id, bool isNull);
    BlobReadStream(const BlobReadStream&) = delete;
    BlobReadStream& operator=(const BlobReadStream&) = delete;

    // Fills up to maxSize bytes; returns how many (0 at the end).
    qint64 read(char* data, qint64 maxSize);
    // The blob's whole length in bytes, as the server gives it without reading it (0 for null).
    qint64 totalLength();
    void close();

private:
    Transaction& transaction_;
    detail::Handle<Firebird::IBlob> blob_;
    bool atEnd_ = false;
};

// Writes a new blob in segments. close() finishes it and hands its id to `onFinished`. A
// stream destroyed unclosed (a copy left part-way by an exception) cancels its blob and hands
// on nothing, so no part of a copy can be stored. Failures leave write() or close() as DbError.
class BlobWriteStream {
public:
    BlobWriteStream(Transaction& transaction, std::function<void(const BlobId&)> onFinished);
    BlobWriteStream(const BlobWriteStream&) = delete;
    BlobWriteStream& operator=(const BlobWriteStream&) = delete;

    void write(const char* data, qint64 size);
    void close();

private:
    Transaction& transaction_;
    detail::Handle<Firebird::IBlob> blob_; // cancelled when it goes unfinished
    BlobId id_{};
    std::function<void(const BlobId&)> onFinished_;
};

} // namespace fb
