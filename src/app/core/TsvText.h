#pragma once

#include <QByteArray>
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

    // A file's text starts with its header line (the field names).
    explicit TsvText(const QStringList& header) : text_(line(header)) {}
    void addRow(const QStringList& cells) { text_ += line(cells); }
    void addLines(const QString& lines) { text_ += lines; }
    QByteArray bytes() const { return text_.toUtf8(); }

private:
    QString text_;
};

} // namespace app
