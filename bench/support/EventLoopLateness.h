// How late, at worst, the thread's event loop answers a 5 ms heartbeat while one of these is
// running: the benchmarks' measure of a window that does not answer.
#pragma once

#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>

namespace bench {

class EventLoopLateness {
public:
    static constexpr int kBeatMs = 5;

    // Starts the heartbeat on the calling thread's event loop.
    EventLoopLateness() {
        heartbeat_.setTimerType(Qt::PreciseTimer);
        QObject::connect(&heartbeat_, &QTimer::timeout, [this] {
            longestNs_ = std::max(longestNs_, sinceBeat_.nsecsElapsed() - kBeatMs * 1'000'000LL);
            sinceBeat_.restart();
        });
        sinceBeat_.start();
        heartbeat_.start(kBeatMs);
    }
    EventLoopLateness(const EventLoopLateness&) = delete;
    EventLoopLateness& operator=(const EventLoopLateness&) = delete;

    void stop() { heartbeat_.stop(); }
    qint64 longestNs() const { return longestNs_; }
    double longestMs() const { return static_cast<double>(longestNs_) / 1e6; }

private:
    QTimer heartbeat_;
    QElapsedTimer sinceBeat_;
    qint64 longestNs_ = 0;
};

} // namespace bench
