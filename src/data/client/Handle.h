#pragma once

// Internal to the data layer: ownership of the client library's interface pointers. Only
// forward declarations here, so that the layer's public headers stay free of the library's.

#include <utility>

namespace Firebird {
class IAttachment;
class ITransaction;
class IStatement;
class IResultSet;
class IBlob;
class IMessageMetadata;
class IMetadataBuilder;
} // namespace Firebird

namespace fb::detail {

// Lets go of one object: with `endFirst`, ends it first the way an owner that goes away
// without an explicit end must (detach, roll back, free, close, cancel), and releases the
// reference only when that fails (a successful end releases it). Never raises.
void drop(Firebird::IAttachment* object, bool endFirst) noexcept;  // detach
void drop(Firebird::ITransaction* object, bool endFirst) noexcept; // roll back
void drop(Firebird::IStatement* object, bool endFirst) noexcept;   // free
void drop(Firebird::IResultSet* object, bool endFirst) noexcept;   // close
void drop(Firebird::IBlob* object, bool endFirst) noexcept;        // cancel
void drop(Firebird::IMessageMetadata* object, bool endFirst) noexcept;
void drop(Firebird::IMetadataBuilder* object, bool endFirst) noexcept;

// Owns one interface of the client library (move-only). Whatever it still holds when it goes
// is ended quietly and released: no path, error paths included, leaves one behind.
template <class T> class Handle {
public:
    Handle() = default;
    explicit Handle(T* object) noexcept : object_(object) {}
    ~Handle() { drop(object_, true); }
    Handle(Handle&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
    Handle& operator=(Handle&& other) noexcept {
        if (this != &other) {
            drop(object_, true);
            object_ = std::exchange(other.object_, nullptr);
        }
        return *this;
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;

    T* get() const noexcept { return object_; }
    T* operator->() const noexcept { return object_; }
    explicit operator bool() const noexcept { return object_ != nullptr; }

    // Ends the object quietly now (see drop); the holder is empty afterwards.
    void reset() noexcept { drop(std::exchange(object_, nullptr), true); }
    // Releases the reference without ending the object: for one that the library can no
    // longer end (a cursor whose fetch failed must not be closed).
    void abandon() noexcept { drop(std::exchange(object_, nullptr), false); }
    // Ends the object by `call(object)`, which raises on failure and releases the interface on
    // success. The holder is empty afterwards either way: a failed end releases the reference.
    template <class Call> void end(Call&& call) {
        T* object = std::exchange(object_, nullptr);
        if (!object)
            return;
        try {
            std::forward<Call>(call)(object);
        } catch (...) {
            drop(object, false);
            throw;
        }
    }

private:
    T* object_ = nullptr;
};

} // namespace fb::detail
