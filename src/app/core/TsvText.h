#pragma once

#include <QAbstractItemModel>
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace app {

// The log as both programs write it out for support (the monitor's save and copy, the log
// the console keeps before it empties it): one line per row ending in a line feed, the cells
// separated by tabs, a line break or tab inside a cell written as a space; as a file, UTF-8.
class TsvText {
public:
    // One row's line, with its line feed.
    static QString line(QStringList cells);
    // The lines of `rows` of `model` in the order given, each of the texts that `columns`
    // show, in that order.
    static QString lines(const QAbstractItemModel& model, const QList<int>& rows, const QList<int>& columns);

    // A file's text starts with its header line (the field names).
    explicit TsvText(const QStringList& header) : text_(line(header)) {}
    void addRow(const QStringList& cells) { text_ += line(cells); }
    void addLines(const QString& lines) { text_ += lines; }
    // Every row of `model` as lines().
    void addRows(const QAbstractItemModel& model, const QList<int>& columns);
    QByteArray bytes() const { return text_.toUtf8(); }

private:
    QString text_;
};

} // namespace app
