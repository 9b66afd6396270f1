#pragma once

#include <QElapsedTimer>
#include <QtGlobal>

namespace console {

// Measures how long an operation took.
class Stopwatch {
public:
    virtual ~Stopwatch() = default;
    virtual void start() = 0;
    virtual qint64 elapsedMs() const = 0;
};

// A monotonic clock, so that a change of the wall clock (or of daylight saving time) while
// a procedure runs cannot make the reported time jump or go negative.
class MonotonicStopwatch : public Stopwatch {
public:
    void start() override { timer_.start(); }
    qint64 elapsedMs() const override { return timer_.elapsed(); }

private:
    QElapsedTimer timer_;
};

} // namespace console
