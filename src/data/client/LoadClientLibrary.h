#pragma once

namespace fb {

// Loads the Firebird client library for this process unless it is loaded already. Raises
// DbError, saying why, when no candidate loads; the search is made once.
void loadClientLibrary();

} // namespace fb
