#include "OperationThread.h"

#include "console/core/ElapsedTime.h"

#include <QApplication>
#include <QEvent>
#include <QThread>

namespace console {

namespace {

const QString kStillRunning = QStringLiteral("Операцията още се изпълнява");

// Posted by the worker to the window thread.
const auto kCallEvent = static_cast<QEvent::Type>(QEvent::User + 1);  // a call waits
const auto kEndedEvent = static_cast<QEvent::Type>(QEvent::User + 2); // the operation returned

// What the operator could start something with: pointer, keys, the shortcuts they make.
bool isInput(QEvent::Type type) {
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Shortcut:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
        return true;
    default:
        return false;
    }
}

} // namespace

QString runningOperationText(const QString& caption, qint64 ms) {
    // The time first: a narrow panel cuts the text short at its end.
    return QStringLiteral("Изпълнява се %1 – %2").arg(runningTimeText(ms), caption);
}

OperationThread::OperationThread(app::TMainF& window) : QObject(&window), window_(window) {
    tick_.setInterval(1000);
    tick_.setTimerType(Qt::PreciseTimer); // a coarse one would now and then skip a second
    connect(&tick_, &QTimer::timeout, this, &OperationThread::showRunningTime);
}

OperationThread::~OperationThread() {
    wait();
}

bool OperationThread::start(const QString& caption, std::function<void()> work) {
    if (running())
        return false;
    caption_ = caption;
    // Application-wide, so that it comes before the menu bar's own filters and the shortcuts.
    qApp->installEventFilter(this);
    worker_ = std::thread([this, work = std::move(work)] {
        try {
            work();
        } catch (...) {
            // The operation shows its own failures; nothing is left to say here.
        }
        QCoreApplication::postEvent(this, new QEvent(kEndedEvent));
    });
    return true;
}

void OperationThread::wait() {
    while (running())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

void OperationThread::procedureStarted() {
    if (tick_.isActive())
        return;
    runningFor_.start();
    tick_.start();
    showRunningTime();
}

void OperationThread::run(const std::function<void()>& call) {
    if (QThread::currentThread() == thread()) {
        call();
        return;
    }
    Call pending{&call, {}};
    {
        const std::lock_guard<std::mutex> lock(callLock_);
        pendingCall_ = &pending;
    }
    QCoreApplication::postEvent(this, new QEvent(kCallEvent));
    std::unique_lock<std::mutex> lock(callLock_);
    callDone_.wait(lock, [&pending] { return pending.done; });
    if (pending.failure)
        std::rethrow_exception(pending.failure);
}

void OperationThread::runPendingCall() {
    Call* pending = nullptr;
    {
        const std::lock_guard<std::mutex> lock(callLock_);
        pending = std::exchange(pendingCall_, nullptr);
    }
    if (!pending)
        return;
    std::exception_ptr failure;
    try {
        (*pending->call)();
    } catch (...) {
        // Qt's event loop lets nothing through it: the failure travels back to the worker.
        failure = std::current_exception();
    }
    {
        const std::lock_guard<std::mutex> lock(callLock_);
        pending->failure = failure;
        pending->done = true;
    }
    callDone_.notify_all();
}

bool OperationThread::event(QEvent* event) {
    if (event->type() == kCallEvent) {
        runPendingCall();
        return true;
    }
    if (event->type() == kEndedEvent) {
        ended();
        return true;
    }
    return QObject::event(event);
}

void OperationThread::showRunningTime() {
    window_.setStatusText(kRunningPanel, runningOperationText(caption_, runningFor_.elapsed()));
}

void OperationThread::ended() {
    worker_.join(); // it has only its return left
    tick_.stop();
    qApp->removeEventFilter(this);
    window_.setStatusText(kRunningPanel, QString());
    window_.setStatusText(kRefusalPanel, QString());
}

bool OperationThread::inWindow(QObject* object) const {
    for (; object; object = object->parent())
        if (object == &window_)
            return true;
    return false;
}

bool OperationThread::eventFilter(QObject* watched, QEvent* event) {
    if (watched == &window_ && event->type() == QEvent::Close) {
        // Closing now would take the window and the data module from under the operation.
        event->ignore();
        window_.setStatusText(kRefusalPanel, kStillRunning);
        return true;
    }
    // While a box of the operation is up, it has the input, and Qt keeps it from the window.
    if (!isInput(event->type()) || QApplication::activeModalWidget())
        return false;
    return inWindow(watched);
}

} // namespace console
