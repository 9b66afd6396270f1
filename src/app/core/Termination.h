#pragma once

#include <QtGlobal>

#include <functional>

namespace app {

// SIGTERM, SIGINT and SIGHUP end the program at any moment, within about a second. One that
// the program inherited as ignored (`nohup` ignores SIGHUP; a script's background job, SIGINT)
// stays ignored.
//
// The signals are blocked in every thread and taken by one thread of our own, so no handler
// that the client library installs at its first attach ever sees them. When one comes:
//   1. the Quit hook runs (the event loop is asked to end: an idle program then ends as if its
//      window were closed, the data module committing what is committed already and
//      detaching);
//   2. if the program is still running after kInterruptAfterMs, it is busy in a call: the
//      Interrupt hook runs (the server is asked to cancel the statement it runs for us, which
//      the operation then rolls back);
//   3. if it is still running kExitAfterMs after the signal and has not yet settled() (an
//      attach that waits for a server that does not answer, a server that no longer answers),
//      the process ends at once with status 128 + the signal's number. Whatever the server
//      had not committed it then rolls back when it sees the connection gone.
// A second signal ends the process at once.
// On Windows, where there are no such signals, the session's end (log-off, shut-down, restart)
// takes the same three steps; the process then ends with status 1.
namespace termination {

constexpr int kInterruptAfterMs = 200;
constexpr int kExitAfterMs = 1000;

// Before any thread is started (the client library's and Qt's included, so before the
// application object), as every thread inherits the block. Once per process.
void install();

// True once a termination signal has come: work not yet begun is then left undone, and no
// message box is shown.
bool requested();

// Once the program has nothing left that could wait on a server (its window and data module
// are gone), a termination request's third step no longer ends the process: it is on its own
// way out, which on a loaded machine, or under the sanitizers' exit checks, can take longer
// than kExitAfterMs, and ending it then would turn a clean end into a failed one.
void settled();

enum class Stage { Quit, Interrupt };

// While it lives, `action` is what a termination request does at its stage (one hook per
// stage). The action runs on the signal thread; the hook's end waits for an action that runs.
class Hook {
public:
    Hook(Stage stage, std::function<void()> action);
    ~Hook();
    Hook(const Hook&) = delete;
    Hook& operator=(const Hook&) = delete;

private:
    Stage stage_;
};

} // namespace termination

} // namespace app
