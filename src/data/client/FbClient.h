#pragma once

// Internal to the data layer: access to the Firebird client library's interfaces and the
// translation of its failures into DbError.

#include "data/client/DbError.h"
#include "data/client/TextCodec.h"

#include <firebird/Interface.h>

#include <utility>

namespace fb::detail {

// Each raises DbError when the client library cannot be loaded.
Firebird::IMaster* master();
Firebird::IProvider* provider();
Firebird::IUtil* util();

// Interprets a status vector line by line (isc_interprete), lines joined by CR LF,
// a final full stop removed.
QString statusText(const ISC_STATUS* vector, const TextCodec& codec);
[[noreturn]] void raise(const Firebird::FbException& e, const TextCodec& codec);

// Owns one status object for the duration of a call sequence. Through ThrowStatusWrapper a
// failed call raises FbException; through CheckStatusWrapper it only marks the status, for
// destructors and clean-up paths.
template <class Wrapper> class StatusOf {
public:
    StatusOf() : status_(master()->getStatus()), wrapper_(status_) {}
    ~StatusOf() { status_->dispose(); }
    StatusOf(const StatusOf&) = delete;
    StatusOf& operator=(const StatusOf&) = delete;

    Wrapper* operator&() { return &wrapper_; }
    bool failed() const { return (status_->getState() & Firebird::IStatus::STATE_ERRORS) != 0; }

private:
    Firebird::IStatus* status_;
    Wrapper wrapper_;
};
using Status = StatusOf<Firebird::ThrowStatusWrapper>;
using QuietStatus = StatusOf<Firebird::CheckStatusWrapper>;

// Runs one client-library call; its failure leaves as DbError.
template <class Call> auto invoke(const TextCodec& codec, Call&& call) {
    Status status;
    try {
        return std::forward<Call>(call)(&status);
    } catch (const Firebird::FbException& e) {
        raise(e, codec);
    }
}

} // namespace fb::detail
