#include "TsvText.h"

namespace app {

QString TsvText::line(QStringList cells) {
    for (QString& cell : cells) {
        cell.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
        for (const QChar c : {QLatin1Char('\r'), QLatin1Char('\n'), QLatin1Char('\t')})
            cell.replace(c, QLatin1Char(' '));
    }
    return cells.join(QLatin1Char('\t')) + QLatin1Char('\n');
}

} // namespace app
