#pragma once

#include "app/MainWindow.h"
#include "console/core/WindowThreadCalls.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>

#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>

namespace console {

// Runs the console's operations on a thread of their own, one at a time, while the window
// thread stays in its event loop: the window repaints and answers the desktop through a run
// of many minutes, and is not offered to be killed. Meanwhile the window takes no input that
// could start anything (the menus, their keys, F10, the exit item), as it took none while an
// operation held its thread; a close request is refused and said so in the status bar; and a
// status panel shows the operation's name and running time.
class OperationThread : public QObject, public WindowThread {
public:
    // The panel that shows the running operation and the one that says a close was refused;
    // the frame leaves both empty otherwise.
    static constexpr int kRunningPanel = 3;
    static constexpr int kRefusalPanel = 0;

    explicit OperationThread(app::TMainF& window);
    // Waits for a running operation (see wait()).
    ~OperationThread() override;

    // Starts `work` on the worker thread and returns at once; false, and nothing started, while
    // an operation runs. `caption` is the operation's name for the status panel.
    bool start(const QString& caption, std::function<void()> work);
    bool running() const { return worker_.joinable(); }
    // Returns once the running operation has ended, the window thread going on with its events
    // meanwhile: the worker may be waiting for it to show a box.
    void wait();

    // The procedure began (on the window thread): from here the panel counts its time.
    void procedureStarted();

    // WindowThread, for the worker.
    void run(const std::function<void()>& call) override;

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // One call of the worker's, waiting for the window thread.
    struct Call {
        const std::function<void()>* call;
        std::exception_ptr failure;
        bool done = false;
    };

    void runPendingCall();
    void ended();
    void showRunningTime();
    bool inWindow(QObject* object) const;

    app::TMainF& window_;
    std::thread worker_;
    // The hand-over of a call: the worker's waits on the standard library's own lock (which a
    // ThreadSanitizer build sees) rather than on one inside Qt.
    std::mutex callLock_;
    std::condition_variable callDone_;
    Call* pendingCall_ = nullptr;
    QString caption_;
    QTimer tick_;
    QElapsedTimer runningFor_;
};

// The running-time panel's text: "Изпълнява се 02:15 – 2.1. <...>".
QString runningOperationText(const QString& caption, qint64 ms);

} // namespace console
