#include "BackgroundRead.h"

#include "data/client/DbError.h"
#include "data/client/ErrorTexts.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QThread>

#include <utility>

namespace fb {

namespace {
// How long the end of the thread waits before it asks the server again to cancel: a cancel
// that comes while the read works on rows it has (no request on the server) finds nothing to
// stop, and the read stops at its next row by itself.
constexpr unsigned long kCancelEveryMs = 20;
// A server may not stop a statement that it runs in a procedure's loop for a cancel (Firebird
// 4.0 went on to the loop's own end, 40 s, in test_monitor_background): after this, the
// connection's link is closed instead, which ends the call that waits at once, and the server
// rolls back what the monitor never wrote.
constexpr qint64 kAbortAfterMs = 200;
// Posted by the reading thread when a read has ended.
const auto kFinishedEvent = static_cast<QEvent::Type>(QEvent::User + 1);
} // namespace

class BackgroundRead::Thread : public QThread {
public:
    explicit Thread(BackgroundRead& owner) : owner_(owner) {
        setObjectName(QStringLiteral("background read"));
    }

protected:
    void run() override { owner_.run(); }

private:
    BackgroundRead& owner_;
};

BackgroundRead::BackgroundRead(TIBDatabase& database, TIBTransaction& transaction, QObject* parent)
    : QObject(parent), database_(database), transaction_(transaction), rows_(database, transaction) {
    rows_.setStopFlag(&stopping_);
}

BackgroundRead::~BackgroundRead() {
    stop();
}

bool BackgroundRead::start(const QString& sql, bool inlineTextBlobs) {
    if (busy_ || stopping_)
        return false;
    if (!thread_) {
        thread_ = std::make_unique<Thread>(*this);
        thread_->start();
    }
    std::lock_guard lock(mutex_);
    sql_ = sql;
    inlineTextBlobs_ = inlineTextBlobs;
    finished_ = false;
    readDue_ = true;
    busy_ = true;
    wake_.notify_all();
    return true;
}

void BackgroundRead::run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return quit_ || readDue_ || dropDue_; });
        if (quit_)
            return;
        if (std::exchange(dropDue_, false)) {
            lock.unlock();
            rows_.setSelectSQL(QString()); // the former rows, and the statement that read them
            lock.lock();
            continue;
        }
        readDue_ = false;
        lock.unlock();
        read();
        lock.lock();
        finished_ = true;
        // An event rather than a queued functor: what crosses is then only Qt's own, and the
        // tools that check the threads see nothing of ours handed over outside the mutex.
        QCoreApplication::postEvent(this, new QEvent(kFinishedEvent));
    }
}

void BackgroundRead::read() {
    Outcome outcome{.taken = true};
    RawTextColumns raw;
    QString sql;
    bool inlineTextBlobs = false;
    {
        std::lock_guard lock(mutex_);
        sql = sql_;
        inlineTextBlobs = inlineTextBlobs_;
    }
    try {
        // Opening would connect when not connected, and the connect steps write into the
        // window: only the owner's thread connects.
        if (!database_.Connected())
            throw DbError(texts::kNotConnected);
        rows_.setSelectSQL(sql);
        rows_.setInlineTextBlobs(inlineTextBlobs);
        raw = readWholeTable(rows_, transaction_);
        outcome.read = true;
    } catch (...) {
        // The dataset is closed (readWholeTable). Whether the connection itself is gone is
        // asked here, where the server may take its time to answer.
        if (!stopping_)
            outcome.connectionLost = !database_.TestConnected();
    }
    std::lock_guard lock(mutex_);
    outcome_ = outcome;
    raw_ = std::move(raw);
}

bool BackgroundRead::event(QEvent* event) {
    if (event->type() != kFinishedEvent)
        return QObject::event(event);
    emit finished();
    return true;
}

BackgroundRead::Outcome BackgroundRead::takeInto(TIBDataSet& dataSet, RawTextColumns& raw) {
    Outcome outcome;
    {
        std::lock_guard lock(mutex_);
        if (!finished_)
            return {};
        finished_ = false;
        outcome = std::exchange(outcome_, {});
        raw = std::exchange(raw_, {});
    }
    // The reading thread waits for work now, so the rows are the owner's until it is told to
    // free the former ones.
    busy_ = false;
    dataSet.swapResult(rows_);
    std::lock_guard lock(mutex_);
    dropDue_ = true;
    wake_.notify_all();
    return outcome;
}

void BackgroundRead::stop() noexcept {
    if (!thread_)
        return;
    stopping_ = true;
    {
        std::lock_guard lock(mutex_);
        quit_ = true;
        wake_.notify_all();
    }
    // A read that waits for the server is cancelled there; one that works on its rows stops at
    // its next row; one the server goes on with loses the connection.
    QElapsedTimer waited;
    waited.start();
    while (!thread_->wait(kCancelEveryMs)) {
        if (waited.elapsed() < kAbortAfterMs)
            database_.CancelOperation();
        else
            database_.AbortConnection();
    }
    // QThread::wait() hands the thread's last writes over through Qt's own lock, which
    // ThreadSanitizer cannot see; the thread left run() by releasing ours, so taking it once
    // more shows the same handover to the tool.
    mutex_.lock();
    mutex_.unlock();
    thread_.reset();
}

} // namespace fb
