#include "WindowThreadCalls.h"

#include <QThread>

#include <exception>

namespace console {

void callOnThreadOf(QObject& context, const std::function<void()>& call) {
    if (QThread::currentThread() == context.thread()) {
        call();
        return;
    }
    // Qt's event loop lets nothing through it: the failure travels back to the caller.
    std::exception_ptr failure;
    QMetaObject::invokeMethod(
        &context,
        [&] {
            try {
                call();
            } catch (...) {
                failure = std::current_exception();
            }
        },
        Qt::BlockingQueuedConnection);
    if (failure)
        std::rethrow_exception(failure);
}

bool WindowThreadBoxes::confirm(const QString& text) {
    bool answer = false;
    callOnThreadOf(window_, [&] { answer = boxes_.confirm(text); });
    return answer;
}

void WindowThreadBoxes::information(const QString& text) {
    callOnThreadOf(window_, [&] { boxes_.information(text); });
}

void WindowThreadBoxes::plain(const QString& text) {
    callOnThreadOf(window_, [&] { boxes_.plain(text); });
}

void WindowThreadCursor::setWaitCursor() {
    callOnThreadOf(window_, [this] {
        if (procedureStarted_)
            procedureStarted_();
        cursor_.setWaitCursor();
    });
}

void WindowThreadCursor::restoreCursor() {
    callOnThreadOf(window_, [this] { cursor_.restoreCursor(); });
}

} // namespace console
