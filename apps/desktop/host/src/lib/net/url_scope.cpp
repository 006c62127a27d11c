#include "lib/net/url_scope.hpp"

namespace corvane::net {

// Nothing is reachable until the scope rules are in place.
bool url_in_scope(const std::string&, const std::string&) { return false; }

}  // namespace corvane::net
