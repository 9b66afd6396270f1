#pragma once

#include <QDateTime>
#include <QString>

namespace monitor {

// What the grid's bar says about the monitor's reading of the log: when it last read it, how
// old the newest line is, and since when reading fails. Each tick costs O(1).
class ReadPulse {
public:
    // A read that worked at `now`; `newestLine` is the newest line's time stamp (invalid for
    // an empty log).
    void succeeded(const QDateTime& now, const QDateTime& newestLine);
    // A read that failed at `now`. A lost connection stays lost: the monitor never reconnects.
    void failed(const QDateTime& now, bool connectionLost);

    bool failing() const { return failingSince_.isValid(); }
    bool connectionLost() const { return connectionLost_; }

    // "Обновено 21:35:07 · последен ред преди 40 с"; empty before the first read.
    QString pulseText(const QDateTime& now) const;
    // Empty while reading works.
    QString noticeText() const;

    // "40 с", "3 мин", "1 ч 05 мин".
    static QString ageText(qint64 seconds);
    // "1 нов ред", "12 нови реда".
    static QString newLinesText(int count);

private:
    QDateTime lastRead_;
    QDateTime newestLine_;
    QDateTime failingSince_;
    bool connectionLost_ = false;
};

} // namespace monitor
