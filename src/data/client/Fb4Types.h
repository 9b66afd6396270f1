#pragma once

// Internal to the data layer: the codes of the types that Firebird 4 added, which the 3.0
// headers the layer builds with do not have. A server of version 4 or later describes columns
// with them; the layer has the server send their values as text (see Statement.cpp).

namespace fb::detail::fb4 {

constexpr unsigned kTimestampTzEx = 32748;
constexpr unsigned kTimeTzEx = 32750;
constexpr unsigned kInt128 = 32752;
constexpr unsigned kTimestampTz = 32754;
constexpr unsigned kTimeTz = 32756;
constexpr unsigned kDecFloat16 = 32760;
constexpr unsigned kDecFloat34 = 32762;

} // namespace fb::detail::fb4
