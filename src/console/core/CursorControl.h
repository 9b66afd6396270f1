#pragma once

namespace console {

// The application-wide cursor as the operations use it.
class CursorControl {
public:
    virtual ~CursorControl() = default;
    virtual void setWaitCursor() = 0;
    virtual void restoreCursor() = 0;
};

// Sets the wait cursor for its lifetime; release() gives the default one back early.
class WaitCursorGuard {
public:
    explicit WaitCursorGuard(CursorControl& cursor) : cursor_(cursor) { cursor_.setWaitCursor(); }
    ~WaitCursorGuard() { release(); }
    WaitCursorGuard(const WaitCursorGuard&) = delete;
    WaitCursorGuard& operator=(const WaitCursorGuard&) = delete;

    void release() {
        if (set_) {
            set_ = false;
            cursor_.restoreCursor();
        }
    }

private:
    CursorControl& cursor_;
    bool set_ = true;
};

} // namespace console
