#pragma once

// Bulgarian words for the log's messages of the monitor's tests.

#include <QString>
#include <QStringList>

namespace monitortest {

// Words of Bulgarian text, `length` characters long, starting `seed` words in.
inline QString words(int length, int seed = 0) {
    static const QStringList kWords = {QStringLiteral("превалутиране"),
                                       QStringLiteral("сума"),
                                       QStringLiteral("фактура"),
                                       QStringLiteral("таблица"),
                                       QStringLiteral("лева"),
                                       QStringLiteral("евро"),
                                       QStringLiteral("ред")};
    QString text;
    for (int i = seed; text.size() < length; ++i)
        text += kWords[i % kWords.size()] + QLatin1Char(' ');
    return text.left(length);
}

} // namespace monitortest
