#include "Termination.h"

#include <array>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <thread>

#ifdef Q_OS_UNIX
#include <csignal>
#include <pthread.h>
#include <unistd.h>
#endif
#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace app::termination {

namespace {

std::atomic<bool> requestedFlag{false};
std::atomic<bool> settledFlag{false};

// Never destroyed: the signal thread may use them while the process ends.
std::mutex& hookLock() {
    static auto* lock = new std::mutex;
    return *lock;
}

std::array<std::function<void()>, 2>& hooks() {
    static auto* actions = new std::array<std::function<void()>, 2>;
    return *actions;
}

void runHook(Stage stage) {
    const std::lock_guard<std::mutex> guard(hookLock());
    if (const auto& action = hooks()[static_cast<size_t>(stage)])
        action();
}

// The three steps of a termination request (Termination.h), then the end with `status`.
[[noreturn]] void endInSteps(int status) {
    requestedFlag = true;
    using std::chrono::milliseconds;
    runHook(Stage::Quit);
    std::this_thread::sleep_for(milliseconds(kInterruptAfterMs));
    runHook(Stage::Interrupt);
    std::this_thread::sleep_for(milliseconds(kExitAfterMs - kInterruptAfterMs));
    if (!settledFlag)
        std::_Exit(status);
    // The program ends by its own return; this thread only waits for that.
    for (;;)
        std::this_thread::sleep_for(std::chrono::hours(1));
}

#ifdef Q_OS_UNIX
constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

bool inheritedIgnored(int number) {
    struct sigaction current = {};
    return sigaction(number, nullptr, &current) == 0 && current.sa_handler == SIG_IGN;
}

[[noreturn]] void signalThread(sigset_t set) {
    int number = 0;
    while (sigwait(&set, &number) != 0) {
    }
    requestedFlag = true;
    std::thread([set] {
        // A second signal does not wait for the first one's steps.
        int again = 0;
        while (sigwait(&set, &again) != 0) {
        }
        ::_exit(128 + again);
    }).detach();
    endInSteps(128 + number);
}
#endif

#ifdef Q_OS_WIN
// The session's end (log-off, shut-down, restart) comes to every top-level window as
// WM_QUERYENDSESSION, then WM_ENDSESSION; once that returns, Windows may end the process at
// any moment. A hidden window of a thread of our own gets both even while the window thread is
// busy in a statement, and holds WM_ENDSESSION until the program has ended the steps' way.
constexpr int kSessionEndStatus = 1;

LRESULT CALLBACK sessionWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_QUERYENDSESSION)
        return TRUE;
    if (message == WM_ENDSESSION && wParam)
        endInSteps(kSessionEndStatus);
    return DefWindowProcW(window, message, wParam, lParam);
}

void sessionThread() {
    WNDCLASSW windowClass = {};
    windowClass.lpfnWndProc = sessionWindowProc;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = L"CorvaneSessionEnd";
    RegisterClassW(&windowClass);
    // Top-level and never shown: a message-only window gets no word of the session's end.
    if (!CreateWindowExW(WS_EX_TOOLWINDOW, windowClass.lpszClassName, L"", WS_POPUP, 0, 0, 0, 0, nullptr,
                         nullptr, windowClass.hInstance, nullptr))
        return;
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0)
        DispatchMessageW(&message);
}
#endif

} // namespace

void install() {
#ifdef Q_OS_WIN
    std::thread(sessionThread).detach();
#endif
#ifdef Q_OS_UNIX
    // All three are blocked in every thread, so that no handler of the client library ever
    // runs for them. Those that came ignored (nohup's SIGHUP, the SIGINT of a program that a
    // script starts in the background) stay ignored: blocked and never waited for, they are
    // left pending and do nothing. The others are the signal thread's.
    sigset_t blocked;
    sigset_t taken;
    sigemptyset(&blocked);
    sigemptyset(&taken);
    bool any = false;
    for (const int number : kSignals) {
        sigaddset(&blocked, number);
        if (!inheritedIgnored(number)) {
            sigaddset(&taken, number);
            any = true;
        }
    }
    pthread_sigmask(SIG_BLOCK, &blocked, nullptr);
    if (any)
        std::thread(signalThread, taken).detach();
#endif
}

bool requested() {
    return requestedFlag;
}

void settled() {
    settledFlag = true;
}

Hook::Hook(Stage stage, std::function<void()> action) : stage_(stage) {
    const std::lock_guard<std::mutex> guard(hookLock());
    hooks()[static_cast<size_t>(stage_)] = std::move(action);
}

Hook::~Hook() {
    const std::lock_guard<std::mutex> guard(hookLock());
    hooks()[static_cast<size_t>(stage_)] = nullptr;
}

} // namespace app::termination
