#include "Termination.h"

#include <array>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#ifdef Q_OS_UNIX
#include <csignal>
#include <pthread.h>
#include <unistd.h>
#endif

namespace app::termination {

namespace {

std::atomic<bool> requestedFlag{false};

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

#ifdef Q_OS_UNIX
sigset_t terminationSignals() {
    sigset_t set;
    sigemptyset(&set);
    for (const int number : {SIGTERM, SIGINT, SIGHUP})
        sigaddset(&set, number);
    return set;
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
    using std::chrono::milliseconds;
    runHook(Stage::Quit);
    std::this_thread::sleep_for(milliseconds(kInterruptAfterMs));
    runHook(Stage::Interrupt);
    std::this_thread::sleep_for(milliseconds(kExitAfterMs - kInterruptAfterMs));
    ::_exit(128 + number);
}
#endif

} // namespace

void install() {
#ifdef Q_OS_UNIX
    const sigset_t set = terminationSignals();
    // Taken also when they came ignored (a shell ignores SIGINT for a program it starts in the
    // background): an ignored signal would be discarded before the signal thread saw it.
    for (const int number : {SIGTERM, SIGINT, SIGHUP})
        std::signal(number, SIG_DFL);
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    std::thread(signalThread, set).detach();
#endif
}

bool requested() {
    return requestedFlag;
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
