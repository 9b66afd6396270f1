#pragma once

#include <QString>
#include <QStringList>

namespace fb {

// Rewrites ":NAME" parameters to "?" (outside string literals, quoted names and comments).
// `names` receives the parameter names in the order of the question marks.
QString rewriteNamedParameters(const QString& sql, QStringList& names);

} // namespace fb
