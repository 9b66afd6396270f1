// wm_ping WINDOW SECONDS [EVERY_MS]: asks an X11 window "are you alive" as a window manager
// does (_NET_WM_PING), one ping at a time, a new one EVERY_MS (default 100) after the last
// answer, for SECONDS; then prints "pings N worst W ms median M ms". A ping is waited for as
// long as it takes (up to the run's end and 5 s more), so the worst figure is the window's
// real worst. Exits 1 when an answer took 5 s or more (GNOME's compositor offers "Force Quit"
// then) or never came, 2 on a usage or display error.

#include <xcb/xcb.h>

#include <poll.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kTooLate = std::chrono::seconds(5);

struct ConnectionDeleter {
    void operator()(xcb_connection_t* c) const { xcb_disconnect(c); }
};
using Connection = std::unique_ptr<xcb_connection_t, ConnectionDeleter>;

xcb_atom_t atom(xcb_connection_t* c, const char* name) {
    const xcb_intern_atom_cookie_t cookie =
        xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name);
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
        xcb_intern_atom_reply(c, cookie, nullptr), &std::free);
    return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: wm_ping WINDOW SECONDS [EVERY_MS]\n");
        return 2;
    }
    const auto window = static_cast<xcb_window_t>(std::strtoul(argv[1], nullptr, 0));
    const auto runFor = std::chrono::milliseconds(std::atol(argv[2]) * 1000);
    const auto every = std::chrono::milliseconds(argc > 3 ? std::atol(argv[3]) : 100);

    int screenNumber = 0;
    Connection c(xcb_connect(nullptr, &screenNumber));
    if (xcb_connection_has_error(c.get())) {
        std::fprintf(stderr, "wm_ping: cannot open the display\n");
        return 2;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(c.get()));
    for (int i = 0; i < screenNumber; ++i)
        xcb_screen_next(&screens);
    const xcb_window_t root = screens.data->root;
    const xcb_atom_t protocols = atom(c.get(), "WM_PROTOCOLS");
    const xcb_atom_t ping = atom(c.get(), "_NET_WM_PING");
    // The answer goes to the root window with SubstructureRedirect, which only the window
    // manager may select, and a notify mask that any client may: Qt gives StructureNotify,
    // the standard SubstructureNotify.
    const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(c.get(), root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(c.get());

    std::vector<double> answersMs;
    bool late = false;
    const Clock::time_point start = Clock::now();
    for (uint32_t serial = 1; Clock::now() - start < runFor; ++serial) {
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = window;
        message.type = protocols;
        message.data.data32[0] = ping;
        message.data.data32[1] = serial; // the "timestamp" the answer carries back
        message.data.data32[2] = window;
        xcb_send_event(c.get(), 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&message));
        xcb_flush(c.get());
        const Clock::time_point sent = Clock::now();
        const Clock::time_point giveUp = std::max(start + runFor, sent) + kTooLate;

        bool answered = false;
        while (!answered && Clock::now() < giveUp) {
            pollfd fd{xcb_get_file_descriptor(c.get()), POLLIN, 0};
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(giveUp - Clock::now());
            poll(&fd, 1, static_cast<int>(std::max<long long>(1, left.count())));
            while (xcb_generic_event_t* event = xcb_poll_for_event(c.get())) {
                std::unique_ptr<xcb_generic_event_t, decltype(&std::free)> owned(event, &std::free);
                if ((event->response_type & 0x7f) != XCB_CLIENT_MESSAGE)
                    continue;
                const auto* reply = reinterpret_cast<const xcb_client_message_event_t*>(event);
                if (reply->type == protocols && reply->data.data32[0] == ping &&
                    reply->data.data32[1] == serial && reply->data.data32[2] == window)
                    answered = true;
            }
            if (xcb_connection_has_error(c.get())) {
                std::fprintf(stderr, "wm_ping: the display went away\n");
                return 2;
            }
        }
        if (!answered) {
            std::fprintf(stderr, "wm_ping: ping %u was never answered\n", serial);
            late = true;
            break;
        }
        const std::chrono::duration<double, std::milli> took = Clock::now() - sent;
        answersMs.push_back(took.count());
        late = late || took >= kTooLate;
        std::this_thread::sleep_for(every);
    }
    if (answersMs.empty()) {
        std::printf("pings 0\n");
        return 1;
    }
    std::vector<double> sorted = answersMs;
    std::sort(sorted.begin(), sorted.end());
    const double worst = sorted.back(), median = sorted[sorted.size() / 2];
    std::printf("pings %zu worst %.1f ms median %.1f ms\n", sorted.size(), worst, median);
    return late ? 1 : 0;
}
