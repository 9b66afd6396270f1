#pragma once

#include "data/components/TIBDataSet.h"
#include "data/components/WholeTableRead.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>

class QThread;

namespace fb {

// Reads a table whole (readWholeTable) on a thread of its own into a dataset of its own, while
// the dataset the rows are for keeps its former rows for whoever shows them; the owner's
// thread then takes the new rows in without a wait for the server (takeInto). While a read
// runs, the reading thread alone uses the database and the transaction: the owner's thread
// must then call neither, except CancelOperation. The rows a dataset lets go of are freed on
// the reading thread too, with the statement that read them.
class BackgroundRead : public QObject {
    Q_OBJECT
public:
    // What the read that was taken brought.
    struct Outcome {
        bool taken = false;          // false: no read had finished
        bool read = false;           // every row was read
        bool connectionLost = false; // it failed, and the server no longer answers the connection
    };

    BackgroundRead(TIBDatabase& database, TIBTransaction& transaction, QObject* parent = nullptr);
    // Stops a read that runs (stop()).
    ~BackgroundRead() override;
    BackgroundRead(const BackgroundRead&) = delete;
    BackgroundRead& operator=(const BackgroundRead&) = delete;

    // Starts reading `sql` whole. False, and nothing starts, while the last read runs or its
    // rows are not yet taken.
    bool start(const QString& sql, bool inlineTextBlobs);
    // From start() until the read's rows are taken.
    bool busy() const { return busy_; }
    // Once finished() came: the read's rows go into `dataSet` (closed when the read failed) and
    // what it carried as raw bytes into `raw`; the dataset's former rows go to the reading
    // thread to be freed. Announces it as the dataset's close and open.
    Outcome takeInto(TIBDataSet& dataSet, RawTextColumns& raw);
    // Ends the thread: a read that runs is cancelled on the server and stops at its next row;
    // waits for it to end. Never raises.
    void stop() noexcept;

signals:
    // The read ended, on the owner's thread: takeInto() now.
    void finished();

protected:
    bool event(QEvent* event) override;

private:
    class Thread;
    void run();
    void read();

    TIBDatabase& database_;
    TIBTransaction& transaction_;
    TIBDataSet rows_; // the reading thread's own, but while the owner takes them
    std::unique_ptr<QThread> thread_;
    bool busy_ = false; // the owner's

    // Shared with the reading thread, under mutex_. The standard's lock rather than Qt's:
    // ThreadSanitizer sees through it to the system's, and checks the handover.
    std::mutex mutex_;
    std::condition_variable wake_;
    bool readDue_ = false;
    bool dropDue_ = false;
    bool quit_ = false;
    bool finished_ = false;
    QString sql_;
    bool inlineTextBlobs_ = false;
    Outcome outcome_;
    RawTextColumns raw_;
    std::atomic<bool> stopping_{false}; // read by the dataset between rows
};

} // namespace fb
