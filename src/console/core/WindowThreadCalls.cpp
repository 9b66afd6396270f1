/*
 * Forwards the box and cursor calls to the wrapped objects through WindowThread::run; capturing by
 * reference holds because run returns only after the call.
 */
#include "WindowThreadCalls.h"

namespace console {

bool WindowThreadBoxes::confirm(const QString& text) {
    bool answer = false;
    window_.run([&] { answer = boxes_.confirm(text); });
    return answer;
}

void WindowThreadBoxes::information(const QString& text) {
    window_.run([&] { boxes_.information(text); });
}

void WindowThreadBoxes::plain(const QString& text) {
    window_.run([&] { boxes_.plain(text); });
}

void WindowThreadCursor::setWaitCursor() {
    window_.run([this] {
        // The procedure-start callback is optional; an empty one is skipped.
        if (procedureStarted_)
            procedureStarted_();
        cursor_.setWaitCursor();
    });
}

void WindowThreadCursor::restoreCursor() {
    window_.run([this] { cursor_.restoreCursor(); });
}

} // namespace console
